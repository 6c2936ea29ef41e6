// The main of the harnesses outside a fuzzing build: each argument is an input file, or a folder whose
// files (in name order) are inputs, and each input is run once through the harness. Exit status 0 when
// every input ran; a harness that finds a fault ends the process itself (abort).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool run_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A fresh copy of exactly the input's size, so that a read past its end is caught by the sanitizer.
    std::vector<uint8_t> input(bytes.begin(), bytes.end());
    static uint8_t s_no_bytes;
    LLVMFuzzerTestOneInput(input.empty() ? &s_no_bytes : input.data(), input.size());
    return true;
}

int main(int argc, char** argv)
{
    bool ok = true;
    for (int i = 1; i < argc; ++i)
    {
        const std::filesystem::path argument(argv[i]);
        if (!std::filesystem::is_directory(argument))
        {
            ok = run_file(argument) && ok;
            continue;
        }
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(argument))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& file : files)
            ok = run_file(file) && ok;
    }
    return ok ? 0 : 1;
}

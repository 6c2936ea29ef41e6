// libFuzzer harness for the zip reader over any bytes: the archive held in memory is walked member by
// member and every member is read both in place and through minizip's reads (the two must agree), then
// the whole archive is unpacked into a private folder, which is emptied again after each input.
// Seed it with the malformed archives: build-fuzz/fuzz/zip_mem_fuzz tests/files/fixtures/zip
#include "core/files/FILE_compress.h"
#include "core/files/FILE_ops.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Enough members to reach every path; an archive may announce millions.
static const int s_member_limit = 64;

static void read_every_member(const std::vector<char>& bytes)
{
    zip_mem_file memory(bytes.data(), bytes.size());
    unzFile archive = unzOpen2("", &memory);
    if (archive == nullptr)
        return;
    int more = unzGoToFirstFile(archive);
    for (int count = 0; more == UNZ_OK && count < s_member_limit; ++count)
    {
        unz_file_info info;
        char name[256];
        if (unzGetCurrentFileInfo(archive, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        std::vector<char> in_place;
        std::vector<char> copied;
        const err_code_t err = zip_read_current_member(archive, info, memory, in_place);
        const err_code_t err_copied = zip_read_current_member(archive, info, bytes.size(), copied);
        if (err != err_copied || in_place != copied ||
            (err == 0 && in_place.size() != info.uncompressed_size))
            abort();
        more = unzGoToNextFile(archive);
    }
    unzClose(archive);
}

static std::string s_scratch_parent;

static void remove_scratch_parent()
{
    delete_file(s_scratch_parent + "/");
}

// A private folder, made on the first input and removed when the fuzzer exits.
static const std::string& scratch_folder()
{
    static const std::string folder = []
    {
        const char* tmp = getenv("TMPDIR");
        s_scratch_parent = std::string(tmp && *tmp ? tmp : "/tmp") + "/zip_fuzz_XXXXXX";
        if (mkdtemp(&s_scratch_parent[0]) == nullptr)
            abort();
        atexit(remove_scratch_parent);
        return s_scratch_parent + "/out/";
    }();
    return folder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> bytes(data, data + size);
    read_every_member(bytes);
    const std::string& out = scratch_folder();
    make_folder(out);
    std::string first;
    mem_to_file(bytes.data(), bytes.size(), out, &first, 0);
    recursive_delete_folder(out);
    return 0;
}

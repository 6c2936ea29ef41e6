// Measures how fast deflated zip members held in memory are read whole, on one core: minizip's own
// streaming inflate (zlib) against zip_read_current_member. Prints MB/s of unpacked bytes (10^6 bytes per
// second) per kind of content and member size. Usage: zip_bench [seconds per case] [--small]
#include "core/files/FILE_compress.h"
#include "core/types/UTL_clock.h"

#include <minizip/zip.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Words drawn from a small vocabulary, like the text and data files of a release (about 3:1).
static std::string text_like(size_t size, unsigned seed)
{
    static const char* const words[] = {"ATTR_", "aircraft", "0.000",  "1",   "-12.5", "texture",
                                        "\n",    "LOD",      "normal", "   ", "P",     "acf/_body",
                                        "=",     "42",       "wing",   "\t"};
    std::string out;
    out.reserve(size + 16);
    while (out.size() < size)
    {
        seed = seed * 1103515245u + 12345u;
        out += words[(seed >> 16) % 16];
        out += ' ';
    }
    out.resize(size);
    return out;
}

// Bytes with little repetition, like packed textures (about 1.2:1).
static std::string binary_like(size_t size, unsigned seed)
{
    std::string out(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<char>((seed >> 16) & ((i & 64) ? 0xFF : 0x0F));
    }
    return out;
}

// Builds an archive of `count` deflated members, returned as bytes.
static std::vector<char> make_archive(const std::vector<std::string>& members)
{
    char path[] = "/tmp/zip_bench_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return {};
    close(fd);
    zipFile zip = zipOpen(path, APPEND_STATUS_CREATE);
    for (size_t i = 0; i < members.size(); ++i)
    {
        zip_fileinfo info = {};
        const std::string name = "member" + std::to_string(i);
        zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
        zipWriteInFileInZip(zip, members[i].data(), static_cast<unsigned>(members[i].size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path);
    return bytes;
}

static bool read_with_minizip(unzFile archive, const unz_file_info64& info, std::vector<char>& out)
{
    out.resize(info.uncompressed_size);
    if (unzOpenCurrentFile(archive) != UNZ_OK)
        return false;
    const int count = unzReadCurrentFile(archive, out.data(), static_cast<unsigned>(out.size()));
    return unzCloseCurrentFile(archive) == UNZ_OK && count == static_cast<int>(out.size());
}

// Reads every member once; returns the unpacked bytes, 0 on any failure.
static uint64_t read_all(const std::vector<char>& bytes, bool fast)
{
    zip_mem_file memory(bytes.data(), bytes.size());
    unzFile archive = unzOpen2_64("", &memory);
    if (archive == nullptr)
        return 0;
    uint64_t total = 0;
    std::vector<char> out;
    for (int more = unzGoToFirstFile(archive); more == UNZ_OK; more = unzGoToNextFile(archive))
    {
        zip_member member;
        zip_current_member(archive, member);
        const bool ok = fast ? zip_read_current_member(archive, member, memory, out) == 0
                             : read_with_minizip(archive, member.info, out);
        if (!ok)
        {
            unzClose(archive);
            return 0;
        }
        total += out.size();
    }
    unzClose(archive);
    return total;
}

static double measure(const std::vector<char>& bytes, bool fast, double min_seconds)
{
    uint64_t unpacked = 0;
    const double start = UTL_monotonic_seconds();
    double elapsed = 0;
    do
    {
        const uint64_t once = read_all(bytes, fast);
        if (once == 0)
            return 0;
        unpacked += once;
        elapsed = UTL_monotonic_seconds() - start;
    } while (elapsed < min_seconds);
    return unpacked / elapsed / 1e6;
}

int main(int argc, char** argv)
{
    double min_seconds = 1.0;
    // --small: a 32nd of each case (1 MiB members, a 32nd of the small ones), a quick check that it runs.
    int shrink = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--small") == 0)
            shrink = 32;
        else
            min_seconds = std::atof(argv[i]);
    }
    struct bench_case
    {
        const char* kind;
        bool text;
        size_t member_size;
        int count;
    };
    const bench_case cases[] = {{"text", true, (32u << 20) / shrink, 1},
                                {"text", true, 64u << 10, 512 / shrink},
                                {"text", true, 4u << 10, 4096 / shrink},
                                {"binary", false, (32u << 20) / shrink, 1},
                                {"binary", false, 64u << 10, 512 / shrink}};
    std::printf("Reading deflated members from memory, one thread, at least %.1f s per case\n", min_seconds);
    std::printf("%-24s %14s %14s %8s\n", "content", "minizip MB/s", "ours MB/s", "ratio");
    for (const bench_case& one : cases)
    {
        char label[64];
        const bool mebibytes = one.member_size >= (1u << 20);
        snprintf(label, sizeof label, "%s, %d x %zu %s", one.kind, one.count,
                 one.member_size >> (mebibytes ? 20 : 10), mebibytes ? "MiB" : "KiB");
        std::vector<std::string> members;
        for (int i = 0; i < one.count; ++i)
            members.push_back(one.text ? text_like(one.member_size, i + 1)
                                       : binary_like(one.member_size, i + 1));
        const std::vector<char> archive = make_archive(members);
        const double slow = measure(archive, false, min_seconds);
        const double fast = measure(archive, true, min_seconds);
        std::printf("%-24s %14.1f %14.1f %8.2f\n", label, slow, fast, slow > 0 ? fast / slow : 0.0);
    }
    return 0;
}

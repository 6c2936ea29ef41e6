// libFuzzer harness for the zip reader over any bytes: the archive held in memory is walked member by
// member and every member is read both in place and through minizip's reads (the two must agree), then
// the whole archive is unpacked into a private folder, which is removed again after each input and
// whose parent goes when the fuzzer exits.
// Seed it with the malformed archives: build-fuzz/fuzz/zip_mem_fuzz tests/files/fixtures/zip
#include "core/files/FILE_compress.h"
#include "core/files/FILE_ops.h"
#include "tools/fuzz/fuzz_support.h"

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<char> bytes(data, data + size);
    read_every_member(bytes);
    // Removed with a walk of its own: member names the file operations refuse to list (a ":" in a name)
    // must go too.
    const std::string out = fuzz_scratch_folder() + "out/";
    make_folder(out);
    std::string first;
    mem_to_file(bytes.data(), bytes.size(), out, &first, 0);
    fuzz_remove_all(out, false);
    return 0;
}

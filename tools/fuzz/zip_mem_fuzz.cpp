// libFuzzer harness for the zip reader over any bytes: the archive held in memory is walked member by
// member and every member is read in place, through minizip's reads and streamed (they must agree), then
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

// Collects what a streamed read hands over.
class collecting_sink final : public zip_member_sink
{
public:
    err_code_t take(const char* bytes, size_t count) override
    {
        collected.insert(collected.end(), bytes, bytes + count);
        return 0;
    }
    std::vector<char> collected;
};

// Reads the current member whole in place, whole through minizip's reads and streamed: the two whole
// reads must agree (minizip cannot reach a member that only the zip64 field locates), and a streamed read
// that succeeds must give the same bytes as a whole read that succeeds.
static void read_member_every_way(unzFile archive, const zip_member& member, const zip_mem_file& memory)
{
    std::vector<char> in_place;
    std::vector<char> copied;
    const err_code_t err = zip_read_current_member(archive, member, memory, in_place);
    const err_code_t err_copied = zip_read_current_member(archive, member, memory.size, copied);
    if (!member.header_in_zip64 && (err != err_copied || in_place != copied))
        abort();
    if (err == 0 && in_place.size() != member.info.uncompressed_size)
        abort();
    collecting_sink sink;
    const err_code_t err_streamed = zip_stream_current_member(archive, member, memory, sink);
    if (err == 0 && err_streamed == 0 && sink.collected != in_place)
        abort();
}

static void read_every_member(const std::vector<char>& bytes)
{
    zip_mem_file memory(bytes.data(), bytes.size());
    unzFile archive = unzOpen2_64("", &memory);
    if (archive == nullptr)
        return;
    int more = unzGoToFirstFile(archive);
    for (int count = 0; more == UNZ_OK && count < s_member_limit; ++count)
    {
        zip_member member;
        if (zip_current_member(archive, member) != 0)
            break;
        read_member_every_way(archive, member, memory);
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

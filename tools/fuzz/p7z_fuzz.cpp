// libFuzzer harness: the 7z helpers over any archive bytes, as the unpacking of a kind 0x80 payload meets
// them: unpacked into memory, and into a private folder under the members' names and under one given
// name. The folder is removed after each input.
#include "core/files/FILE_compress.h"
#include "tools/fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string archive = fuzz_scratch_folder() + "in.7z";
    fuzz_write_file(archive, data, size);

    char* begin = nullptr;
    char* end = nullptr;
    const err_code_t code = p7z_to_mem(archive, begin, end);
    if ((code == 0) != (begin != nullptr) || (begin != nullptr && end < begin))
        abort();
    free(begin);

    const std::string out = fuzz_scratch_folder() + "out/";
    for (int flag = 0; flag < 2; ++flag)
    {
        if (mkdir(out.c_str(), 0700) != 0)
            abort();
        std::string name = "one.bin";
        p7z_to_file(archive, out, &name, flag);
        fuzz_remove_all(out, false);
    }
    return 0;
}

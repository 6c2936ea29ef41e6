// libFuzzer harness for the 24-bit bitmap reader over any bytes: each input is decoded in every format,
// plain and padded to powers of two, into a buffer the reader allocates. A refusal must be a warning,
// never a fatal alert.
// Seed it with the picture fixtures: build-fuzz/fuzz/bmp_fuzz tests/tex/fixtures/bmp
// tools/fuzz/seeds/bmp_fuzz
#include "core/TEX/TEX_bmp.h"
#include "core/files/xmap.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

static const unsigned s_formats[] = {TEX_GL_ALPHA, TEX_GL_RGB, TEX_GL_RGBA};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz_quiet_warnings(), true);
    (void)quiet;
    const std::vector<char> bytes(data, data + size);
    for (unsigned format : s_formats)
        for (int pow2 = 0; pow2 <= 1; ++pow2)
        {
            xmap_class map;
            map.start = map.cursor = bytes.data();
            map.end = bytes.data() + bytes.size();
            unsigned char* pixels = nullptr;
            TEX_image_desc desc;
            const int ok = TEX_load_bmp("fuzz.bmp", &map, pixels, format, 0, pow2, desc);
            if (ok != (pixels != nullptr) || (ok && !TEX_side_ok(desc.width, desc.height)))
                abort();
            free(pixels);
            map.start = map.cursor = map.end = nullptr;
        }
    return 0;
}

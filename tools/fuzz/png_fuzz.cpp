// libFuzzer harness for the PNG reader over any bytes: each input is decoded with every requested
// format and alpha mode (padding to powers of two and gamma correction varying with them), into a buffer
// the reader allocates. A refusal must be a warning, never a fatal alert.
// Seed it with the picture fixtures: build-fuzz/fuzz/png_fuzz tests/tex/fixtures/png
// tools/fuzz/seeds/png_fuzz
#include "core/TEX/TEX_png.h"
#include "core/files/xmap.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

static const unsigned s_formats[] = {TEX_GL_ALPHA, TEX_GL_RGB, TEX_GL_RGBA, TEX_GL_RG};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz_quiet_warnings(), true);
    (void)quiet;
    // Exactly the input's size, so that any read past the end is caught by the sanitizer.
    const std::vector<char> bytes(data, data + size);
    for (int mode = 0; mode < 3; ++mode)
        for (int f = 0; f < 4; ++f)
        {
            xmap_class map;
            map.start = map.cursor = bytes.data();
            map.end = bytes.data() + bytes.size();
            unsigned char* pixels = nullptr;
            TEX_image_desc desc;
            OGL_normal_mode normal = normal_mode_default;
            const int pow2 = (mode + f) % 2;
            const int ok = TEX_load_png("fuzz.png", &map, pixels, s_formats[f], 0, pow2,
                                        static_cast<png_alpha_mode>(mode), f % 2, desc, &normal);
            if (ok != (pixels != nullptr) || (ok && !TEX_side_ok(desc.width, desc.height)))
                abort();
            free(pixels);
            map.start = map.cursor = map.end = nullptr;
        }
    return 0;
}

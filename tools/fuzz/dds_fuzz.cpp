// libFuzzer harness for the DDS reader over any bytes: an accepted file must hold every level its header
// announces, which the harness proves by turning a copy of the levels over with gamma correction (as
// texture loading does) with the sanitizer watching the copy's end. A refusal must be a warning, never a
// fatal alert.
// Seed it with the picture fixtures: build-fuzz/fuzz/dds_fuzz tests/tex/fixtures/dds
// tools/fuzz/seeds/dds_fuzz
#include "core/TEX/TEX_dds.h"
#include "core/TEX/TEX_utils.h"
#include "core/TEX/colr.h"
#include "core/files/xmap.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = (fuzz_quiet_warnings(), true);
    (void)quiet;
    const std::vector<char> bytes(data, data + size);
    xmap_class map;
    map.start = map.cursor = bytes.data();
    map.end = bytes.data() + bytes.size();
    unsigned char* pixels = nullptr;
    TEX_image_desc desc;
    float gamma = 0;
    if (TEX_load_dds("fuzz.dds", &map, pixels, desc, gamma))
    {
        const size_t needed = static_cast<size_t>(TEX_bytes_needed_for_image(desc));
        const unsigned char* first = reinterpret_cast<const unsigned char*>(map.start);
        if (!TEX_side_ok(desc.width, desc.height) || pixels < first || pixels + needed > first + size)
            abort();
        std::vector<unsigned char> levels(pixels, pixels + needed);
        TEX_flip_y(desc, levels.data(), gamma == 1.8f ? colr.gamma_ramp_18 : colr.gamma_ramp_22);
    }
    map.start = map.cursor = map.end = nullptr;
    return 0;
}

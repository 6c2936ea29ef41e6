// Lays out 10,000 lines of mixed Latin, Cyrillic and CJK text in the standard font (with its fallback
// face) and prints lines per second for measuring and for line breaking at a wrap width, the glyph-cache
// hit rate and the atlas uploads. Drawing needs a GL context and the texture manager, which this program
// does not start: its figure is not printed.
#include "core/OGL/OGL_font_table.h"
#include "core/OGL/OGL_text.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

int main()
{
    const char* const words[] = {"flight",
                                 "simulator",
                                 "install",
                                 "\xd0\xbf\xd0\xb0\xd0\xbf\xd0\xba\xd0\xb0",
                                 "\xd1\x84\xd0\xb0\xd0\xb9\xd0\xbb",
                                 "\xe6\xb0\xb4",
                                 "\xe9\xa3\x9b\xe8\xa1\x8c",
                                 "\xe5\xae\x89\xe8\xa3\x85",
                                 "scenery",
                                 "\xd0\xb4\xd0\xb8\xd1\x81\xd0\xba"};
    std::vector<std::string> lines;
    for (int i = 0; i < 10000; ++i)
    {
        std::string line;
        for (int w = 0; w < 8; ++w)
            line += std::string(words[(i * 7 + w * 3) % 10]) + (w < 7 ? " " : "");
        lines.push_back(line);
    }
    OGL_font* font = font_from_enum(0);
    const uint64_t hits0 = font->cache_hits, misses0 = font->cache_misses;
    using clock = std::chrono::steady_clock;
    const auto t0 = clock::now();
    float total = 0;
    for (const std::string& line : lines)
        total += font->measure_string(line);
    const auto t1 = clock::now();
    int broken = 0;
    for (const std::string& line : lines)
    {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(line.data());
        broken += font->get_line_count(b, b + line.size(), 120);
    }
    const auto t2 = clock::now();
    const double measure_s = std::chrono::duration<double>(t1 - t0).count();
    const double wrap_s = std::chrono::duration<double>(t2 - t1).count();
    const double hits = double(font->cache_hits - hits0), misses = double(font->cache_misses - misses0);
    std::printf("measuring: %.0f lines/s (total width %.0f)\n", 10000 / measure_s, double(total));
    std::printf("line breaking at 120 units: %.0f lines/s (%d wrapped lines)\n", 10000 / wrap_s, broken);
    std::printf("glyph cache: %.4f%% hits (%.0f look-ups, %.0f rasterised)\n", 100 * hits / (hits + misses),
                hits + misses, misses);
    std::printf("atlas: %d x %d, uploads %llu\n", font->tex_width, font->tex_height,
                static_cast<unsigned long long>(font->uploads));
    return 0;
}

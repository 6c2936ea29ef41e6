// labels: unit
#include "core/ui/hl_startup.h"

#include "core/OGL/OGL_record.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_init.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Each case pairs a cpuinfo line with the value expected: the text after the first colon, with the
// spaces, tabs, CR and LF around it trimmed and the inner spaces kept. So "a: b: c" splits only at
// its first colon and gives "b: c". A line with no colon, or with only blanks after its colon,
// gives an empty value.
TEST(MachineInfo, CpuinfoValuesLoseAllWhiteSpace)
{
    const struct
    {
        const char* line;
        const char* value;
    } cases[] = {
        {"model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n",
         "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        {"cpu MHz\t\t: 3192.002\r\n", "3192.002"},
        {"flags\t\t:\t fpu vme \t\n", "fpu vme"},
        {"processor\t: 0", "0"},
        {"model name\t:   \n", ""},
        {"no colon here\n", ""},
        {"a: b: c\n", "b: c"},
    };
    // The raw line is streamed into the failure message, so a failing case names its input.
    for (const auto& c : cases)
        EXPECT_EQ(get_value_from_linux_cpuinfo(c.line), c.value) << c.line;
}

// The model text loses its "(R)" and "(TM)" marks and everything from "@" on, including the space
// before it. A model that starts with "@" is left empty. The speed band is 0.4 GHz wide and starts
// at floor(MHz / 400) * 0.4: 3192 / 400 = 7.98 gives 2.8-3.2, 2450 gives 6 and so 2.4-2.8, 400
// gives 0.4-0.8, and 0 gives 0.0-0.4.
TEST(MachineInfo, ProcessorDescriptionNamesModelSpeedBandAndCores)
{
    // The core count comes from the same call the code uses, so the expected text holds on any
    // machine.
    const std::string cores = " - Cores: " + std::to_string(UTL_count_processors());
    const struct
    {
        const char* model;
        int mhz;
        std::string text;
    } cases[] = {
        {"Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz", 3192, "Intel Core i7-8700 CPU - Speed: 2.8-3.2 GHz"},
        {"AMD EPYC 7B13", 2450, "AMD EPYC 7B13 - Speed: 2.4-2.8 GHz"},
        {"@ first", 400, " - Speed: 0.4-0.8 GHz"},
        {"Unknown", 0, "Unknown - Speed: 0.0-0.4 GHz"},
    };
    for (const auto& c : cases)
    {
        // set_mnw_cpu overwrites the global mnw.cpu_text, so each case checks only its own call.
        set_mnw_cpu(c.model, c.mhz);
        EXPECT_EQ(std::string(mnw.cpu_text), c.text + cores) << c.model;
    }
}

// Each class is a size in GB whose bound is that many times 1024 MB. The classes run 1, 2, 3, 4,
// 6, 8, 16, 32, 64 and 128, and the smallest one whose bound the size does not exceed wins. For
// example, 4097 MB is past 4 * 1024, so it lands in class 6, and 0 MB still gets class 1.
TEST(MachineInfo, MemorySizeGivesTheFirstClassWhoseBoundItDoesNotExceed)
{
    const struct
    {
        int megabytes;
        int ram_class;
    } cases[] = {
        {0, 1},      {512, 1},    {1024, 1},   {1025, 2},   {2048, 2},   {2049, 3},    {3072, 3},
        {3073, 4},   {4096, 4},   {4097, 6},   {6144, 6},   {6145, 8},   {8192, 8},    {8193, 16},
        {16384, 16}, {16385, 32}, {32768, 32}, {32769, 64}, {65536, 64}, {65537, 128}, {131072, 128},
    };
    for (const auto& c : cases)
    {
        // A value no case expects is set first, so a call that wrote nothing cannot pass by
        // matching a leftover.
        mnw.ram_class = -7;
        set_mnw_ram(c.megabytes);
        EXPECT_EQ(mnw.ram_class, c.ram_class) << c.megabytes << " MB";
    }
    // Beyond the largest bound the class is left as it was.
    for (const int previous : {0, 16})
        for (const int megabytes : {131073, 1 << 30})
        {
            // Two different earlier classes show that an oversized reading keeps whatever was
            // there, rather than resetting it to a fixed value.
            mnw.ram_class = previous;
            set_mnw_ram(megabytes);
            EXPECT_EQ(mnw.ram_class, previous) << megabytes << " MB";
        }
}

// The reader keeps only the processor, model name and cpu MHz lines of cpuinfo, dropping
// vendor_id, and only the MemTotal line of meminfo, dropping MemFree. It echoes each kept line to
// the log unchanged, trailing blanks included. A file that cannot be opened logs its own "Unable
// to read" line instead.
TEST(MachineInfo, StartUpLogsTheProcessorAndMemoryLines)
{
    const test_temp_dir dir("machine");
    const std::string cpuinfo = dir + "cpuinfo";
    const std::string meminfo = dir + "meminfo";
    ASSERT_TRUE(test_write_file(cpuinfo, "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Old CPU\n"
                                         "cpu MHz\t\t: 999.9\nprocessor\t: 1\nmodel name\t: Newer CPU  \n"
                                         "cpu MHz\t\t: 2400.5\n"));
    ASSERT_TRUE(test_write_file(meminfo, "MemTotal:       16384 kB\nMemFree:        1 kB\n"));
    const std::string log_path = dir + "log.txt";
    // The log is opened before the reads and closed before the file is read back, so the
    // comparison sees exactly what the two calls wrote.
    xer.open(log_path);
    MACIBM_read_machine_info(cpuinfo.c_str(), meminfo.c_str());
    // The second call points both paths at a name that was never created, to get the failure
    // lines.
    MACIBM_read_machine_info((dir + "none").c_str(), (dir + "none").c_str());
    xer.close();
    // After the logged lines, the check below tests mnw.cpu_text as a prefix (rfind at position 0
    // returning 0), because the core count follows. The second processor's model is trimmed to
    // "Newer CPU", and its 2400.5 MHz falls in the band 2.4-2.8.
    EXPECT_EQ(test_read_file(log_path),
              "processor\t: 0\nmodel name\t: Old CPU\ncpu MHz\t\t: 999.9\nprocessor\t: 1\n"
              "model name\t: Newer CPU  \ncpu MHz\t\t: 2400.5\nMemTotal:       16384 kB\n"
              "Unable to read CPU information.\nUnable to read mem information.\n");
    // The later lines win; the missing file leaves the description as it was.
    EXPECT_EQ(std::string(mnw.cpu_text).rfind("Newer CPU - Speed: 2.4-2.8 GHz", 0), 0u) << mnw.cpu_text;
}

} // namespace

// Filling the table twice must give identical entries, which shows the generator is reseeded with
// 1 on each fill. Only the first 100000 entries are copied and compared.
TEST(LookupTables, RandomTableIsTheSameOnEveryRunAndTrigonometryHitsItsDegrees)
{
    MACIBM_fill_lookup_tables();
    std::vector<float> first(randrat, randrat + 100000);
    MACIBM_fill_lookup_tables();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), randrat)) << "the table comes from seed 1";
    // Reseeding with 1 here reproduces the first rand() the fill drew. Entry 0 must then be that
    // number scaled by 1/2^31 and by 0.9999, so every entry lies in [0, 0.9999).
    srand(1);
    EXPECT_EQ(randrat[0], static_cast<float>(rand()) * (1.0f / 2147483648.0f) * 0.9999f);
    // The bounds start inverted, so the first value replaces both.
    float low = 1, high = 0;
    for (const float value : first)
    {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LT(high, 0.9999f);
    // A largest value above 0.99 shows the values spread across nearly the whole range, not just
    // part of it.
    EXPECT_GT(high, 0.99f);

    // The sine and cosine tables are indexed by whole degrees, and index 360 is a valid entry that
    // is checked below.
    EXPECT_EQ(lookup_sin[0], 0.0f);
    EXPECT_EQ(lookup_cos[0], 1.0f);
    const struct
    {
        int degree;
        float sine, cosine;
    } cases[] = {{90, 1, 0}, {180, 0, -1}, {270, -1, 0}, {360, 0, 1}, {30, 0.5f, 0.8660254f}};
    for (const auto& c : cases)
    {
        EXPECT_NEAR(lookup_sin[c.degree], c.sine, 1e-5) << c.degree;
        EXPECT_NEAR(lookup_cos[c.degree], c.cosine, 1e-5) << c.degree;
    }
    // Entry 1 must equal sinf of this float step exactly, not just within 1e-5. This ties the
    // table to sinf applied to that step.
    EXPECT_EQ(lookup_sin[1], sinf(0.017453294f));
}

// A sheet with a distinct colour at each place the colour table reads: each entry takes its pixel, rows
// counted from the bottom, and entry 48 the mean of 44 and 47.
TEST(InterfaceSheet, ColoursComeFromTheirPixels)
{
    // The sheet is square, 512 by 512 RGBA pixels, and every pixel the reader does not look at
    // stays zero.
    const int size = 512;
    std::vector<unsigned char> pixels(size * size * 4, 0);
    const struct
    {
        int index, column, row;
    } places[] = {{43, 319, 155}, {44, 319, 147}, {45, 319, 139}, {46, 319, 131}, {47, 319, 123},
                  {49, 319, 115}, {50, 319, 107}, {51, 319, 99},  {52, 319, 91},  {54, 319, 83},
                  {55, 319, 75},  {56, 319, 67},  {53, 395, 115}};
    // The writer takes rows bottom first, as the sheet's rows count.
    for (const auto& p : places)
    {
        // Pixels are stored row by row, four bytes each. Entry 43 at column 319, row 155 starts at
        // byte (155 * 512 + 319) * 4 = 318716.
        unsigned char* pixel = &pixels[(p.row * size + p.column) * 4];
        // Red carries the index and green twice the index, so each entry gets a colour no other
        // entry has. Entry 56, for example, is red 56 and green 112.
        pixel[0] = static_cast<unsigned char>(p.index);
        pixel[1] = static_cast<unsigned char>(p.index * 2);
        pixel[2] = 255;
        pixel[3] = 255;
    }
    const test_temp_dir dir("sheet");
    const std::string path = dir + "interface.png";
    // The sheet goes to disk as a real PNG so the reader's own decoder is exercised. scratch_dx
    // and scratch_dy then show the size it decoded.
    ASSERT_TRUE(write_png_to_disk(path, size, size, 4, pixels.data()));
    ASSERT_TRUE(MACIBM_take_interface_colours(path));
    EXPECT_EQ(scratch_dx, size);
    EXPECT_EQ(scratch_dy, size);
    for (const auto& p : places)
    {
        // Each channel comes back as its byte divided by 255.
        EXPECT_FLOAT_EQ(colr.rgb[p.index][0], p.index / 255.0f) << p.index;
        EXPECT_FLOAT_EQ(colr.rgb[p.index][1], p.index * 2 / 255.0f) << p.index;
        EXPECT_FLOAT_EQ(colr.rgb[p.index][2], 1.0f) << p.index;
    }
    // Entry 48 has no pixel of its own. Its red is (44 + 47) / 2 = 45.5 over 255, and its green is
    // (88 + 94) / 2 = 91 over 255.
    EXPECT_FLOAT_EQ(colr.rgb[48][0], (44 + 47) / 2.0f / 255.0f);
    EXPECT_FLOAT_EQ(colr.rgb[48][1], (88 + 94) / 2.0f / 255.0f);

    // One colour is saved so that both failures can be shown to leave the table alone. Both a
    // missing file and a file of plain text must return false.
    const float before = colr.rgb[43][0];
    EXPECT_FALSE(MACIBM_take_interface_colours(dir + "missing.png"));
    ASSERT_TRUE(test_write_file(dir + "bad.png", "not a picture at all"));
    EXPECT_FALSE(MACIBM_take_interface_colours(dir + "bad.png"));
    EXPECT_EQ(colr.rgb[43][0], before) << "a failed read changes no colour";
}

// Each language with a picture sheet of its own names it; English and every language without one take the
// English sheet.
TEST(LanguageSheet, EachLanguageNamesItsSheetAndTheOthersTakeEnglish)
{
    const struct
    {
        int lang;
        const char* path;
    } cases[] = {
        {0, "RESOURCE:elements_English.png"},  {1, "RESOURCE:elements_French.png"},
        {2, "RESOURCE:elements_German.png"},   {3, "RESOURCE:elements_Russian.png"},
        {4, "RESOURCE:elements_Italian.png"},  {5, "RESOURCE:elements_Spanish.png"},
        {6, "RESOURCE:elements_English.png"},  {7, "RESOURCE:elements_English.png"},
        {-1, "RESOURCE:elements_English.png"},
    };
    // The values -1, 6 and 7 test the fallback on both sides of the languages that have sheets.
    for (const auto& c : cases)
        EXPECT_EQ(MACIBM_language_sheet_path(c.lang), c.path) << c.lang;
}

// The start-up progress frame draws nothing until the first legacy window has been started; then the box,
// the web-site host and the bar filled to the progress (clamped to 0.02 to 1), placed on the screen: in
// front of an open window, shifted back by the window's offset.
TEST(StartUpProgress, BoxHostAndBarOnceTheFirstWindowHasStarted)
{
    // The recorder captures each draw call as a record instead of drawing it, so the test can
    // check kinds, modes and positions.
    std::vector<draw_record> drawn;
    OGL_set_draw_recorder([&](const draw_record& record) { drawn.push_back(record); });
    // With plot_init_lights at 0, the frame must return before drawing anything.
    plot_init_lights = 0;
    float half = 0.5f;
    MACIBM_show_init("", &half);
    EXPECT_TRUE(drawn.empty()) << "nothing before the first legacy window";

    plot_init_lights = 1;
    // The bar frame is 1008 wide, and the fill is 1008 times the progress, clamped to the range
    // 0.02 to 1. So 0.5 gives 504, 0 gives 20.16 and 3 gives 1008. With a window open, x shifts by
    // minus win_x, which is -112.
    const struct
    {
        int window;
        float progress, ox, filled;
    } cases[] = {
        {WIN_NONE, 0.5f, 0, 504},
        {WIN_NONE, 0.0f, 0, 0.02f * 1008},
        {WIN_NONE, 3.0f, 0, 1008},
        {WIN_MAIN, 0.5f, -112, 504},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.progress);
        drawn.clear();
        wins.open_win = c.window;
        wins.win_x = 112;
        wins.win_y = 84;
        // The y offset follows the same rule as x, using win_y, which is 84.
        const float oy = c.window == WIN_NONE ? 0 : -84;
        float progress = c.progress;
        MACIBM_show_init("Loading bitmap x.", &progress);
        // The five records always come in the same order: back fill, box, host string, bar frame
        // and bar fill.
        ASSERT_EQ(drawn.size(), 5u);
        EXPECT_EQ(drawn[0].kind, DRAW_BACK_FILL);
        EXPECT_EQ(drawn[1].kind, DRAW_FRAME2);
        EXPECT_EQ(drawn[1].mode, 18);
        EXPECT_EQ(drawn[1].x, c.ox + 10);
        EXPECT_EQ(drawn[1].y, oy + 31);
        EXPECT_EQ(drawn[1].width, 560);
        EXPECT_EQ(drawn[1].height, 200);
        EXPECT_EQ(drawn[2].kind, DRAW_STRING);
        // The string drawn is the looked-up host; the message passed to show_init never appears in
        // the records.
        EXPECT_EQ(drawn[2].text, UTL_lookup_host()) << "the label is not drawn";
        EXPECT_EQ(drawn[2].colour, 62);
        EXPECT_EQ(drawn[2].x, c.ox + 22);
        EXPECT_EQ(drawn[2].y, oy + 210);
        EXPECT_EQ(drawn[2].width, 440);
        EXPECT_EQ(drawn[3].kind, DRAW_FRAME1);
        EXPECT_EQ(drawn[3].mode, 5);
        // The frame's x is its centre: the left edge at 8 plus half of 1008 gives 512.
        EXPECT_EQ(drawn[3].x, c.ox + 512);
        EXPECT_EQ(drawn[3].y, oy + 15);
        EXPECT_EQ(drawn[3].width, 1008);
        EXPECT_EQ(drawn[4].kind, DRAW_FRAME1);
        EXPECT_EQ(drawn[4].mode, 6);
        EXPECT_FLOAT_EQ(drawn[4].width, c.filled);
        // The fill is also placed by its centre, so half its width is added to the left edge. For
        // progress 0.5 that is 8 + 252 = 260.
        EXPECT_FLOAT_EQ(drawn[4].x, c.ox + 8 + c.filled / 2);
    }
    // The recorder, plot_init_lights and the window globals are put back to their defaults so
    // later tests start from them.
    OGL_set_draw_recorder({});
    plot_init_lights = 0;
    wins.open_win = WIN_MAIN;
    wins.win_x = wins.win_y = 0;
}

// labels: unit
#include "core/types/hl_globals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// Runs first in this program, so it sees the records as the process started them.
TEST(ShellRecords, StartValues)
{
    // Each entry pairs a record's value, read when the table is built, with the value it should
    // hold at process start; the name labels a failure.
    struct int_case
    {
        const char* name;
        int value, start;
    };
    // The values are copied when the array is built, so the checks below see the records as they
    // stood when this test began.
    const int_case ints[] = {
        {"lang", mnw.lang, 0},
        {"keylist_up", mnw.keylist_up, 1},
        {"ram_class", mnw.ram_class, 0},
        {"cursor_kind", mnw.cursor_kind, 0},
        {"wheel_clicks", mnw.wheel_clicks, 0},
        {"key_hit", mnw.key_hit, 0},
        {"last_char", mnw.last_char, 0},
        {"key_held", mnw.key_held, 0},
        {"new_dvd", mnw.new_dvd, 0},
        {"new_joy", mnw.new_joy, 0},
        {"dump_untran_strings", mnw.dump_untran_strings, 0},
        {"prefs_found", mnw.prefs_found, 0},
        {"case_sensitive", case_sensitive, 1},
        {"return_hit", return_hit, 0},
        {"escape_hit", escape_hit, 0},
        {"delete_hit", delete_hit, 0},
        {"plot_init_lights", plot_init_lights, 0},
        {"ogl_inited", ogl_inited, 0},
        {"scratch_dx", scratch_dx, 0},
        {"scratch_dy", scratch_dy, 0},
    };
    for (const int_case& c : ints)
        EXPECT_EQ(c.value, c.start) << c.name;

    // Only buttons 0 and 1 are checked in each per-button array.
    for (int button = 0; button < 2; ++button)
    {
        SCOPED_TRACE(button);
        // Each array decays to a pointer to its first element, so one loop indexes them all by
        // button.
        for (const int* entry : {mnw.clicked, mnw.quick_click, mnw.double_click, mnw.released, mnw.held,
                                 mnw.held_quarter, mnw.held_second})
            EXPECT_EQ(entry[button], 0);
        for (const float* entry : {mnw.press_time, mnw.press_x, mnw.press_y})
            EXPECT_EQ(entry[button], 0.0f);
    }
    for (float value :
         {mnw.mouse_x, mnw.mouse_y, mnw.menu_click_x, mnw.menu_click_y, mnw.activity_time, wx, wy})
        EXPECT_EQ(value, 0.0f);

    // The strings are listed by address so the loop checks the globals themselves; of spare_text
    // only entries 0 and 4 are checked.
    for (const std::string* text : {&mnw.win_title, &mnw.message_1, &mnw.message_2, &mnw.message_3,
                                    &mnw.message_4, &mnw.spare_text[0], &mnw.spare_text[4], &app_path})
        EXPECT_TRUE(text->empty()) << *text;
    // cpu_text is a character buffer, so it is compared as a C string.
    EXPECT_STREQ(mnw.cpu_text, "");

    // ASSERT stops at the first nonzero slot instead of reporting every one of the 1304.
    for (int slot = 0; slot < stg_class::count; ++slot)
        ASSERT_EQ(stg[slot], 0) << "slot " << slot;
    // The tables take whole degrees from 0 through 360 inclusive, 361 entries each, and are
    // expected to be still zero when read here.
    for (int degree = 0; degree <= 360; ++degree)
        ASSERT_EQ(lookup_sin[degree] + lookup_cos[degree], 0.0f) << "filled by start-up, not before";
}

TEST(ShellRecords, SettingsArrayHas1304SlotsEachItsOwn)
{
    EXPECT_EQ(stg_class::count, 1304);
    // The size check shows stg_class holds the 1304 ints and nothing more.
    EXPECT_EQ(sizeof(stg_class), 1304 * sizeof(int));
    stg[1303] = 5;
    stg[0] = 9;
    // Reading through a const reference exercises the const operator[]; slot 1302 still reading 0
    // shows the write to slot 1303 stayed in its own slot.
    const stg_class& read_only = stg;
    EXPECT_EQ(read_only[1303], 5);
    EXPECT_EQ(read_only[0], 9);
    EXPECT_EQ(read_only[1302], 0);
    // Both slots go back to 0 so the shared global is left as this test found it.
    stg[1303] = 0;
    stg[0] = 0;
}

TEST(ShellRecords, ScratchArrayIsSixteenMebibytesOnASixteenByteBoundary)
{
    // 16777216 is 16 times 1024 times 1024 bytes.
    EXPECT_EQ(SCRATCH_ARRAY_BYTES, 16777216);
    ASSERT_NE(scratch_array, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(scratch_array) % 16, 0u);
    // The whole buffer is writable; the address checker fails this on a short block.
    memset(scratch_array, 0xA5, SCRATCH_ARRAY_BYTES);
    // Both the first and the last byte must read back the fill value.
    EXPECT_EQ(scratch_array[0], 0xA5);
    EXPECT_EQ(scratch_array[SCRATCH_ARRAY_BYTES - 1], 0xA5);
}

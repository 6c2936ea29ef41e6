// labels: unit
#include "core/legacy_widgets/keys.h"

#include "core/files/UTL_commands.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/butn_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// SCREENSHOT is the command the default binding runs, as the first test asserts.
const int DOWN = KEY_FLAG_DOWN, UP = KEY_FLAG_UP, SHIFT = nbpm_ShiftFlag;
const int SCREENSHOT = 2;

// Records the handler's calls in order, so a test can compare the whole sequence.
struct recording_handler : cmnd_handler
{
    void handle_press(int) override { events.push_back("press"); }
    void handle_hold(int, float, float) override { events.push_back("hold"); }
    void handle_release(int) override { events.push_back("release"); }
    std::vector<std::string> events;
};

// The can_zap hook returns this value; each test sets it to say whether the open legacy window may
// be closed.
int s_can_zap = 0;
int can_zap_answer()
{
    return s_can_zap;
}

class KeyRouting : public testing::Test
{
protected:
    // Every test starts from the single default binding and the recording handler on SCREENSHOT.
    // The frame hooks go in before the widget hooks, and a fresh frame begins last.
    void SetUp() override
    {
        keys.keys_io(0);
        cmnd.set_cmnd_handler(SCREENSHOT, &handler);
        hooks.can_zap = can_zap_answer;
        MACIBM_set_frame_hooks(&hooks);
        MACIBM_install_widget_hooks();
        new_frame();
    }
    // Bindings, hooks, the open window and the focus are globals that outlive the test, so each
    // one is put back here.
    void TearDown() override
    {
        cmnd.set_cmnd_handler(SCREENSHOT, nullptr);
        MACIBM_set_frame_hooks(nullptr);
        wins.open_win = WIN_MAIN;
        focus_id = 0;
        BTN_begin_focus_ring();
        keys.keys_io(0);
    }
    // What the pre-event procedure clears.
    static void new_frame()
    {
        // Clears the per-frame key flags and starts an empty focus ring.
        return_hit = escape_hit = delete_hit = 0;
        BTN_begin_focus_ring();
    }
    // A field of mask 1012 holding the focus, as a text field registers.
    void focus_text_field() { BTN_register_focus(77, chars, vkeys, flags, ids, &count, 8, 1012, 1); }

    // The buffers a focused field receives keys into. It holds up to 8, and count rises for each
    // key taken.
    recording_handler handler;
    hl_frame_hooks hooks{};
    int chars[8] = {}, vkeys[8] = {}, flags[8] = {};
    int64_t ids[8] = {};
    int count = 0;
};

// The binding matches Shift+Space (vkey 32) even when the down flag is added to the lookup. An
// unbound command names no key, and keys_io(1) adds no second binding.
TEST_F(KeyRouting, TheDefaultBindingIsShiftSpaceForTheScreenshot)
{
    ASSERT_EQ(keys.all_bindings().size(), 1u);
    EXPECT_EQ(keys.all_bindings()[0].vkey, 32);
    EXPECT_EQ(keys.all_bindings()[0].modifiers, SHIFT);
    EXPECT_EQ(keys.all_bindings()[0].command, SCREENSHOT);
    EXPECT_EQ(keys.key_bound_to(32, SHIFT | DOWN), SCREENSHOT);
    EXPECT_EQ(keys.get_key_for_cmnd(SCREENSHOT), "SHIFT-space");
    EXPECT_EQ(keys.get_key_for_cmnd(1), "");
    keys.keys_io(1);
    EXPECT_EQ(keys.all_bindings().size(), 1u);
}

// The release reaches the handler even when Shift is let go first. A missing Shift or an extra
// Ctrl modifier (4) runs nothing.
TEST_F(KeyRouting, ABoundKeySendsPressHoldsAndRelease)
{
    const struct
    {
        const char* name;
        int down_flags, up_flags;
        std::vector<std::string> events;
    } cases[] = {
        {"Shift+Space held three frames",
         SHIFT | DOWN,
         SHIFT | UP,
         {"press", "hold", "hold", "hold", "release"}},
        {"Shift let go before Space", SHIFT | DOWN, UP, {"press", "hold", "hold", "hold", "release"}},
        {"Space without Shift", DOWN, UP, {}},
        {"Ctrl+Shift+Space", SHIFT | 4 | DOWN, SHIFT | 4 | UP, {}},
    };
    // The three repeat passes while the key is held give the three holds.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        handler.events.clear();
        keys.handle_key(' ', 32, c.down_flags);
        for (int frame = 0; frame < 3; ++frame)
            keys.run_repeat_keys();
        keys.handle_key(' ', 32, c.up_flags);
        keys.run_repeat_keys();
        EXPECT_EQ(handler.events, c.events);
        EXPECT_EQ(cmnd.press_count(SCREENSHOT), 0);
    }
}

// Down and up flags in one event give a press and a release with no hold. A lone key-up, and
// execute_key_cmnd after it, send nothing.
TEST_F(KeyRouting, PressAndReleaseInOneEventAndAKeyUpWithoutItsPress)
{
    keys.handle_key(' ', 32, SHIFT | DOWN | UP);
    EXPECT_EQ(handler.events, (std::vector<std::string>{"press", "release"}));
    handler.events.clear();
    keys.handle_key(' ', 32, SHIFT | UP);
    keys.execute_key_cmnd(32, SHIFT);
    EXPECT_TRUE(handler.events.empty());
}

// Untaken keys return 0. Return (13) and Enter (187) set return_hit, but Numpad-Enter (188) does
// not. Escape sets escape_hit, and Backspace or Delete (46) sets delete_hit. A key-down stores its
// character as the frame's key; a key-up stores nothing.
TEST_F(KeyRouting, UntakenKeysSetTheFrameFlagsAndTheFrameKey)
{
    const struct
    {
        const char* name;
        int ch, vkey, flags;
        int ret, esc, del;
    } cases[] = {
        {"Return", 13, 13, DOWN, 1, 0, 0},        {"Enter", 13, 187, DOWN, 1, 0, 0},
        {"Numpad-Enter", 13, 188, DOWN, 0, 0, 0}, {"Escape", 27, 27, DOWN, 0, 1, 0},
        {"Backspace", 8, 8, DOWN, 0, 0, 1},       {"Delete", 127, 46, DOWN, 0, 0, 1},
        {"Return up", 13, 13, UP, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        new_frame();
        mnw.last_char = 0;
        EXPECT_EQ(keys.handle_key(c.ch, c.vkey, c.flags), 0);
        EXPECT_EQ(return_hit, c.ret);
        EXPECT_EQ(escape_hit, c.esc);
        EXPECT_EQ(delete_hit, c.del);
        EXPECT_EQ(mnw.last_char, c.flags & UP ? 0 : c.ch);
    }
    new_frame();
    mnw.last_char = 'q';
    keys.handle_key(0xE9, 0, DOWN);
    EXPECT_EQ(mnw.last_char, 'q') << "a character above 127 is not the frame's key";
}

// The focused field takes Backspace (returns 1, count 1, no delete_hit) and Shift+Space as a typed
// blank. Return still passes to the frame. With focus_id cleared, Backspace goes back to the
// frame.
TEST_F(KeyRouting, AFocusedFieldTakesItsKeysFirst)
{
    focus_text_field();
    EXPECT_EQ(keys.handle_key(8, 8, DOWN), 1);
    EXPECT_EQ(delete_hit, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(keys.handle_key(' ', 32, SHIFT | DOWN), 1) << "a blank is typed, not the screenshot";
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(keys.handle_key(13, 13, DOWN), 0);
    EXPECT_EQ(return_hit, 1) << "Return is not the field's";

    focus_id = 0;
    EXPECT_EQ(keys.handle_key(8, 8, DOWN), 0);
    EXPECT_EQ(delete_hit, 1);
}

// With window 5 open and can_zap answering 1, Return or Escape sets open_win back to WIN_MAIN.
// Numpad-Enter leaves it open, as does a 0 answer. The last part checks that a Return earlier in
// the frame keeps a later Shift+Space from reaching the handler.
TEST_F(KeyRouting, ReturnAndEscapeCloseAClosableLegacyWindow)
{
    const struct
    {
        const char* name;
        int window, closable, vkey;
        int open_after;
    } cases[] = {
        {"Return, closable", 5, 1, 13, WIN_MAIN},
        {"Escape, closable", 5, 1, 27, WIN_MAIN},
        {"Return, not closable", 5, 0, 13, 5},
        {"Numpad-Enter alone", 5, 1, 188, 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        new_frame();
        wins.open_win = c.window;
        s_can_zap = c.closable;
        keys.handle_key(c.vkey, c.vkey, SHIFT | DOWN);
        EXPECT_EQ(wins.open_win, c.open_after);
    }
    new_frame();
    wins.open_win = 5;
    s_can_zap = 0;
    keys.handle_key(13, 13, DOWN);
    keys.handle_key(' ', 32, SHIFT | DOWN);
    EXPECT_TRUE(handler.events.empty()) << "a Return earlier in the frame stops the commands";
}

// With open_win 1000, neither the press nor the release reaches the handler.
TEST_F(KeyRouting, NoKeyRunsACommandInTheFallbackSaveWindow)
{
    wins.open_win = 1000;
    keys.handle_key(' ', 32, SHIFT | DOWN);
    keys.handle_key(' ', 32, SHIFT | UP);
    EXPECT_TRUE(handler.events.empty());
}

// Binding strips the down flag: 65 with 4|DOWN answers to modifiers 4. Binding command 7 to key 66
// drops its old key. Binding 66 again, with UP, replaces 7 by 8 and leaves one binding. Removing 9
// and the unbound 99 leaves 8 and 10 in the order they were bound.
TEST(KeyBindings, BindingAKeyMovesTheCommandAndReplacesTheKeysCommand)
{
    keys_class k;
    k.bind_key_to_command(65, 4 | DOWN, 7);
    EXPECT_EQ(k.key_bound_to(65, 4), 7);
    EXPECT_EQ(k.has_key_bound_to_cmnd(7), 1);
    k.bind_key_to_command(66, 0, 7);
    EXPECT_EQ(k.key_bound_to(65, 4), 0) << "a command has one key";
    EXPECT_EQ(k.key_bound_to(66, 0), 7);
    k.bind_key_to_command(66, UP, 8);
    EXPECT_EQ(k.key_bound_to(66, 0), 8) << "a key with its modifiers runs one command";
    EXPECT_EQ(k.has_key_bound_to_cmnd(7), 0);
    ASSERT_EQ(k.all_bindings().size(), 1u);
    k.bind_key_to_command(200, 2, 9);
    EXPECT_EQ(k.get_key_for_cmnd(9), "ALT-kEY200");
    k.bind_key_to_command(8, 0, 10);
    EXPECT_EQ(k.get_key_for_cmnd(10), "backspace");
    k.remove_key_bound_to_command(9);
    k.remove_key_bound_to_command(99);
    ASSERT_EQ(k.all_bindings().size(), 2u);
    EXPECT_EQ(k.all_bindings()[0].command, 8);
    EXPECT_EQ(k.all_bindings()[1].command, 10);
}

// The name table ends in a row with a null code name, and its last row is vkey 189. A key without
// a name, such as 108, gives "KEY108" and "108". Parsing ignores case for names, but "KEY" must be
// uppercase and followed only by digits. "KEY" alone, a stray letter or an overflowing number
// gives 0. Flag bits 1, 2 and 4 are SHIFT, ALT and CTRL, and str_to_flag takes only the uppercase
// words.
TEST(KeyNames, KeysNamesAndModifierTexts)
{
    EXPECT_EQ(kKeyNameTable[KEY_NAME_ROWS].code_name, nullptr);
    EXPECT_EQ(kKeyNameTable[KEY_NAME_ROWS - 1].vkey, 189);
    const struct
    {
        int vkey;
        const char* str;
        const char* code;
    } names[] = {
        {0, "<NONE>", "0"},
        {8, "Backspace", "NBPM_VK_BACK"},
        {33, "PageUp", "NBPM_VK_PRIOR"},
        {65, "A", "NBPM_VK_A"},
        {107, "Numpad-+", "NBPM_VK_ADD"},
        {108, "KEY108", "108"},
        {135, "F24", "NBPM_VK_F24"},
        {182, "\\", "NBPM_VK_BACKSLASH"},
        {186, "`", "NBPM_VK_BACKQUOTE"},
        {188, "Numpad-Enter", "NBPM_VK_NUMPAD_ENT"},
    };
    for (const auto& n : names)
    {
        EXPECT_EQ(keys_class::vkey_to_str(n.vkey), n.str);
        EXPECT_EQ(keys_class::vkey_to_code(n.vkey), n.code);
    }
    const struct
    {
        const char* text;
        int vkey;
    } parsed[] = {{"PageUp", 33}, {"pAGEuP", 33},    {"KEY200", 200}, {"KEY", 0},           {"key200", 0},
                  {"KEY20x", 0},  {"Numpad-9", 105}, {"nothing", 0},  {"KEY99999999999", 0}};
    for (const auto& p : parsed)
        EXPECT_EQ(keys_class::str_to_vkey(p.text), p.vkey) << p.text;

    EXPECT_EQ(keys_class::flag_to_str(7), "SHIFT+ALT+CTRL");
    EXPECT_EQ(keys_class::flag_to_str(4), "CTRL");
    EXPECT_EQ(keys_class::flag_to_str(0), "<none>");
    EXPECT_EQ(keys_class::flag_to_code(0), "0");
    EXPECT_EQ(keys_class::flag_to_code(5), "nbpm_ShiftFlag+nbpm_ControlFlag");
    EXPECT_EQ(keys_class::str_to_flag("SHIFT+CTRL"), 5);
    EXPECT_EQ(keys_class::str_to_flag("ALT"), 2);
    EXPECT_EQ(keys_class::str_to_flag("shift"), 0);
}

// Shifted characters come back with flags 1; '}' gives 178 with Shift, while ']' gives 178 alone.
// Control characters 28 and 31 map to 37 and 40. For 127, 0xE9 and 0 the lookup returns 0 and sets
// both outputs to 0.
TEST(KeyNames, CharactersToKeysOnAUsKeyboard)
{
    EXPECT_EQ(kCharTranslations[CHAR_TRANSLATION_ROWS].ch, 0);
    const struct
    {
        int ch;
        int found, vkey, flags;
    } cases[] = {
        {'}', 1, 178, 1}, {']', 1, 178, 0},  {'a', 1, 65, 0}, {'A', 1, 65, 1}, {'7', 1, 55, 0},
        {' ', 1, 32, 0},  {13, 1, 13, 0},    {28, 1, 37, 0},  {31, 1, 40, 0},  {'~', 1, 186, 1},
        {'|', 1, 182, 1}, {'\\', 1, 182, 0}, {127, 0, 0, 0},  {0xE9, 0, 0, 0}, {0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        int vkey = -1, flags = -1;
        EXPECT_EQ(keys_class::ascii_to_vkey(c.ch, &vkey, &flags), c.found) << c.ch;
        EXPECT_EQ(vkey, c.vkey) << c.ch;
        EXPECT_EQ(flags, c.flags) << c.ch;
    }
}

} // namespace

/*
 * Holds the one binding list that the routing, the command-sending loops and the editing calls all
 * share; `is_down` is the state that joins a press to its later holds and release. `keys_io(0)`
 * fills the list from the default command table, and it stays empty until then. The name and code
 * conversions read two tables that each end in a row of zeros. Every lookup scans from the first
 * row and stops at the first match.
 */
#include "core/legacy_widgets/keys.h"

#include "core/files/UTL_commands.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/legacy_shell.h"

#include <algorithm>
#include <cctype>
#include <cstring>

// The one instance; callers reach the bindings through it.
keys_class keys;
const char* const OPT_STR = "ALT";

// Bits named here belong to this file only.
enum
{
    // The modifier part of a flag word as `execute_key_cmnd` compares it; other bits, such as down
    // and up, are masked off.
    MODIFIER_BITS = nbpm_ShiftFlag | nbpm_OptionAltFlag | nbpm_ControlFlag,
    // The fallback Save window, in which keys run no command.
    WIN_SAVE_FALLBACK = 1000
};

// Scanned row by row until the closing row's null `code_name`. `vkey_to_str` and `vkey_to_code`
// read a column by key, and `str_to_vkey` matches `display_name` by text.
const key_name_row kKeyNameTable[KEY_NAME_ROWS + 1] = {
    {8, "NBPM_VK_BACK", "Backspace"},
    {9, "NBPM_VK_TAB", "Tab"},
    {12, "NBPM_VK_CLEAR", "Clear"},
    {13, "NBPM_VK_RETURN", "Return"},
    {27, "NBPM_VK_ESCAPE", "Escape"},
    {32, "NBPM_VK_SPACE", "Space"},
    {33, "NBPM_VK_PRIOR", "PageUp"},
    {34, "NBPM_VK_NEXT", "PageDown"},
    {35, "NBPM_VK_END", "End"},
    {36, "NBPM_VK_HOME", "Home"},
    {37, "NBPM_VK_LEFT", "Left"},
    {38, "NBPM_VK_UP", "Up"},
    {39, "NBPM_VK_RIGHT", "Right"},
    {40, "NBPM_VK_DOWN", "Down"},
    {41, "NBPM_VK_SELECT", "Select"},
    {42, "NBPM_VK_PRINT", "Print"},
    {43, "NBPM_VK_EXECUTE", "Execute"},
    {44, "NBPM_VK_SNAPSHOT", "Snapshot"},
    {45, "NBPM_VK_INSERT", "Insert"},
    {46, "NBPM_VK_DELETE", "Delete"},
    {47, "NBPM_VK_HELP", "Help"},
    {48, "NBPM_VK_0", "0"},
    {49, "NBPM_VK_1", "1"},
    {50, "NBPM_VK_2", "2"},
    {51, "NBPM_VK_3", "3"},
    {52, "NBPM_VK_4", "4"},
    {53, "NBPM_VK_5", "5"},
    {54, "NBPM_VK_6", "6"},
    {55, "NBPM_VK_7", "7"},
    {56, "NBPM_VK_8", "8"},
    {57, "NBPM_VK_9", "9"},
    {65, "NBPM_VK_A", "A"},
    {66, "NBPM_VK_B", "B"},
    {67, "NBPM_VK_C", "C"},
    {68, "NBPM_VK_D", "D"},
    {69, "NBPM_VK_E", "E"},
    {70, "NBPM_VK_F", "F"},
    {71, "NBPM_VK_G", "G"},
    {72, "NBPM_VK_H", "H"},
    {73, "NBPM_VK_I", "I"},
    {74, "NBPM_VK_J", "J"},
    {75, "NBPM_VK_K", "K"},
    {76, "NBPM_VK_L", "L"},
    {77, "NBPM_VK_M", "M"},
    {78, "NBPM_VK_N", "N"},
    {79, "NBPM_VK_O", "O"},
    {80, "NBPM_VK_P", "P"},
    {81, "NBPM_VK_Q", "Q"},
    {82, "NBPM_VK_R", "R"},
    {83, "NBPM_VK_S", "S"},
    {84, "NBPM_VK_T", "T"},
    {85, "NBPM_VK_U", "U"},
    {86, "NBPM_VK_V", "V"},
    {87, "NBPM_VK_W", "W"},
    {88, "NBPM_VK_X", "X"},
    {89, "NBPM_VK_Y", "Y"},
    {90, "NBPM_VK_Z", "Z"},
    {96, "NBPM_VK_NUMPAD0", "Numpad-0"},
    {97, "NBPM_VK_NUMPAD1", "Numpad-1"},
    {98, "NBPM_VK_NUMPAD2", "Numpad-2"},
    {99, "NBPM_VK_NUMPAD3", "Numpad-3"},
    {100, "NBPM_VK_NUMPAD4", "Numpad-4"},
    {101, "NBPM_VK_NUMPAD5", "Numpad-5"},
    {102, "NBPM_VK_NUMPAD6", "Numpad-6"},
    {103, "NBPM_VK_NUMPAD7", "Numpad-7"},
    {104, "NBPM_VK_NUMPAD8", "Numpad-8"},
    {105, "NBPM_VK_NUMPAD9", "Numpad-9"},
    {106, "NBPM_VK_MULTIPLY", "Numpad-*"},
    {107, "NBPM_VK_ADD", "Numpad-+"},
    {109, "NBPM_VK_SUBTRACT", "Numpad--"},
    {110, "NBPM_VK_DECIMAL", "Numpad-."},
    {111, "NBPM_VK_DIVIDE", "Numpad-/"},
    {112, "NBPM_VK_F1", "F1"},
    {113, "NBPM_VK_F2", "F2"},
    {114, "NBPM_VK_F3", "F3"},
    {115, "NBPM_VK_F4", "F4"},
    {116, "NBPM_VK_F5", "F5"},
    {117, "NBPM_VK_F6", "F6"},
    {118, "NBPM_VK_F7", "F7"},
    {119, "NBPM_VK_F8", "F8"},
    {120, "NBPM_VK_F9", "F9"},
    {121, "NBPM_VK_F10", "F10"},
    {122, "NBPM_VK_F11", "F11"},
    {123, "NBPM_VK_F12", "F12"},
    {124, "NBPM_VK_F13", "F13"},
    {125, "NBPM_VK_F14", "F14"},
    {126, "NBPM_VK_F15", "F15"},
    {127, "NBPM_VK_F16", "F16"},
    {128, "NBPM_VK_F17", "F17"},
    {129, "NBPM_VK_F18", "F18"},
    {130, "NBPM_VK_F19", "F19"},
    {131, "NBPM_VK_F20", "F20"},
    {132, "NBPM_VK_F21", "F21"},
    {133, "NBPM_VK_F22", "F22"},
    {134, "NBPM_VK_F23", "F23"},
    {135, "NBPM_VK_F24", "F24"},
    {176, "NBPM_VK_EQUAL", "="},
    {177, "NBPM_VK_MINUS", "-"},
    {178, "NBPM_VK_RBRACE", "]"},
    {179, "NBPM_VK_LBRACE", "["},
    {180, "NBPM_VK_QUOTE", "'"},
    {181, "NBPM_VK_SEMICOLON", ";"},
    {182, "NBPM_VK_BACKSLASH", "\\"},
    {183, "NBPM_VK_COMMA", ","},
    {184, "NBPM_VK_SLASH", "/"},
    {185, "NBPM_VK_PERIOD", "."},
    {186, "NBPM_VK_BACKQUOTE", "`"},
    {187, "NBPM_VK_ENTER", "Enter"},
    {188, "NBPM_VK_NUMPAD_ENT", "Numpad-Enter"},
    {189, "NBPM_VK_NUMPAD_EQ", "Numpad-="},
    {0, nullptr, nullptr},
};

// Each row is a character, the virtual key that types it and 1 when Shift is needed.
// `ascii_to_vkey` stops at the closing `ch` of 0, so character 0 never gets a row.
const char_translation_row kCharTranslations[CHAR_TRANSLATION_ROWS + 1] = {
    {13, 13, 0},   {27, 27, 0},    {9, 9, 0},     {8, 8, 0},     {28, 37, 0},   {29, 39, 0},    {30, 38, 0},
    {31, 40, 0},   {' ', 32, 0},   {'!', 49, 1},  {'"', 180, 1}, {'#', 51, 1},  {'$', 52, 1},   {'%', 53, 1},
    {'&', 54, 1},  {'\'', 180, 0}, {'(', 57, 1},  {')', 48, 1},  {'*', 56, 1},  {'+', 176, 1},  {',', 183, 0},
    {'-', 177, 0}, {'.', 185, 0},  {'/', 184, 0}, {'0', 48, 0},  {'1', 49, 0},  {'2', 50, 0},   {'3', 51, 0},
    {'4', 52, 0},  {'5', 53, 0},   {'6', 54, 0},  {'7', 55, 0},  {'8', 56, 0},  {'9', 57, 0},   {':', 181, 1},
    {';', 181, 0}, {'<', 183, 1},  {'=', 176, 0}, {'>', 185, 1}, {'?', 184, 1}, {'@', 50, 1},   {'A', 65, 1},
    {'B', 66, 1},  {'C', 67, 1},   {'D', 68, 1},  {'E', 69, 1},  {'F', 70, 1},  {'G', 71, 1},   {'H', 72, 1},
    {'I', 73, 1},  {'J', 74, 1},   {'K', 75, 1},  {'L', 76, 1},  {'M', 77, 1},  {'N', 78, 1},   {'O', 79, 1},
    {'P', 80, 1},  {'Q', 81, 1},   {'R', 82, 1},  {'S', 83, 1},  {'T', 84, 1},  {'U', 85, 1},   {'V', 86, 1},
    {'W', 87, 1},  {'X', 88, 1},   {'Y', 89, 1},  {'Z', 90, 1},  {'[', 179, 0}, {'\\', 182, 0}, {']', 178, 0},
    {'^', 54, 1},  {'_', 177, 1},  {'`', 186, 0}, {'a', 65, 0},  {'b', 66, 0},  {'c', 67, 0},   {'d', 68, 0},
    {'e', 69, 0},  {'f', 70, 0},   {'g', 71, 0},  {'h', 72, 0},  {'i', 73, 0},  {'j', 74, 0},   {'k', 75, 0},
    {'l', 76, 0},  {'m', 77, 0},   {'n', 78, 0},  {'o', 79, 0},  {'p', 80, 0},  {'q', 81, 0},   {'r', 82, 0},
    {'s', 83, 0},  {'t', 84, 0},   {'u', 85, 0},  {'v', 86, 0},  {'w', 87, 0},  {'x', 88, 0},   {'y', 89, 0},
    {'z', 90, 0},  {'{', 179, 1},  {'|', 182, 1}, {'}', 178, 1}, {'~', 186, 1}, {0, 0, 0},
};

// The order matters. The focused field can swallow a key before any flag is set or binding runs,
// and an open legacy window can take Return or Escape without the bindings seeing it.
int keys_class::handle_key(int ch, int vkey, int flags)
{
    // A nonzero result means a field consumed the event, and it goes back to the caller unchanged.
    const int taken = BTN_dispatch_to_focus(ch, vkey, flags);
    if (taken)
        return taken;
    // Only key-down events set the frame flags, close windows or record the character. Key-up
    // events skip straight to the bindings so that held commands still get their release.
    if (!(flags & KEY_FLAG_UP))
    {
        if (vkey == VK_RETURN || vkey == VK_ENTER)
            return_hit = 1;
        if (vkey == VK_ESCAPE)
            escape_hit = 1;
        if (vkey == VK_BACK || vkey == VK_DELETE)
            delete_hit = 1;
        // Outside the main window, Return or Escape closes the window when the shell allows it,
        // and the key then runs no binding. The flags test covers a Return or Escape already seen
        // earlier in the frame.
        if (wins.open_win != WIN_MAIN && (return_hit || escape_hit))
        {
            if (legacy_shell_window_may_close())
                legacy_shell_close_window();
            return 0;
        }
        // Only 7-bit characters become the frame's key; 0 and codes above 127 leave the previous
        // one.
        if (ch >= 1 && ch <= 127)
            mnw.last_char = ch;
    }
    // In the fallback Save window no binding runs, which keeps typing in the file-name field from
    // firing commands.
    if (wins.open_win == WIN_SAVE_FALLBACK)
        return 0;
    if (vkey != 0)
        execute_key_cmnd(vkey, flags);
    return 0;
}

// Presses need an exact modifier match. Releases go to every binding of this key that is down,
// whatever the modifiers now are, so letting go of Shift before the key still releases a Shift
// binding.
void keys_class::execute_key_cmnd(int vkey, int flags)
{
    const bool down = flags & KEY_FLAG_DOWN, up = flags & KEY_FLAG_UP;
    // An event with neither the down bit nor the up bit runs nothing.
    if (!down && !up)
        return;
    const int modifiers = flags & MODIFIER_BITS;
    for (key_binding& binding : bindings)
    {
        if (binding.vkey != vkey)
            continue;
        const bool match = binding.modifiers == modifiers;
        if (down && match)
        {
            cmnd.send_press(binding.command);
            binding.is_down = 1;
        }
        // With both bits set in one event, a matching binding gets its press and then its release
        // in the same pass.
        if (up && binding.is_down)
        {
            cmnd.send_release(binding.command);
            binding.is_down = 0;
        }
    }
}

// Meant to run once a frame; it sends a hold to every binding still marked down since its press.
void keys_class::run_repeat_keys()
{
    for (const key_binding& binding : bindings)
        if (binding.is_down)
            cmnd.send_hold(binding.command);
}

// Mode 0 rebuilds the list from scratch, so any earlier bindings and down states are lost. Every
// other mode does nothing.
void keys_class::keys_io(int mode)
{
    if (mode != 0)
        return;
    bindings.clear();
    for (const default_command& row : default_commands)
        bindings.push_back({row.key, row.modifiers, cmnd.get_cmnd_by_name(row.name), 0});
    // Default rows without a key (vkey 0) are added and then removed, which leaves only real keys.
    bindings.erase(
        std::remove_if(bindings.begin(), bindings.end(), [](const key_binding& b) { return b.vkey == 0; }),
        bindings.end());
}

// Runs in three steps. It first drops every binding of `command`, then takes over a binding with
// the same key and modifiers (its old command loses that key), and otherwise appends a new binding
// with `is_down` 0.
void keys_class::bind_key_to_command(int vkey, int flags, int command)
{
    remove_key_bound_to_command(command);
    // Here modifiers are every bit of `flags` except down and up. That makes them comparable with
    // stored bindings built by this method.
    const int modifiers = flags & ~(KEY_FLAG_DOWN | KEY_FLAG_UP);
    for (key_binding& binding : bindings)
        if (binding.vkey == vkey && binding.modifiers == modifiers)
        {
            binding.command = command;
            return;
        }
    bindings.push_back({vkey, modifiers, command, 0});
}

// Removes all bindings of the command; with none it does nothing.
void keys_class::remove_key_bound_to_command(int command)
{
    bindings.erase(std::remove_if(bindings.begin(), bindings.end(),
                                  [command](const key_binding& b) { return b.command == command; }),
                   bindings.end());
}

// Returns the first binding with this key and these exact modifiers; 0 also stands for no binding.
int keys_class::key_bound_to(int vkey, int flags) const
{
    const int modifiers = flags & ~(KEY_FLAG_DOWN | KEY_FLAG_UP);
    for (const key_binding& binding : bindings)
        if (binding.vkey == vkey && binding.modifiers == modifiers)
            return binding.command;
    return 0;
}

int keys_class::has_key_bound_to_cmnd(int command) const
{
    for (const key_binding& binding : bindings)
        if (binding.command == command)
            return 1;
    return 0;
}

static const key_name_row* name_row(int vkey)
{
    for (const key_name_row* row = kKeyNameTable; row->code_name; ++row)
        if (row->vkey == vkey)
            return row;
    return nullptr;
}

// Only the command's first binding in list order is described. Example: Space with modifiers 1
// gives "SHIFT-space", and with 5 gives "SHIFT+CTRL-space".
std::string keys_class::get_key_for_cmnd(int command) const
{
    const auto binding = std::find_if(bindings.begin(), bindings.end(),
                                      [command](const key_binding& b) { return b.command == command; });
    if (binding == bindings.end() || binding->vkey == 0)
        return "";
    std::string name = vkey_to_str(binding->vkey);
    // Only the first letter is lowered: "PageUp" becomes "pageUp". Unknown keys become "kEY200".
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    if (binding->modifiers == 0)
        return name;
    return flag_to_str(binding->modifiers) + "-" + name;
}

// Unknown keys become "KEY" plus the decimal number ("KEY200"), which `str_to_vkey` reads back.
std::string keys_class::vkey_to_str(int vkey)
{
    if (vkey == 0)
        return "<NONE>";
    if (vkey == VK_BACK)
        return "Backspace";
    const key_name_row* row = name_row(vkey);
    return row ? row->display_name : "KEY" + std::to_string(vkey);
}

std::string keys_class::vkey_to_code(int vkey)
{
    if (vkey == VK_BACK)
        return "NBPM_VK_BACK";
    const key_name_row* row = name_row(vkey);
    return row ? row->code_name : std::to_string(vkey);
}

// Compares the whole strings letter by letter, ignoring case; strings of different lengths never
// match.
static bool same_ignoring_case(const std::string& a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Display names win first, ignoring case: "space" and "SPACE" both give 32. The "KEY" prefix is
// matched exactly, so "KEY200" gives 200 but "key200" gives 0.
int keys_class::str_to_vkey(const std::string& text)
{
    for (const key_name_row* row = kKeyNameTable; row->code_name; ++row)
        if (same_ignoring_case(text, row->display_name))
            return static_cast<int>(row->vkey);
    // The text must have 4 to 12 characters. That leaves one to nine digits, and "KEY" alone gives
    // 0.
    if (text.size() <= 3 || text.compare(0, 3, "KEY") != 0 || text.size() > 12)
        return 0;
    int64_t number = 0;
    for (size_t i = 3; i < text.size(); ++i)
    {
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return 0;
        number = number * 10 + (text[i] - '0');
    }
    return number > INT32_MAX ? 0 : static_cast<int>(number);
}

// Bit 0, bit 1 and bit 2 pick `texts[0]`, `texts[1]` and `texts[2]`, joined by "+". Flags 6 give
// "ALT+CTRL", and flags with none of the three bits give `none`.
static std::string join_bits(int flags, const char* const texts[3], const char* none)
{
    std::string joined;
    for (int bit = 0; bit < 3; ++bit)
        if (flags & (1 << bit))
            joined += (joined.empty() ? "" : "+") + std::string(texts[bit]);
    return joined.empty() ? none : joined;
}

std::string keys_class::flag_to_str(int flags)
{
    static const char* const texts[3] = {"SHIFT", OPT_STR, "CTRL"};
    return join_bits(flags, texts, "<none>");
}

std::string keys_class::flag_to_code(int flags)
{
    static const char* const texts[3] = {"nbpm_ShiftFlag", "nbpm_OptionAltFlag", "nbpm_ControlFlag"};
    return join_bits(flags, texts, "0");
}

// Looks for each name as a case-sensitive substring anywhere in the text. "SHIFT+ALT-x" gives 3,
// and lowercase "shift" gives 0.
int keys_class::str_to_flag(const std::string& text)
{
    int flags = 0;
    if (text.find("SHIFT") != std::string::npos)
        flags |= nbpm_ShiftFlag;
    if (text.find(OPT_STR) != std::string::npos)
        flags |= nbpm_OptionAltFlag;
    if (text.find("CTRL") != std::string::npos)
        flags |= nbpm_ControlFlag;
    return flags;
}

// Both outputs are cleared first, so a character without a row leaves vkey 0 and flags 0.
int keys_class::ascii_to_vkey(int ch, int* vkey, int* flags)
{
    *vkey = *flags = 0;
    // The first row is matched before the loop and writes no modifiers.
    if (ch == kCharTranslations[0].ch)
    {
        *vkey = kCharTranslations[0].vkey;
        return 1;
    }
    for (const char_translation_row* row = kCharTranslations + 1; row->ch != 0; ++row)
        if (row->ch == ch)
        {
            *vkey = row->vkey;
            *flags = row->modifiers;
            return 1;
        }
    return 0;
}

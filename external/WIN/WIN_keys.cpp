/*
 * Maps X key events, given as plain keysyms, state masks and input-method text, to a character, a
 * virtual key and flags for the window delegate, and tracks the held modifier keys.
 * WIN_translate_key_event drops the lock and modifier keysyms, builds the flags and picks a
 * character. WIN_translate_keys then finds the virtual key in kKeyTranslations, or from ASCII
 * fallbacks, or by assigning a free code, and applies the fixed characters. Two process-wide
 * records, the key memory and the modifier keys, carry state between events, so events must be fed
 * in arrival order. The clipboard and Caps Lock functions do nothing or return false.
 */
#include "external/WIN/WIN_keys.h"

#include "external/WIN/WIN_keysym_unicode.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <string>

// Checked at compile time so the header's mask values cannot drift from X's own constants.
static_assert(WIN_X_SHIFT_MASK == ShiftMask && WIN_X_LOCK_MASK == LockMask &&
                  WIN_X_CONTROL_MASK == ControlMask && WIN_X_MOD1_MASK == Mod1Mask,
              "the key translation reads the core protocol's state bits");

// The digits are listed twice; the first match wins, so the second listing is never reached.
const WIN_key_translation kKeyTranslations[] = {
    {XK_0, 0x30},
    {XK_1, 0x31},
    {XK_2, 0x32},
    {XK_3, 0x33},
    {XK_4, 0x34},
    {XK_5, 0x35},
    {XK_6, 0x36},
    {XK_7, 0x37},
    {XK_8, 0x38},
    {XK_9, 0x39},

    {XK_BackSpace, 0x08},
    {XK_Tab, 0x09},
    {XK_Clear, 0x0C},
    {XK_Return, 0x0D},
    {XK_Escape, 0x1B},
    {XK_space, 0x20},

    {XK_Prior, 0x21},
    {XK_Next, 0x22},
    {XK_End, 0x23},
    {XK_Home, 0x24},
    {XK_Left, 0x25},
    {XK_Up, 0x26},
    {XK_Right, 0x27},
    {XK_Down, 0x28},

    {XK_Select, 0x29},
    {XK_Print, 0x2A},
    {XK_Execute, 0x2B},
    {XK_Insert, 0x2D},
    {XK_Delete, 0x2E},
    {XK_Help, 0x2F},

    {XK_0, 0x30},
    {XK_1, 0x31},
    {XK_2, 0x32},
    {XK_3, 0x33},
    {XK_4, 0x34},
    {XK_5, 0x35},
    {XK_6, 0x36},
    {XK_7, 0x37},
    {XK_8, 0x38},
    {XK_9, 0x39},

    {XK_KP_0, 0x60},
    {XK_KP_1, 0x61},
    {XK_KP_2, 0x62},
    {XK_KP_3, 0x63},
    {XK_KP_4, 0x64},
    {XK_KP_5, 0x65},
    {XK_KP_6, 0x66},
    {XK_KP_7, 0x67},
    {XK_KP_8, 0x68},
    {XK_KP_9, 0x69},

    // The keypad's cursor keys, which arrive when Num Lock is off, stand for the digits printed on them.
    {XK_KP_Home, 0x67},
    {XK_KP_Left, 0x64},
    {XK_KP_Up, 0x68},
    {XK_KP_Right, 0x66},
    {XK_KP_Down, 0x62},
    {XK_KP_Prior, 0x69},
    {XK_KP_Next, 0x63},
    {XK_KP_End, 0x61},
    {XK_KP_Begin, 0x65},
    {XK_KP_Insert, 0x60},
    {XK_KP_Delete, 0x6E},

    {XK_KP_Multiply, 0x6A},
    {XK_KP_Add, 0x6B},
    {XK_KP_Separator, 0x6C},
    {XK_KP_Subtract, 0x6D},
    {XK_KP_Decimal, 0x6E},
    {XK_KP_Divide, 0x6F},

    {XK_F1, 0x70},
    {XK_F2, 0x71},
    {XK_F3, 0x72},
    {XK_F4, 0x73},
    {XK_F5, 0x74},
    {XK_F6, 0x75},
    {XK_F7, 0x76},
    {XK_F8, 0x77},
    {XK_F9, 0x78},
    {XK_F10, 0x79},
    {XK_F11, 0x7A},
    {XK_F12, 0x7B},
    {XK_F13, 0x7C},
    {XK_F14, 0x7D},
    {XK_F15, 0x7E},
    {XK_F16, 0x7F},
    {XK_F17, 0x80},
    {XK_F18, 0x81},
    {XK_F19, 0x82},
    {XK_F20, 0x83},
    {XK_F21, 0x84},
    {XK_F22, 0x85},
    {XK_F23, 0x86},
    {XK_F24, 0x87},

    {XK_equal, 0xB0},
    {XK_minus, 0xB1},
    {XK_braceright, 0xB2},
    {XK_braceleft, 0xB3},
    {XK_apostrophe, 0xB4},
    {XK_semicolon, 0xB5},
    {XK_backslash, 0xB6},
    {XK_comma, 0xB7},
    {XK_slash, 0xB8},
    {XK_period, 0xB9},
    {XK_grave, 0xBA},

    {XK_KP_Enter, 0xBC},
    {XK_KP_Equal, 0xBD},

    {0, 0},
};

// Adding or removing a row means changing this count and the count stated in the header.
static_assert(sizeof(kKeyTranslations) / sizeof(kKeyTranslations[0]) == 104 + 1, "104 rows and the end row");

namespace
{

// ASCII characters that stand for keys the table does not list. The first pair is the one "." rule; the
// search for every other character starts at the second pair.
const unsigned char kAsciiMappings[][2] = {
    {'.', 0xB9},  {' ', 0x20}, {'a', 0x41},  {'b', 0x42}, {'c', 0x43}, {'d', 0x44}, {'e', 0x45}, {'f', 0x46},
    {'g', 0x47},  {'h', 0x48}, {'i', 0x49},  {'j', 0x4A}, {'k', 0x4B}, {'l', 0x4C}, {'m', 0x4D}, {'n', 0x4E},
    {'o', 0x4F},  {'p', 0x50}, {'q', 0x51},  {'r', 0x52}, {'s', 0x53}, {'t', 0x54}, {'u', 0x55}, {'v', 0x56},
    {'w', 0x57},  {'x', 0x58}, {'y', 0x59},  {'z', 0x5A}, {'=', 0xB0}, {'-', 0xB1}, {']', 0xB2}, {'[', 0xB3},
    {'\'', 0xB4}, {';', 0xB5}, {'\\', 0xB6}, {',', 0xB7}, {'/', 0xB8}, {'.', 0xB9}, {'`', 0xBA}, {'0', 0x30},
    {'1', 0x31},  {'2', 0x32}, {'3', 0x33},  {'4', 0x34}, {'5', 0x35}, {'6', 0x36}, {'7', 0x37}, {'8', 0x38},
    {'9', 0x39},  {0, 0},
};

static_assert(sizeof(kAsciiMappings) / sizeof(kAsciiMappings[0]) == 49 + 1, "49 pairs and the end pair");

// The virtual key codes no named key uses, handed out in this order to unlisted keysyms.
const int k_free_codes[] = {
    1,   2,   3,   4,   5,   6,   7,   10,  11,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,
    25,  26,  28,  29,  30,  31,  58,  59,  60,  61,  62,  63,  64,  91,  92,  93,  94,  95,  108, 136,
    137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
    157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 175, 0,
};

static_assert(sizeof(k_free_codes) / sizeof(k_free_codes[0]) == 79 + 1, "79 codes and the end");

// Linear scan that stops at the {0, 0} end row; the first match wins. A return of 0 means no match
// to the caller, so no row may map to virtual key 0.
int table_virtual_key(const WIN_key_translation* table, int keysym)
{
    for (const WIN_key_translation* row = table; row->keysym != 0 || row->virtual_key != 0; ++row)
    {
        if (row->keysym == keysym)
            return row->virtual_key;
    }
    return 0;
}

// Each character of the text is tried in order, and the first one that maps wins; characters
// without a pair are skipped. For example, "a" gives 0x41, and "~a" also gives 0x41. Text with no
// mappable character gives 0.
int ascii_virtual_key(const char* text)
{
    for (const char* c = text; *c != '\0'; ++c)
    {
        const unsigned char ch = static_cast<unsigned char>(*c);
        if (ch == kAsciiMappings[0][0])
            return kAsciiMappings[0][1];
        // The scan starts at index 1 and stops at the {0, 0} end pair.
        for (int i = 1; kAsciiMappings[i][0] != 0; ++i)
        {
            if (kAsciiMappings[i][0] == ch)
                return kAsciiMappings[i][1];
        }
    }
    return 0;
}

// A keysym seen before returns its stored code. Otherwise it takes
// k_free_codes[highest_known_vkey], so the first two unlisted keysyms get 1 and 2. After 79
// assignments the index reaches the end entry 0. From then on nothing is stored and the counter
// stops, so it never runs past the array.
int anonymous_virtual_key(WIN_key_memory& memory, int keysym)
{
    const auto known = memory.raw_to_anon_vkey.find(keysym);
    if (known != memory.raw_to_anon_vkey.end())
        return known->second;
    const int code = k_free_codes[memory.highest_known_vkey];
    if (code == 0)
        return 0;
    memory.raw_to_anon_vkey[keysym] = code;
    ++memory.highest_known_vkey;
    return code;
}

// The character a virtual key stands for where the legacy UI expects a control code or a digit.
int fixed_character(int virtual_key, int character)
{
    // These cases override whatever the input method produced; for example XK_Left maps to row
    // 0x25, which gives character 28.
    switch (virtual_key)
    {
    case 0x08:
        return 8;
    case 0x09:
        return 9;
    case 0x0D:
        return 13;
    case 0x1B:
        return 27;
    case 0x25:
        return 28;
    case 0x26:
        return 30;
    case 0x27:
        return 29;
    case 0x28:
        return 31;
    case 0x6E:
        return '.';
    default:
        break;
    }
    // Keypad codes 0x60 to 0x69 become '0' to '9', so 0x63 gives '3'. XK_KP_Next also maps to
    // 0x63, so the keypad's cursor keys yield digits as well.
    if (virtual_key >= 0x60 && virtual_key <= 0x69)
        return '0' + (virtual_key - 0x60);
    return character;
}

// The first code point of UTF-8 text; a malformed or cut sequence gives U+FFFD.
uint32_t first_code_point(const char* text, size_t size)
{
    // bytes[0] is read before any size check, so size must be at least 1; im_produced_text ensures
    // that for the only caller here.
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return lead;
    int trail = 0;
    uint32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        trail = 1;
        value = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        trail = 2;
        value = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        trail = 3;
        value = lead & 0x07;
    }
    else
        return 0xFFFD;
    // The length is checked before any trail byte is read, so a cut sequence yields U+FFFD without
    // reading past size.
    if (size < static_cast<size_t>(trail) + 1)
        return 0xFFFD;
    for (int i = 1; i <= trail; ++i)
    {
        if ((bytes[i] & 0xC0) != 0x80)
            return 0xFFFD;
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // Rejects overlong forms by the smallest value each length may carry (E0 80 80 decodes to 0,
    // below 0x800), values past U+10FFFF and surrogates.
    static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (value < smallest[trail] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    return value;
}

bool im_produced_text(const WIN_im_lookup& im)
{
    const bool with_text = im.result == WIN_im_result::chars || im.result == WIN_im_result::both;
    // A result of chars or both with a null or empty buffer counts as no text.
    return with_text && im.text != nullptr && im.text_size > 0;
}

int im_character(const WIN_im_lookup& im)
{
    if (im_produced_text(im))
        return static_cast<int>(first_code_point(im.text, im.text_size));
    // Returns 0 when no character is found, which makes the caller fall back to the event's own
    // keysyms.
    if (im.result == WIN_im_result::keysym)
        return static_cast<int>(WIN_keysym_to_unicode(im.keysym));
    return 0;
}

// The lock keys and the modifier keys themselves (Shift_L to Hyper_R) reach no delegate.
bool is_dropped_keysym(uint32_t keysym)
{
    return keysym == XK_Scroll_Lock || keysym == XK_Num_Lock ||
           (keysym >= XK_Shift_L && keysym <= XK_Hyper_R);
}

int state_flags(uint32_t state)
{
    int flags = 0;
    if (state & WIN_X_SHIFT_MASK)
        flags |= WIN_KEY_FLAG_SHIFT;
    if (state & WIN_X_CONTROL_MASK)
        flags |= WIN_KEY_FLAG_CONTROL;
    if (state & WIN_X_MOD1_MASK)
        flags |= WIN_KEY_FLAG_ALT;
    return flags;
}

// The character of a key the input method gave none for: the ASCII of its keysym. Keysyms 0xFF00-0xFFFF
// are function keys, whose low bits only look like ASCII (Left would read as "Q", F1 as ">"), so they give
// none; the virtual key's fix-up supplies the control codes that those keys do have.
int keysym_character(const WIN_key_event& event)
{
    // Shift selects the index-1 keysym: with keysym0 XK_a and keysym1 XK_A, Shift gives 'A' and no
    // Shift gives 'a'. Other keysyms are cut to their low 7 bits.
    const uint32_t keysym = (event.state & WIN_X_SHIFT_MASK) ? event.keysym1 : event.keysym0;
    if (keysym >= 0xFF00 && keysym <= 0xFFFF)
        return 0;
    return static_cast<int>(keysym & 0x7F);
}

// Up to two ASCII characters that stand for the key: its level-0 and level-1 keysyms.
std::string ascii_fallbacks(const WIN_key_event& event)
{
    // Each keysym is cut to 7 bits; a zero is skipped and a repeat dropped, so XK_a and XK_A give
    // "aA" and a key with equal keysyms gives one character.
    const char a = static_cast<char>(event.keysym0 & 0x7F);
    const char b = static_cast<char>(event.keysym1 & 0x7F);
    std::string text;
    if (a != 0)
        text += a;
    if (b != 0 && b != a)
        text += b;
    return text;
}

} // namespace

WIN_key_memory& WIN_process_key_memory()
{
    // Built on first use and shared by every caller, including the memory-less WIN_translate_keys
    // overload.
    static WIN_key_memory s_memory;
    return s_memory;
}

void WIN_translate_keys(WIN_key_memory& memory, int keysym, int character, const char* text, int is_down,
                        int is_up, const WIN_key_translation* table, int* virtual_key, int* out_character)
{
    int vkey = table_virtual_key(table, keysym);
    // Search order is table, then the ASCII text, then a free code; only the free-code step
    // changes the memory's keysym map.
    if (vkey == 0 && text != nullptr && text[0] != '\0')
        vkey = ascii_virtual_key(text);
    if (vkey == 0)
        vkey = anonymous_virtual_key(memory, keysym);
    // With virtual key 0 (free codes used up) the character passes through unchanged.
    if (vkey != 0)
        character = fixed_character(vkey, character);

    // A key-down records its virtual key and final character. A key-up with the same virtual key
    // reports that character instead of its own. Only the last key-down is kept: after pressing A
    // then B, releasing A keeps its own character.
    if (is_down)
    {
        memory.last_vkey = vkey;
        memory.last_uni_code = character;
    }
    else if (is_up && vkey == memory.last_vkey)
        character = memory.last_uni_code;
    *virtual_key = vkey;
    *out_character = character;
}

void WIN_translate_keys(int keysym, int character, const char* text, int is_down, int is_up,
                        const WIN_key_translation* table, int* virtual_key, int* out_character)
{
    WIN_translate_keys(WIN_process_key_memory(), keysym, character, text, is_down, is_up, table, virtual_key,
                       out_character);
}

WIN_key_call WIN_translate_key_event(WIN_key_memory& memory, const WIN_key_event& event)
{
    WIN_key_call call;
    // Only keysym0 is tested. The returned call has deliver false and every field zero, and the
    // key memory is not touched.
    if (is_dropped_keysym(event.keysym0))
        return call;
    call.deliver = true;
    call.flags = state_flags(event.state) | (event.is_down ? WIN_KEY_FLAG_DOWN : WIN_KEY_FLAG_UP);

    // The input method is read on key-down only; a key-up starts from the keysym character and may
    // be replaced by the remembered key-down character.
    int character = event.is_down ? im_character(event.im) : 0;
    if (character == 0)
        character = keysym_character(event);

    const std::string text = ascii_fallbacks(event);
    WIN_translate_keys(memory, static_cast<int>(event.keysym0), character, text.c_str(), event.is_down,
                       !event.is_down, kKeyTranslations, &call.virtual_key, &call.character);
    return call;
}

WIN_modifier_keys& WIN_process_modifier_keys()
{
    static WIN_modifier_keys s_modifiers;
    return s_modifiers;
}

WIN_key_route WIN_route_key(WIN_modifier_keys& modifiers, uint32_t keysym0, bool has_name, bool is_down)
{
    // A key without a keysym name updates no modifier flag.
    if (!has_name)
        return WIN_key_route::no_keysym_name;
    const int held = is_down ? 1 : 0;
    switch (keysym0)
    {
    case XK_Shift_L:
    case XK_Shift_R:
        modifiers.linkey_shft = held;
        return WIN_key_route::modifier;
    case XK_Control_L:
    case XK_Control_R:
        modifiers.linkey_ctrl = held;
        return WIN_key_route::modifier;
    case XK_Alt_L:
    case XK_Alt_R:
        modifiers.linkey_optn = held;
        return WIN_key_route::modifier;
    case XK_Super_L:
    case XK_Super_R:
    case XK_Menu:
    case XK_ISO_Level3_Shift:
        // Only presses are dropped; releases of these keys go to the delegate and are translated
        // like any other key.
        return is_down ? WIN_key_route::dropped : WIN_key_route::to_delegate;
    default:
        return WIN_key_route::to_delegate;
    }
}

const char* WIN_key_warning(bool is_down)
{
    if (is_down)
        return "LINUX: Warning: X11 gave us a key press with no keysym string! This isn't so good. Verify "
               "the "
               "mapping of whatever key you just hit.\n";
    return "LINUX: Warning: X11 gave us a key release with no keysym string! This isn't so good. Verify the "
           "mapping of whatever key you just hit.\n";
}

bool WIN_has_shiftkey()
{
    // Reads the record that only WIN_route_key writes.
    return WIN_process_modifier_keys().linkey_shft != 0;
}

bool WIN_has_controlkey()
{
    return WIN_process_modifier_keys().linkey_ctrl != 0;
}

bool WIN_has_optionkey()
{
    return WIN_process_modifier_keys().linkey_optn != 0;
}

bool WIN_has_capslock()
{
    return false;
}

void WIN_clipboard_put_text(const char*) {}

bool WIN_clipboard_serves()
{
    return false;
}

void WIN_clipboard_get_text(void (*)(const char*, void*), void*) {}

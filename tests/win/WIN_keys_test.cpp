// labels: unit
#include "external/WIN/WIN_keys.h"

#include "external/WIN/WIN_keysym_unicode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Keysym values as the X11 keysym definitions give them.
constexpr uint32_t KS_a = 0x61, KS_A = 0x41, KS_b = 0x62, KS_B = 0x42, KS_1 = 0x31, KS_exclam = 0x21;
constexpr uint32_t KS_bracketright = 0x5D, KS_braceright = 0x7D, KS_period = 0x2E, KS_greater = 0x3E;
constexpr uint32_t KS_BackSpace = 0xFF08, KS_Tab = 0xFF09, KS_ISO_Left_Tab = 0xFE20, KS_Return = 0xFF0D;
constexpr uint32_t KS_Escape = 0xFF1B, KS_Delete = 0xFFFF, KS_Home = 0xFF50, KS_Left = 0xFF51;
constexpr uint32_t KS_Up = 0xFF52, KS_Right = 0xFF53, KS_Down = 0xFF54, KS_F1 = 0xFFBE, KS_F12 = 0xFFC9;
constexpr uint32_t KS_F24 = 0xFFD5, KS_KP_Home = 0xFF95, KS_KP_7 = 0xFFB7, KS_KP_Insert = 0xFF9E;
constexpr uint32_t KS_KP_0 = 0xFFB0, KS_KP_Delete = 0xFF9F, KS_KP_Decimal = 0xFFAE, KS_KP_Multiply = 0xFFAA;
constexpr uint32_t KS_KP_Enter = 0xFF8D, KS_Cyrillic_a = 0x06C1, KS_Cyrillic_A = 0x06E1;
constexpr uint32_t KS_AudioPlay = 0x1008FF14, KS_AudioStop = 0x1008FF15;

constexpr uint32_t SHIFT = WIN_X_SHIFT_MASK, LOCK = WIN_X_LOCK_MASK, CTRL = WIN_X_CONTROL_MASK;
constexpr uint32_t ALT = WIN_X_MOD1_MASK, MOD2 = 1u << 4, MOD4 = 1u << 6;
constexpr int DOWN = WIN_KEY_FLAG_DOWN, UP = WIN_KEY_FLAG_UP;

WIN_im_lookup no_im()
{
    return WIN_im_lookup{};
}

// `text` must outlive the lookup record; the cases below use string literals.
WIN_im_lookup im_text(const char* text, WIN_im_result result = WIN_im_result::chars, uint32_t keysym = 0)
{
    WIN_im_lookup im;
    im.result = result;
    im.text = text;
    im.text_size = std::strlen(text);
    im.keysym = keysym;
    return im;
}

WIN_im_lookup im_keysym(uint32_t keysym)
{
    WIN_im_lookup im;
    im.result = WIN_im_result::keysym;
    im.keysym = keysym;
    return im;
}

WIN_key_event key(uint32_t keysym0, uint32_t keysym1, uint32_t state, bool is_down,
                  WIN_im_lookup im = no_im())
{
    WIN_key_event event;
    event.keysym0 = keysym0;
    event.keysym1 = keysym1;
    event.state = state;
    event.is_down = is_down;
    event.im = im;
    return event;
}

struct KeyDownCase
{
    const char* name;
    WIN_key_event event;
    int character;
    int virtual_key;
    int flags;
};

} // namespace

// One key-down on a fresh key memory each: the character, virtual key and flags the delegate receives.
TEST(KeyTranslation, KeyDownTable)
{
    const KeyDownCase cases[] = {
        // Letters: level 0 without Shift, level 1 with it; Caps Lock is neither read nor passed on, so only
        // the input method's text shows it.
        {"a", key(KS_a, KS_A, 0, true), 'a', 0x41, DOWN},
        {"shift a", key(KS_a, KS_A, SHIFT, true), 'A', 0x41, DOWN | 1},
        {"caps a, no input method", key(KS_a, KS_A, LOCK, true), 'a', 0x41, DOWN},
        {"caps a, input method", key(KS_a, KS_A, LOCK, true, im_text("A")), 'A', 0x41, DOWN},
        {"shift a, input method", key(KS_a, KS_A, SHIFT, true, im_text("A")), 'A', 0x41, DOWN | 1},
        {"ctrl a", key(KS_a, KS_A, CTRL, true), 'a', 0x41, DOWN | 4},
        {"alt a", key(KS_a, KS_A, ALT, true), 'a', 0x41, DOWN | 2},
        {"all modifiers b", key(KS_b, KS_B, SHIFT | CTRL | ALT, true), 'B', 0x42, DOWN | 1 | 2 | 4},
        {"num lock and super bits dropped", key(KS_a, KS_A, MOD2 | MOD4 | LOCK, true), 'a', 0x41, DOWN},
        // Digits come from the table; Shift changes the character only.
        {"1", key(KS_1, KS_exclam, 0, true), '1', 0x31, DOWN},
        {"shift 1", key(KS_1, KS_exclam, SHIFT, true), '!', 0x31, DOWN | 1},
        // Function and cursor keys: no character of their own, control codes from the virtual key.
        {"F1", key(KS_F1, KS_F1, 0, true), 0, 0x70, DOWN},
        {"F12", key(KS_F12, KS_F12, 0, true), 0, 0x7B, DOWN},
        {"F24", key(KS_F24, KS_F24, 0, true), 0, 0x87, DOWN},
        {"Home", key(KS_Home, KS_Home, 0, true), 0, 0x24, DOWN},
        {"Delete", key(KS_Delete, KS_Delete, 0, true), 0, 0x2E, DOWN},
        {"left", key(KS_Left, KS_Left, 0, true), 28, 0x25, DOWN},
        {"up", key(KS_Up, KS_Up, 0, true), 30, 0x26, DOWN},
        {"right", key(KS_Right, KS_Right, 0, true), 29, 0x27, DOWN},
        {"down", key(KS_Down, KS_Down, 0, true), 31, 0x28, DOWN},
        {"backspace", key(KS_BackSpace, KS_BackSpace, 0, true), 8, 0x08, DOWN},
        {"tab", key(KS_Tab, KS_ISO_Left_Tab, 0, true), 9, 0x09, DOWN},
        {"shift tab", key(KS_Tab, KS_ISO_Left_Tab, SHIFT, true), 9, 0x09, DOWN | 1},
        {"return", key(KS_Return, KS_Return, 0, true), 13, 0x0D, DOWN},
        {"escape", key(KS_Escape, KS_Escape, 0, true), 27, 0x1B, DOWN},
        // The keypad: with Num Lock off its cursor keys stand for the digits printed on them.
        {"keypad home", key(KS_KP_Home, KS_KP_7, 0, true), '7', 0x67, DOWN},
        {"keypad insert", key(KS_KP_Insert, KS_KP_0, 0, true), '0', 0x60, DOWN},
        {"keypad delete", key(KS_KP_Delete, KS_KP_Decimal, 0, true), '.', 0x6E, DOWN},
        {"keypad 7, input method", key(KS_KP_7, KS_KP_7, 0, true, im_text("7")), '7', 0x67, DOWN},
        {"keypad multiply", key(KS_KP_Multiply, KS_KP_Multiply, 0, true), 0, 0x6A, DOWN},
        {"keypad multiply, input method", key(KS_KP_Multiply, KS_KP_Multiply, 0, true, im_text("*")), '*',
         0x6A, DOWN},
        {"keypad enter", key(KS_KP_Enter, KS_KP_Enter, 0, true), 0, 0xBC, DOWN},
        {"keypad enter, input method", key(KS_KP_Enter, KS_KP_Enter, 0, true, im_text("\r")), 13, 0xBC, DOWN},
        // Punctuation: "]" is not in the table and is found through its ASCII; braceright is in the table.
        {"bracketright", key(KS_bracketright, KS_braceright, 0, true), ']', 0xB2, DOWN},
        {"braceright level 0", key(KS_braceright, KS_braceright, 0, true), '}', 0xB2, DOWN},
        {"period", key(KS_period, KS_greater, 0, true), '.', 0xB9, DOWN},
        // Text of the input method, UTF-8: its first code point is the character.
        {"euro", key(KS_a, KS_A, 0, true, im_text("\xE2\x82\xAC")), 0x20AC, 0x41, DOWN},
        {"two bytes", key(KS_a, KS_A, 0, true, im_text("\xC3\xA4")), 0xE4, 0x41, DOWN},
        {"four bytes", key(KS_a, KS_A, 0, true, im_text("\xF0\x9F\x98\x80")), 0x1F600, 0x41, DOWN},
        {"first of two", key(KS_a, KS_A, 0, true, im_text("\xD0\xB0x")), 0x430, 0x41, DOWN},
        {"text and keysym", key(KS_a, KS_A, 0, true, im_text("\xC3\xA9", WIN_im_result::both, 0xE9)), 0xE9,
         0x41, DOWN},
        {"cut sequence", key(KS_a, KS_A, 0, true, im_text("\xE2\x82")), 0xFFFD, 0x41, DOWN},
        {"stray continuation", key(KS_a, KS_A, 0, true, im_text("\x82z")), 0xFFFD, 0x41, DOWN},
        {"overlong", key(KS_a, KS_A, 0, true, im_text("\xC0\xAF")), 0xFFFD, 0x41, DOWN},
        {"surrogate", key(KS_a, KS_A, 0, true, im_text("\xED\xA0\x80")), 0xFFFD, 0x41, DOWN},
        // The input method's text for a function key wins over the 0xFF00-0xFFFF rule.
        {"backspace, input method", key(KS_BackSpace, KS_BackSpace, 0, true, im_text("\b")), 8, 0x08, DOWN},
        // A keysym alone from the input method becomes its code point.
        {"cyrillic keysym", key(KS_Cyrillic_a, KS_Cyrillic_A, 0, true, im_keysym(KS_Cyrillic_a)), 0x430, 0x41,
         DOWN},
        {"unicode keysym", key(KS_a, KS_A, 0, true, im_keysym(0x01000151)), 0x151, 0x41, DOWN},
        {"function keysym only", key(KS_F1, KS_F1, 0, true, im_keysym(KS_F1)), 0, 0x70, DOWN},
        // Look-up gave nothing usable, or "chars" without text: the keysym fallback.
        {"chars without text", key(KS_a, KS_A, 0, true, im_text("")), 'a', 0x41, DOWN},
    };
    for (const KeyDownCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        WIN_key_memory memory;
        const WIN_key_call call = WIN_translate_key_event(memory, c.event);
        EXPECT_TRUE(call.deliver);
        EXPECT_EQ(call.character, c.character);
        EXPECT_EQ(call.virtual_key, c.virtual_key);
        EXPECT_EQ(call.flags, c.flags);
    }
}

// The modifier and lock keys reach no delegate, pressed or released; the third-level shift does.
TEST(KeyTranslation, ModifierAndLockKeysAreDropped)
{
    const uint32_t dropped[] = {0xFF14, 0xFF7F, 0xFFE1, 0xFFE2, 0xFFE3, 0xFFE4, 0xFFE5, 0xFFE6,
                                0xFFE7, 0xFFE8, 0xFFE9, 0xFFEA, 0xFFEB, 0xFFEC, 0xFFED, 0xFFEE};
    for (uint32_t keysym : dropped)
    {
        for (bool is_down : {true, false})
        {
            SCOPED_TRACE(testing::Message() << std::hex << keysym << (is_down ? " down" : " up"));
            WIN_key_memory memory;
            EXPECT_FALSE(WIN_translate_key_event(memory, key(keysym, keysym, SHIFT, is_down)).deliver);
            EXPECT_TRUE(memory.raw_to_anon_vkey.empty());
        }
    }
    WIN_key_memory memory;
    EXPECT_TRUE(WIN_translate_key_event(memory, key(0xFE03, 0xFE03, 0, false)).deliver);
    EXPECT_TRUE(WIN_translate_key_event(memory, key(0xFF67, 0xFF67, 0, false)).deliver);
}

// A key-up carries flag 16 and reports the character of the key-down of the same virtual key; the input
// method is not asked on a key-up.
TEST(KeyTranslation, KeyUpReportsTheCharacterOfItsKeyDown)
{
    WIN_key_memory memory;
    WIN_key_call call = WIN_translate_key_event(memory, key(KS_a, KS_A, SHIFT, true));
    EXPECT_EQ(call.character, 'A');
    EXPECT_EQ(call.flags, DOWN | 1);

    call = WIN_translate_key_event(memory, key(KS_a, KS_A, 0, false));
    EXPECT_EQ(call.character, 'A');
    EXPECT_EQ(call.virtual_key, 0x41);
    EXPECT_EQ(call.flags, UP);
    call = WIN_translate_key_event(memory, key(KS_a, KS_A, SHIFT, false));
    EXPECT_EQ(call.character, 'A');
    EXPECT_EQ(call.flags, UP | 1);

    // A different key goes up: its own fallback character, never the remembered one nor the input method's.
    call = WIN_translate_key_event(memory, key(KS_b, KS_B, 0, false, im_text("\xC3\xA4")));
    EXPECT_EQ(call.character, 'b');
    EXPECT_EQ(call.virtual_key, 0x42);

    // The remembered character is the fixed-up one.
    WIN_translate_key_event(memory, key(KS_Left, KS_Left, 0, true));
    call = WIN_translate_key_event(memory, key(KS_Left, KS_Left, 0, false));
    EXPECT_EQ(call.character, 28);
    EXPECT_EQ(call.flags, UP);

    // An input method character survives to the key-up.
    WIN_translate_key_event(memory, key(KS_a, KS_A, 0, true, im_text("\xE2\x82\xAC")));
    EXPECT_EQ(WIN_translate_key_event(memory, key(KS_a, KS_A, 0, false)).character, 0x20AC);
}

// Unlisted keysyms get the free codes in order on first sight and keep them; when the 79 codes are used up
// later keys get virtual key 0 and still reach the delegate.
TEST(KeyTranslation, UnlistedKeysymsGetFreeCodes)
{
    WIN_key_memory memory;
    EXPECT_EQ(WIN_translate_key_event(memory, key(KS_AudioPlay, 0, 0, true)).virtual_key, 1);
    EXPECT_EQ(WIN_translate_key_event(memory, key(KS_AudioStop, 0, 0, true)).virtual_key, 2);
    EXPECT_EQ(WIN_translate_key_event(memory, key(KS_AudioPlay, 0, 0, false)).virtual_key, 1);
    EXPECT_EQ(WIN_translate_key_event(memory, key(KS_AudioPlay, 0, 0, true)).virtual_key, 1);

    const int expected_codes[] = {3,  4,  5,  6,  7,  10, 11, 14, 15, 16, 17,  18, 19,
                                  20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31,  58, 59,
                                  60, 61, 62, 63, 64, 91, 92, 93, 94, 95, 108, 136};
    // Low seven bits 0, so that no ASCII fallback stands for these keys.
    uint32_t keysym = 0x10080000;
    for (int code : expected_codes)
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(WIN_translate_key_event(memory, key(keysym += 0x80, 0, 0, true)).virtual_key, code);
    }
    for (int code = 137; code <= 175; ++code)
        EXPECT_EQ(WIN_translate_key_event(memory, key(keysym += 0x80, 0, 0, true)).virtual_key, code);

    const WIN_key_call late = WIN_translate_key_event(memory, key(0x1008FF00, 0, 0, true, im_text("x")));
    EXPECT_TRUE(late.deliver);
    EXPECT_EQ(late.virtual_key, 0);
    EXPECT_EQ(late.character, 'x');
    EXPECT_EQ(memory.raw_to_anon_vkey.size(), 79u);
    EXPECT_EQ(WIN_translate_key_event(memory, key(KS_AudioStop, 0, 0, true)).virtual_key, 2);
}

// The virtual key search of WIN_translate_keys with its text fallback.
TEST(KeyTranslation, VirtualKeySearch)
{
    struct Case
    {
        const char* name;
        int keysym;
        const char* text;
        int virtual_key;
    };
    const Case cases[] = {
        {"table before text", 0xFF0D, "a", 0x0D},
        {"first text character that maps", 0x1234, "x]", 0x58},
        {"period at once", 0x1234, ".a", 0xB9},
        {"period after an unmapped character", 0x1234, "A.", 0xB9},
        {"second character", 0x1234,
         "\x01"
         "5",
         0x35},
        {"backquote", 0x1234, "`", 0xBA},
        {"space", 0x1234, " ", 0x20},
        {"upper case is not mapped", 0x1234, "A", 1},
        {"null text", 0x1235, nullptr, 1},
        {"empty text", 0x1236, "", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WIN_key_memory memory;
        int virtual_key = -1;
        int character = -1;
        WIN_translate_keys(memory, c.keysym, 'q', c.text, 1, 0, kKeyTranslations, &virtual_key, &character);
        EXPECT_EQ(virtual_key, c.virtual_key);
    }
}

// Every row of the program's table, checked against the key-code set; the fix-up applies to the codes, not
// to the keysyms.
TEST(KeyTranslation, TranslationTableRows)
{
    struct Row
    {
        int keysym;
        int virtual_key;
        int character; // from input character 'q'
    };
    const Row rows[] = {
        {0x30, 0x30, 'q'},   {0x39, 0x39, 'q'},   {0xFF08, 0x08, 8},   {0xFF09, 0x09, 9},
        {0xFF0B, 0x0C, 'q'}, {0xFF0D, 0x0D, 13},  {0xFF1B, 0x1B, 27},  {0x20, 0x20, 'q'},
        {0xFF55, 0x21, 'q'}, {0xFF56, 0x22, 'q'}, {0xFF57, 0x23, 'q'}, {0xFF50, 0x24, 'q'},
        {0xFF51, 0x25, 28},  {0xFF52, 0x26, 30},  {0xFF53, 0x27, 29},  {0xFF54, 0x28, 31},
        {0xFF60, 0x29, 'q'}, {0xFF61, 0x2A, 'q'}, {0xFF62, 0x2B, 'q'}, {0xFF63, 0x2D, 'q'},
        {0xFFFF, 0x2E, 'q'}, {0xFF6A, 0x2F, 'q'}, {0xFFB0, 0x60, '0'}, {0xFFB9, 0x69, '9'},
        {0xFF95, 0x67, '7'}, {0xFF96, 0x64, '4'}, {0xFF97, 0x68, '8'}, {0xFF98, 0x66, '6'},
        {0xFF99, 0x62, '2'}, {0xFF9A, 0x69, '9'}, {0xFF9B, 0x63, '3'}, {0xFF9C, 0x61, '1'},
        {0xFF9D, 0x65, '5'}, {0xFF9E, 0x60, '0'}, {0xFF9F, 0x6E, '.'}, {0xFFAA, 0x6A, 'q'},
        {0xFFAB, 0x6B, 'q'}, {0xFFAC, 0x6C, 'q'}, {0xFFAD, 0x6D, 'q'}, {0xFFAE, 0x6E, '.'},
        {0xFFAF, 0x6F, 'q'}, {0xFFBE, 0x70, 'q'}, {0xFFD5, 0x87, 'q'}, {0x3D, 0xB0, 'q'},
        {0x2D, 0xB1, 'q'},   {0x7D, 0xB2, 'q'},   {0x7B, 0xB3, 'q'},   {0x27, 0xB4, 'q'},
        {0x3B, 0xB5, 'q'},   {0x5C, 0xB6, 'q'},   {0x2C, 0xB7, 'q'},   {0x2F, 0xB8, 'q'},
        {0x2E, 0xB9, 'q'},   {0x60, 0xBA, 'q'},   {0xFF8D, 0xBC, 'q'}, {0xFFBD, 0xBD, 'q'},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << std::hex << row.keysym);
        WIN_key_memory memory;
        int virtual_key = 0;
        int character = 0;
        WIN_translate_keys(memory, row.keysym, 'q', nullptr, 1, 0, kKeyTranslations, &virtual_key,
                           &character);
        EXPECT_EQ(virtual_key, row.virtual_key);
        EXPECT_EQ(character, row.character);
        EXPECT_TRUE(memory.raw_to_anon_vkey.empty());
    }
    for (int f = 0; f < 24; ++f)
    {
        WIN_key_memory memory;
        int virtual_key = 0;
        int character = 0;
        WIN_translate_keys(memory, 0xFFBE + f, 0, nullptr, 1, 0, kKeyTranslations, &virtual_key, &character);
        EXPECT_EQ(virtual_key, 0x70 + f);
    }
}

// A caller's table: the first matching row wins and the end row stops the walk.
TEST(KeyTranslation, CallerTable)
{
    const WIN_key_translation table[] = {{5, 0x41}, {5, 0x42}, {0, 0}, {6, 0x43}};
    WIN_key_memory memory;
    int virtual_key = 0;
    int character = 0;
    WIN_translate_keys(memory, 5, 'z', nullptr, 1, 0, table, &virtual_key, &character);
    EXPECT_EQ(virtual_key, 0x41);
    WIN_translate_keys(memory, 6, 'z', nullptr, 1, 0, table, &virtual_key, &character);
    EXPECT_EQ(virtual_key, 1);
}

TEST(KeyTranslation, ProcessMemoryIsShared)
{
    int virtual_key = 0;
    int character = 0;
    WIN_translate_keys(0xFF51, 0, nullptr, 1, 0, kKeyTranslations, &virtual_key, &character);
    EXPECT_EQ(WIN_process_key_memory().last_vkey, 0x25);
    EXPECT_EQ(WIN_process_key_memory().last_uni_code, 28);
    WIN_translate_keys(0xFF51, 0, nullptr, 0, 1, kKeyTranslations, &virtual_key, &character);
    EXPECT_EQ(character, 28);
}

TEST(KeysymUnicode, Table)
{
    const uint32_t cases[][2] = {
        {0x20, 0x20},        {0x7E, 0x7E},          {0x7F, 0},        {0x1F, 0},        {0xA0, 0xA0},
        {0xE9, 0xE9},        {0xFF, 0xFF},          {0x100, 0},       {0x1A1, 0x104},   {0x06C1, 0x430},
        {0x07C1, 0x391},     {0x08A4, 0x2320},      {0x0AA2, 0x2002}, {0x0EFF, 0x20A9}, {0x13BC, 0x152},
        {0x13A4, 0x20AC},    {0x20AC, 0x20AC},      {0x20AD, 0},      {0xFF51, 0},      {0xFFBE, 0},
        {0x20A3, 0},         {0x20AB, 0},           {0x06AD, 0},      {0x06BD, 0},      {0x0AAC, 0},
        {0x0ABD, 0},         {0x0AD5, 0},           {0x06AE, 0x45E},  {0x0AD6, 0x2032}, {0x0EFA, 0x11F9},
        {0x01000430, 0x430}, {0x0101F600, 0x1F600}, {0x1008FF14, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c[0]);
        EXPECT_EQ(WIN_keysym_to_unicode(c[0]), c[1]);
    }
    // Outside Latin-1 and the direct Unicode keysyms, exactly the 758 published legacy keysyms have an
    // equivalent, from 0x01A1 to 0x20AC.
    int listed = 0;
    uint32_t first = 0, last = 0;
    for (uint32_t keysym = 0x100; keysym <= 0xFFFF; ++keysym)
        if (WIN_keysym_to_unicode(keysym) != 0)
        {
            ++listed;
            first = first ? first : keysym;
            last = keysym;
        }
    EXPECT_EQ(listed, 758);
    EXPECT_EQ(first, 0x01A1u);
    EXPECT_EQ(last, 0x20ACu);
}

// Presses and releases of the Shift, Control and Alt keys set and clear the modifier record and stop there;
// the Super, Menu and third-level keys stop on a press only.
TEST(KeyRouting, Table)
{
    struct Case
    {
        uint32_t keysym;
        bool has_name;
        bool is_down;
        WIN_key_route route;
        WIN_modifier_keys after;
    };
    const WIN_modifier_keys none{0, 0, 0};
    const Case cases[] = {
        {0xFFE1, true, true, WIN_key_route::modifier, {1, 0, 0}},
        {0xFFE2, true, true, WIN_key_route::modifier, {1, 0, 0}},
        {0xFFE3, true, true, WIN_key_route::modifier, {0, 1, 0}},
        {0xFFE4, true, true, WIN_key_route::modifier, {0, 1, 0}},
        {0xFFE9, true, true, WIN_key_route::modifier, {0, 0, 1}},
        {0xFFEA, true, true, WIN_key_route::modifier, {0, 0, 1}},
        {0xFFE1, true, false, WIN_key_route::modifier, none},
        {0xFFEB, true, true, WIN_key_route::dropped, none},
        {0xFFEC, true, true, WIN_key_route::dropped, none},
        {0xFF67, true, true, WIN_key_route::dropped, none},
        {0xFE03, true, true, WIN_key_route::dropped, none},
        {0xFFEB, true, false, WIN_key_route::to_delegate, none},
        {0xFF67, true, false, WIN_key_route::to_delegate, none},
        {0xFE03, true, false, WIN_key_route::to_delegate, none},
        {0xFFE5, true, true, WIN_key_route::to_delegate, none},
        {0x61, true, true, WIN_key_route::to_delegate, none},
        {0x61, true, false, WIN_key_route::to_delegate, none},
        {0, false, true, WIN_key_route::no_keysym_name, none},
        {0xFFE1, false, true, WIN_key_route::no_keysym_name, none},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.keysym << (c.is_down ? " down" : " up"));
        WIN_modifier_keys modifiers;
        EXPECT_EQ(WIN_route_key(modifiers, c.keysym, c.has_name, c.is_down), c.route);
        EXPECT_EQ(modifiers.linkey_shft, c.after.linkey_shft);
        EXPECT_EQ(modifiers.linkey_ctrl, c.after.linkey_ctrl);
        EXPECT_EQ(modifiers.linkey_optn, c.after.linkey_optn);
    }
}

// The queries answer the process's record: a flag set by either key stays until either key is released.
TEST(KeyRouting, ModifierQueries)
{
    WIN_modifier_keys& modifiers = WIN_process_modifier_keys();
    EXPECT_FALSE(WIN_has_shiftkey());
    WIN_route_key(modifiers, 0xFFE1, true, true);
    WIN_route_key(modifiers, 0xFFE4, true, true);
    EXPECT_TRUE(WIN_has_shiftkey());
    EXPECT_TRUE(WIN_has_controlkey());
    EXPECT_FALSE(WIN_has_optionkey());
    WIN_route_key(modifiers, 0x61, true, true);
    EXPECT_TRUE(WIN_has_shiftkey());
    WIN_route_key(modifiers, 0xFFE2, true, false);
    WIN_route_key(modifiers, 0xFFE3, true, false);
    WIN_route_key(modifiers, 0xFFEA, true, true);
    EXPECT_FALSE(WIN_has_shiftkey());
    EXPECT_FALSE(WIN_has_controlkey());
    EXPECT_TRUE(WIN_has_optionkey());
    WIN_route_key(modifiers, 0xFFE5, true, true);
    EXPECT_FALSE(WIN_has_capslock());
    WIN_route_key(modifiers, 0xFFE9, true, false);
    EXPECT_FALSE(WIN_has_optionkey());
}

TEST(KeyRouting, WarningsNameTheDirection)
{
    EXPECT_NE(std::string(WIN_key_warning(true)).find("key press with no keysym string"), std::string::npos);
    EXPECT_NE(std::string(WIN_key_warning(false)).find("key release with no keysym string"),
              std::string::npos);
}

TEST(Clipboard, PasteYieldsNothing)
{
    WIN_clipboard_put_text("copied");
    bool called = false;
    WIN_clipboard_get_text([](const char*, void* argument) { *static_cast<bool*>(argument) = true; },
                           &called);
    EXPECT_FALSE(called);
}

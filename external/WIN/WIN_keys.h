#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

// Translation of X key events into what the window delegate receives: a character (a Unicode code point, or
// 0), a virtual key from the program's own key-code set (0x08 backspace to 0xBD keypad equal; the key
// bindings name them) and key flags. Everything here works on plain values taken from the X event (keysyms,
// the modifier state mask, the input method's text), so the event pass only reads the event and calls the
// delegate. Main thread only: the key memory and the modifier flags are unguarded.

// Key flags handed to the delegate. Caps Lock and the other modifier bits of the X state are not passed on.
enum : int
{
    WIN_KEY_FLAG_SHIFT = 1,
    WIN_KEY_FLAG_ALT = 2,
    WIN_KEY_FLAG_CONTROL = 4,
    WIN_KEY_FLAG_DOWN = 8,
    WIN_KEY_FLAG_UP = 16,
};

// The bits of an X key event's state mask that the translation reads (the core protocol's values).
enum : uint32_t
{
    WIN_X_SHIFT_MASK = 1u << 0,
    WIN_X_LOCK_MASK = 1u << 1,
    WIN_X_CONTROL_MASK = 1u << 2,
    WIN_X_MOD1_MASK = 1u << 3,
};

// One row of a keysym translation table; a table ends with the row {0, 0}.
struct WIN_key_translation
{
    int keysym;
    int virtual_key;
};

// The program's table: 104 rows, the first matching row wins.
extern const WIN_key_translation kKeyTranslations[];

// What the translation remembers between events. Unlisted keysyms get the next free virtual key on first
// sight and keep it; a key-up reports the character of the key-down with the same virtual key.
struct WIN_key_memory
{
    std::map<int, int> raw_to_anon_vkey;
    int highest_known_vkey = 0;
    int last_vkey = 0;
    int last_uni_code = 0;
};

// The process's one key memory; it lives for the whole process.
WIN_key_memory& WIN_process_key_memory();

// The virtual key search and character fix-up for one key event. `text` holds up to two ASCII characters
// that stand for the key when no row of `table` matches (null or empty: none). Writes the virtual key (0 when
// none is found and the free codes are used up) and the final character. Updates `memory`.
void WIN_translate_keys(WIN_key_memory& memory, int keysym, int character, const char* text, int is_down,
                        int is_up, const WIN_key_translation* table, int* virtual_key, int* out_character);

// The same on the process's key memory.
void WIN_translate_keys(int keysym, int character, const char* text, int is_down, int is_up,
                        const WIN_key_translation* table, int* virtual_key, int* out_character);

// What the input method's look-up of a key-down gave.
enum class WIN_im_result
{
    none,   // no input context, or the look-up gave nothing usable
    chars,  // text only
    keysym, // a keysym only
    both,   // text and a keysym
};

struct WIN_im_lookup
{
    WIN_im_result result = WIN_im_result::none;
    const char* text = nullptr; // UTF-8, `text_size` bytes; borrowed for the call
    size_t text_size = 0;
    uint32_t keysym = 0;
};

// One X key event as plain values.
struct WIN_key_event
{
    uint32_t keysym0 = 0; // the keycode's keysym at index 0
    uint32_t keysym1 = 0; // the keycode's keysym at index 1
    uint32_t state = 0;   // the event's modifier state mask
    bool is_down = false; // KeyPress; false for KeyRelease
    WIN_im_lookup im;     // read for a key-down only
};

// The delegate call a key event makes: `key_press_down` when `flags` has WIN_KEY_FLAG_DOWN, `key_press_up`
// when it has WIN_KEY_FLAG_UP. `deliver` is false for the modifier and lock keys, which no delegate sees.
struct WIN_key_call
{
    bool deliver = false;
    int character = 0;
    int virtual_key = 0;
    int flags = 0;
};

// Translates one key event against `kKeyTranslations`. Keysyms 0xFF00-0xFFFF (the function, cursor, keypad
// and modifier keys) give character 0 unless the input method produced text; the virtual key's fix-up then
// gives the control characters of Backspace, Tab, Return, Escape, the arrows and the keypad digits.
WIN_key_call WIN_translate_key_event(WIN_key_memory& memory, const WIN_key_event& event);

// The tracked state of the modifier keys: 1 while held, set and cleared only by presses and releases of the
// left and right Shift, Control and Alt keys. A release made while another window has the keyboard is never
// seen, so a flag can stay set until the key goes down and up again.
struct WIN_modifier_keys
{
    int linkey_shft = 0;
    int linkey_ctrl = 0;
    int linkey_optn = 0;
};

// The process's one modifier record.
WIN_modifier_keys& WIN_process_modifier_keys();

// Where the event pass sends a key event, by its level-0 keysym.
enum class WIN_key_route
{
    no_keysym_name, // print WIN_key_warning(is_down) and drop the event
    modifier,       // a Shift, Control or Alt key: the modifier record was updated
    dropped,        // a press of Super, Menu or ISO_Level3_Shift
    to_delegate,    // hand the event to WIN_translate_key_event when the window has a delegate
};

// `has_name` tells whether the keysym has a name (the event pass asks X). Updates `modifiers`.
WIN_key_route WIN_route_key(WIN_modifier_keys& modifiers, uint32_t keysym0, bool has_name, bool is_down);

// The warning printed on standard output for a key without a keysym name.
const char* WIN_key_warning(bool is_down);

// The tracked modifier state of the process's record.
bool WIN_has_shiftkey();
bool WIN_has_controlkey();
bool WIN_has_optionkey();
// Always false: Caps Lock is not tracked.
bool WIN_has_capslock();

// The clipboard is not served on this platform: putting text does nothing, and getting it never calls
// `callback`, so a paste yields nothing.
void WIN_clipboard_put_text(const char* text);
// Whether text put on the clipboard goes anywhere: false on this platform.
bool WIN_clipboard_serves();
void WIN_clipboard_get_text(void (*callback)(const char* text, void* argument), void* argument);

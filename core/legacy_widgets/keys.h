#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Key routing and key bindings. Every key-down and key-up event of the window layer goes to
// `keys.handle_key`: the focused field takes it first (core/legacy_widgets/butn_focus.h); a key no field takes
// sets the frame's Return, Escape and Delete flags (`return_hit`, `escape_hit`, `delete_hit`), may close a
// closable legacy window, becomes the key of the frame (`mnw.last_char`) and finally drives the bindings: a
// command bound to a virtual key with a set of modifiers receives a press when the key goes down, a hold
// every frame while it is down (`run_repeat_keys`) and a release when it goes up (the command table,
// core/files/UTL_commands.h). The class also converts between keys, key names and modifier texts.
//
// Main thread only: key events come from the window's event pass and holds from the post-event procedure.

// One binding: modifiers are bits 1 Shift, 2 Option or Alt, 4 Control only.
struct key_binding
{
    int vkey;
    int modifiers;
    int command;
    int is_down; // 1 from the press this binding sent until its release
};

// A row of the key-name table: virtual key, code name, display name.
struct key_name_row
{
    int64_t vkey;
    const char* code_name;
    const char* display_name;
};
constexpr int KEY_NAME_ROWS = 110;
extern const key_name_row kKeyNameTable[KEY_NAME_ROWS + 1]; // closed by a row of zeros

// A row of the character translations: the virtual key and modifier bits that type a character on a US
// keyboard.
struct char_translation_row
{
    int ch;
    int vkey;
    int modifiers;
};
constexpr int CHAR_TRANSLATION_ROWS = 103;
extern const char_translation_row kCharTranslations[CHAR_TRANSLATION_ROWS + 1]; // closed by a row of zeros

// "ALT": the name of the Option or Alt modifier in key texts.
extern const char* const OPT_STR;

class keys_class
{
public:
    // A key event: character code, virtual key, flag word (modifier bits, 8 down, 16 up). Returns 1 when a
    // focused field consumed it; any other result means nothing.
    int handle_key(int ch, int vkey, int flags);
    // Runs the bindings of one key event: presses on key-down, releases on key-up.
    void execute_key_cmnd(int vkey, int flags);
    // A hold to the command of every binding whose key is down; once a frame.
    void run_repeat_keys();
    // 0: the bindings become those of the default command table that have a key; 1: nothing (bindings are
    // never saved).
    void keys_io(int mode);

    // Binds the key with the modifiers of `flags` to `command`, which loses any other key it had.
    void bind_key_to_command(int vkey, int flags, int command);
    void remove_key_bound_to_command(int command);
    // The command bound to the key with the modifiers of `flags`; 0 none.
    int key_bound_to(int vkey, int flags) const;
    int has_key_bound_to_cmnd(int command) const;
    // The key text of the command's binding ("SHIFT-space"); empty without one.
    std::string get_key_for_cmnd(int command) const;

    static std::string vkey_to_str(int vkey);
    static std::string vkey_to_code(int vkey);
    // The key of a display name (any letter case) or of "KEY" and a decimal number; 0 for anything else.
    static int str_to_vkey(const std::string& text);
    static std::string flag_to_str(int flags);
    static std::string flag_to_code(int flags);
    static int str_to_flag(const std::string& text);
    // Writes the key and modifiers that type `ch`; returns 1 when `ch` has a row, else 0 (both outputs 0).
    static int ascii_to_vkey(int ch, int* vkey, int* flags);

    const std::vector<key_binding>& all_bindings() const { return bindings; }

private:
    std::vector<key_binding> bindings;
};

extern keys_class keys;

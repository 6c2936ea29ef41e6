#pragma once

#include <string>

// The one-line text entry field of the legacy UI: an immediate-mode widget that, in one call per frame,
// registers with the focus ring (core/legacy_widgets/butn_focus.h), applies the keys queued for it, draws a framed
// box with a label on each side and returns 1 in the frame in which the user changed the text. Every field
// shares one text-editing engine (core/legacy_widgets/OGLE.h): the field holding the keyboard focus points it at
// its own text and box for the call, and only that field applies its queued keys; a field without the focus
// drops the keys queued for it and draws its text plainly.
//
// Keys: printable characters are typed (as UTF-8); Backspace, Delete, the arrows, Home and End edit and move
// the caret (with Shift extending the selection); Page Up, Page Down and other control codes are ignored;
// Control with C, V and X copy, paste and cut through the clipboard. Tab, Return and Escape are not taken,
// so Tab moves the focus and Return and Escape go on to the key routing.
//
// Main thread only, inside the frame's drawing. The text belongs to the caller and is changed in place
// during the call only.

// The field at x, y (the text origin; the box runs from x to x + width). An edit never leaves the text longer
// than `max_len` bytes (negative: no limit); a cut never splits a UTF-8 character. `label` is "main|second
// {help": main left of the box, second right of it. `auto_focus` takes the focus without a click when no
// field holds it and no window claims the keyboard. Returns 1 when the text changed in this call, else 0.
int BTN_enterstring(float x, float y, std::string* text, int max_len, std::string label, float width,
                    int auto_focus);
// The same field over a zero-terminated char array of `buffer_len` bytes; the edited text is copied back
// when it fits, the array is emptied otherwise.
int BTN_enterstring(float x, float y, char* buffer, int buffer_len, std::string label, float width,
                    int auto_focus);

// The clipboard as the text fields see it. `put` hands text over and answers whether it went anywhere;
// `get` fills `text` and answers whether there was any.
struct BTN_clipboard_calls
{
    bool (*put)(const char* text);
    bool (*get)(std::string* text);
};
// Installs `calls` (which must live until replaced); null puts back the platform's clipboard
// (WIN_clipboard_put_text and WIN_clipboard_get_text, not served on this platform).
void BTN_set_clipboard(const BTN_clipboard_calls* calls);

// Hands `text` to the clipboard; returns whether it went anywhere.
bool BTN_text_to_clipboard(const std::string& text);
// Assigns the clipboard's text to `text` and returns 1 when there is some; otherwise leaves `text` and
// returns 0.
int BTN_text_from_clipboard(std::string* text);
// The platform clipboard reader's callback: assigns `chars` to the std::string that `string` points at.
void c_str_into_str(const char* chars, void* string);

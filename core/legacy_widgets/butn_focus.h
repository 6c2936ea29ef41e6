#pragma once

#include <cstdint>
#include <vector>

// The keyboard focus of the legacy widgets. Widgets keep no objects between frames, so the focus is the id
// of the field that holds it (`focus_id`, 0 for none). Every frame each focusable field that is drawn
// registers in the focus ring with its key queue and the keys it accepts; a key event that arrives between
// frames goes to the focused field's queue (`BTN_dispatch_to_focus`), and the field applies the entries
// that carry its id the next time it draws. Tab and Shift+Tab move the focus around the ring.
//
// Key queues are bounded: a queue never holds more than its capacity. Before a key is queued, entries whose
// field was not drawn in the last frame are dropped, and a key that still finds the queue full is dropped
// (and counted as consumed, so that it never falls through to the key bindings).
//
// Main thread only: keys come from the window's event pass and fields register while drawing.

// Bits of the accepted-key mask, by the class of a key event (BTN_key_class).
enum
{
    FOCUS_KEY_TAB = 1,         // virtual key 9
    FOCUS_KEY_RETURN = 2,      // virtual keys 13, 187, 188
    FOCUS_KEY_DELETE = 4,      // Backspace and Delete: virtual keys 8, 46
    FOCUS_KEY_ESCAPE = 8,      // virtual key 27
    FOCUS_KEY_MOVE = 16,       // virtual keys 33 to 40: PageUp, PageDown, End, Home, the arrows
    FOCUS_KEY_LETTER = 32,     // "A" to "Z", "a" to "z"
    FOCUS_KEY_DIGIT = 64,      // "0" to "9"
    FOCUS_KEY_SIGN = 128,      // "+" and "-"
    FOCUS_KEY_PRINTABLE = 256, // any other character from 32 to 126, or above 127
    FOCUS_KEY_CLIPBOARD = 512, // a control character with Control and virtual key 67, 86 or 88 (C, V, X)
    FOCUS_KEY_CONTROL = 1024   // any other control character (0 to 31, 127)
};

// The virtual key codes the fields and key bindings act on.
enum
{
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_DELETE = 46,
    VK_C = 67,
    VK_V = 86,
    VK_X = 88,
    VK_ENTER = 187,
    VK_NUMPAD_ENT = 188
};

// Bits of a key event's flag word.
enum
{
    nbpm_ShiftFlag = 1,
    nbpm_OptionAltFlag = 2,
    nbpm_ControlFlag = 4,
    KEY_FLAG_DOWN = 8,
    KEY_FLAG_UP = 16
};

// One entry of the focus ring: the field's id and its key queue (parallel arrays of `capacity` entries
// and the count of entries in use), with the keys the field accepts.
struct focus_info_t
{
    int64_t id;
    int* chars;
    int* vkeys;
    int* flags;
    int64_t* ids;
    int* count;
    int capacity;
    int mask;
};

// The key queue that one widget kind shares among all its fields, as statics of the kind.
constexpr int BTN_KEY_QUEUE_CAPACITY = 64;
struct BTN_key_queue
{
    int char_slot[BTN_KEY_QUEUE_CAPACITY] = {};
    int vkey_slot[BTN_KEY_QUEUE_CAPACITY] = {};
    int flag_slot[BTN_KEY_QUEUE_CAPACITY] = {};
    int64_t id_slot[BTN_KEY_QUEUE_CAPACITY] = {};
    int ctr_slot = 0;
};

// The widget kinds' tags. A field's id is its kind's tag in the high half and its anchor
// ((int)x × 8192 + (int)y) in the low half, so no field's id is 0, not even at the origin, and fields of
// different kinds at one anchor do not share an id. Fields of one kind at one anchor do.
enum
{
    BTN_FIELD_TEXT = 1,
    BTN_FIELD_CHARS = 2,
    BTN_FIELD_NUMBER = 3,
    BTN_FIELD_LIST = 4
};
int64_t BTN_field_id(int tag, float x, float y);

extern int64_t focus_id; // the field holding the keyboard focus; 0 none
extern int wind_focus;   // 1: a window claims the keyboard for this frame

// The ring as registered since the last BTN_begin_focus_ring, in drawing order.
const std::vector<focus_info_t>& BTN_focus_ring();

// Empties the ring (keeping its storage) and clears `wind_focus`. Once a frame before any widget draws, and
// when a legacy window opens.
void BTN_begin_focus_ring();

// Appends an entry. With `take` the field takes the focus and the result is 1; otherwise the result is 1
// when `id` holds the focus, else 0. `capacity` is clamped to 0 or more.
int BTN_register_focus(int64_t id, int* chars, int* vkeys, int* flags, int64_t* ids, int* count, int capacity,
                       int mask, int take);
// The same for a widget kind's shared queue.
int BTN_register_focus(int64_t id, BTN_key_queue& queue, int mask, int take);

// Offers a key event (character code, virtual key, flag word) to the focused field. Returns 1 when the
// focus moved or the key was queued (or dropped on a full queue) for the focused field, 0 when the caller
// should go on with it.
int BTN_dispatch_to_focus(int ch, int vkey, int flags);

// The mask bit of a key event.
int BTN_key_class(int ch, int vkey, int flags);

void BTN_focus_any();           // the first field of the ring takes the focus; an empty ring clears it
void BTN_unfocus_any();         // clears the focus
int BTN_unfocus_me(int64_t id); // clears the focus if `id` holds it: 1, else 0
void BTN_window_has_focus();    // sets `wind_focus` for the rest of the frame
int BTN_no_focus_yet();         // 1 when neither `wind_focus` nor a focus is set
// The int at `index` of a vector of ints passed untyped; a row-kind callback for the list widgets.
int BTN_type_from_vector(int index, void* vector);

// Applies the entries of `queue` that carry `id`, in order, and clears them: key-up entries and entries
// without a character or a virtual key are only cleared; any other goes to `apply(ch, vkey, flags)` (a field
// that may not apply its keys this frame passes one that ignores them, which drops them). The count returns
// to 0 once every entry is clear.
template <typename Apply> void BTN_consume_queue(BTN_key_queue& queue, int64_t id, Apply&& apply);

// The two halves of a pass: one entry cleared; the count back to 0 when every entry is clear (or when it
// was not positive).
void BTN_queue_clear_entry(BTN_key_queue& queue, int index);
void BTN_queue_settle(BTN_key_queue& queue);

template <typename Apply> void BTN_consume_queue(BTN_key_queue& queue, int64_t id, Apply&& apply)
{
    const int count = queue.ctr_slot < BTN_KEY_QUEUE_CAPACITY ? queue.ctr_slot : BTN_KEY_QUEUE_CAPACITY;
    for (int i = 0; i < count; ++i)
    {
        if (queue.id_slot[i] != id)
            continue;
        const int ch = queue.char_slot[i], vkey = queue.vkey_slot[i], flags = queue.flag_slot[i];
        BTN_queue_clear_entry(queue, i);
        if ((ch != 0 || vkey != 0) && !(flags & KEY_FLAG_UP))
            apply(ch, vkey, flags);
    }
    BTN_queue_settle(queue);
}

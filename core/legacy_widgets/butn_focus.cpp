/*
 * Keeps the keyboard focus as a field id plus a per-frame ring of the focusable fields drawn, and
 * routes key events arriving between frames into the focused field's queue. Fields call
 * BTN_register_focus while drawing. BTN_dispatch_to_focus then runs from the event pass against
 * the last frame's ring and either moves the focus on Tab or queues the key if the field's mask
 * accepts it. The field drains its entries with BTN_consume_queue. BTN_begin_focus_ring rebuilds
 * the ring each frame, so a focus id whose field stopped drawing is found and dropped on the next
 * key.
 */
#include "core/legacy_widgets/butn_focus.h"

#include "core/types/hl_wins.h"

#include <algorithm>

int64_t focus_id = 0;
int wind_focus = 0;

static std::vector<focus_info_t> s_focus_ring;

int64_t BTN_field_id(int tag, float x, float y)
{
    // For example, tag 2 at (100, 50) gives anchor 100 × 8192 + 50 = 819250 and id 2 × 2^32 +
    // 819250. Fractions of x and y are dropped, and the anchor is cut to 32 bits before adding.
    const int64_t anchor = static_cast<int64_t>(x) * 8192 + static_cast<int64_t>(y);
    return (static_cast<int64_t>(tag) << 32) + static_cast<int32_t>(anchor);
}

const std::vector<focus_info_t>& BTN_focus_ring()
{
    return s_focus_ring;
}

void BTN_begin_focus_ring()
{
    s_focus_ring.clear();
    wind_focus = 0;
}

int BTN_register_focus(int64_t id, int* chars, int* vkeys, int* flags, int64_t* ids, int* count, int capacity,
                       int mask, int take)
{
    // Every drawn field is registered whether or not it is focused, so Tab can reach it. A
    // negative capacity becomes 0, which makes queue_key drop every key sent to it.
    s_focus_ring.push_back({id, chars, vkeys, flags, ids, count, std::max(capacity, 0), mask});
    if (take)
        focus_id = id;
    // A take makes this field's result 1 at once; a later field registering with take in the same
    // frame overrides it.
    return id == focus_id ? 1 : 0;
}

int BTN_register_focus(int64_t id, BTN_key_queue& queue, int mask, int take)
{
    return BTN_register_focus(id, queue.char_slot, queue.vkey_slot, queue.flag_slot, queue.id_slot,
                              &queue.ctr_slot, BTN_KEY_QUEUE_CAPACITY, mask, take);
}

static bool is_control(int ch)
{
    return (ch >= 0 && ch < 32) || ch == 127;
}

int BTN_key_class(int ch, int vkey, int flags)
{
    // Virtual keys are checked first, so Backspace counts as a delete whatever character it
    // carries; the character classes come after.
    if (vkey == VK_BACK || vkey == VK_DELETE)
        return FOCUS_KEY_DELETE;
    if (vkey == VK_TAB)
        return FOCUS_KEY_TAB;
    if (vkey == VK_RETURN || vkey == VK_ENTER || vkey == VK_NUMPAD_ENT)
        return FOCUS_KEY_RETURN;
    if (vkey == VK_ESCAPE)
        return FOCUS_KEY_ESCAPE;
    if (vkey >= VK_PRIOR && vkey <= VK_DOWN)
        return FOCUS_KEY_MOVE;
    if (ch == '+' || ch == '-')
        return FOCUS_KEY_SIGN;
    if (ch >= '0' && ch <= '9')
        return FOCUS_KEY_DIGIT;
    if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z'))
        return FOCUS_KEY_LETTER;
    // Characters above 127 count as printable. "+" and "-" were already classed as signs, so a
    // mask needs FOCUS_KEY_SIGN to receive them.
    if ((ch >= 32 && ch <= 126) || ch > 127)
        return FOCUS_KEY_PRINTABLE;
    // Only control characters get here, so a clipboard key is recognised only with a control-code
    // character, Control held and vkey C, V or X.
    if (is_control(ch) && (flags & nbpm_ControlFlag) && (vkey == VK_C || vkey == VK_V || vkey == VK_X))
        return FOCUS_KEY_CLIPBOARD;
    return FOCUS_KEY_CONTROL;
}

static const focus_info_t* ring_entry(int64_t id)
{
    for (const focus_info_t& entry : s_focus_ring)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

static int ring_index(int64_t id)
{
    for (size_t i = 0; i < s_focus_ring.size(); ++i)
        if (s_focus_ring[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Keeps the entries of fields drawn in the last frame, in order, and drops the rest (cleared entries and
// entries of fields that are gone), so that a queue fills only with keys that someone will read.
static void compact_queue(const focus_info_t& field)
{
    // The clamp keeps the loop within the arrays whatever the stored count.
    const int count = std::min(std::max(*field.count, 0), field.capacity);
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        // ring_entry looks in the ring built during the last frame, since keys arrive between
        // frames.
        if (field.ids[i] == 0 || !ring_entry(field.ids[i]))
            continue;
        field.chars[kept] = field.chars[i];
        field.vkeys[kept] = field.vkeys[i];
        field.flags[kept] = field.flags[i];
        field.ids[kept] = field.ids[i];
        ++kept;
    }
    for (int i = kept; i < count; ++i)
        field.chars[i] = field.vkeys[i] = field.flags[i] = 0, field.ids[i] = 0;
    *field.count = kept;
}

static void queue_key(const focus_info_t& field, int ch, int vkey, int flags)
{
    compact_queue(field);
    const int at = *field.count;
    // If the queue is still full after compaction, the key is dropped, yet the dispatch still
    // reports it as handled.
    if (at >= field.capacity)
        return;
    field.chars[at] = ch;
    field.vkeys[at] = vkey;
    field.flags[at] = flags;
    field.ids[at] = field.id;
    *field.count = at + 1;
}

// Tab when no drawn field holds the focus: the first field of a non-empty ring takes it.
static int focus_first_on_tab(int vkey, int flags)
{
    // Key-up Tab events are ignored so one press moves the focus once.
    if (vkey != VK_TAB || (flags & KEY_FLAG_UP) || s_focus_ring.empty())
        return 0;
    focus_id = s_focus_ring.front().id;
    return 1;
}

static void move_focus(int index, int flags)
{
    const int size = static_cast<int>(s_focus_ring.size());
    // Shift steps size - 1, which is one back modulo size: with 3 fields, index 0 goes to 2.
    const int step = (flags & nbpm_ShiftFlag) ? size - 1 : 1;
    focus_id = s_focus_ring[static_cast<size_t>((index + step) % size)].id;
}

int BTN_dispatch_to_focus(int ch, int vkey, int flags)
{
    // While the alert box is open no field takes keys; they go back to the caller.
    if (wins.open_win == WIN_ALERT)
        return 0;
    if (focus_id == 0)
        return focus_first_on_tab(vkey, flags);
    const int index = ring_index(focus_id);
    if (index < 0)
    {
        // The focused field was not drawn last frame, so its id is cleared.
        focus_id = 0;
        return focus_first_on_tab(vkey, flags);
    }
    const focus_info_t& field = s_focus_ring[static_cast<size_t>(index)];
    // A field whose mask includes Tab receives Tab as a key instead of losing the focus.
    if (vkey == VK_TAB && !(flags & KEY_FLAG_UP) && !(field.mask & FOCUS_KEY_TAB))
    {
        move_focus(index, flags);
        return 1;
    }
    // Keys outside the mask go back to the caller as 0, for instance to the key bindings.
    if (!(field.mask & BTN_key_class(ch, vkey, flags)))
        return 0;
    queue_key(field, ch, vkey, flags);
    return 1;
}

void BTN_focus_any()
{
    focus_id = s_focus_ring.empty() ? 0 : s_focus_ring.front().id;
}

void BTN_unfocus_any()
{
    focus_id = 0;
}

int BTN_unfocus_me(int64_t id)
{
    if (id != focus_id)
        return 0;
    focus_id = 0;
    return 1;
}

void BTN_window_has_focus()
{
    wind_focus = 1;
}

int BTN_no_focus_yet()
{
    return wind_focus == 0 && focus_id == 0 ? 1 : 0;
}

int BTN_type_from_vector(int index, void* vector)
{
    return static_cast<int*>(vector)[index];
}

void BTN_queue_clear_entry(BTN_key_queue& queue, int index)
{
    if (index < 0 || index >= BTN_KEY_QUEUE_CAPACITY)
        return;
    queue.char_slot[index] = queue.vkey_slot[index] = queue.flag_slot[index] = 0;
    queue.id_slot[index] = 0;
}

void BTN_queue_settle(BTN_key_queue& queue)
{
    // Entries past the count are not examined. Any entry still holding an id keeps the count, so
    // keys for fields not yet drawn this frame survive.
    const int count = std::min(queue.ctr_slot, BTN_KEY_QUEUE_CAPACITY);
    for (int i = 0; i < count; ++i)
        if (queue.id_slot[i] != 0)
            return;
    queue.ctr_slot = 0;
}

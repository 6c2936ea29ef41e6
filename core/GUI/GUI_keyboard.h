#pragma once

#include <cstdint>

// Lets a toolkit widget take part in the legacy keyboard focus ring (core/legacy_widgets/butn_focus.h). The
// toolkit routes no keys itself: the widget calls `key_per_draw` from its draw once a frame, which registers
// it in that frame's ring under the mixin's address, reports focus changes through `focus_start` and
// `focus_end`, and hands the keys queued for it since the previous draw to `handle_key`, in the order typed.
// The ring never queues more than 10 keys a frame for one field; further keys of that frame are dropped.
//
// A field that is not drawn in a frame is missing from that frame's ring, so a key typed meanwhile is not
// queued for it and its next draw reports `focus_end`. Destroying the mixin clears the focus when it held it.
//
// Main thread only, within the draw pass.
class gui_keyboard
{
public:
    static constexpr int k_capacity = 10;

    explicit gui_keyboard(int accepted_key_mask);
    virtual ~gui_keyboard();
    gui_keyboard(const gui_keyboard&) = delete;
    gui_keyboard& operator=(const gui_keyboard&) = delete;

    virtual void focus_start() {}
    virtual void focus_end() {}
    virtual void handle_key(int code_point, int key, int flags) = 0;

    void key_per_draw();
    // The focus moves to this field at its next `key_per_draw`.
    void take_focus();
    // Clears the focus when this field holds it; `focus_end` at once when the last draw reported the focus.
    void drop_focus();

    bool has_focus() const { return m_has_focus; }

private:
    int m_chars[k_capacity] = {};
    int m_key_codes[k_capacity] = {};
    int m_key_flags[k_capacity] = {};
    int64_t m_key_ids[k_capacity] = {};
    int m_key_count = 0;
    int m_accepted_mask;
    int64_t m_focus_id;
    bool m_has_focus = false;
    bool m_focus_requested = false;
};

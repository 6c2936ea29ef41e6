/*
 * Registers the widget in the legacy focus ring once per draw, turns changes in the returned focus
 * into focus_start or focus_end, and drains the keys that came back.
 */
#include "core/GUI/GUI_keyboard.h"

#include "core/legacy_widgets/butn_focus.h"

gui_keyboard::gui_keyboard(int accepted_key_mask)
    : m_accepted_mask(accepted_key_mask), m_focus_id(reinterpret_cast<intptr_t>(this))
{
}

gui_keyboard::~gui_keyboard()
{
    BTN_unfocus_me(m_focus_id);
}

void gui_keyboard::key_per_draw()
{
    const bool got =
        BTN_register_focus(m_focus_id, m_chars, m_key_codes, m_key_flags, m_key_ids, &m_key_count, k_capacity,
                           m_accepted_mask, m_focus_requested ? 1 : 0) != 0;
    if (got != m_has_focus)
    {
        m_has_focus = got;
        if (got)
            focus_start();
        else
            focus_end();
    }
    // A focus request lasts for one registration only.
    m_focus_requested = false;
    // The count is read again after every key: a handler may queue or drop keys of its own field.
    for (int i = 0; i < m_key_count && i < k_capacity; ++i)
    {
        handle_key(m_chars[i], m_key_codes[i], m_key_flags[i]);
        // Each slot is cleared once its key is handled.
        m_chars[i] = m_key_codes[i] = m_key_flags[i] = 0;
        m_key_ids[i] = 0;
    }
    m_key_count = 0;
}

void gui_keyboard::take_focus()
{
    m_focus_requested = true;
}

void gui_keyboard::drop_focus()
{
    BTN_unfocus_me(m_focus_id);
    if (m_has_focus)
        focus_end();
    m_has_focus = false;
}

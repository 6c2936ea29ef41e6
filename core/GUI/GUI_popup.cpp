#include "core/GUI/GUI_popup.h"

#include <algorithm>

static gui_widget* popup_focus = nullptr;
// Every live host, so that a dying widget can be taken out of their press state.
static std::vector<gui_popup_host*> s_hosts;

void gui_take_popup_focus(gui_widget* widget)
{
    if (popup_focus != nullptr && popup_focus != widget)
        popup_focus->lose_popup_focus();
    popup_focus = widget;
}

void gui_lose_popup_focus(gui_widget*)
{
    gui_widget* holder = popup_focus;
    if (holder == nullptr)
        return;
    holder->lose_popup_focus();
    popup_focus = nullptr;
}

gui_widget* gui_get_popup_focus()
{
    return popup_focus;
}

void gui_popup_widget_is_dying(gui_widget* w)
{
    if (popup_focus == w)
        popup_focus = nullptr;
    for (gui_popup_host* host : s_hosts)
        host->forget(w);
}

// A widget can hold the popup focus or be a host's popup only once this file is part of the program, so
// hearing of dying widgets from then on serves them exactly as a direct call would.
static const bool s_hears_dying_widgets = (gui_widget_hooks().popup = gui_popup_widget_is_dying, true);

gui_popup_host::gui_popup_host(int new_id, gui_widget* new_parent, gui_widget_flags new_flags)
    : gui_widget(new_id, new_parent, new_flags)
{
    s_hosts.push_back(this);
}

gui_popup_host::~gui_popup_host()
{
    delete popup_root;
    popup_root = nullptr;
    hit_list.clear();
    s_hosts.erase(std::remove(s_hosts.begin(), s_hosts.end(), this), s_hosts.end());
}

void gui_popup_host::forget(gui_widget* w)
{
    hit_list.erase(std::remove(hit_list.begin(), hit_list.end(), w), hit_list.end());
    if (pressed_widget == w)
        pressed_widget = nullptr;
    if (popup_root == w)
        popup_root = nullptr;
}

void gui_popup_host::set_popup_widget(gui_widget* widget)
{
    popup_root = widget;
}

void gui_popup_host::begin_popup()
{
    popup_open = true;
    gui_take_popup_focus(this);
}

void gui_popup_host::end_popup()
{
    pressed_widget = nullptr;
    press_dismissed = false;
    popup_open = false;
    gui_lose_popup_focus(this);
}

void gui_popup_host::end_popup_internal()
{
    popup_open = false;
    gui_lose_popup_focus(this);
}

bool gui_popup_host::handle_click_down(float x, float y, int button, int clicks)
{
    if (!popup_open)
        return false;
    if (popup_root != nullptr)
        popup_root->get_all_click_eligible_widgets_recursive(x, y, button, clicks, hit_list);
    // Indexed, not iterated: a handler may destroy listed widgets, which leave the list at once.
    for (size_t i = 0; i < hit_list.size(); ++i)
        if (hit_list[i]->click_down(x, y, button, clicks) == gui_ate_it)
        {
            pressed_widget = hit_list[i];
            return true;
        }
    if (popup_open && pressed_widget == nullptr)
    {
        press_dismissed = true;
        end_popup_internal();
        popup_was_cancelled();
        return true;
    }
    return pressed_widget != nullptr;
}

bool gui_popup_host::handle_click_drag(float x, float y, int button)
{
    if (pressed_widget != nullptr)
        pressed_widget->click_drag(x, y, button);
    return popup_open || press_dismissed || pressed_widget != nullptr;
}

bool gui_popup_host::handle_click_up(float x, float y, int button)
{
    const bool had_press = pressed_widget != nullptr;
    if (had_press)
        pressed_widget->click_up(x, y, button);
    if (!popup_open && !press_dismissed && !had_press)
        return false;
    press_dismissed = false;
    pressed_widget = nullptr;
    hit_list.clear();
    return true;
}

gui_event_result gui_popup_host::cursor_adjust(float x, float y, int* cursor)
{
    for (size_t i = 0; i < hit_list.size(); ++i)
        if (hit_list[i]->cursor_adjust(x, y, cursor) == gui_ate_it)
            return gui_ate_it;
    *cursor = 0;
    return gui_ate_it;
}

// Moves the span [lo, hi] once so that it starts inside [screen_lo, screen_hi], else ends inside it.
static void shift_onto(int& lo, int& hi, int screen_lo, int screen_hi)
{
    int shift = 0;
    if (lo < screen_lo)
        shift = screen_lo - lo;
    else if (hi > screen_hi)
        shift = screen_hi - hi;
    lo += shift;
    hi += shift;
}

void gui_popup_host::draw_popup(OGL_draw_context* ctx)
{
    if (popup_root == nullptr)
        return;
    int w = 0, h = 0;
    popup_root->get_minimum_width(w);
    popup_root->get_minimum_height(w, h);
    int x = 0, y = 0, least_width = 0;
    get_preferred_popup_coords(x, y, least_width);
    w = std::max(w, least_width);
    int box[4] = {x, y - h, x + w, y};
    int screen[4];
    gui_get_screen_bounds(screen);
    shift_onto(box[0], box[2], screen[0], screen[2]);
    shift_onto(box[1], box[3], screen[1], screen[3]);
    gui_repack_recursive(popup_root, box, box);
    gui_draw_loop_recursive(ctx, popup_root, 1.0f, box, box);
}

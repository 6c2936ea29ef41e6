/*
 * Keeps floating windows, each a content controller's root widget set inside a frame widget, in
 * one host widget whose children are the frames. A record per window holds the frame, rectangle,
 * title, flags and gravity. The host keeps the records in a list, and the manager controller
 * adopts a record as a child controller only while its window is visible, giving it up when it is
 * hidden or destroyed. Callers address windows by their content controller, and each lookup is a
 * linear search of that list. When the host's bounds change, repack shifts every window by the
 * move of the host's edges, weighted by that window's gravity.
 */
#include "core/GUI/GUI_floating_window.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_utils.h"

#include <algorithm>
#include <cmath>

gui_window_info_t::gui_window_info_t(gui_floating_window_mgr* mgr, gui_floating_window_mgr_imp* host,
                                     gui_widget_controller* content, gui_widget* content_root,
                                     gui_window_style style)
    : gui_widget_controller("frame"), owner_mgr(mgr)
{
    // The builder makes the frame this controller's widget tree. The content then becomes a child
    // controller, and the frame is hung under the host.
    gui_builder builder(this, &g_pln_theme, 1.0f);
    win_frame = new gui_floating_window_frame(host, content, content_root, style);
    builder.BEGIN_custom_container(win_frame);
    builder.END_custom_container();
    builder.finish();
    internal_add_child_widget_controller(content);
    win_frame->set_parent(host);
    win_frame->set_bounds(0, 0, 1, 1);
}

gui_window_info_t::~gui_window_info_t()
{
    // When the content is already being destroyed, it is not removed from the children a second
    // time.
    if (!content_is_dying && win_content)
        internal_remove_child_widget_controller(win_content);
}

void gui_window_info_t::post_per_frame()
{
    // Only full-screen windows follow the screen, and they are laid out again only when its size
    // has changed since the last frame.
    if (!is_full_screen)
        return;
    int screen[4];
    gui_get_screen_bounds(screen);
    const int width = screen[2] - screen[0];
    const int height = screen[3] - screen[1];
    if (width == last_screen_size[0] && height == last_screen_size[1])
        return;
    last_screen_size[0] = width;
    last_screen_size[1] = height;
    const int whole[4] = {0, 0, width, height};
    std::copy(whole, whole + 4, win_rect);
    win_frame->inval_repack(gui_repack_me);
}

void gui_window_info_t::remove_dying_child_widget_controller(gui_widget_controller* child)
{
    gui_widget_controller::remove_dying_child_widget_controller(child);
    if (child != win_content)
        return;
    // The flag is set before destroy_window deletes this record, so the destructor leaves the
    // dying content alone.
    content_is_dying = true;
    owner_mgr->destroy_window(child);
}

// The draw context queues text on layers that are drawn at a flush; without a flush after each window, the
// titles and close boxes of the windows behind would land on top of the windows in front.
gui_floating_window_mgr_imp::gui_floating_window_mgr_imp(gui_floating_window_mgr* mgr)
    : gui_floating_window_host(nullptr, gui_flag_flush_layers), owner_mgr(mgr)
{
}

gui_floating_window_mgr_imp::~gui_floating_window_mgr_imp()
{
    // Each remove also takes the record out of window_list, so the loop ends.
    while (!window_list.empty())
        remove(window_list.front());
}

// Rounds half away from zero.
static int round_move(double amount)
{
    // Example: 2.5 becomes 3 and -2.5 becomes -3.
    return int(std::lround(amount));
}

void gui_floating_window_mgr_imp::repack()
{
    int now[4];
    get_bounds(now);
    // A reversed last box moves nothing and only records the current bounds.
    if (last_bounds[0] <= last_bounds[2] && last_bounds[1] <= last_bounds[3])
    {
        const int dl = now[0] - last_bounds[0];
        const int db = now[1] - last_bounds[1];
        const int dw = (now[2] - now[0]) - (last_bounds[2] - last_bounds[0]);
        const int dh = (now[3] - now[1]) - (last_bounds[3] - last_bounds[1]);
        for (gui_window_info_t* window : window_list)
        {
            // Example: the host widens by 100 with its left edge fixed. Gravity 0.5 moves a window
            // 50 to the right, gravity 1 moves it 100 and gravity 0 leaves it in place.
            const int dx = round_move(double(dw) * window->gravity_x + dl);
            const int dy = round_move(double(dh) * window->gravity_y + db);
            window->win_rect[0] += dx;
            window->win_rect[2] += dx;
            window->win_rect[1] += dy;
            window->win_rect[3] += dy;
            // The frames lay themselves out from the rectangle, so a moved window must be laid out again.
            if (dx != 0 || dy != 0)
                window->win_frame->inval_repack(gui_repack_me);
        }
    }
    std::copy(now, now + 4, last_bounds);
}

gui_window_settings* gui_floating_window_mgr_imp::window_settings(gui_widget_controller* content) const
{
    return get(content);
}

void gui_floating_window_mgr_imp::hide_window(gui_widget_controller* content)
{
    owner_mgr->set_window_visible(content, 0);
}

bool gui_floating_window_mgr_imp::has_window(gui_widget_controller* content) const
{
    return get(content) != nullptr;
}

gui_window_info_t* gui_floating_window_mgr_imp::get(gui_widget_controller* content) const
{
    // A null content never matches, even if a record's content is null.
    if (!content)
        return nullptr;
    for (gui_window_info_t* window : window_list)
        if (window->win_content == content)
            return window;
    return nullptr;
}

gui_window_info_t* gui_floating_window_mgr_imp::add(gui_widget_controller* content, gui_window_style style)
{
    gui_widget* content_root = content->get_root_widget();
    auto* window = new gui_window_info_t(owner_mgr, this, content, content_root, style);
    window->win_content = content;
    // The window starts with the rectangle its root widget already has.
    content_root->get_bounds(window->win_rect);
    // Records with a visible frame go to the back of the list and hidden ones to the front.
    if (window->win_frame->opacity > 0)
        window_list.push_back(window);
    else
        window_list.push_front(window);
    content_root->set_parent(window->win_frame);
    return window;
}

void gui_floating_window_mgr_imp::remove(gui_window_info_t* window)
{
    // The content's root is detached, not deleted, because the content still owns it. This
    // dereferences win_content, so the record must still have its content.
    if (gui_widget* content_root = window->win_content->get_root_widget())
        content_root->set_parent(nullptr);
    window->win_frame->set_parent(nullptr);
    frame_is_dead(window);
    delete window;
}

void gui_floating_window_mgr_imp::show(gui_window_info_t* window)
{
    window->win_frame->set_opacity(1.0f);
}

void gui_floating_window_mgr_imp::hide(gui_window_info_t* window)
{
    window->win_frame->set_opacity(0.0f);
}

void gui_floating_window_mgr_imp::bring_to_front(gui_window_info_t* window)
{
    // Moving the frame to the first child puts it in front. A frame that is not among the children
    // is left as it is.
    auto at = std::find(children.begin(), children.end(), window->win_frame);
    if (at == children.end())
        return;
    children.erase(at);
    children.insert(children.begin(), window->win_frame);
}

bool gui_floating_window_mgr_imp::is_in_front(gui_window_info_t* window) const
{
    // The first visible child decides; hidden frames ahead of it are skipped.
    for (gui_widget* child : children)
        if (child->opacity > 0)
            return child == window->win_frame;
    return false;
}

void gui_floating_window_mgr_imp::frame_is_dead(gui_window_info_t* window)
{
    window_list.remove(window);
}

gui_floating_window_mgr::gui_floating_window_mgr() : gui_widget_controller("Floating window mgr")
{
    host_widget = new gui_floating_window_mgr_imp(this);
    set_this_as_my_root_widget(host_widget);
}

// The records are destroyed here, before the controller base deletes its children: as children they would
// be deleted with the frames still holding the contents' root widgets, which the contents still own.
gui_floating_window_mgr::~gui_floating_window_mgr()
{
    pause_set.clear();
    // A record is given up only while this manager is still its parent controller; it is removed
    // from the host either way.
    while (!host_widget->get_window_list().empty())
    {
        gui_window_info_t* window = host_widget->get_window_list().front();
        if (window->get_parent_controller() == this)
            give_up(window);
        host_widget->remove(window);
    }
}

void gui_floating_window_mgr::bkgnd_erase_per_frame() {}

void gui_floating_window_mgr::remove_dying_child_widget_controller(gui_widget_controller* child)
{
    gui_widget_controller::remove_dying_child_widget_controller(child);
    // A record dying as a child controller is only dropped from the host's list, so later lookups
    // no longer reach it.
    for (gui_window_info_t* window : host_widget->get_window_list())
        if (window == child)
        {
            host_widget->frame_is_dead(window);
            return;
        }
}

void gui_floating_window_mgr::adopt(gui_window_info_t* window)
{
    internal_add_child_widget_controller(window);
}

void gui_floating_window_mgr::give_up(gui_window_info_t* window)
{
    internal_remove_child_widget_controller(window);
}

void gui_floating_window_mgr::create_window(gui_widget_controller* content, gui_window_style style)
{
    // Null content, content without a root widget, or content that already has a window is
    // ignored.
    if (!content || !content->get_root_widget() || host_widget->has_window(content))
        return;
    gui_window_info_t* window = host_widget->add(content, style);
    if (window->win_frame->opacity > 0)
        adopt(window);
}

void gui_floating_window_mgr::destroy_window(gui_widget_controller* content)
{
    gui_window_info_t* window = host_widget->get(content);
    if (!window)
        return;
    // Only visible records were adopted, so only they are given up before the record is deleted.
    if (window->win_frame->opacity > 0)
        give_up(window);
    host_widget->remove(window);
}

bool gui_floating_window_mgr::has_window(gui_widget_controller* content) const
{
    return host_widget->has_window(content);
}

void gui_floating_window_mgr::set_window_visible(gui_widget_controller* content, int visible)
{
    gui_window_info_t* window = host_widget->get(content);
    // Any nonzero `visible` counts as shown; a request that matches the current state does
    // nothing, so adopt and give_up are never doubled.
    if (!window || (visible != 0) == (window->win_frame->opacity > 0))
        return;
    if (visible)
    {
        adopt(window);
        host_widget->show(window);
    }
    else
    {
        give_up(window);
        host_widget->hide(window);
    }
}

void gui_floating_window_mgr::toggle_window_visible(gui_widget_controller* content)
{
    if (host_widget->has_window(content))
        set_window_visible(content, !get_window_visible(content));
}

bool gui_floating_window_mgr::get_window_visible(gui_widget_controller* content) const
{
    gui_window_info_t* window = host_widget->get(content);
    return window && window->win_frame->opacity > 0;
}

void gui_floating_window_mgr::bring_window_to_front(gui_widget_controller* content)
{
    if (gui_window_info_t* window = host_widget->get(content))
        host_widget->bring_to_front(window);
}

bool gui_floating_window_mgr::is_window_in_front(gui_widget_controller* content) const
{
    gui_window_info_t* window = host_widget->get(content);
    return window && host_widget->is_in_front(window);
}

void gui_floating_window_mgr::set_window_title(gui_widget_controller* content, const char* title)
{
    if (gui_window_info_t* window = host_widget->get(content))
        window->win_title = title ? title : "";
}

void gui_floating_window_mgr::set_window_flags(gui_widget_controller* content, gui_window_flags flags)
{
    if (gui_window_info_t* window = host_widget->get(content))
        window->win_flags = flags;
}

void gui_floating_window_mgr::set_window_gravity(gui_widget_controller* content, float x, float y)
{
    if (gui_window_info_t* window = host_widget->get(content))
    {
        window->gravity_x = x;
        window->gravity_y = y;
    }
}

void gui_floating_window_mgr::set_window_position(gui_widget_controller* content, const int* rect)
{
    gui_window_info_t* window = host_widget->get(content);
    if (!window)
        return;
    std::copy(rect, rect + 4, window->win_rect);
    // The frame lays itself out from the rectangle, so it is laid out again.
    window->win_frame->inval_repack(gui_repack_me);
}

void gui_floating_window_mgr::get_window_position(gui_widget_controller* content, int* rect) const
{
    if (gui_window_info_t* window = host_widget->get(content))
        std::copy(window->win_rect, window->win_rect + 4, rect);
}

void gui_floating_window_mgr::set_window_full_screen(gui_widget_controller* content)
{
    if (gui_window_info_t* window = host_widget->get(content))
        window->make_full_screen();
}

void gui_floating_window_mgr::pause_when_window_is_visible(gui_widget_controller* content)
{
    // Only content that already has a window can be marked.
    if (host_widget->has_window(content))
        pause_set[content] = true;
}

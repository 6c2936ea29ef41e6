#pragma once

#include "core/GUI/GUI_floating_window_frame.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"

#include <list>
#include <map>
#include <string>

class gui_floating_window_mgr;
class gui_floating_window_mgr_imp;

// One floating window: a small controller that owns the window's frame (its root widget) and has the
// content controller as its child controller, so that the content hears the controller calls of a screen
// while its window is shown. It holds the window's settings; the manager and the frame change them.
struct gui_window_info_t : public gui_widget_controller, public gui_window_settings
{
    // Builds the frame around the content's root widget (hung behind the host's other children, at bounds
    // 0, 0, 1, 1 until its first layout) and adopts the content controller.
    gui_window_info_t(gui_floating_window_mgr* mgr, gui_floating_window_mgr_imp* host,
                      gui_widget_controller* content, gui_widget* content_root, gui_window_style style);
    // Gives the content controller up (unless it is the one dying) and deletes the frame.
    ~gui_window_info_t() override;

    // Follows the screen's size while full screen.
    void post_per_frame() override;
    // The content controller is being deleted: its window goes with it (this record is deleted).
    void remove_dying_child_widget_controller(gui_widget_controller* child) override;
    void make_full_screen() { is_full_screen = true; }

    gui_floating_window_mgr* owner_mgr;
    bool content_is_dying = false;
    gui_widget_controller* win_content = nullptr;
    gui_floating_window_frame* win_frame = nullptr;
    float gravity_x = 0.0f;
    float gravity_y = 1.0f;
    bool is_full_screen = false;
    int last_screen_size[2] = {-1, -1};
};

// The manager's root widget: it fills the manager's area and holds the windows' frames as its children,
// the first child in front. It keeps the windows' records in creation order and moves the windows with it
// when its size changes, each by its gravity: dx = dw × gravity_x + dl, dy = dh × gravity_y + db, rounded
// half away from zero (the first layout only records the box).
class gui_floating_window_mgr_imp : public gui_floating_window_host
{
public:
    explicit gui_floating_window_mgr_imp(gui_floating_window_mgr* mgr);
    // Detaches every content's root widget and deletes every window record (with its frame).
    ~gui_floating_window_mgr_imp() override;

    void repack() override;
    gui_window_settings* window_settings(gui_widget_controller* content) const override;
    // The manager's `set_window_visible(content, 0)`.
    void hide_window(gui_widget_controller* content) override;

    bool has_window(gui_widget_controller* content) const;
    // The record of the content's window; null when it has none.
    gui_window_info_t* get(gui_widget_controller* content) const;
    // Makes the window (shown, behind the others) and lists it; the caller adopts the record as a child
    // controller.
    gui_window_info_t* add(gui_widget_controller* content, gui_window_style style);
    // Detaches the content's root widget and the frame, deletes the record and drops its entry.
    void remove(gui_window_info_t* window);
    // Frame opacity 1 or 0; the controller tree is not touched.
    void show(gui_window_info_t* window);
    void hide(gui_window_info_t* window);
    void bring_to_front(gui_window_info_t* window);
    // Whether the window's frame is the frontmost shown frame.
    bool is_in_front(gui_window_info_t* window) const;
    // Drops the record's entry without deleting it.
    void frame_is_dead(gui_window_info_t* window);

    const std::list<gui_window_info_t*>& get_window_list() const { return window_list; }
    gui_floating_window_mgr* get_owner() const { return owner_mgr; }

private:
    gui_floating_window_mgr* owner_mgr;
    int last_bounds[4] = {0, 0, -1, -1};
    std::list<gui_window_info_t*> window_list;
};

// Lets any controller appear as a window floating over the screen: its widget tree is wrapped in a frame
// that may carry a title and a close box and may be moved and resized with the pointer. The manager is a
// controller whose root widget, the host, holds the frames; it does not clear the screen, so its windows
// float over whatever was drawn before.
//
// Every operation names a window by its content controller. An operation naming a controller without a
// window does nothing (the queries answer false and leave their outputs alone), and `create_window` for a
// controller that has a window already, or for a null controller or one without a root widget, makes none.
//
// Ownership: the manager owns the window records and their frames, never the content controllers: the
// content's root widget is handed back detached when its window is destroyed, and the content controller is
// deleted only by a close box with GUI_WINDOW_CLOSE_DELETES (scheduled for the end of the frame). Deleting a
// content controller destroys its window; destroying the manager destroys every window and leaves every
// content controller alive and detached.
//
// Main thread only, inside the toolkit's frame. Nothing is reported.
class gui_floating_window_mgr : public gui_widget_controller
{
public:
    gui_floating_window_mgr();
    ~gui_floating_window_mgr() override;

    void bkgnd_erase_per_frame() override;
    void remove_dying_child_widget_controller(gui_widget_controller* child) override;

    // A shown window behind the existing ones, around the content's current rectangle, with no title, no
    // flags and gravity (0, 1).
    void create_window(gui_widget_controller* content, gui_window_style style);
    void destroy_window(gui_widget_controller* content);
    bool has_window(gui_widget_controller* content) const;
    void set_window_visible(gui_widget_controller* content, int visible);
    void toggle_window_visible(gui_widget_controller* content);
    // Whether the frame's opacity is above 0.
    bool get_window_visible(gui_widget_controller* content) const;
    void bring_window_to_front(gui_widget_controller* content);
    // Whether the window's frame is the first shown child of the host.
    bool is_window_in_front(gui_widget_controller* content) const;
    // A null title is taken as empty.
    void set_window_title(gui_widget_controller* content, const char* title);
    void set_window_flags(gui_widget_controller* content, gui_window_flags flags);
    void set_window_gravity(gui_widget_controller* content, float x, float y);
    void set_window_position(gui_widget_controller* content, const int* rect);
    void get_window_position(gui_widget_controller* content, int* rect) const;
    // From now on the content's rectangle is the whole screen, following its size every frame.
    void set_window_full_screen(gui_widget_controller* content);
    // Records, for the manager's users, that this window pauses the application while it is visible.
    void pause_when_window_is_visible(gui_widget_controller* content);

    gui_floating_window_mgr_imp* get_host() const { return host_widget; }
    const std::map<gui_widget_controller*, bool>& get_pause_set() const { return pause_set; }

private:
    friend class gui_floating_window_mgr_imp;
    friend class gui_floating_window_frame;
    void adopt(gui_window_info_t* window);
    void give_up(gui_window_info_t* window);

    gui_floating_window_mgr_imp* host_widget;
    std::map<gui_widget_controller*, bool> pause_set;
};

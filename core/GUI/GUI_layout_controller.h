#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <string>

// Controllers that compose a screen out of sub-controllers placed into containers of their own widget tree.
//
// A sub-controller is attached in two steps: its root widget becomes the first child (the front, drawn over
// its siblings) of a container widget of this tree, and the sub-controller becomes a child controller, so
// that it hears `will_become_active(true)` when this controller is active and is deleted with it. Removing
// detaches both and never deletes the sub-controller: the caller owns it again.
//
// Main thread only. Nothing is reported: an id that names no widget of the tree is taken as "nowhere".

// Places sub-controllers into container widgets of its tree found by id.
class gui_layout_widget_controller : public gui_widget_controller
{
public:
    explicit gui_layout_widget_controller(const std::string& controller_name);
    ~gui_layout_widget_controller() override;

    void set_this_as_my_root_widget(gui_widget* widget) override;

    // Puts the sub-controller's root widget in front of the children of the widget with that id (searched
    // with the root widget's `findByID`, which a controller cannot redirect) and adopts the sub-controller.
    // Without such a widget the sub-controller's root is only detached from where it hung; the sub-controller
    // is adopted all the same.
    void add_sub_widget_controller(int id, gui_widget_controller* sub);
    // Detaches the sub-controller's root widget and gives the sub-controller up. A sub-controller that is no
    // child of this controller keeps its controller links (it may belong to another one).
    void remove_sub_widget_controller(gui_widget_controller* sub);
    // Whether the widget with that id has the sub-controller's root widget as its last child; false for an
    // unknown id.
    bool is_sub_widget_attached(int id, gui_widget_controller* sub);
    // Whether the widget with that id has any child; false for an unknown id.
    bool is_sub_widget_attached(int id);
};

// A layout controller that builds sub-screens of its own; derived screens say how.
class gui_layout_widget_controller_with_subscreens : public gui_layout_widget_controller
{
public:
    explicit gui_layout_widget_controller_with_subscreens(const std::string& controller_name);
    ~gui_layout_widget_controller_with_subscreens() override;

    virtual void make_subscreens() = 0;
};

// A page of a navigation stack: its name in navigation, the address of its help and which of the Done and
// Dismiss buttons it shows. The screens that show a page draw and wire its buttons; the page answers their
// texts (translated) and hears their clicks.
class gui_abstract_nav_page : public gui_layout_widget_controller_with_subscreens
{
public:
    gui_abstract_nav_page(const std::string& nav_name, const std::string& controller_name,
                          const std::string& help_url, bool has_done_btn, bool has_dismiss_btn);
    ~gui_abstract_nav_page() override;

    virtual std::string get_nav_name() const;
    virtual std::string get_help_url() const;
    virtual bool has_done_btn() const;
    // "DONE", translated.
    virtual std::string get_done_button_text() const;
    virtual bool has_dismiss_btn() const;
    // "DISMISS", translated.
    virtual std::string get_dismiss_button_text() const;
    // The label of a button that leads back to this page: "BACK TO " and the page's navigation name, every
    // byte upper-cased by the C library, then translated.
    virtual std::string get_back_button_text() const;
    virtual void got_done_btn_click();
    // Brings the page's buttons up to date with what it shows.
    virtual void update_nav_buttons() = 0;
    virtual void got_dismiss_btn_click();

private:
    std::string nav_name;
    std::string help_url;
    bool has_done;
    bool has_dismiss;
};

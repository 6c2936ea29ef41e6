#pragma once

#include "core/GUI/GUI_layout_controller.h"
#include "core/GUI/GUI_widget_controller.h"

#include <string>
#include <vector>

// A controller that shows one of a stack of sub-controllers inside one container widget of its tree.
//
// Only the top of the stack is attached: its root widget is the container's first child and it is a child
// controller (deleted with this controller). The entries below it are detached and belong to the stack;
// covering and uncovering an entry counts as removing and adding it, so while this controller is active the
// entry hears `did_become_inactive(true)` and `will_become_active(true)`. Popping never deletes the popped
// entry: the caller owns it again.
//
// Destroying the controller deletes the top at once and schedules the entries below it for deletion at the
// end of a later frame (`schedule_delete`). A top that is deleted while on the stack leaves it, uncovering
// the entry below; an entry below the top must not be deleted while it is on the stack.
//
// Main thread only. Nothing is reported: an unknown container id attaches the top nowhere.
class gui_stack_widget_controller : public gui_widget_controller
{
public:
    gui_stack_widget_controller(const std::string& controller_name, int container_id);
    ~gui_stack_widget_controller() override;

    // Covers the current top (if any) and makes `sub` the new top. Null does nothing.
    void push_sub_widget_controller(gui_widget_controller* sub);
    // Removes the top and uncovers the entry below it; the argument, the top the caller expects, is not
    // consulted. An empty stack does nothing.
    void pop_sub_widget_controller(gui_widget_controller* sub);

    const std::vector<gui_widget_controller*>& get_stack() const { return stack; }
    void remove_dying_child_widget_controller(gui_widget_controller* child) override;

protected:
    // Called when the top leaves the stack because it is being deleted, before the entry below is uncovered.
    virtual void top_is_dying();

private:
    void cover_top();
    void uncover_top();

    int container_id;
    std::vector<gui_widget_controller*> stack;
};

// A stack of navigation pages; the list of pages runs beside the stack, in the order pushed.
class gui_nav_stack_widget_controller : public gui_stack_widget_controller
{
public:
    gui_nav_stack_widget_controller(const std::string& controller_name, int container_id);
    ~gui_nav_stack_widget_controller() override;

    void push_sub_widget_controller(gui_abstract_nav_page* page);
    void pop_sub_widget_controller(gui_abstract_nav_page* page);
    const std::vector<const gui_abstract_nav_page*>& get_stack_pages() const { return stack_pages; }

protected:
    void top_is_dying() override;

private:
    std::vector<const gui_abstract_nav_page*> stack_pages;
};

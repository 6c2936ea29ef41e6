/*
 * Keeps a vector of sub-controllers whose last entry is the attached top. Pushing covers the old
 * top: its root widget is detached and it is removed as a child controller. The new top is then
 * uncovered: its root goes to the front of the container found by id, and it is added as a child.
 * Popping and a dying top use the same steps. The nav subclass mirrors pushes and pops in a
 * parallel page list, which is also trimmed when the top dies.
 */
#include "core/GUI/GUI_stack_controller.h"

#include "core/GUI/GUI_widget.h"

gui_stack_widget_controller::gui_stack_widget_controller(const std::string& controller_name, int id)
    : gui_widget_controller(controller_name), container_id(id)
{
}

// The top is a child controller and dies with the others in the base destructor; the covered entries belong
// to the stack alone. They are deleted at the end of a frame rather than now, since this controller may be
// destroyed from inside one of their handlers.
gui_stack_widget_controller::~gui_stack_widget_controller()
{
    if (!stack.empty())
        stack.pop_back();
    for (gui_widget_controller* covered : stack)
        covered->schedule_delete();
    stack.clear();
}

void gui_stack_widget_controller::cover_top()
{
    // Callers check that the stack is non-empty before covering, since this reads stack.back().
    gui_widget_controller* top = stack.back();
    if (gui_widget* top_root = top->get_root_widget())
        top_root->set_parent(nullptr);
    internal_remove_child_widget_controller(top);
}

void gui_stack_widget_controller::uncover_top()
{
    gui_widget_controller* top = stack.back();
    // A missing root widget or an unmatched id gives a null container, and the top is then
    // attached nowhere.
    gui_widget* container = get_root_widget() ? get_root_widget()->findByID(container_id) : nullptr;
    if (gui_widget* top_root = top->get_root_widget())
        top_root->set_parent_front(container);
    internal_add_child_widget_controller(top);
}

void gui_stack_widget_controller::push_sub_widget_controller(gui_widget_controller* sub)
{
    if (!sub)
        return;
    // Covering must come before the push, because cover_top acts on whatever entry is last.
    if (!stack.empty())
        cover_top();
    stack.push_back(sub);
    uncover_top();
}

void gui_stack_widget_controller::pop_sub_widget_controller(gui_widget_controller*)
{
    if (stack.empty())
        return;
    // The top is detached while it is still last in the vector, because cover_top finds it there.
    cover_top();
    stack.pop_back();
    if (!stack.empty())
        uncover_top();
}

void gui_stack_widget_controller::remove_dying_child_widget_controller(gui_widget_controller* child)
{
    gui_widget_controller::remove_dying_child_widget_controller(child);
    // Only a dying top changes the stack; any other dying child needs only the base removal.
    if (stack.empty() || stack.back() != child)
        return;
    if (gui_widget* dying_root = child->get_root_widget())
        dying_root->set_parent(nullptr);
    // The hook runs while the dying controller is still on the stack.
    top_is_dying();
    stack.pop_back();
    if (!stack.empty())
        uncover_top();
}

void gui_stack_widget_controller::top_is_dying() {}

gui_nav_stack_widget_controller::gui_nav_stack_widget_controller(const std::string& controller_name, int id)
    : gui_stack_widget_controller(controller_name, id)
{
}

gui_nav_stack_widget_controller::~gui_nav_stack_widget_controller() = default;

void gui_nav_stack_widget_controller::push_sub_widget_controller(gui_abstract_nav_page* page)
{
    if (!page)
        return;
    // The page is recorded before the base push, so for pages the two lists grow together.
    stack_pages.push_back(page);
    gui_stack_widget_controller::push_sub_widget_controller(page);
}

void gui_nav_stack_widget_controller::pop_sub_widget_controller(gui_abstract_nav_page* page)
{
    if (!stack_pages.empty())
        stack_pages.pop_back();
    gui_stack_widget_controller::pop_sub_widget_controller(page);
}

void gui_nav_stack_widget_controller::top_is_dying()
{
    if (!stack_pages.empty())
        stack_pages.pop_back();
}

/*
 * Attaches and detaches sub-controllers in two steps, first in the widget tree and then in the
 * controller tree, finding containers by id in the root widget's tree. It also gives nav pages
 * their stored names and flags and their translated button labels. When find_in_tree finds no root
 * or no widget with the id it returns null, and set_parent_front takes that null as detachment.
 */
#include "core/GUI/GUI_layout_controller.h"

#include "core/GUI/GUI_widget.h"
#include "core/files/UTL_translate.h"

#include <cctype>

gui_layout_widget_controller::gui_layout_widget_controller(const std::string& controller_name)
    : gui_widget_controller(controller_name)
{
}

gui_layout_widget_controller::~gui_layout_widget_controller() = default;

void gui_layout_widget_controller::set_this_as_my_root_widget(gui_widget* widget)
{
    gui_widget_controller::set_this_as_my_root_widget(widget);
}

static gui_widget* find_in_tree(gui_widget_controller* controller, int id)
{
    gui_widget* root = controller->get_root_widget();
    return root ? root->findByID(id) : nullptr;
}

void gui_layout_widget_controller::add_sub_widget_controller(int id, gui_widget_controller* sub)
{
    if (!sub)
        return;
    if (gui_widget* sub_root = sub->get_root_widget())
        sub_root->set_parent_front(find_in_tree(this, id));
    internal_add_child_widget_controller(sub);
}

void gui_layout_widget_controller::remove_sub_widget_controller(gui_widget_controller* sub)
{
    if (!sub)
        return;
    if (gui_widget* sub_root = sub->get_root_widget())
        sub_root->set_parent(nullptr);
    // The widget is detached even when the controller links are kept.
    if (sub->get_parent_controller() != this)
        return;
    internal_remove_child_widget_controller(sub);
}

bool gui_layout_widget_controller::is_sub_widget_attached(int id, gui_widget_controller* sub)
{
    gui_widget* container = find_in_tree(this, id);
    // The child count is checked before get_last_child is called; a null sub answers false.
    if (!container || !sub || container->count_children() == 0)
        return false;
    // Compares the last child, so with several children the sub's root must be the one at the end.
    return container->get_last_child() == sub->get_root_widget();
}

bool gui_layout_widget_controller::is_sub_widget_attached(int id)
{
    gui_widget* container = find_in_tree(this, id);
    return container && container->count_children() > 0;
}

gui_layout_widget_controller_with_subscreens::gui_layout_widget_controller_with_subscreens(
    const std::string& controller_name)
    : gui_layout_widget_controller(controller_name)
{
}

gui_layout_widget_controller_with_subscreens::~gui_layout_widget_controller_with_subscreens() = default;

gui_abstract_nav_page::gui_abstract_nav_page(const std::string& page_nav_name,
                                             const std::string& controller_name,
                                             const std::string& page_help_url, bool has_done_btn,
                                             bool has_dismiss_btn)
    : gui_layout_widget_controller_with_subscreens(controller_name), nav_name(page_nav_name),
      help_url(page_help_url), has_done(has_done_btn), has_dismiss(has_dismiss_btn)
{
}

gui_abstract_nav_page::~gui_abstract_nav_page() = default;

std::string gui_abstract_nav_page::get_nav_name() const
{
    return nav_name;
}

std::string gui_abstract_nav_page::get_help_url() const
{
    return help_url;
}

bool gui_abstract_nav_page::has_done_btn() const
{
    return has_done;
}

std::string gui_abstract_nav_page::get_done_button_text() const
{
    return UTL_translate_string("DONE", TRANSLATE_ROW_NOMINATIVE);
}

bool gui_abstract_nav_page::has_dismiss_btn() const
{
    return has_dismiss;
}

std::string gui_abstract_nav_page::get_dismiss_button_text() const
{
    return UTL_translate_string("DISMISS", TRANSLATE_ROW_NOMINATIVE);
}

std::string gui_abstract_nav_page::get_back_button_text() const
{
    // For the nav name Settings the label is BACK TO SETTINGS, upper-cased before translation so
    // the translator sees the upper-cased phrase.
    std::string label = "BACK TO " + nav_name;
    // The cast to unsigned char keeps toupper defined for bytes above 127.
    for (char& c : label)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return UTL_translate_string(label, TRANSLATE_ROW_NOMINATIVE);
}

// Empty defaults, so a page that ignores these clicks needs no override.
void gui_abstract_nav_page::got_done_btn_click() {}

void gui_abstract_nav_page::got_dismiss_btn_click() {}

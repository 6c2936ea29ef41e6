#include "core/GUI/GUI_builder.h"

#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_disclosure.h"
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_scroller.h"
#include "core/GUI/GUI_small_widgets.h"
#include "core/GUI/GUI_squisher.h"
#include "core/GUI/GUI_switcher.h"
#include "core/GUI/GUI_tabview.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_font_table.h"
#include "core/thread/UTL_log.h"

static void report_misuse(const char* operation, const char* problem)
{
    nimbrel_log_write(2, "GUI", "gui_builder: %s ignored: %s", operation, problem);
}

gui_builder::gui_builder(gui_widget_controller* controller, const gui_theme* theme, float scale)
    : m_controller(controller), m_theme(theme), m_scale(scale)
{
}

gui_builder::~gui_builder() = default;

void gui_builder::finish()
{
    if (m_controller == nullptr)
    {
        report_misuse("finish", "there is no controller to take the root");
        return;
    }
    // Handing over the root the controller already holds would delete the tree it keeps.
    if (m_controller->get_root_widget() == m_root && m_root != nullptr)
        return;
    m_controller->set_this_as_my_root_widget(m_root);
}

int gui_builder::scaled(int n) const
{
    return int(float(n) * m_scale);
}

float gui_builder::scaled(float n) const
{
    return n * m_scale;
}

std::string gui_builder::res(const std::string& name) const
{
    return gui_scale_res_path(name, m_scale);
}

void gui_builder::control_add_helper(gui_widget* widget)
{
    m_last = widget;
}

void gui_builder::container_push_helper(gui_widget* widget)
{
    m_stack.push_back(widget);
    m_last = widget;
    if (m_root == nullptr)
        m_root = widget;
}

void gui_builder::pop(const char* operation)
{
    if (m_stack.empty())
    {
        report_misuse(operation, "no container is open");
        return;
    }
    m_stack.pop_back();
}

gui_widget* gui_builder::parent_for(const char* operation)
{
    gui_widget* parent = current_container();
    if (parent == nullptr)
        report_misuse(operation, "no container is open");
    return parent;
}

template <class T> T* gui_builder::current_as(const char* operation)
{
    gui_widget* current = parent_for(operation);
    if (current == nullptr)
        return nullptr;
    T* typed = dynamic_cast<T*>(current);
    if (typed == nullptr)
        report_misuse(operation, "the current container is of another class");
    return typed;
}

gui_widget* gui_builder::last_for(const char* operation)
{
    if (m_last == nullptr)
        report_misuse(operation, "there is no last widget");
    return m_last;
}

void gui_builder::open_row_col(gui_orientation_t orientation, gui_row_col::fill_t fill, align_h_t h,
                               align_v_t v, const std::string& name, bool share)
{
    auto* row_col = new gui_row_col(current_container(), orientation, fill, h, v, name);
    if (share)
        row_col->default_ratio = 1.0f;
    container_push_helper(row_col);
}

void gui_builder::START_row(align_h_t h, align_v_t v, const std::string& name)
{
    open_row_col(gui_horizontal, gui_row_col::fill_from_minimum, h, v, name, false);
}

void gui_builder::START_col(align_h_t h, align_v_t v, const std::string& name)
{
    open_row_col(gui_vertical, gui_row_col::fill_from_minimum, h, v, name, false);
}

void gui_builder::START_h_div(align_v_t v, const std::string& name)
{
    open_row_col(gui_horizontal, gui_row_col::fill_from_ratios, gui_row_col::align_h_fill, v, name, true);
}

void gui_builder::START_v_div(align_h_t h, const std::string& name)
{
    open_row_col(gui_vertical, gui_row_col::fill_from_ratios, h, gui_row_col::align_v_fill, name, true);
}

void gui_builder::START_frame(align_h_t h, align_v_t v, const std::string& name)
{
    open_row_col(gui_horizontal, gui_row_col::fill_from_minimum, h, v, name, h == gui_row_col::align_h_fill);
    static_cast<gui_row_col*>(current_container())->set_padding(0, 0, 0, 0, 0);
}

void gui_builder::START_frame(align_h_t h, align_v_t v, int left, int bottom, int right, int top, int gap,
                              const std::string& name)
{
    START_frame(h, v, name);
    static_cast<gui_row_col*>(current_container())
        ->set_padding(scaled(left), scaled(bottom), scaled(right), scaled(top), scaled(gap));
}

void gui_builder::START_packer(const std::string& name)
{
    container_push_helper(new gui_packer("", bkgnd_scale, current_container(), name));
}

void gui_builder::START_packer(const std::string& background, bkgnd_mode_t mode, const std::string& name)
{
    container_push_helper(new gui_packer(res(background), mode, current_container(), name));
}

void gui_builder::START_scroll_controller(int horizontal, int vertical, int zoomable,
                                          const std::string& background)
{
    auto* scroll = new gui_scroll_controller(horizontal, vertical, zoomable, res(background),
                                             current_container(), m_theme);
    // The scroll controller owns its content area and bars, so it is what a screen opened with it must hand
    // over, while its children go into the content area.
    if (m_root == nullptr)
        m_root = scroll;
    container_push_helper(scroll->get_content_area());
}

void gui_builder::START_disclosure(int id, const std::string& title, const std::string& header_image,
                                   bkgnd_mode_t mode)
{
    if (!refuse_without_controller("START_disclosure", id))
        container_push_helper(new gui_disclosure(title, res(header_image), mode, id, current_container(),
                                                 m_theme, font_from_enum(0), m_controller));
}

void gui_builder::START_tabview(const std::string& tab_image, int image_rows, int* selected)
{
    container_push_helper(
        new gui_tabview(current_container(), res(tab_image), image_rows, selected, font_from_enum(0)));
}

void gui_builder::START_drawer(int id, gui_drawer::gui_drawer_pos_t edge, const std::string& handle_image)
{
    if (!refuse_without_controller("START_drawer", id))
        container_push_helper(new gui_drawer(id, m_controller, current_container(), edge, res(handle_image)));
}

void gui_builder::START_grid(int columns)
{
    container_push_helper(new gui_grid(current_container(), columns));
}

void gui_builder::START_ladder(bool vertical)
{
    container_push_helper(new gui_ladder(current_container(), vertical));
}

void gui_builder::START_squisher(int id)
{
    container_push_helper(new gui_squisher(id, current_container(), m_controller));
}

bool gui_builder::refuse_without_controller(const char* operation, int id)
{
    if (m_controller != nullptr)
        return false;
    report_misuse(operation, "it needs a controller");
    container_push_helper(new gui_widget(id, current_container(), gui_flag_none));
    return true;
}

void gui_builder::START_switcher(int id)
{
    if (!refuse_without_controller("START_switcher", id))
        container_push_helper(new gui_switcher(id, m_controller, current_container(), false));
}

void gui_builder::START_switcher_swipable(int id)
{
    if (!refuse_without_controller("START_switcher_swipable", id))
        container_push_helper(new gui_switcher(id, m_controller, current_container(), true));
}

void gui_builder::open_splitter(int vertical, int pane1_control, int pane2_control, int split_control,
                                const char* operation)
{
    if (!refuse_without_controller(operation, split_control))
        container_push_helper(new gui_splitter_widget(vertical, pane1_control, pane2_control, split_control,
                                                      current_container(), m_theme, m_controller));
}

void gui_builder::START_h_splitter(int pane1_control, int pane2_control, int split_control)
{
    open_splitter(0, pane1_control, pane2_control, split_control, "START_h_splitter");
}

void gui_builder::START_v_splitter(int pane1_control, int pane2_control, int split_control)
{
    open_splitter(1, pane1_control, pane2_control, split_control, "START_v_splitter");
}

void gui_builder::START_mouse_catcher(gui_mouse_catcher_provider* provider)
{
    container_push_helper(new gui_mouse_catcher(provider, current_container()));
}

void gui_builder::START_growl_overlay()
{
    container_push_helper(new gui_growl_message(current_container()));
}

void gui_builder::BEGIN_custom_container(gui_widget* container)
{
    if (container == nullptr)
    {
        report_misuse("BEGIN_custom_container", "no widget was given");
        return;
    }
    container->set_parent(current_container());
    container_push_helper(container);
}

void gui_builder::pack(gui_packer::side_t side, const char* operation)
{
    if (gui_packer* packer = current_as<gui_packer>(operation))
        packer->set_cur_pack_position(side);
}

void gui_builder::PROP_packer_set_padding(int h, int v)
{
    if (gui_packer* packer = current_as<gui_packer>("PROP_packer_set_padding"))
    {
        packer->h_pad = scaled(h);
        packer->v_pad = scaled(v);
        packer->inval_repack(gui_repack_me | gui_repack_min_w | gui_repack_min_h);
    }
}

void gui_builder::PROP_row_col_set_padding(int left, int bottom, int right, int top)
{
    if (gui_row_col* row_col = current_as<gui_row_col>("PROP_row_col_set_padding"))
        row_col->set_padding(scaled(left), scaled(bottom), scaled(right), scaled(top));
}

void gui_builder::PROP_row_col_set_padding(int left, int bottom, int right, int top, int gap)
{
    if (gui_row_col* row_col = current_as<gui_row_col>("PROP_row_col_set_padding"))
        row_col->set_padding(scaled(left), scaled(bottom), scaled(right), scaled(top), scaled(gap));
}

void gui_builder::PROP_row_col_set_fill_ratio(float ratio)
{
    if (gui_row_col* row_col = current_as<gui_row_col>("PROP_row_col_set_fill_ratio"))
        row_col->default_ratio = ratio;
}

void gui_builder::PROP_widget_set_bounds(int left, int bottom, int right, int top)
{
    if (gui_widget* current = current_as<gui_widget>("PROP_widget_set_bounds"))
        current->set_bounds(scaled(left), scaled(bottom), scaled(right), scaled(top));
}

void gui_builder::split_limits(int pane1_min, int pane1_max, int pane2_min, int pane2_max)
{
    if (gui_splitter_widget* splitter = current_as<gui_splitter_widget>("split_limits"))
        splitter->set_limits(scaled(pane1_min), scaled(pane1_max), scaled(pane2_min), scaled(pane2_max));
}

void gui_builder::BEGIN_tab(int id, const std::string& title)
{
    if (gui_tabview* tabs = current_as<gui_tabview>("BEGIN_tab"))
        tabs->begin_tab(id, title);
}

void gui_builder::END_tab()
{
    if (gui_tabview* tabs = current_as<gui_tabview>("END_tab"))
        tabs->end_tab();
}

void gui_builder::ADD_custom_widget(gui_widget* widget)
{
    if (widget == nullptr)
    {
        report_misuse("ADD_custom_widget", "no widget was given");
        return;
    }
    widget->set_parent(current_container());
    control_add_helper(widget);
}

void gui_builder::ADD_wc_placeholder(int id)
{
    if (gui_widget* parent = parent_for("ADD_wc_placeholder"))
        control_add_helper(new gui_wc_placeholder(id, parent));
}

void gui_builder::ADD_spacer()
{
    if (gui_widget* parent = parent_for("ADD_spacer"))
        control_add_helper(new gui_spacer(0, 0, parent));
}

void gui_builder::ADD_spacer_h(int width)
{
    if (gui_widget* parent = parent_for("ADD_spacer_h"))
        control_add_helper(new gui_spacer(scaled(width), 0, parent));
}

void gui_builder::ADD_spacer_v(int height)
{
    if (gui_widget* parent = parent_for("ADD_spacer_v"))
        control_add_helper(new gui_spacer(0, scaled(height), parent));
}

void gui_builder::PROP_set_id(int id)
{
    if (gui_widget* last = last_for("PROP_set_id"))
        last->setID(id);
}

void gui_builder::PROP_set_help_tip(const std::string& text)
{
    if (gui_widget* last = last_for("PROP_set_help_tip"))
        last->help_tip = text;
}

void gui_builder::PROP_add_decorator(gui_decorator* decorator)
{
    gui_widget* last = last_for("PROP_add_decorator");
    if (last == nullptr)
    {
        delete decorator;
        return;
    }
    if (decorator != nullptr)
        last->add_decorator(decorator);
}

void gui_builder::PROP_add_decorator_solid_bkgnd(int colour, float alpha)
{
    if (gui_widget* last = last_for("PROP_add_decorator_solid_bkgnd"))
        last->add_decorator(new gui_decorator_solid_bkgnd(colour, alpha));
}

void gui_builder::PROP_add_decorator_rounded_solid_bkgnd(int colour, int radius, float alpha)
{
    if (gui_widget* last = last_for("PROP_add_decorator_rounded_solid_bkgnd"))
        last->add_decorator(new gui_decorator_rounded_solid_bkgnd(radius, colour, alpha));
}

void gui_builder::PROP_add_decorator_tex_bkgnd(const std::string& image, float alpha, pos_t h, pos_t v)
{
    if (gui_widget* last = last_for("PROP_add_decorator_tex_bkgnd"))
        last->add_decorator(new gui_decorator_tex_bkgnd(res(image), alpha, h, v));
}

void gui_builder::PROP_add_decorator_frame(const std::string& first, const std::string& second)
{
    if (gui_widget* last = last_for("PROP_add_decorator_frame"))
        last->add_decorator(new gui_decorator_depth_frame(res(first), res(second)));
}

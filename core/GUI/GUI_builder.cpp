/*
 * Builds a widget tree through a stack of open containers. START_ and BEGIN_ calls make a
 * container whose parent is the current container and push it. ADD_ calls make a control in the
 * current container and remember it as the last widget. PROP_ calls adjust either the current
 * container or that last widget, and pop closes the current container. Sizes go through scaled and
 * image names through res, both using m_scale. Misuse is logged through report_misuse and the call
 * does nothing, so a faulty layout still yields a tree. The image-radio group and the segmented
 * control keep state between their BEGIN and END calls.
 */
#include "core/GUI/GUI_builder.h"

#include "core/GUI/GUI_button_kinds.h"
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_disclosure.h"
#include "core/GUI/GUI_dropdown.h"
#include "core/GUI/GUI_grid.h"
#include "core/GUI/GUI_image.h"
#include "core/GUI/GUI_image_radio_button.h"
#include "core/GUI/GUI_overlay_containers.h"
#include "core/GUI/GUI_picture_controls.h"
#include "core/GUI/GUI_scroller.h"
#include "core/GUI/GUI_slider.h"
#include "core/GUI/GUI_small_widgets.h"
#include "core/GUI/GUI_squisher.h"
#include "core/GUI/GUI_switcher.h"
#include "core/GUI/GUI_tabview.h"
#include "core/GUI/GUI_text.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_font_table.h"
#include "core/thread/UTL_log.h"

// Every refused call ends here: a level-2 "GUI" log line naming the operation and why, after which
// the caller returns without building anything.
static void report_misuse(const char* operation, const char* problem)
{
    nimbrel_log_write(2, "GUI", "gui_builder: %s ignored: %s", operation, problem);
}

// The controller may be null; calls that need one then refuse, or, for the START_ kinds, push a
// plain container instead. The scale is applied to sizes and image paths for the builder's whole
// life.
gui_builder::gui_builder(gui_widget_controller* controller, const gui_theme* theme, float scale)
    : m_controller(controller), m_theme(theme), m_scale(scale)
{
}

gui_builder::~gui_builder() = default;

// Call it once the tree is complete. Calling it again with the same root is harmless because of
// the guard below.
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

// The product is truncated toward zero by the int conversion: at scale 1.5, 5 gives 7.5 and so 7,
// and -5 gives -7.
int gui_builder::scaled(int n) const
{
    return int(float(n) * m_scale);
}

float gui_builder::scaled(float n) const
{
    return n * m_scale;
}

// Image names are mapped to their scale-specific path by gui_scale_res_path. Most image arguments
// pass through here, but a few callers below hand their image names on as given.
std::string gui_builder::res(const std::string& name) const
{
    return gui_scale_res_path(name, m_scale);
}

// A control is not pushed, so the current container stays open for further controls. Only m_last
// moves, which is what the PROP_ calls on the last widget act on. The control's parent was already
// set when it was constructed.
void gui_builder::control_add_helper(gui_widget* widget)
{
    m_last = widget;
}

// A container is also the last widget, so PROP_set_id or a decorator right after a START_ applies
// to the container itself. The first container pushed becomes the root, unless
// START_scroll_controller has already set it.
void gui_builder::container_push_helper(gui_widget* widget)
{
    m_stack.push_back(widget);
    m_last = widget;
    if (m_root == nullptr)
        m_root = widget;
}

// m_last is left alone, so after closing a container the PROP_ calls still reach the last widget
// made inside it, or the container itself if it was left empty.
void gui_builder::pop(const char* operation)
{
    if (m_stack.empty())
    {
        report_misuse(operation, "no container is open");
        return;
    }
    m_stack.pop_back();
}

// Every ADD_ that needs a parent starts here. A null result has already been logged, so the caller
// only returns.
gui_widget* gui_builder::parent_for(const char* operation)
{
    gui_widget* parent = current_container();
    if (parent == nullptr)
        report_misuse(operation, "no container is open");
    return parent;
}

// A checked cast of the current container. It reports separately whether no container is open or
// the open one is of the wrong class, and returns null in both cases.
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

// With share set, default_ratio is 1.0. The h/v divisions and the segment row ask for this, and
// START_frame asks for it only when it fills horizontally.
void gui_builder::open_row_col(gui_orientation_t orientation, gui_row_col::fill_t fill, align_h_t h,
                               align_v_t v, const std::string& name, bool share)
{
    auto* row_col = new gui_row_col(current_container(), orientation, fill, h, v, name);
    if (share)
        row_col->default_ratio = 1.0f;
    container_push_helper(row_col);
}

// A row fills from its children's minimum sizes with the caller's alignment. START_h_div instead
// fills from ratios and forces horizontal fill.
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

// The cast relies on open_row_col having just pushed a gui_row_col. A frame is a row whose padding
// and gap all start at zero.
void gui_builder::START_frame(align_h_t h, align_v_t v, const std::string& name)
{
    open_row_col(gui_horizontal, gui_row_col::fill_from_minimum, h, v, name, h == gui_row_col::align_h_fill);
    static_cast<gui_row_col*>(current_container())->set_padding(0, 0, 0, 0, 0);
}

// The zero padding set by the plain overload is replaced at once by the scaled values. For
// example, left 4 at scale 2 becomes 8.
void gui_builder::START_frame(align_h_t h, align_v_t v, int left, int bottom, int right, int top, int gap,
                              const std::string& name)
{
    START_frame(h, v, name);
    static_cast<gui_row_col*>(current_container())
        ->set_padding(scaled(left), scaled(bottom), scaled(right), scaled(top), scaled(gap));
}

// An empty background needs no res lookup, so it is passed straight through with bkgnd_scale.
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
    // m_root is set before the push, so container_push_helper finds it taken and does not make the
    // content area the root. m_last is the content area, not the scroll controller.
    container_push_helper(scroll->get_content_area());
}

void gui_builder::START_disclosure(int id, const std::string& title, const std::string& header_image,
                                   bkgnd_mode_t mode)
{
    // Without a controller a plain widget with the same id is pushed instead, so children and the
    // closing pop still have a container to act on.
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
    // Like the disclosure, the drawer needs the controller at construction, and without one a
    // plain container takes its place on the stack.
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

// Returns true when it has refused and already pushed a plain gui_widget carrying the id. Callers
// must then push nothing, or the stack would hold two entries for one START_.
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

// The first argument is 0 for the horizontal splitter and 1 for the vertical one. split_control is
// the id the plain container gets on refusal.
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

// A caller-made container is reparented under the current one and then pushed like any other. A
// null widget is logged and nothing is pushed.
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

// Sets the side on which the packer places the children added after this call. It only acts when
// the current container is a gui_packer.
void gui_builder::pack(gui_packer::side_t side, const char* operation)
{
    if (gui_packer* packer = current_as<gui_packer>(operation))
        packer->set_cur_pack_position(side);
}

// Changing the padding changes the packer's own minimum width and height, so all three repack
// flags are raised.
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

// A ratio, not a size, so it is stored without scaling.
void gui_builder::PROP_row_col_set_fill_ratio(float ratio)
{
    if (gui_row_col* row_col = current_as<gui_row_col>("PROP_row_col_set_fill_ratio"))
        row_col->default_ratio = ratio;
}

// Acts on the current container, not the last widget; the cast to gui_widget only adds the check
// that a container is open.
void gui_builder::PROP_widget_set_bounds(int left, int bottom, int right, int top)
{
    if (gui_widget* current = current_as<gui_widget>("PROP_widget_set_bounds"))
        current->set_bounds(scaled(left), scaled(bottom), scaled(right), scaled(top));
}

// All four limits are pixel sizes and are scaled. The call only acts when the current container is
// a splitter.
void gui_builder::split_limits(int pane1_min, int pane1_max, int pane2_min, int pane2_max)
{
    if (gui_splitter_widget* splitter = current_as<gui_splitter_widget>("split_limits"))
        splitter->set_limits(scaled(pane1_min), scaled(pane1_max), scaled(pane2_min), scaled(pane2_max));
}

// The tab is not pushed: controls added until END_tab still have the tabview as their parent, and
// the tabview itself keeps track of which tab is open.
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

// A caller-made control is reparented under the current container and becomes the last widget.
// Null is logged and ignored.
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

// A zero-by-zero spacer, unlike the h and v forms, which set one scaled size and leave the other
// at zero.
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

// Applies to whatever was made last, which may be a container just opened.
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

// The builder takes the decorator either way: it is deleted when there is no last widget to attach
// it to. A null decorator is silently ignored.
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
    // Note the order: the constructor takes the radius before the colour, the reverse of this
    // method's arguments.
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

namespace
{

// The label's provider comes first among the bases so that it is built before the placard reads it and
// destroyed after the placard lets go of it.
struct placard_caption
{
    explicit placard_caption(const std::string& text) : caption(text) {}
    gui_simple_text_provider caption;
};

class captioned_placard : private placard_caption, public gui_placard
{
public:
    // The placard is given a pointer to the inherited caption, so it carries its own text provider
    // and the caller has nothing to keep alive. The id is 0 and there is no image.
    captioned_placard(const std::string& text, gui_widget* owner)
        : placard_caption(text), gui_placard(0, &caption, "", bkgnd_scale, owner, font_from_enum(0))
    {
    }
};

// Turns a named style into the font and colour record that the widget constructors take.
gui_font_style_info named_style(gui_font_style style)
{
    gui_font_style_info info;
    font_style_from_enum(style, &info);
    return info;
}

} // namespace

// The last-widget counterpart of current_as: null when nothing was made yet or when the last
// widget is of another class, each logged with its own message.
template <class T> T* gui_builder::last_as(const char* operation)
{
    gui_widget* last = last_for(operation);
    if (last == nullptr)
        return nullptr;
    T* typed = dynamic_cast<T*>(last);
    if (typed == nullptr)
        report_misuse(operation, "the last widget is of another class");
    return typed;
}

// For controls whose provider is the controller: null if no container is open (already logged by
// parent_for), or if there is no controller.
gui_widget* gui_builder::parent_with_controller(const char* operation)
{
    gui_widget* parent = parent_for(operation);
    if (parent != nullptr && m_controller == nullptr)
    {
        report_misuse(operation, "it needs a controller");
        return nullptr;
    }
    return parent;
}

// An owned provider is a static text made by the caller and handed to the text widget; an unowned
// one is the controller, which must then exist. On refusal only an owned provider is deleted,
// since the controller is never the builder's to free.
void gui_builder::add_text(int id, gui_text_provider* provider, const gui_font_style_info& style, bool owned,
                           const char* operation)
{
    gui_widget* parent = owned ? parent_for(operation) : parent_with_controller(operation);
    if (parent == nullptr)
    {
        if (owned)
            delete provider;
        return;
    }
    auto* text = new gui_text(id, provider, 0, 0, parent, owned);
    text->style = style;
    control_add_helper(text);
}

// The controller supplies the text for this id, so the widget shows whatever the controller
// reports for it.
void gui_builder::ADD_text(int id, gui_font_style style)
{
    add_text(id, m_controller, named_style(style), false, "ADD_text");
}

void gui_builder::ADD_text(int id, gui_font_type font, int colour)
{
    add_text(id, m_controller, gui_font_style_info(font, colour), false, "ADD_text");
}

void gui_builder::ADD_text_static(const std::string& text, gui_font_style style)
{
    // Static text carries id -1 and its own provider. It needs no controller.
    add_text(-1, new gui_simple_text_provider(text), named_style(style), true, "ADD_text_static");
}

void gui_builder::ADD_text_static(const std::string& text, gui_font_type font, int colour)
{
    add_text(-1, new gui_simple_text_provider(text), gui_font_style_info(font, colour), true,
             "ADD_text_static");
}

// The text width is a size and is scaled, while the font enum is turned into a font through
// font_from_enum.
void gui_builder::ADD_edit_text(int id, gui_font_type font, gui_edit_scroll_mode mode, int text_width,
                                bool live)
{
    if (gui_widget* parent = parent_with_controller("ADD_edit_text"))
        control_add_helper(new gui_edit_text(id, m_controller, font_from_enum(font), parent, live, mode,
                                             scaled(text_width)));
}

// Sets the opacity before recording the image, so the image is complete by the time it becomes the
// last widget.
void gui_builder::add_image(gui_image* image, float opacity)
{
    image->set_opacity(opacity);
    control_add_helper(image);
}

// The parent is checked first, so with no open container a null provider goes unreported. The
// caller keeps responsibility for a non-null provider.
void gui_builder::ADD_image(int id, gui_image_provider* provider, pos_t h, pos_t v, float opacity,
                            bool keep_aspect)
{
    gui_widget* parent = parent_for("ADD_image");
    if (parent == nullptr)
        return;
    if (provider == nullptr)
    {
        report_misuse("ADD_image", "no provider was given");
        return;
    }
    add_image(new gui_image(id, provider, parent, h, v, keep_aspect, false), opacity);
}

// This overload gives an id and leaves the opacity as the widget's constructor sets it. The other
// overload has no id but sets opacity.
void gui_builder::ADD_image_static(const std::string& image, int id, pos_t h, pos_t v, bool keep_aspect)
{
    if (gui_widget* parent = parent_for("ADD_image_static"))
        control_add_helper(
            new gui_image(id, new gui_simple_image_provider(res(image)), parent, h, v, keep_aspect, true));
}

void gui_builder::ADD_image_static(const std::string& image, pos_t h, pos_t v, float opacity,
                                   bool keep_aspect)
{
    if (gui_widget* parent = parent_for("ADD_image_static"))
        add_image(new gui_image(new gui_simple_image_provider(res(image)), parent, h, v, keep_aspect, true),
                  opacity);
}

// All three placard forms log under "ADD_placard". The image arrives already resolved, or empty
// for the dynamic form, whose text comes from the controller.
void gui_builder::add_placard(int id, gui_text_provider* provider, const std::string& image,
                              bkgnd_mode_t mode)
{
    if (gui_widget* parent = parent_for("ADD_placard"))
        control_add_helper(new gui_placard(id, provider, image, mode, parent, font_from_enum(0)));
}

void gui_builder::ADD_placard_image_h(const std::string& image)
{
    add_placard(0, nullptr, res(image), bkgnd_stretch_h);
}

void gui_builder::ADD_placard_image_v(const std::string& image)
{
    add_placard(0, nullptr, res(image), bkgnd_stretch_v);
}

void gui_builder::ADD_placard_dynamic(int id)
{
    add_placard(id, m_controller, "", bkgnd_scale);
}

void gui_builder::ADD_placard_label(const std::string& text)
{
    if (gui_widget* parent = parent_for("ADD_placard_label"))
        control_add_helper(new captioned_placard(text, parent));
}

// Callers have already checked for a container and controller, so current_container is used
// directly. owns is true only for the detent wrapper made here, never for the controller.
void gui_builder::add_slider(int id, gui_controls_provider* provider, bool owns, const std::string& thumb,
                             const std::string& track, const std::string& fill, bool vertical,
                             float min_length)
{
    control_add_helper(new gui_slider(id, provider, res(thumb), res(track), res(fill), vertical,
                                      scaled(min_length), 0.4f, true, current_container(), owns));
}

void gui_builder::ADD_slider(int id, const std::string& thumb, const std::string& track,
                             const std::string& fill, bool vertical, float min_length)
{
    if (parent_with_controller("ADD_slider") != nullptr)
        add_slider(id, m_controller, false, thumb, track, fill, vertical, min_length);
}

void gui_builder::ADD_detent_slider(int id, float detent_step, const std::string& thumb,
                                    const std::string& track, const std::string& fill, bool vertical,
                                    float min_length)
{
    if (parent_with_controller("ADD_detent_slider") == nullptr)
        return;
    // The wrapper is created only after the checks pass, so a refusal leaks nothing. Its second
    // value is a tenth of the step: a step of 5 gives 0.5.
    auto* wrapper = new gui_detent_slider_provider_wrapper(m_controller, detent_step, 0.1f * detent_step);
    add_slider(id, wrapper, true, thumb, track, fill, vertical, min_length);
}

void gui_builder::ADD_stationary_slider(int, const std::string&, bool) {}

void gui_builder::ADD_wind_dial(int id, const std::string& dial, const std::string& needle)
{
    if (gui_widget* parent = parent_with_controller("ADD_wind_dial"))
        control_add_helper(new gui_wind_dial(id, res(dial), res(needle), m_controller, parent));
}

void gui_builder::ADD_page_control(int id, const std::string& dot, const std::string& track,
                                   const std::string& bar)
{
    if (gui_widget* parent = parent_with_controller("ADD_page_control"))
        control_add_helper(new gui_page_control(id, m_controller, parent, dot, track, bar));
}

void gui_builder::ADD_swipe_rocker(const std::string& picture, int id, int high_command, int low_command,
                                   bool vertical)
{
    if (gui_widget* parent = parent_with_controller("ADD_swipe_rocker"))
        control_add_helper(new gui_swipe_rocker(parent, res(picture), id, high_command, low_command,
                                                m_controller, false, vertical));
}

void gui_builder::ADD_dropdown(int id, bool owns)
{
    gui_widget* parent = parent_with_controller("ADD_dropdown");
    if (parent == nullptr)
        return;
    // The controller owns the tree the dropdown hangs in: letting the dropdown delete it would free it twice.
    if (owns)
        report_misuse("ADD_dropdown's owning flag", "the controller is never owned by its dropdown");
    // Whatever the caller passes in owns, the dropdown is always built with that flag false. The
    // two images are fixed names, and both styles are font 0 in colour 86.
    control_add_helper(new gui_dropdown(id, "dropdown.png", m_controller, parent, gui_font_style_info(0, 86),
                                        false, "button_rad_nodis.png", gui_font_style_info(0, 86)));
}

void gui_builder::ADD_dropdown_v11(int id)
{
    // The empty style has no font, and a dropdown without one draws no text: the label and the list's items
    // take the standard font in the colour of the other dropdown's.
    const gui_font_style_info style(0, 86);
    if (gui_widget* parent = parent_with_controller("ADD_dropdown_v11"))
        control_add_helper(new gui_dropdown(id, "dropdown.png", m_controller, parent, style, false,
                                            "button_rad_v11_dropdown.png", style));
}

// Both toggle overloads log as "ADD_toggle_button" and put the same label on every phase of the
// button.
void gui_builder::add_toggle(const std::string& image, int id, const std::string& label,
                             const gui_font_style_info& style, bool six_rows, bool stretch)
{
    if (gui_widget* parent = parent_with_controller("ADD_toggle_button"))
    {
        auto* button = new gui_toggle_button(parent, res(image), id, six_rows, stretch, m_controller, style);
        button->set_all_label(label);
        control_add_helper(button);
    }
}

void gui_builder::ADD_toggle_button(const std::string& image, int id, const std::string& label,
                                    gui_font_type font, int colour, bool six_rows, bool stretch)
{
    add_toggle(image, id, label, gui_font_style_info(font, colour), six_rows, stretch);
}

void gui_builder::ADD_toggle_button(const std::string& image, int id, const std::string& label,
                                    gui_font_style style, bool six_rows, bool stretch)
{
    add_toggle(image, id, label, named_style(style), six_rows, stretch);
}

void gui_builder::add_momentary(const std::string& image, int id, const std::string& label,
                                const gui_font_style_info& style, bool three_rows, bool stretch)
{
    if (gui_widget* parent = parent_with_controller("ADD_momentary_button"))
    {
        auto* button =
            new gui_momentary_button(parent, res(image), id, three_rows, stretch, m_controller, style);
        button->set_all_label(label);
        control_add_helper(button);
    }
}

void gui_builder::ADD_momentary_button(const std::string& image, int id, const std::string& label,
                                       gui_font_type font, int colour, bool three_rows, bool stretch)
{
    add_momentary(image, id, label, gui_font_style_info(font, colour), three_rows, stretch);
}

void gui_builder::ADD_momentary_button(const std::string& image, int id, const std::string& label,
                                       gui_font_style style, bool three_rows, bool stretch)
{
    add_momentary(image, id, label, named_style(style), three_rows, stretch);
}

// The width minima of 50 and 15 are set before the label, and the label is put on every phase.
void gui_builder::add_action(const std::string& image, int id, const std::string& label,
                             const gui_font_style_info& style, bool three_rows, bool stretch,
                             bool keep_aspect)
{
    if (gui_widget* parent = parent_with_controller("ADD_action_button"))
    {
        auto* button = new gui_action_button(parent, res(image), id, three_rows, stretch, m_controller, false,
                                             style, keep_aspect);
        button->set_width_minima(50, 15);
        button->set_all_label(label);
        control_add_helper(button);
    }
}

void gui_builder::ADD_action_button(const std::string& image, int id, const std::string& label,
                                    gui_font_type font, int colour, bool three_rows, bool stretch,
                                    bool keep_aspect)
{
    add_action(image, id, label, gui_font_style_info(font, colour), three_rows, stretch, keep_aspect);
}

void gui_builder::ADD_action_button(const std::string& image, int id, const std::string& label,
                                    gui_font_style style, bool three_rows, bool stretch, bool keep_aspect)
{
    add_action(image, id, label, named_style(style), three_rows, stretch, keep_aspect);
}

// The controller fills two roles in the constructor, appearing twice in its arguments, and the
// label text comes from the controller, so no label is set here.
void gui_builder::add_action_dynamic(const std::string& image, int id, const gui_font_style_info& style,
                                     bool three_rows, bool stretch, bool keep_aspect)
{
    if (gui_widget* parent = parent_with_controller("ADD_action_button_dynamic_text"))
    {
        auto* button = new gui_action_button_dynamic_text(
            parent, image, id, three_rows, stretch, m_controller, m_controller, false, style, keep_aspect);
        button->set_width_minima(50, 15);
        control_add_helper(button);
    }
}

void gui_builder::ADD_action_button_dynamic_text(const std::string& image, int id, gui_font_style style,
                                                 bool three_rows, bool stretch, bool keep_aspect)
{
    add_action_dynamic(image, id, named_style(style), three_rows, stretch, keep_aspect);
}

void gui_builder::ADD_action_button_dynamic_text(const std::string& image, int id, gui_font_type font,
                                                 int colour, bool three_rows, bool stretch, bool keep_aspect)
{
    add_action_dynamic(image, id, gui_font_style_info(font, colour), three_rows, stretch, keep_aspect);
}

// The radio provider comes from the caller rather than the controller, so this control needs only
// an open container.
void gui_builder::ADD_radio_button(const std::string& image, int group, int id,
                                   gui_radio_button_provider* provider, bool six_rows)
{
    gui_widget* parent = parent_for("ADD_radio_button");
    if (parent == nullptr)
        return;
    if (provider == nullptr)
    {
        report_misuse("ADD_radio_button", "no provider was given");
        return;
    }
    control_add_helper(new gui_radio_button(parent, res(image), group, id, true, provider,
                                            gui_font_style_info(0, 86), six_rows));
}

// Uses the highlight, colour and selection stored by BEGIN_image_radio_group. Outside a group the
// highlight is empty and the selection null. The coordinates are passed as given, without scaling.
void gui_builder::ADD_image_radio_button(const std::string& picture, int x1, int y1, int x2, int y2, int id)
{
    if (gui_widget* parent = parent_for("ADD_image_radio_button"))
        control_add_helper(new gui_image_radio_button(parent, m_group_highlight, m_group_colour, id,
                                                      m_group_selection, res(picture), x1, y1, x2, y2));
}

// Each std action button uses the fixed pushbutton image re-cut into six phases by
// dg_button_action_stack. It returns null on refusal so the callers skip their labelling.
gui_basic_button* gui_builder::make_std_action(int id, const char* operation)
{
    gui_widget* parent = parent_with_controller(operation);
    if (parent == nullptr)
        return nullptr;
    auto* button = new gui_action_button(parent, "dg_pushbutton.png", id, true, true, m_controller, false,
                                         gui_font_style_info(0, 86), false);
    button->reset_image_stack(6, dg_button_action_stack, 0);
    control_add_helper(button);
    return button;
}

// The label gap is 4 for text checkboxes and radio buttons and 0 for the icon forms. The colour
// becomes the label colour of every phase.
gui_basic_button* gui_builder::make_std_toggle(int id, const std::string& image, int label_gap, int colour,
                                               const char* operation)
{
    gui_widget* parent = parent_with_controller(operation);
    if (parent == nullptr)
        return nullptr;
    auto* button =
        new gui_toggle_button(parent, image, id, true, true, m_controller, gui_font_style_info(0, colour));
    button->reset_image_stack(6, dg_button_value_stack, label_gap);
    control_add_helper(button);
    return button;
}

gui_basic_button* gui_builder::make_std_radio(int group, int id, const std::string& image, int label_gap,
                                              int colour, const char* operation)
{
    gui_widget* parent = parent_with_controller(operation);
    if (parent == nullptr)
        return nullptr;
    auto* button = new gui_radio_button(parent, image, group, id, true, m_controller,
                                        gui_font_style_info(0, colour), true);
    button->reset_image_stack(6, dg_button_value_stack, label_gap);
    control_add_helper(button);
    return button;
}

// The same text is given colour 62 in phase 4, drawing it differently there from the 86 that
// set_all_label leaves for the other phases.
void gui_builder::ADD_action_button_std_text(const std::string& label, int id)
{
    if (gui_basic_button* button = make_std_action(id, "ADD_action_button_std_text"))
    {
        button->set_width_minima(50, 10);
        button->set_all_label(label);
        button->set_phase_label(4, label, 62);
    }
}

void gui_builder::ADD_toggle_button_std_text(const std::string& label, int id)
{
    if (gui_basic_button* button =
            make_std_toggle(id, "dg_checkbox.png", 4, 62, "ADD_toggle_button_std_text"))
        button->set_all_label(label);
}

void gui_builder::ADD_radio_button_std_text(const std::string& label, int group, int id)
{
    if (gui_basic_button* button =
            make_std_radio(group, id, "dg_radiobutton.png", 4, 62, "ADD_radio_button_std_text"))
        button->set_all_label(label);
}

// Unlike set_std_icon below, the action form dims only phase 4.
void gui_builder::ADD_action_button_std_icon(const std::string& icon, int id)
{
    if (gui_basic_button* button = make_std_action(id, "ADD_action_button_std_icon"))
    {
        button->set_all_icon(res(icon), 1, 0, 86);
        button->set_phase_icon(4, 0, 62);
    }
}

// The icon is dimmed in both disabled phases.
static void set_std_icon(gui_basic_button* button, const std::string& icon)
{
    button->set_all_icon(icon, 1, 0, 86);
    button->set_phase_icon(4, 0, 62);
    button->set_phase_icon(5, 0, 62);
}

void gui_builder::ADD_toggle_button_std_icon(const std::string& icon, int id)
{
    if (gui_basic_button* button =
            make_std_toggle(id, "dg_pushbutton.png", 0, 86, "ADD_toggle_button_std_icon"))
        set_std_icon(button, res(icon));
}

void gui_builder::ADD_radio_button_std_icon(const std::string& icon, int group, int id)
{
    if (gui_basic_button* button =
            make_std_radio(group, id, "dg_pushbutton.png", 0, 86, "ADD_radio_button_std_icon"))
        set_std_icon(button, res(icon));
}

// These values stay in force for every ADD_image_radio_button until END_image_radio_group.
void gui_builder::BEGIN_image_radio_group(const std::string& highlight, int colour, int* selection)
{
    m_group_highlight = res(highlight);
    m_group_colour = colour;
    m_group_selection = selection;
}

// Clears the highlight and selection but not the colour, which the next BEGIN sets again anyway.
void gui_builder::END_image_radio_group()
{
    m_group_highlight.clear();
    m_group_selection = nullptr;
}

// Stores what every segment button will use and empties any labels and colours left from an
// earlier control, so segments never carry over.
void gui_builder::begin_segments(const std::string& first_image, const std::string& middle_image,
                                 const std::string& last_image, const gui_font_style_info& style, int padding)
{
    m_segment_images[0] = first_image;
    m_segment_images[1] = middle_image;
    m_segment_images[2] = last_image;
    m_segment_style = style;
    m_segment_padding = padding;
    m_segment_labels.clear();
    m_segment_colours.clear();
}

void gui_builder::BEGIN_segmented_control(const std::string& first_image, const std::string& middle_image,
                                          const std::string& last_image, gui_font_type font, int colour,
                                          int padding)
{
    begin_segments(first_image, middle_image, last_image, gui_font_style_info(font, colour), padding);
}

void gui_builder::BEGIN_segmented_control(const std::string& first_image, const std::string& middle_image,
                                          const std::string& last_image, gui_font_style style, int padding)
{
    begin_segments(first_image, middle_image, last_image, named_style(style), padding);
}

// Assigning by id means a second ADD_segment with the same id replaces the label rather than
// adding a segment.
void gui_builder::ADD_segment(int id, const std::string& label)
{
    m_segment_labels[id] = label;
}

// Colours are looked up by segment id in make_segments, so they may be given before or after the
// matching ADD_segment, as long as it is before END_segmented_control.
void gui_builder::PROP_segment_state_color(int id, int phase, int colour)
{
    m_segment_colours.emplace(id, std::make_pair(phase, colour));
}

// Index 0 takes the first image even when it is also the last. With three segments, 0 gets first,
// 1 middle and 2 last; with one segment, only the first image is used.
const std::string& gui_builder::segment_image(size_t index, size_t count) const
{
    if (index == 0)
        return m_segment_images[0];
    if (index + 1 == count)
        return m_segment_images[2];
    return m_segment_images[1];
}

// Segments are made in the iteration order of m_segment_labels, which decides their left-to-right
// order. Each is a toggle button with the segment id and a scaled padding, its label recoloured
// per phase from any stored colours.
void gui_builder::make_segments(gui_widget* row)
{
    size_t index = 0;
    for (const auto& segment : m_segment_labels)
    {
        auto* button = new gui_toggle_button(row, res(segment_image(index++, m_segment_labels.size())),
                                             segment.first, false, true, m_controller, m_segment_style);
        button->set_all_label(segment.second);
        button->set_width_minima(0, scaled(m_segment_padding));
        auto colours = m_segment_colours.equal_range(segment.first);
        for (auto entry = colours.first; entry != colours.second; ++entry)
            button->set_phase_label(entry->second.first, segment.second, entry->second.second);
    }
}

// The row is pushed, filled and popped within this call, so nothing added later lands inside it.
// Since pop leaves m_last alone, the row is the last widget afterwards. The labels and colours are
// cleared, but the images, style and padding are kept until the next BEGIN.
void gui_builder::END_segmented_control()
{
    open_row_col(gui_horizontal, gui_row_col::fill_from_ratios, gui_row_col::align_h_fill,
                 gui_row_col::align_v_fill, "", true);
    // The row is still made without a controller, so that what follows hangs where it should.
    if (m_controller == nullptr)
        report_misuse("END_segmented_control", "its segments need a controller");
    else
        make_segments(current_container());
    pop("END_segmented_control");
    m_segment_labels.clear();
    m_segment_colours.clear();
}

// The justification setting applies to the last widget and only acts when it is a gui_text.
void gui_builder::PROP_text_set_just(just_t just)
{
    if (gui_text* text = last_as<gui_text>("PROP_text_set_just"))
        text->justification = just;
}

void gui_builder::PROP_text_set_wrapping(bool wrapping)
{
    if (gui_text* text = last_as<gui_text>("PROP_text_set_wrapping"))
        text->wrapping = wrapping;
}

void gui_builder::PROP_image_set_scale(float scale)
{
    if (gui_image* image = last_as<gui_image>("PROP_image_set_scale"))
        image->scale = scale;
}

void gui_builder::PROP_button_set_all_label(const std::string& text, int colour)
{
    if (gui_basic_button* button = last_as<gui_basic_button>("PROP_button_set_all_label"))
        button->set_all_label(text, colour);
}

// Buttons have six phases, 0 to 5. The range is checked before the last widget's class is.
void gui_builder::PROP_button_set_phase_label(int phase, const std::string& text, int colour)
{
    if (phase < 0 || phase > 5)
    {
        report_misuse("PROP_button_set_phase_label", "the phase is not 0 to 5");
        return;
    }
    if (gui_basic_button* button = last_as<gui_basic_button>("PROP_button_set_phase_label"))
        button->set_phase_label(phase, text, colour);
}

// Both values are sizes and are scaled. The std_text and std_icon builders set their minima
// themselves.
void gui_builder::PROP_button_set_width_minima(int min_width, int h_padding)
{
    if (gui_basic_button* button = last_as<gui_basic_button>("PROP_button_set_width_minima"))
        button->set_width_minima(scaled(min_width), scaled(h_padding));
}

void gui_builder::PROP_button_set_label_align(just_t just)
{
    if (gui_basic_button* button = last_as<gui_basic_button>("PROP_button_set_label_align"))
        button->set_label_align(just);
}

// Re-cuts the toggle's image into six phases with the value stack, as the std toggle does but with
// no label gap, and dims the icon in both disabled phases as set_std_icon does.
void gui_builder::PROP_button_make_toggle_into_checkbox()
{
    if (gui_toggle_button* button = last_as<gui_toggle_button>("PROP_button_make_toggle_into_checkbox"))
    {
        button->reset_image_stack(6, dg_button_value_stack, 0);
        button->set_phase_icon(4, 0, 62);
        button->set_phase_icon(5, 0, 62);
    }
}

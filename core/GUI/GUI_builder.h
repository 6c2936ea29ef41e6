#pragma once

#include "core/GUI/GUI_drawer.h"
#include "core/GUI/GUI_edit_text.h"
#include "core/GUI/GUI_packer.h"
#include "core/GUI/GUI_row_col.h"
#include "core/GUI/GUI_splitter.h"
#include "core/GUI/GUI_utils.h"
#include "core/OGL/OGL_font_table.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

class gui_decorator;
class gui_image_provider;
class gui_radio_button_provider;
class gui_mouse_catcher_provider;
class gui_widget;
class gui_widget_controller;
class gui_basic_button;
class gui_image;
class gui_text_provider;
class gui_controls_provider;

// Builds the widget tree of one screen in one pass of nested calls, so that a screen reads like a
// declaration: a `START_` operation opens a container inside the current one, widgets are added into it, the
// `PROP_` operations adjust what was made last, an `END_` operation closes the innermost open container
// (whatever its name says), and `finish` hands the outermost container to the controller.
//
// Every widget made gets the controller's provider sides (a null controller gives null ones). Every pixel
// measure the caller passes is multiplied by the scale, truncated towards zero; interface image names are
// turned into their variant for the scale (`res`).
//
// Ownership: the builder owns none of the widgets it makes. Until `finish` the tree belongs to the caller
// (a builder dropped without `finish` leaves it to whoever holds the root); after it, to the controller.
// The theme and the controller are not owned and must outlive the widgets built with them.
//
// Misuse is written to the log (level 2, tag "GUI", a line starting "gui_builder:") and otherwise
// ignored: an `END_` with no open container, an operation on a current container of another class or
// with none open, a widget added with no container open, and a `PROP_` on the last widget when there is
// none or it is of another class. Leaves that read the controller (texts, edit fields, controls, buttons
// and dropdowns on its sides) are refused the same way when there is no controller. Main thread only.
class gui_builder
{
public:
    using align_h_t = gui_row_col::align_h_t;
    using align_v_t = gui_row_col::align_v_t;

    gui_builder(gui_widget_controller* controller, const gui_theme* theme, float scale);
    gui_builder(const gui_builder&) = delete;
    gui_builder& operator=(const gui_builder&) = delete;
    // Leaves every widget alone: they belong to the tree.
    ~gui_builder();

    // Gives the root to the controller's `set_this_as_my_root_widget`, which deletes the controller's old
    // tree and hangs the new root where the old one hung. Containers still open do not matter. Nothing
    // happens without a controller or when the controller already holds this root (a second call).
    void finish();

    // Containers: each is made inside the current container (or without a parent when none is open),
    // becomes the current container and the last widget, and becomes the root when there is none yet.
    void START_row(align_h_t h, align_v_t v, const std::string& name);
    void START_col(align_h_t h, align_v_t v, const std::string& name);
    // Children share the whole length by their ratios (default ratio 1), stretched across.
    void START_h_div(align_v_t v, const std::string& name);
    void START_v_div(align_h_t h, const std::string& name);
    // A row without padding; with `h` filling, the children share the spare width (default ratio 1).
    void START_frame(align_h_t h, align_v_t v, const std::string& name);
    // The same with scaled paddings and gap.
    void START_frame(align_h_t h, align_v_t v, int left, int bottom, int right, int top, int gap,
                     const std::string& name);
    void START_packer(const std::string& name);
    void START_packer(const std::string& background, bkgnd_mode_t mode, const std::string& name);
    // The content area becomes the current container and the last widget; the scroll controller itself
    // (the outermost widget made) becomes the root when there is none yet.
    void START_scroll_controller(int horizontal, int vertical, int zoomable, const std::string& background);
    // Pages under a row of tabs cut from `tab_image` (through `res`); the page shown is the one whose tab id
    // is *selected (not owned, must outlive the view).
    void START_tabview(const std::string& tab_image, int image_rows, int* selected);
    // A panel sliding in from `edge` on the handle picture `handle_image` (through `res`; it must exist),
    // open while the controller's value under `id` is not 0; the controller must not be null.
    void START_drawer(int id, gui_drawer::gui_drawer_pos_t edge, const std::string& handle_image);
    void START_grid(int columns);
    void START_ladder(bool vertical);
    void START_squisher(int id);
    // A collapsible section titled in the standard font, its header image through `res`, opened while the
    // controller's value under `id` is not 0; the controller must not be null.
    void START_disclosure(int id, const std::string& title, const std::string& header_image,
                          bkgnd_mode_t mode);
    // Two panes around a draggable bar, side by side (h) or stacked (v), with the theme's bar pictures and
    // the controller's controls side, which must not be null.
    void START_h_splitter(int pane1_control, int pane2_control, int split_control);
    void START_v_splitter(int pane1_control, int pane2_control, int split_control);
    // Both switchers read the controller's controls side, which must not be null.
    void START_switcher(int id);
    void START_switcher_swipable(int id);
    void START_mouse_catcher(gui_mouse_catcher_provider* provider);
    void START_growl_overlay();
    // Attaches the caller's widget (not null) inside the current container and opens it.
    void BEGIN_custom_container(gui_widget* container);

    // Each closes the innermost open container; the last widget stays what it was.
    void END_row() { pop("END_row"); }
    void END_col() { pop("END_col"); }
    void END_h_div() { pop("END_h_div"); }
    void END_v_div() { pop("END_v_div"); }
    void END_frame() { pop("END_frame"); }
    void END_packer() { pop("END_packer"); }
    void END_scroll_controller() { pop("END_scroll_controller"); }
    void END_h_splitter() { pop("END_h_splitter"); }
    void END_v_splitter() { pop("END_v_splitter"); }
    void END_disclosure() { pop("END_disclosure"); }
    void END_tabview() { pop("END_tabview"); }
    void END_drawer() { pop("END_drawer"); }
    void END_grid() { pop("END_grid"); }
    void END_ladder() { pop("END_ladder"); }
    void END_squisher() { pop("END_squisher"); }
    void END_switcher() { pop("END_switcher"); }
    void END_mouse_catcher() { pop("END_mouse_catcher"); }
    void END_growl_overlay() { pop("END_growl_overlay"); }
    void END_custom_container() { pop("END_custom_container"); }

    // On a current packer: the side that children added afterwards are packed against.
    void pack_left() { pack(gui_packer::pack_left, "pack_left"); }
    void pack_bottom() { pack(gui_packer::pack_bottom, "pack_bottom"); }
    void pack_right() { pack(gui_packer::pack_right, "pack_right"); }
    void pack_top() { pack(gui_packer::pack_top, "pack_top"); }
    void pack_center() { pack(gui_packer::pack_center, "pack_center"); }
    void pack_fill() { pack(gui_packer::pack_fill, "pack_fill"); }
    // On a current packer: its scaled padding around each child.
    void PROP_packer_set_padding(int h, int v);
    // On a current row or column: scaled paddings (and gap), and the ratio later children get.
    void PROP_row_col_set_padding(int left, int bottom, int right, int top);
    void PROP_row_col_set_padding(int left, int bottom, int right, int top, int gap);
    void PROP_row_col_set_fill_ratio(float ratio);
    // On the current container of any class: its box, scaled.
    void PROP_widget_set_bounds(int left, int bottom, int right, int top);

    // On a current splitter: the scaled size limits of its two panes.
    void split_limits(int pane1_min, int pane1_max, int pane2_min, int pane2_max);

    // On a current tab view: the pages added afterwards carry this tab id and title, until `END_tab`. Neither
    // opens nor closes a container.
    void BEGIN_tab(int id, const std::string& title);
    void END_tab();

    // Bookkeeping the operations above are made of; neither attaches the widget.
    // Makes the widget the last widget.
    void control_add_helper(gui_widget* widget);
    // Opens the widget as the current container, makes it the last widget, and the root when none.
    void container_push_helper(gui_widget* widget);

    // Attaches a widget made elsewhere inside the current container (or leaves it without a parent when
    // none is open); it becomes the last widget.
    void ADD_custom_widget(gui_widget* widget);
    // A place where a layout controller later puts a sub-controller's root; needs an open container.
    void ADD_wc_placeholder(int id);
    // Invisible pads of a fixed, scaled size; each needs an open container.
    void ADD_spacer();
    void ADD_spacer_h(int width);
    void ADD_spacer_v(int height);

    // Leaves: each is made inside the current container (one must be open) and becomes the last widget.
    // Texts read the controller under `id`; the static forms show a fixed text the widget owns.
    void ADD_text(int id, gui_font_style style);
    void ADD_text(int id, gui_font_type font, int colour);
    void ADD_text_static(const std::string& text, gui_font_style style);
    void ADD_text_static(const std::string& text, gui_font_type font, int colour);
    // An edit field over the controller's text under `id`, `text_width` scaled.
    void ADD_edit_text(int id, gui_font_type font, gui_edit_scroll_mode mode, int text_width, bool live);
    // An image from the caller's provider (not owned, must outlive the widget).
    void ADD_image(int id, gui_image_provider* provider, pos_t h, pos_t v, float opacity, bool keep_aspect);
    // A fixed image (through `res`) that the widget owns.
    void ADD_image_static(const std::string& image, int id, pos_t h, pos_t v, bool keep_aspect);
    void ADD_image_static(const std::string& image, pos_t h, pos_t v, float opacity, bool keep_aspect);
    void ADD_placard_image_h(const std::string& image);
    void ADD_placard_image_v(const std::string& image);
    // A caption read from the controller under `id`.
    void ADD_placard_dynamic(int id);
    // A fixed caption; the placard keeps its text for as long as it lives.
    void ADD_placard_label(const std::string& text);

    // Controls on the controller's controls side. `min_length` is scaled; the pictures go through `res`.
    void ADD_slider(int id, const std::string& thumb, const std::string& track, const std::string& fill,
                    bool vertical, float min_length);
    // The slider sees the controller's value through a wrapper, owned by the slider, that snaps to
    // multiples of `detent_step` within a tenth of a step.
    void ADD_detent_slider(int id, float detent_step, const std::string& thumb, const std::string& track,
                           const std::string& fill, bool vertical, float min_length);
    // Makes nothing: the last widget stays what it was.
    void ADD_stationary_slider(int id, const std::string& image, bool vertical);
    void ADD_wind_dial(int id, const std::string& dial, const std::string& needle);
    // The three names are used as given.
    void ADD_page_control(int id, const std::string& dot, const std::string& track, const std::string& bar);
    // Sends the two commands to the controller's command side.
    void ADD_swipe_rocker(const std::string& picture, int id, int high_command, int low_command,
                          bool vertical);
    // A dropdown over the controller's dropdown side. The controller owns the tree the dropdown hangs in,
    // so the dropdown never owns it: `owns` set is logged and ignored.
    void ADD_dropdown(int id, bool owns);
    // The same over the item sheet "button_rad_v11_dropdown.png"; label and items in the standard font,
    // colour 86.
    void ADD_dropdown_v11(int id);

    // Buttons whose picture goes through `res`; the label is set on every phase.
    void ADD_toggle_button(const std::string& image, int id, const std::string& label, gui_font_type font,
                           int colour, bool six_rows, bool stretch);
    void ADD_toggle_button(const std::string& image, int id, const std::string& label, gui_font_style style,
                           bool six_rows, bool stretch);
    void ADD_momentary_button(const std::string& image, int id, const std::string& label, gui_font_type font,
                              int colour, bool three_rows, bool stretch);
    void ADD_momentary_button(const std::string& image, int id, const std::string& label,
                              gui_font_style style, bool three_rows, bool stretch);
    void ADD_action_button(const std::string& image, int id, const std::string& label, gui_font_type font,
                           int colour, bool three_rows, bool stretch, bool keep_aspect);
    void ADD_action_button(const std::string& image, int id, const std::string& label, gui_font_style style,
                           bool three_rows, bool stretch, bool keep_aspect);
    // The label is read from the controller under `id`; the picture is used as given.
    void ADD_action_button_dynamic_text(const std::string& image, int id, gui_font_style style,
                                        bool three_rows, bool stretch, bool keep_aspect);
    void ADD_action_button_dynamic_text(const std::string& image, int id, gui_font_type font, int colour,
                                        bool three_rows, bool stretch, bool keep_aspect);
    // A radio button on the caller's provider (not owned; it must not be null).
    void ADD_radio_button(const std::string& image, int group, int id, gui_radio_button_provider* provider,
                          bool six_rows);
    // A picture region (not scaled) on the open image radio group's highlight, colour and selection.
    void ADD_image_radio_button(const std::string& picture, int x1, int y1, int x2, int y2, int id);
    // Buttons on the standard pictures, used as given.
    void ADD_action_button_std_text(const std::string& label, int id);
    void ADD_toggle_button_std_text(const std::string& label, int id);
    void ADD_radio_button_std_text(const std::string& label, int group, int id);
    void ADD_action_button_std_icon(const std::string& icon, int id);
    void ADD_toggle_button_std_icon(const std::string& icon, int id);
    void ADD_radio_button_std_icon(const std::string& icon, int group, int id);

    // An image radio group: the buttons added until `END_image_radio_group` share the highlight (through
    // `res`), its colour and the selection (not owned, must outlive the buttons). Closing the group empties
    // the highlight and the selection; the colour stays.
    void BEGIN_image_radio_group(const std::string& highlight, int colour, int* selection);
    void END_image_radio_group();

    // A segmented control: a row of toggle buttons, one per segment id in increasing order, each bound to
    // the control with its id, sharing the row's width. The end pictures go to the first and last segments,
    // the middle one to the others; `padding` is scaled. The row is made, filled and closed by
    // `END_segmented_control`, and stays the last widget.
    void BEGIN_segmented_control(const std::string& first_image, const std::string& middle_image,
                                 const std::string& last_image, gui_font_type font, int colour, int padding);
    void BEGIN_segmented_control(const std::string& first_image, const std::string& middle_image,
                                 const std::string& last_image, gui_font_style style, int padding);
    // A repeated id replaces its label.
    void ADD_segment(int id, const std::string& label);
    // The segment's label colour in one phase; entries are applied in order, those of absent ids ignored.
    void PROP_segment_state_color(int id, int phase, int colour);
    void END_segmented_control();

    // On the last widget of any class. The widget owns the decorators from then on (the one passed in is
    // deleted when there is no last widget to take it).
    void PROP_set_id(int id);
    void PROP_set_help_tip(const std::string& text);
    void PROP_add_decorator(gui_decorator* decorator);
    void PROP_add_decorator_solid_bkgnd(int colour, float alpha);
    // The radius is not scaled.
    void PROP_add_decorator_rounded_solid_bkgnd(int colour, int radius, float alpha);
    void PROP_add_decorator_tex_bkgnd(const std::string& image, float alpha, pos_t h, pos_t v);
    void PROP_add_decorator_frame(const std::string& first, const std::string& second);

    // On a last widget of the class named.
    void PROP_text_set_just(just_t just);
    void PROP_text_set_wrapping(bool wrapping);
    void PROP_image_set_scale(float scale);
    void PROP_button_set_all_label(const std::string& text, int colour);
    void PROP_button_set_phase_label(int phase, const std::string& text, int colour);
    // Both measures are scaled.
    void PROP_button_set_width_minima(int min_width, int h_padding);
    void PROP_button_set_label_align(just_t just);
    // Gives a toggle button the check box rows with its icon dimmed when disabled.
    void PROP_button_make_toggle_into_checkbox();

    // The measure at the builder's scale: (int)(n × scale), truncated towards zero.
    int scaled(int n) const;
    float scaled(float n) const;
    // The image name for the builder's scale (`gui_scale_res_path`).
    std::string res(const std::string& name) const;

    // The builder's state, for the layers built on it and for tests.
    gui_widget* current_container() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    gui_widget* last_widget() const { return m_last; }
    gui_widget* root() const { return m_root; }
    int open_containers() const { return int(m_stack.size()); }
    gui_widget_controller* controller() const { return m_controller; }
    const gui_theme* theme() const { return m_theme; }
    float scale() const { return m_scale; }

private:
    void open_row_col(gui_orientation_t orientation, gui_row_col::fill_t fill, align_h_t h, align_v_t v,
                      const std::string& name, bool share);
    void pop(const char* operation);
    // Without a controller, containers that read their provider at once are refused: a plain widget with
    // the id is opened in their place, so that the nesting stays whole.
    bool refuse_without_controller(const char* operation, int id);
    void open_splitter(int vertical, int pane1_control, int pane2_control, int split_control,
                       const char* operation);
    void pack(gui_packer::side_t side, const char* operation);
    // The current container as T, or null (logged) when none is open or it is of another class.
    template <class T> T* current_as(const char* operation);
    // The last widget, or null (logged) when there is none.
    gui_widget* last_for(const char* operation);
    // The current container, or null (logged) when none is open.
    gui_widget* parent_for(const char* operation);

    // The last widget as T, or null (logged) when there is none or it is of another class.
    template <class T> T* last_as(const char* operation);
    // The current container for a leaf that reads the controller, or null (logged).
    gui_widget* parent_with_controller(const char* operation);
    void add_text(int id, gui_text_provider* provider, const gui_font_style_info& style, bool owned,
                  const char* operation);
    void add_slider(int id, gui_controls_provider* provider, bool owns, const std::string& thumb,
                    const std::string& track, const std::string& fill, bool vertical, float min_length);
    void add_toggle(const std::string& image, int id, const std::string& label,
                    const gui_font_style_info& style, bool six_rows, bool stretch);
    void add_momentary(const std::string& image, int id, const std::string& label,
                       const gui_font_style_info& style, bool three_rows, bool stretch);
    void add_action(const std::string& image, int id, const std::string& label,
                    const gui_font_style_info& style, bool three_rows, bool stretch, bool keep_aspect);
    void add_action_dynamic(const std::string& image, int id, const gui_font_style_info& style,
                            bool three_rows, bool stretch, bool keep_aspect);
    void add_image(gui_image* image, float opacity);
    void add_placard(int id, gui_text_provider* provider, const std::string& image, bkgnd_mode_t mode);
    // Standard-picture buttons; null (logged) when they cannot be made.
    gui_basic_button* make_std_action(int id, const char* operation);
    gui_basic_button* make_std_toggle(int id, const std::string& image, int label_gap, int colour,
                                      const char* operation);
    gui_basic_button* make_std_radio(int group, int id, const std::string& image, int label_gap, int colour,
                                     const char* operation);
    void begin_segments(const std::string& first_image, const std::string& middle_image,
                        const std::string& last_image, const gui_font_style_info& style, int padding);
    const std::string& segment_image(size_t index, size_t count) const;
    // One toggle per collected segment inside the row.
    void make_segments(gui_widget* row);

    std::vector<gui_widget*> m_stack;
    gui_widget* m_last = nullptr;
    gui_widget* m_root = nullptr;
    gui_widget_controller* m_controller;
    const gui_theme* m_theme;
    float m_scale;

    std::string m_group_highlight;
    int m_group_colour = 0;
    int* m_group_selection = nullptr;

    std::string m_segment_images[3];
    int m_segment_padding = 0;
    gui_font_style_info m_segment_style;
    std::map<int, std::string> m_segment_labels;
    std::multimap<int, std::pair<int, int>> m_segment_colours;
};

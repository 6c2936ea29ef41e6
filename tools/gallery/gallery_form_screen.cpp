/*
 * Builds the "form" screen with the builder: a packer whose top, left and fill slots take a padded
 * header frame, a column of blocks and controls, and a splitter holding a two-block pane and a tab
 * view. Every block comes from the gallery_form_blocks table, looked up by id, so each block's
 * size and colour are set in one place. The controller serves the column's controls: a value map
 * for the splitter and the slider, one text for the edit field, and three fixed dropdown items
 * whose ids are their positions. The constructor seeds the splitter's position before the builder
 * runs.
 */
#include "tools/gallery/gallery_form_screen.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_utils.h"
#include "tools/gallery/gallery_widgets.h"

// Each entry gives an id, a minimum width and height, and an RGB colour; only 845, on the second
// tab page, is marked as not shown.
const gallery_form_block gallery_form_blocks[] = {
    {811, 100, 40, {1, 0, 0}, true},    {812, 100, 40, {0, 0.75f, 0}, true},
    {813, 100, 40, {0, 0, 0.5f}, true}, {821, 120, 60, {1, 1, 0}, true},
    {822, 120, 60, {0, 1, 1}, true},    {831, 50, 50, {1, 0, 1}, true},
    {832, 50, 50, {1, 0.5f, 0}, true},  {841, 60, 60, {0.5f, 0, 1}, true},
    {842, 60, 60, {0, 0.5f, 0}, true},  {843, 60, 60, {0.5f, 0.5f, 0}, true},
    {844, 60, 60, {1, 1, 1}, true},     {845, 40, 40, {0.5f, 1, 0.5f}, false},
};
// The count follows the table's length, so adding a row needs no other change.
const int gallery_form_block_count = int(sizeof gallery_form_blocks / sizeof gallery_form_blocks[0]);

const char* const gallery_form_choices[3] = {"North", "East", "South"};
constexpr int k_choice_count = int(sizeof gallery_form_choices / sizeof gallery_form_choices[0]);

gallery_form_screen::gallery_form_screen() : gui_widget_controller("form")
{
    values[gallery_form_splitter] = float(gallery_form_split);
}

void gallery_form_screen::get_control_limits(int id, float& min, float& max)
{
    min = 0;
    // The slider's range is 0 to gallery_form_slider_max (4); every other id, the splitter
    // included, gets 0 to 10000.
    max = id == gallery_form_slider ? float(gallery_form_slider_max) : 10000;
}

float gallery_form_screen::get_control_value(int id)
{
    auto at = values.find(id);
    // An id that was never set reads as 0 and, unlike with operator[], is not inserted.
    return at == values.end() ? 0.0f : at->second;
}

void gallery_form_screen::set_control_value(int id, float value)
{
    values[id] = value;
}

void gallery_form_screen::get_text(int id, std::string& text)
{
    // Any other id reads as empty text.
    text = id == gallery_form_field ? field_text : std::string();
}

int gallery_form_screen::set_text(int id, const std::string& text)
{
    // Writes to any other id are refused with 0 and leave both the text and the log unchanged.
    if (id != gallery_form_field)
        return 0;
    field_text = text;
    field_writes.push_back(text);
    return 1;
}

bool gallery_form_screen::can_edit(int id)
{
    return id == gallery_form_field;
}

int gallery_form_screen::dd_get_num_items(int id)
{
    return id == gallery_form_dropdown ? k_choice_count : 0;
}

std::string gallery_form_screen::dd_get_label_for_id(int id, int item)
{
    // Out-of-range items and other ids get an empty label rather than an out-of-bounds read.
    if (id != gallery_form_dropdown || item < 0 || item >= k_choice_count)
        return std::string();
    return gallery_form_choices[item];
}

int gallery_form_screen::dd_get_nth_id(int, int n)
{
    // Item ids equal their positions, so the ids passed to the select calls below are positions 0
    // to 2.
    return n;
}

void gallery_form_screen::dd_set_id_selected(int id, int item)
{
    // An out-of-range item is ignored and the previous choice stays.
    if (id == gallery_form_dropdown && item >= 0 && item < k_choice_count)
        chosen = item;
}

int gallery_form_screen::dd_get_id_selected(int id)
{
    return id == gallery_form_dropdown ? chosen : -1;
}

static void add_block(gui_builder& b, int id)
{
    // This is a linear search: an id missing from the table adds nothing. Each block is created
    // with no parent and handed to the builder, which puts it in the container that is currently
    // open.
    for (const gallery_form_block& block : gallery_form_blocks)
        if (block.id == id)
            b.ADD_custom_widget(new gallery_block(block.id, nullptr, block.rgb, block.min_w, block.min_h));
}

static void declare_header(gui_builder& b)
{
    // The four paddings are all 8 and the gap is 6.
    b.START_frame(gui_row_col::align_h_fill, gui_row_col::align_v_fill, gallery_form_header_padding,
                  gallery_form_header_padding, gallery_form_header_padding, gallery_form_header_padding,
                  gallery_form_header_gap, "header");
    b.PROP_set_id(gallery_form_header);
    b.PROP_add_decorator_solid_bkgnd(gallery_form_header_colour, 1.0f);
    add_block(b, 811);
    // The 20-wide spacer separates 811 from 812 and 813.
    b.ADD_spacer_h(20);
    add_block(b, 812);
    add_block(b, 813);
    b.END_frame();
}

static void declare_column(gui_builder& b)
{
    b.START_col(gui_row_col::align_h_fill, gui_row_col::align_top, "side");
    b.PROP_set_id(gallery_form_column);
    // The column has no outer padding and a gap of 10 between its children.
    b.PROP_row_col_set_padding(0, 0, 0, 0, 10);
    add_block(b, 821);
    add_block(b, 822);
    // The field uses font 0 and is 120 wide. Because it is not live, its writes reach set_text as
    // the header describes.
    b.ADD_edit_text(gallery_form_field, 0, gui_edit_scroll_horizontal, gallery_form_field_width, false);
    b.ADD_dropdown(gallery_form_dropdown, false);
    // The slider's range comes from get_control_limits (0 to 4), and its least length is
    // gallery_form_slider_length.
    b.ADD_detent_slider(gallery_form_slider, 1.0f, "slider_thumb.png", "slider_track.png", "slider_fill.png",
                        false, float(gallery_form_slider_length));
    b.END_col();
}

static void declare_splitter(gui_builder& b, gallery_form_screen* screen)
{
    // The splitter's id is gallery_form_splitter, whose value the constructor set to 250.
    b.START_h_splitter(0, 0, gallery_form_splitter);
    // Pane 1 is limited to 100 to 400 wide, and pane 2 to 100 to 9999.
    b.split_limits(gallery_form_pane1_limits[0], gallery_form_pane1_limits[1], 100, 9999);
    b.START_v_div(gui_row_col::align_h_fill, "left pane");
    // Each ratio is set just before its block, which gives 831 a share of 2 against 832's 1.
    b.PROP_row_col_set_fill_ratio(2.0f);
    add_block(b, 831);
    b.PROP_row_col_set_fill_ratio(1.0f);
    add_block(b, 832);
    b.END_v_div();
    // The tab view gets the address of selected_tab, which starts at gallery_form_grid_tab.
    b.START_tabview(gallery_form_tab_image, 2, &screen->selected_tab);
    b.BEGIN_tab(gallery_form_grid_tab, "Grid");
    // With two columns, the four blocks form two rows of two.
    b.START_grid(2);
    for (int id : {841, 842, 843, 844})
        add_block(b, id);
    b.END_grid();
    b.END_tab();
    b.BEGIN_tab(gallery_form_block_tab, "Block");
    add_block(b, 845);
    b.END_tab();
    b.END_tabview();
    b.END_h_splitter();
}

static gui_widget_controller* make_form_screen()
{
    auto* screen = new gallery_form_screen;
    gui_builder b(screen, &g_pln_theme, 1.0f);
    b.START_packer("form");
    b.PROP_set_id(gallery_form_packer);
    b.PROP_packer_set_padding(gallery_form_margin, gallery_form_margin);
    // Each pack_ call sets the slot for the next child declared: the header on top, the column on
    // the left, and the splitter in the rest.
    b.pack_top();
    declare_header(b);
    b.pack_left();
    declare_column(b);
    b.pack_fill();
    declare_splitter(b, screen);
    b.END_packer();
    b.finish();
    return screen;
}

gui_widget_controller* gallery_make_form_screen(const std::string& name)
{
    return name == "form" ? make_form_screen() : nullptr;
}

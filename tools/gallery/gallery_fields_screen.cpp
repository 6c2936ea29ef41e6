/*
 * Builds the "fields" screen: a vertical division holding two edit fields, each inside its own
 * band of the window opened by gallery_open_box, over a controller that stores each field's text
 * by id. declare_field seeds the controller's text map before it adds the field, so reading that
 * id gives the layout's starting text from the outset. set_text both replaces the stored text and
 * appends the write to the log, and can_edit accepts every id.
 */
#include "tools/gallery/gallery_fields_screen.h"

#include "core/GUI/GUI_builder.h"
#include "core/GUI/GUI_edit_text.h"
#include "tools/gallery/gallery_boxes.h"
#include "tools/gallery/gallery_widgets.h"

// Field 801: live is 0, so the builder gets false for it; it scrolls horizontally and starts
// empty.
const gallery_field_layout gallery_line_field = {
    801, {100, 450, 400, 480}, 0, gui_edit_scroll_horizontal, ""};
// Field 802 is live (1) and grows with its text, and it starts with a long line.
const gallery_field_layout gallery_grow_field = {
    802,
    {100, 250, 400, 400},
    1,
    gui_edit_scroll_grow,
    "A field that grows with its text: each line that no longer fits its width wraps onto the next one."};

gallery_fields_screen::gallery_fields_screen() : gui_widget_controller("fields") {}

void gallery_fields_screen::get_text(int id, std::string& text)
{
    // operator[] inserts an empty text for an id not seen before, so an unknown id reads as empty
    // and gains an entry.
    text = texts[id];
}

int gallery_fields_screen::set_text(int id, const std::string& text)
{
    writes.emplace_back(id, text);
    texts[id] = text;
    // Every write is kept and logged, whatever the id.
    return 1;
}

bool gallery_fields_screen::can_edit(int)
{
    return true;
}

// The window split into three equal bands, the one-line field's at the top and the growing field's in the
// middle; the lowest band stays empty.
static const int k_top_band[4] = {0, 400, 800, 600};
static const int k_middle_band[4] = {0, 200, 800, 400};

static void declare_field(gui_builder& b, gallery_fields_screen* screen, const int* band,
                          const gallery_field_layout& layout)
{
    screen->texts[layout.id] = layout.text;
    // Both layouts give 400 - 100 = 300 here; the field then gets that width less its inset on
    // each side.
    const int width = layout.box[2] - layout.box[0];
    // gallery_open_box leaves a division open, and the END_v_div below closes it, so the two calls
    // must stay paired.
    gallery_open_box(b, band, layout.box, "field band");
    b.ADD_edit_text(layout.id, gui_font_type(0), gui_edit_scroll_mode(layout.mode),
                    width - 2 * gui_edit_text::k_inset, layout.live != 0);
    b.END_v_div();
}

gui_widget_controller* gallery_make_fields_screen(const std::string& name)
{
    // Any other name gives null and creates no controller.
    if (name != "fields")
        return nullptr;
    auto* screen = new gallery_fields_screen();
    gui_builder b(screen, &g_pln_theme, 1.0f);
    b.START_v_div(gui_row_col::align_h_fill, "fields");
    b.PROP_set_id(800);
    declare_field(b, screen, k_top_band, gallery_line_field);
    declare_field(b, screen, k_middle_band, gallery_grow_field);
    b.ADD_spacer();
    b.END_v_div();
    b.finish();
    return screen;
}

/*
 * Builds the "fields" screen: two text fields on a fixed-box panel, a one-line field that scrolls
 * sideways and a live field that grows as its text wraps. The screen keeps each field's text by id
 * and logs every write, in order.
 */
#include "tools/gallery/gallery_xd_screens.h"

#include "core/GUI/GUI_edit_text.h"
#include "core/OGL/OGL_font_table.h"
#include "tools/gallery/gallery_screens.h"

const gallery_field_layout gallery_line_field = {
    801, {100, 450, 400, 480}, 0, gui_edit_scroll_horizontal, ""};
const gallery_field_layout gallery_grow_field = {
    802,
    {100, 250, 400, 400},
    1,
    gui_edit_scroll_grow,
    "A field that grows with its text: each line that no longer fits its width wraps onto the next one."};

gallery_fields_screen::gallery_fields_screen() : gui_widget_controller("fields") {}

void gallery_fields_screen::get_text(int id, std::string& text)
{
    text = texts[id];
}

int gallery_fields_screen::set_text(int id, const std::string& text)
{
    // Every set is logged and kept, and reported with 1.
    writes.emplace_back(id, text);
    texts[id] = text;
    return 1;
}

bool gallery_fields_screen::can_edit(int)
{
    return true;
}

static void add_field(gallery_fields_screen* screen, gallery_panel* root, const gallery_field_layout& layout)
{
    // The text is seeded before the field is made, so the field's first get_text finds it.
    screen->texts[layout.id] = layout.text;
    const int width = layout.box[2] - layout.box[0];
    // The wrap width is the box width less the inset on both sides: 400 - 100 = 300, minus 2 *
    // k_inset.
    auto* field = new gui_edit_text(layout.id, screen, font_from_enum(0), root, layout.live,
                                    gui_edit_scroll_mode(layout.mode), width - 2 * gui_edit_text::k_inset);
    root->place(field, layout.box[0], layout.box[1], layout.box[2], layout.box[3]);
}

gui_widget_controller* gallery_make_xd_screen(const std::string& name)
{
    if (name != "fields")
        return nullptr;
    auto* screen = new gallery_fields_screen();
    auto* root = new gallery_panel(800, nullptr);
    add_field(screen, root, gallery_line_field);
    add_field(screen, root, gallery_grow_field);
    screen->set_this_as_my_root_widget(root);
    return screen;
}

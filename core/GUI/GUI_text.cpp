/*
 * Implements a constant text provider and two read-only text widgets that keep no text of their
 * own. `gui_text` asks its provider again for every measure and every draw. It sizes itself from
 * the font's metrics plus padding for font effects and an offset underlay, and draws justified
 * inside that padding. `gui_placard` combines a background image with an optional centred caption,
 * and sizes itself from the image and the caption. Both subscribe to their provider in the
 * constructor, and a change notice only marks their minimum width and height stale, so the parent
 * re-lays them out.
 */
#include "core/GUI/GUI_text.h"

#include "core/OGL/OGL_draw_context.h"

#include <algorithm>
#include <cmath>

void gui_simple_text_provider::get_text(int, std::string& out)
{
    out = text;
}

int gui_simple_text_provider::set_text(int, const std::string&)
{
    // The stored text is left unchanged whatever is passed.
    return 1;
}

bool gui_simple_text_provider::can_edit(int)
{
    return false;
}

void gui_simple_text_provider::text_subscribe(int, UTL_listener*, long, long) {}

gui_text::gui_text(int new_id, gui_text_provider* new_provider, gui_font_style font_style,
                   gui_widget* new_parent, bool new_owns_provider)
    : gui_widget(new_id, new_parent, gui_flag_none), owns_provider(new_owns_provider), provider(new_provider)
{
    // The style is filled from the enum here, while the other constructor builds it directly from
    // a font and colour.
    font_style_from_enum(font_style, &style);
    provider->text_subscribe(new_id, this, 0, 0);
}

gui_text::gui_text(int new_id, gui_text_provider* new_provider, gui_font_type font, int colour,
                   gui_widget* new_parent, bool new_owns_provider)
    : gui_widget(new_id, new_parent, gui_flag_none), style(font, colour), owns_provider(new_owns_provider),
      provider(new_provider)
{
    provider->text_subscribe(new_id, this, 0, 0);
}

gui_text::~gui_text()
{
    if (owns_provider)
    {
        // The provider is deleted only when ownership was given at construction. Otherwise it is
        // left to its creator.
        delete provider;
        provider = nullptr;
    }
}

std::string gui_text::read_text()
{
    std::string text;
    provider->get_text(getID(), text);
    return text;
}

std::string gui_text::debug_name()
{
    return read_text();
}

// An underlay drawn off to either side needs the same room, so the offset counts by its size.
static int padding(float main_pad, const OGL_font* underlay, float underlay_pad, float offset)
{
    // Example: a main padding of 2.3 gives 3. An underlay padding of 1.5 at offset -2 gives
    // ceil(3.5) = 4, so the result is 4.
    float pad = std::ceil(main_pad);
    if (underlay)
        pad = std::max(pad, std::ceil(underlay_pad + std::fabs(offset)));
    return int(pad);
}

int gui_text::calc_hpad()
{
    const OGL_font* under = style.get_underlay_font();
    return padding(style.get_main_font()->get_fx_padding_h(), under, under ? under->get_fx_padding_h() : 0,
                   style.underlay_dx);
}

int gui_text::calc_vpad()
{
    const OGL_font* under = style.get_underlay_font();
    return padding(style.get_main_font()->get_fx_padding_v(), under, under ? under->get_fx_padding_v() : 0,
                   style.underlay_dy);
}

void gui_text::minimum_width(int& out)
{
    const std::string text = read_text();
    // A wrapping text can shrink to any width, so it asks for only 10 pixels and lets
    // `minimum_height` count the lines.
    int w = 10;
    if (!wrapping)
    {
        const float measured = style.get_main_font()->measure_string(text);
        // A centred text's middle must fall on a whole pixel, so its width is kept even.
        w = justification == JUST_CENTRE ? 2 * int(std::ceil(0.5f * measured)) : int(std::ceil(measured));
    }
    out = w + 2 * calc_hpad();
}

void gui_text::minimum_height(int width, int& out)
{
    const std::string text = read_text();
    OGL_font* font = style.get_main_font();
    const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
    // The line count is taken at the offered width, so a wrapping text grows taller as it gets
    // narrower.
    const int lines = font->get_line_count(begin, begin + text.size(), float(width));
    // One line needs only its glyphs' extent; the line gap matters only between lines.
    const int h = lines == 1 ? int(std::ceil(font->get_line_ascent() + font->get_line_descent()))
                             : int(std::ceil(float(lines) * font->get_line_height()));
    out = h + 2 * calc_vpad();
}

void gui_text::draw(OGL_draw_context* ctx, int const* box, int const* /*visible*/)
{
    const std::string text = read_text();
    const int vpad = calc_vpad();
    const int hpad = calc_hpad();
    // The baseline is placed the ascent plus the vertical padding below the top, rounded up to a
    // whole pixel.
    const float y = float(box[3]) - std::ceil(style.get_main_font()->get_line_ascent() + float(vpad));
    float x = float(box[0] + hpad);
    if (justification == JUST_RIGHT)
        x = float(box[2] - hpad);
    else if (justification == JUST_CENTRE)
        x = float((box[0] + box[2]) / 2);
    if (text.empty())
        return;
    gui_draw_styled_text(ctx, style, x, y, text.data(), text.data() + text.size(), 0.0f,
                         float(box[2] - box[0]), justification, get_opacity());
}

void gui_text::ReceiveMessage(long, long)
{
    inval_repack(gui_repack_min_w | gui_repack_min_h);
}

// A placard has no widget id of its own; it reads its caption under `text_id`.
gui_placard::gui_placard(int new_text_id, gui_text_provider* new_provider, const std::string& new_image,
                         bkgnd_mode_t new_mode, gui_widget* new_parent, OGL_font* new_font)
    : gui_widget(new_parent, gui_flag_none), text_id(new_text_id), provider(new_provider), image(new_image),
      mode(new_mode), font(new_font)
{
    if (provider)
        provider->text_subscribe(text_id, this, 0, 0);
}

std::string gui_placard::read_caption()
{
    std::string caption;
    // Without a font there is nothing to measure or draw the caption with.
    if (provider && font)
        provider->get_text(text_id, caption);
    return caption;
}

bool gui_placard::uses_image() const
{
    // In `bkgnd_scale` mode the image adds nothing to the minimum size, though `draw` still plots
    // it.
    return !image.empty() && mode != bkgnd_scale;
}

void gui_placard::minimum_width(int& out)
{
    float w = uses_image() ? float(gui_resource_x(image)) : 0.0f;
    const std::string caption = read_caption();
    if (!caption.empty() && mode != bkgnd_stretch_v)
        w = std::max(w, font->measure_string(caption) + 3.0f);
    out = int(w);
}

void gui_placard::minimum_height(int, int& out)
{
    int h = uses_image() ? gui_resource_y(image) : 0;
    if (!read_caption().empty())
        h = std::max(h, 17);
    out = h;
}

void gui_placard::draw(OGL_draw_context* ctx, int const* box, int const* /*visible*/)
{
    if (!image.empty())
        gui_plot_bkgnd(ctx, image, mode, box[0], box[1], box[2], box[3], 1.0f);
    gui_set_color(3);
    const std::string caption = read_caption();
    if (caption.empty())
        return;
    // The caption is centred on the box's middle horizontally and aligned vertically by the font
    // within the box.
    ctx->draw_string(1, font, 113, 113, 0.5f * float(box[0] + box[2]),
                     font->aligned_y_for_box(float(box[1]), float(box[3])), caption.data(),
                     caption.data() + caption.size(), 0.0f, float(box[2] - box[0] - 3), JUST_CENTRE, 1.0f);
}

void gui_placard::ReceiveMessage(long, long)
{
    inval_repack(gui_repack_min_w | gui_repack_min_h);
}

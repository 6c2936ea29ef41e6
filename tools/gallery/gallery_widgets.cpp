/*
 * Holds the pieces the screens share. Swatches, blocks and the editor panel decorator all paint
 * their box through fill_box. The panel moves its children to fixed offsets when it repacks. The
 * values controller stores values and texts by id, with one broadcaster for each subscribed id.
 */
#include "tools/gallery/gallery_widgets.h"

#include "core/GUI/UTL_broadcaster.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/TEX/tman.h"

#include <GL/gl.h>

gallery_swatch::gallery_swatch(int new_id, gui_widget* owner, float red, float green, float blue)
    : gui_widget(new_id, owner, gui_flag_none), rgb{red, green, blue}
{
}

static void fill_box(OGL_draw_context* ctx, int const* box, const float rgb[3], float opacity)
{
    ctx->set_texture(tman.white_tex);
    ctx->set_color(rgb[0], rgb[1], rgb[2], opacity);
    float* out = nullptr;
    ctx->get_chunk(GL_TRIANGLE_FAN, 4, &out);
    // With no chunk, nothing is drawn.
    if (!out)
        return;
    // The box becomes a four-vertex fan going up, across and down: {40, 100, 400, 500} gives
    // (40,100), (40,500), (400,500), (400,100), each written as x, y and two zeros.
    const float corners[4][2] = {{float(box[0]), float(box[1])},
                                 {float(box[0]), float(box[3])},
                                 {float(box[2]), float(box[3])},
                                 {float(box[2]), float(box[1])}};
    for (const auto& corner : corners)
    {
        *out++ = corner[0];
        *out++ = corner[1];
        *out++ = 0;
        *out++ = 0;
    }
}

void gallery_swatch::draw(OGL_draw_context* ctx, int const* box, int const*)
{
    fill_box(ctx, box, rgb, get_opacity());
}

// 0xCDD2D8: the table's texts and the light selection highlight all read on it.
const float gallery_editor_panel_rgb[3] = {205 / 255.0f, 210 / 255.0f, 216 / 255.0f};

void gallery_editor_panel::draw_before(OGL_draw_context* ctx, float opacity, int const* box, int const*)
{
    fill_box(ctx, box, gallery_editor_panel_rgb, opacity);
}

gallery_panel::gallery_panel(int new_id, gui_widget* owner) : gui_widget(new_id, owner, gui_flag_none) {}

void gallery_panel::place(gui_widget* child, int left, int bottom, int right, int top)
{
    // place only records the box and asks for a repack; the child moves when repack runs.
    m_placements.push_back({child, {left, bottom, right, top}});
    inval_repack(gui_repack_me);
}

void gallery_panel::repack()
{
    // Boxes are offsets from the panel's own bottom-left, so a panel at (10, 20) sets a child
    // boxed {40, 100, 400, 500} to (50, 120, 410, 520).
    for (const placement& p : m_placements)
        p.child->set_bounds(bounds[0] + p.box[0], bounds[1] + p.box[1], bounds[0] + p.box[2],
                            bounds[1] + p.box[3]);
}

gallery_block::gallery_block(int new_id, gui_widget* owner, const float colour[3], int min_w, int min_h)
    : gallery_swatch(new_id, owner, colour[0], colour[1], colour[2]), min_size{min_w, min_h}
{
}

void gallery_block::minimum_width(int& out)
{
    out = min_size[0];
}

void gallery_block::minimum_height(int, int& out)
{
    out = min_size[1];
}

gallery_values_controller::gallery_values_controller(const std::string& screen)
    : gui_widget_controller(screen)
{
}

gallery_values_controller::~gallery_values_controller()
{
    for (auto& notice : m_notices)
        delete notice.second;
}

float gallery_values_controller::get_control_value(int id)
{
    // operator[] adds a zero entry for an id never set, so unknown ids read 0; get_text likewise
    // gives an empty string.
    return m_values[id];
}

void gallery_values_controller::set_control_value(int id, float value)
{
    m_values[id] = value;
    // count is checked first so that a set on an unsubscribed id creates no broadcaster;
    // subscribers get message 0 and parameter 0, whatever they subscribed with.
    if (m_notices.count(id))
        m_notices[id]->BroadcastMessage(0, 0);
}

void gallery_values_controller::control_subscribe(int id, UTL_listener* listener, long, long)
{
    // Each id gets one broadcaster, made on its first subscription and deleted by the destructor.
    if (!m_notices.count(id))
        m_notices[id] = new UTL_broadcaster;
    m_notices[id]->AddListener(listener);
}

void gallery_values_controller::get_text(int id, std::string& text)
{
    text = texts[id];
}

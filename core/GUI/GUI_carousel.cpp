/*
 * Turns a picture globe and keeps its front slot in step with a provider's control value. The
 * constructor reads the limits and the value, stands the globe on that slot and fills one shared
 * tile quad. The timer then runs once a frame: it first starts a two-second settle when the
 * provider's value changed from outside, then either leaves `lon` to the drag or steps the settle,
 * and writes the slot under the front back. A press that hits the globe opens the provider's edit
 * and drags move `lon`; release predicts where the coast stops, aims a settle at that slot and
 * closes the edit. Drawing pushes the globe's matrices on top of the 2-D frame's and draws each
 * tile in view with one shared program.
 */
#include "core/GUI/GUI_carousel.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_matrix_stack.h"
#include "core/OGL/OGL_shader.h"
#include "core/OGL/OGL_transform.h"
#include "core/TEX/tman.h"
#include "core/thread/qtim.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float k_slot_deg = 15.0f;
constexpr float k_half_slot_deg = 7.5f;
// Keeps span just under n slots, so a lon clamped to [0, span] never reaches slot n: with 4 items
// span is 59.94 and floor(59.94 / 15) is 3.
constexpr float k_span_shrink = 0.999f;
// Length of the settle started by an outside change of the selection.
constexpr float k_settle_time = 2.0f;
// Length of the settle after a release with no drag speed at all.
constexpr float k_rest_coast_time = 0.2f;
constexpr float k_stop_speed = 0.01f; // degrees per second at which a coast counts as stopped
// The decay constant: a speed multiplied by e^(-t ln 100) falls to a hundredth each second, so
// `rate` is the speed in degrees per second at a motion's start.
constexpr float k_ln100 = 4.60517019f;
constexpr float k_settle_share = 0.9999f; // 1 - e^(-2 ln 100): the share of a settle done after 2 s

// With the near plane this gives tan 22.5 degrees (0.12 / 0.2897056), a 45-degree horizontal field
// of view. Near and far lie 1.2 either side of the globe's centre at 1.4897057, so the whole unit
// sphere stays inside the depth range.
constexpr float k_frustum_half_w = 0.12f;
constexpr float k_near = 0.2897056f;
constexpr float k_far = 2.6897056f;
constexpr float k_eye_distance = 1.4897057f;
// Half-width of a tile on the unit sphere: the quad's x from -1 to 1 becomes 0.24 wide.
constexpr float k_tile_scale = 0.12f;

constexpr int k_tile_tex_flags = 2097218;
constexpr int k_tile_load_time = 2;
constexpr int k_blank_grey_ref = 3;
constexpr unsigned k_triangle_fan = 6;

// Null-terminated; the enum below indexes this list, so their orders must match.
const char* const k_unis_carousel[] = {"u_tex", "u_mvp_matrix", "u_modelview_matrix", nullptr};
enum carousel_uniform
{
    uni_tex = 0,
    uni_mvp = 1,
    uni_modelview = 2
};

// One program for every carousel, made at the first draw and kept for the process.
OGL_shader* carousel_shader()
{
    // Created at the first call and never deleted, so every carousel shares it.
    static OGL_shader* s_shader = nullptr;
    if (s_shader == nullptr)
        s_shader = new OGL_shader("carousel.glsl", nullptr, "carousel.glsl", nullptr, k_unis_carousel,
                                  nullptr, k_std_attr_names);
    return s_shader;
}

float now()
{
    // Seconds of the frame clock; every animation time in this file comes from here.
    return xtim.elapsed.load();
}

double degrees_to_radians(double deg)
{
    return deg * M_PI / 180.0;
}

// m * (x, y, z, w) into out[4].
void transform_point(const float* m, double x, double y, double z, double w, double out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
}

} // namespace

gui_carousel_widget_HACK::gui_carousel_widget_HACK(int widget_id, gui_widget* owner, int size_px,
                                                   gui_controls_provider* selection, const item_map& pictures)
    : gui_widget(widget_id, owner, gui_flag_clip_children), gui_timer(0.0f), size(size_px),
      tile_vbo(ogl_vbo_static, ogl_vbo_static, 3, 0, 0, 2, 0), provider(selection), items(pictures)
{
    // Set before clamp_target below, which reads it.
    span = span_from_limits();
    fill_tile_quad();
    // The first frame already stands on the selection: a globe turning in from item 0 would show the wrong
    // picture, off centre, until it settled.
    last_sel = int(provider->get_control_value(getID()));
    // With anim_start equal to anim_end and rate 0, every settle_step leaves lon at anim_from
    // until something new starts. A value past the items is clamped here: with 4 items, value 10
    // stands the globe at 52.44, and the first timer writes slot 3 back.
    lon = anim_from = clamp_target(sel_to_lon(last_sel));
    anim_start = anim_end = now();
    rate = 0.0f;
    timer_start();
}

gui_carousel_widget_HACK::~gui_carousel_widget_HACK()
{
    // Stops the timer so it fires no more for this widget.
    timer_stop();
}

// Inserts the default entry, so later calls find it; references into a std::map stay valid as it
// grows.
const std::pair<float, std::string>& gui_carousel_widget_HACK::item_entry(int k)
{
    // An item without an entry used to get aspect 0, which made the tile quad infinite.
    return items.try_emplace(k, 1.0f, std::string()).first->second;
}

// Limits are truncated to int: min 0 and max 3 give 4 * 15 * 0.999 = 59.94, and a max below min
// still counts one item.
float gui_carousel_widget_HACK::span_from_limits() const
{
    float min = 0, max = 0;
    provider->get_control_limits(getID(), min, max);
    const int count = std::max(1, int(max) - int(min) + 1);
    return float(count) * k_slot_deg * k_span_shrink;
}

void gui_carousel_widget_HACK::tile_quad(float aspect, float out[20])
{
    // The negated test also catches NaN, which fails every comparison.
    if (!(aspect > 0.0f) || std::isinf(aspect))
        aspect = 1.0f;
    // Width stays 2 and height follows the ratio: aspect 2 gives y from -0.5 to 0.5.
    const float h = 1.0f / aspect;
    // Corners run bottom-left, top-left, top-right, bottom-right, an order a fan of four indices
    // draws as one quad, each with the texture coordinates of the matching picture corner.
    const float corners[4][5] = {{-1, -h, 0, 0, 0}, {-1, h, 0, 0, 1}, {1, h, 0, 1, 1}, {1, -h, 0, 1, 0}};
    for (int v = 0; v < 4; ++v)
        for (int c = 0; c < 5; ++c)
            out[v * 5 + c] = corners[v][c];
}

void gui_carousel_widget_HACK::fill_tile_quad()
{
    float quad[20];
    // Only item 0's ratio shapes the one quad that every tile shares.
    tile_quad(item_entry(0).first, quad);
    float volatile* pos = nullptr;
    float volatile* tex = nullptr;
    // Position and texture coordinates are interleaved, so each vertex starts `stride` floats
    // after the previous one.
    const int stride = tile_vbo.begin_specify_verts(4, &pos, nullptr, nullptr, &tex, nullptr);
    // Nothing is written when either pointer is missing, but the begin and end calls still pair
    // up.
    if (pos != nullptr && tex != nullptr)
        for (int v = 0; v < 4; ++v)
        {
            for (int c = 0; c < 3; ++c)
                pos[v * stride + c] = quad[v * 5 + c];
            for (int c = 0; c < 2; ++c)
                tex[v * stride + c] = quad[v * 5 + 3 + c];
        }
    tile_vbo.end_specify_verts();
    unsigned volatile* indices = nullptr;
    // Indices 0 to 3 in order, drawn as a single fan.
    tile_vbo.begin_specify_indices(4, &indices);
    if (indices != nullptr)
        for (unsigned i = 0; i < 4; ++i)
            indices[i] = i;
    tile_vbo.end_specify_indices();
}

void gui_carousel_widget_HACK::minimum_width(int& out)
{
    // A square of `size` pixels, whatever the width.
    out = size;
}

void gui_carousel_widget_HACK::minimum_height(int, int& out)
{
    out = size;
}

int gui_carousel_widget_HACK::lon_to_sel() const
{
    // floor rather than int(), so slot 0 covers [0, 15) and a negative lon gives a negative slot.
    return int(std::floor(lon / k_slot_deg));
}

bool gui_carousel_widget_HACK::ll_on_front(float lon_deg) const
{
    // No wrap at 360: lon and the tile centres lie in [0, span], so the plain difference is used.
    const float off = lon_deg - lon;
    return off >= -90.0f && off <= 90.0f;
}

float gui_carousel_widget_HACK::clamp_target(float target) const
{
    // The upper bound is kept at least 7.5 so the range stays ordered for a single item, where
    // span - 7.5 is only 7.485.
    return std::clamp(target, k_half_slot_deg, std::max(k_half_slot_deg, span - k_half_slot_deg));
}

// Example: 10 degrees to go in 0.2 s gives rate = 10 * 4.605 / (1 - e^-0.921), about 76.5 degrees
// per second.
void gui_carousel_widget_HACK::settle_toward(float target, float duration)
{
    anim_from = lon;
    anim_start = now();
    // Never before anim_start, so the clamp in settle_step always has an ordered range.
    anim_end = anim_start + std::max(0.0f, duration);
    // release passes a negative duration when the drag speed was already under k_stop_speed.
    if (duration <= 0.0f)
    {
        // Too slow to coast: the globe stands on the target at once.
        lon = anim_from = target;
        rate = 0.0f;
        return;
    }
    // Chosen so that the motion's share done at `duration`, 1 - e^(-duration ln 100), lands on the target.
    rate = (target - lon) * k_ln100 / (1.0f - std::exp(-duration * k_ln100));
}

void gui_carousel_widget_HACK::selection_changed(int sel)
{
    // A target past the items is clamped, so the globe never settles outside [7.5, span - 7.5].
    const float target = clamp_target(sel_to_lon(sel));
    anim_from = lon;
    anim_start = now();
    // Always two seconds, however far the turn.
    anim_end = anim_start + k_settle_time;
    // Dividing by 0.9999 puts lon on the target at 2 s: with 30 degrees to go, the turn starts at
    // about 138 degrees per second.
    rate = (target - lon) * k_ln100 / k_settle_share;
}

void gui_carousel_widget_HACK::settle_step()
{
    // t is 0 at anim_start and stops growing at anim_end, so after a settle lon holds its end
    // value.
    const float t = std::clamp(now(), anim_start, anim_end) - anim_start;
    lon = anim_from + (rate / k_ln100) * (1.0f - std::exp(-t * k_ln100));
}

void gui_carousel_widget_HACK::write_front_slot()
{
    const int slot = lon_to_sel();
    // At most one write per call, and none while the same slot stays in front; a fast turn that
    // crosses several slots in one frame writes only the last.
    if (slot == last_sel)
        return;
    last_sel = slot;
    provider->set_control_value(getID(), float(slot));
}

void gui_carousel_widget_HACK::timer_fired()
{
    // Read every frame, so a value set from outside is noticed even during a drag.
    const int value = int(provider->get_control_value(getID()));
    // The widget's own writes also set last_sel, so reading them back does not start a settle.
    if (value != last_sel)
    {
        last_sel = value;
        selection_changed(value);
    }
    // A drag owns lon here: no settle step, only the slot write.
    if (dragging)
    {
        if (lon_to_sel() != value)
            write_front_slot();
        return;
    }
    settle_step();
    // Keeps the front within the items, since span is just under n slots.
    lon = std::clamp(lon, 0.0f, span);
    write_front_slot();
}

void gui_carousel_widget_HACK::get_globe_matrices(float* projection, float* modelview) const
{
    if (projection != nullptr)
    {
        // max(1, ...) keeps an empty box from dividing by zero.
        const float w = float(std::max(1, bounds[2] - bounds[0]));
        const float h = float(std::max(1, bounds[3] - bounds[1]));
        const float r = w / h;
        float frustum[16], viewport[16];
        setIdentityMatrixf(viewport);
        // The viewport part maps -1..1 onto the widget's box in window pixels.
        applyTranslationf(viewport, float(bounds[0]) + w * 0.5f, float(bounds[1]) + h * 0.5f, 0.0f);
        applyScalef(viewport, w * 0.5f, h * 0.5f, 1.0f);
        // Dividing the vertical extent by the box ratio keeps pixels square: a 200 by 100 box gets
        // a half-height of 0.06.
        buildFrustumMatrixf(frustum, -k_frustum_half_w, k_frustum_half_w, -k_frustum_half_w / r,
                            k_frustum_half_w / r, k_near, k_far);
        multiplyMatrix(projection, viewport, frustum);
        // Puts the globe's centre 1.4897057 in front of the eye.
        applyTranslationf(projection, 0.0f, 0.0f, -k_eye_distance);
    }
    if (modelview != nullptr)
        buildRotationf(modelview, lon, 0.0f, -1.0f, 0.0f);
}

bool gui_carousel_widget_HACK::bx_to_ll(float x, float y, const float* inverse, float* lon_out)
{
    // The pixel's ray runs from the near plane (window z -1) to the far plane (z 1); the nearer of its
    // crossings with the unit sphere is the point the eye sees.
    double near_pt[4], far_pt[4];
    transform_point(inverse, x, y, -1.0, 1.0, near_pt);
    transform_point(inverse, x, y, 1.0, 1.0, far_pt);
    // A w of 0 would put the point at infinity.
    if (near_pt[3] == 0.0 || far_pt[3] == 0.0)
        return false;
    double origin[3], dir[3];
    for (int i = 0; i < 3; ++i)
    {
        origin[i] = near_pt[i] / near_pt[3];
        // dir runs from the near point to the far point, so t from 0 to 1 covers the visible depth
        // range.
        dir[i] = far_pt[i] / far_pt[3] - origin[i];
    }
    const double a = dir[0] * dir[0] + dir[1] * dir[1] + dir[2] * dir[2];
    const double b = 2.0 * (origin[0] * dir[0] + origin[1] * dir[1] + origin[2] * dir[2]);
    const double c = origin[0] * origin[0] + origin[1] * origin[1] + origin[2] * origin[2] - 1.0;
    const double disc = b * b - 4.0 * a * c;
    // a > 0 rejects a zero-length ray; the negated disc test rejects a miss and a NaN.
    if (!(a > 0.0) || !(disc >= 0.0))
        return false;
    // The smaller root is the crossing nearer the near plane, on the side facing the eye; atan2(x,
    // z) matches the (sin, 0, cos) placement in ll_to_bx.
    const double t = (-b - std::sqrt(disc)) / (2.0 * a);
    *lon_out = float(std::atan2(origin[0] + t * dir[0], origin[2] + t * dir[2]) * 180.0 / M_PI);
    return true;
}

bool gui_carousel_widget_HACK::ll_to_bx(float lon_deg, const float* matrix, float* x_out)
{
    const double rad = degrees_to_radians(lon_deg);
    double p[4];
    // The equator point at radius 1, where draw_tile puts a tile's centre.
    transform_point(matrix, std::sin(rad), 0.0, std::cos(rad), 1.0, p);
    if (p[3] == 0.0)
        return false;
    *x_out = float(p[0] / p[3]);
    return true;
}

gui_event_result gui_carousel_widget_HACK::click_down(float x, float y, int slot, int)
{
    // Only slot 0 turns the globe.
    if (slot != 0)
        return gui_pass_it_up;
    last_x = x;
    // A press without a drag leaves rate 0, so release ends in the short rest coast.
    rate = 0.0f;
    float projection[16], modelview[16], matrix[16], inverse[16];
    get_globe_matrices(projection, modelview);
    multiplyMatrix(matrix, projection, modelview);
    float hit = 0.0f;
    // A press off the globe is passed up and opens no edit.
    if (!invertMatrixf(inverse, matrix) || !bx_to_ll(x, y, inverse, &hit))
        return gui_pass_it_up;
    provider->begin_control_edit(getID());
    dragging = true;
    return gui_ate_it;
}

gui_event_result gui_carousel_widget_HACK::click_drag(float x, float y, int)
{
    float projection[16], modelview[16], matrix[16], inverse[16];
    get_globe_matrices(projection, modelview);
    multiplyMatrix(matrix, projection, modelview);
    float old_lon = 0.0f, new_lon = 0.0f;
    // Both points use the current y, so only horizontal motion turns the globe.
    if (!invertMatrixf(inverse, matrix) || !bx_to_ll(last_x, y, inverse, &old_lon) ||
        !bx_to_ll(x, y, inverse, &new_lon))
    {
        // dragging is cleared here, but the provider's edit is left open.
        dragging = false;
        return gui_ate_it;
    }
    float swept = old_lon - new_lon;
    // Wrapping to [-180, 180] keeps a pointer that crosses atan2's seam from sweeping almost a
    // full turn.
    if (swept > 180.0f)
        swept -= 360.0f;
    else if (swept < -180.0f)
        swept += 360.0f;
    // last_x advances only when both points hit.
    last_x = x;
    // The globe follows the pointer at half its sweep; the speed feeds the coast after release.
    const float frame_time = xtim.frame_time;
    // rate keeps the full sweep per second, twice the speed at which lon moves.
    rate = frame_time > 0.0f ? swept / frame_time : 0.0f;
    lon = std::clamp(lon + swept * 0.5f, 0.0f, span);
    return gui_ate_it;
}

void gui_carousel_widget_HACK::release()
{
    const float speed = std::fabs(rate);
    // Coast time is when the speed, falling a hundredfold each second, reaches k_stop_speed: from
    // 100 degrees per second, ln(0.0001) / -ln 100 gives 2 s. A speed already below it gives a
    // negative time.
    const float coast = rate == 0.0f ? k_rest_coast_time : std::log(k_stop_speed / speed) / -k_ln100;
    // The stop predicted by the settle curve: from 100 degrees per second the globe would travel
    // about 21.7 degrees.
    const float stop = coast > 0.0f ? lon + (rate / k_ln100) * (1.0f - std::exp(-coast * k_ln100)) : lon;
    // The nearest slot centre: a stop at 40 gives round(32.5 / 15) = 2 and a target of 37.5, which
    // is then clamped into the items.
    const float target =
        clamp_target(std::round((stop - k_half_slot_deg) / k_slot_deg) * k_slot_deg + k_half_slot_deg);
    // settle_toward recomputes rate, so the coast ends exactly on that centre and not at the
    // predicted stop.
    settle_toward(target, coast);
    dragging = false;
    // Ends the edit on every release, after the settle has been aimed.
    provider->end_control_edit(getID());
}

void gui_carousel_widget_HACK::click_up(float, float, int)
{
    release();
}

void gui_carousel_widget_HACK::click_cancel(int)
{
    release();
}

bool gui_carousel_widget_HACK::tile_in_view(int k, const float* matrix) const
{
    // The centre test first rejects tiles on the back, whose edges could also project inside the
    // box.
    if (!ll_on_front(sel_to_lon(k)))
        return false;
    // A tile is visible when either slot edge, at radius 1, falls between the widget's left and
    // right edges.
    for (float edge : {float(k) * k_slot_deg, float(k + 1) * k_slot_deg})
    {
        float x = 0.0f;
        if (ll_to_bx(edge, matrix, &x) && x >= float(bounds[0]) && x <= float(bounds[2]))
            return true;
    }
    return false;
}

void gui_carousel_widget_HACK::draw_tile(int k)
{
    OGL_PushMatrix();
    // Turns to the tile's centre longitude and steps out to the sphere's surface; the scale of 0
    // in z flattens the quad onto its tangent plane.
    OGL_Rotatef(sel_to_lon(k), 0.0f, 1.0f, 0.0f);
    OGL_Translatef(0.0f, 0.0f, 1.0f);
    OGL_Scalef(k_tile_scale, k_tile_scale, 0.0f);
    const std::string path = item_entry(k).second;
    // An empty path, or a load that returns nothing, draws the grey reference texture instead.
    TEX_obj* tex = path.empty()
                       ? nullptr
                       : tman.load_texture_obj(tex_fail_silent, k_tile_tex_flags, k_tile_load_time, path, 1);
    if (tex != nullptr)
        tex->bind(0, 0);
    else
        tman.bind_ref(k_blank_grey_ref, 0, 0);
    tile_vbo.draw(k_triangle_fan, 0, 4);
    // Released only when it was loaded here.
    if (tex != nullptr)
        tex->release_suspend();
    OGL_PopMatrix();
    // Counts the tiles drawn this frame; draw resets it.
    ++tiles_drawn;
}

// Pushes the globe's matrices: its projection ends in window pixels, so what the 2-D frame set up (its
// projection and modelview) takes them on to the screen. Answers whether the projection was the current
// matrix, for pop_globe_matrices.
static bool push_globe_matrices(const float* projection, const float* modelview)
{
    OGL_context* gl = OGL_current_ctx_for_thread();
    // After the push, modelview is current; pop_globe_matrices makes projection current again only
    // when it was current here.
    const bool was_projection = gl->cur_matrix == gl->proj;
    float frame[16], full_projection[16];
    multiplyMatrix(frame, gl->proj, gl->mv);
    // Frame times the globe projection: the globe's window pixels then pass through the 2-D
    // frame's own transform.
    multiplyMatrix(full_projection, frame, projection);
    glProjPushMatrix();
    glProjLoadMatrixf(full_projection);
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_PushMatrix();
    // Replaces the modelview with the globe's turn; draw_tile pushes each tile's transform on top
    // of it.
    OGL_LoadMatrixf(modelview);
    return was_projection;
}

static void pop_globe_matrices(bool was_projection)
{
    // Pops in the reverse order of the push.
    OGL_PopMatrix();
    glProjPopMatrix();
    if (was_projection)
        OGL_MatrixMode(GL_PROJECTION);
}

void gui_carousel_widget_HACK::draw(OGL_draw_context* ctx, int const*, int const*)
{
    // The batched 2-D context is suspended while GL state is set directly, and resumed at the end.
    ctx->stop_using_ctx();
    float projection[16], modelview[16], matrix[16];
    get_globe_matrices(projection, modelview);
    multiplyMatrix(matrix, projection, modelview);
    const bool was_projection = push_globe_matrices(projection, modelview);

    tile_vbo.setup_for_draw();
    OGL_set_blending(true);
    // Depth is neither read nor written, so tiles overlap in the order of k.
    OGL_set_depth_read(false);
    OGL_set_depth_write(false);
    OGL_shader* shader = carousel_shader();
    shader->bind();
    shader->set_uniform_1i(uni_tex, 0);
    OGL_set_shader_transforms(shader, uni_mvp, uni_modelview, -1, -1);

    // Recomputed every draw so a change of the limits moves the clamp bounds; the tile quad is not
    // rebuilt.
    span = span_from_limits();
    float min = 0, max = 0;
    provider->get_control_limits(getID(), min, max);
    tiles_drawn = 0;
    // Every item from min to max inclusive; comparing float(k) <= max also handles a fractional
    // max.
    for (int k = int(min); float(k) <= max; ++k)
        if (tile_in_view(k, matrix))
            draw_tile(k);

    pop_globe_matrices(was_projection);
    ctx->start_using_ctx();
}

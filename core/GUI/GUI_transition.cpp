/*
 * Draws the animated change from one widget controller's screen to another's, for time t seconds
 * into a transition. A slide moves one screen across the box from an edge (cover, uncover or
 * push). A flip turns a card about the vertical axis in perspective, showing the old screen for
 * the first half and the new one after. Each `draw` returns true while t is still below the
 * duration. `create_opposite` builds the transition that plays the reverse change.
 */
#include "core/GUI/GUI_transition.h"

#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_immediate.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_matrix_stack.h"

#include <algorithm>
#include <cmath>

void gui_widget_controller_transition::draw_at(gui_widget_controller* controller, const int* bounds,
                                               bool overlays)
{
    // A null controller draws nothing, so one side of a transition may be empty.
    if (controller)
        gui_event_dispatcher::draw_loop(controller->get_root_widget(), bounds, overlays);
}

gui_slide_transition::gui_slide_transition(float seconds, mode_t slide_mode, direction_t edge)
    : duration(seconds), direction(edge), mode(slide_mode)
{
}

int gui_slide_transition::push_for_t(float t, int size) const
{
    float start = mode == slide_uncover ? 0.0f : float(size);
    float end = mode == slide_uncover ? float(size) : 0.0f;
    float v;
    // A zero duration has no rate, so the moving screen is drawn halfway across.
    if (duration == 0.0f)
        v = (start + end) * 0.5f;
    else
        v = std::clamp(start + (end - start) / duration * t, std::min(start, end), std::max(start, end));
    float sign = (direction == edge_right || direction == edge_top) ? 1.0f : -1.0f;
    // Right and top edges push in the positive direction and the others in the negative. The cast
    // truncates toward zero.
    return int(v * sign);
}

int gui_slide_transition::x_push_for_t(float t, const int* bounds) const
{
    if (direction != edge_left && direction != edge_right)
        return 0;
    return push_for_t(t, bounds[2] - bounds[0]);
}

int gui_slide_transition::y_push_for_t(float t, const int* bounds) const
{
    if (direction != edge_top && direction != edge_bottom)
        return 0;
    return push_for_t(t, bounds[3] - bounds[1]);
}

static void shift_box(const int* in, int dx, int dy, int* out)
{
    out[0] = in[0] + dx;
    out[1] = in[1] + dy;
    out[2] = in[2] + dx;
    out[3] = in[3] + dy;
}

bool gui_slide_transition::draw(float t, const int* bounds, gui_widget_controller* from,
                                gui_widget_controller* to)
{
    int dx = x_push_for_t(t, bounds);
    int dy = y_push_for_t(t, bounds);
    int moving[4];
    shift_box(bounds, dx, dy, moving);
    int other[4] = {bounds[0], bounds[1], bounds[2], bounds[3]};
    if (mode == slide_push)
    {
        int w = bounds[2] - bounds[0];
        int h = bounds[3] - bounds[1];
        int away_x = direction == edge_right ? -w : direction == edge_left ? w : 0;
        int away_y = direction == edge_top ? -h : direction == edge_bottom ? h : 0;
        // In push mode the other screen stays one full page behind the moving one. For
        // `edge_right` with w = 400 and dx = 300, the new screen is at +300 and the old one at
        // −100.
        shift_box(bounds, dx + away_x, dy + away_y, other);
    }
    gui_widget_controller* in_other = mode == slide_uncover ? to : from;
    // Uncover moves the old screen off and leaves the new one fixed beneath it. Cover and push
    // move the new one.
    gui_widget_controller* in_moving = mode == slide_uncover ? from : to;
    draw_at(in_other, other, false);
    // The moving screen is drawn second, so it is on top.
    draw_at(in_moving, moving, true);
    return duration > t;
}

bool gui_slide_transition::map_click(float, const int*, float*, float*)
{
    return true;
}

gui_widget_controller_transition* gui_slide_transition::create_opposite()
{
    // The table is indexed by the direction's enum value, giving the edge that reverses a push.
    static const direction_t opposite_edge[] = {edge_right, edge_left, edge_bottom, edge_top};
    if (mode == slide_push)
        return new gui_slide_transition(duration, slide_push, opposite_edge[direction]);
    // Cover and uncover swap with the same edge kept, so the reverse slides the same screen back
    // out.
    return new gui_slide_transition(duration, mode == slide_cover ? slide_uncover : slide_cover, direction);
}

gui_flip_transition::gui_flip_transition(float seconds, bool turn_forward)
    : forward(turn_forward), duration(seconds)
{
}

float gui_flip_transition::angle_for_t(float t) const
{
    float p = t / duration;
    float q = forward ? p : 1.0f - p;
    // The card turns 0 to 90 degrees over the first half. For q above 0.5 it goes 270 to 360
    // degrees (q = 0.75 gives 315), so the second half comes back from edge-on with the front
    // facing again and not mirrored.
    return q <= 0.5f ? q * 180.0f : 180.0f + q * 180.0f;
}

// The backdrop behind the turning card, in the card's own coordinates.
static void draw_flip_backdrop(float aspect)
{
    OGL_setstate_NIMBRELBAD(ogl_fog_off, 0, ogl_lit_off, ogl_al_blend, ogl_deR_off, ogl_deW_off);
    OGL_glBegin(GL_QUADS);
    OGL_Color4f(0, 0, 1, 1);
    OGL_Vertex2f(-1, -aspect);
    OGL_Color4f(0, 1, 1, 1);
    OGL_Vertex2f(-1, aspect);
    OGL_Color4f(1, 1, 0, 1);
    OGL_Vertex2f(1, aspect);
    OGL_Color4f(1, 0, 0, 1);
    OGL_Vertex2f(1, -aspect);
    OGL_glEnd();
}

bool gui_flip_transition::draw(float t, const int* bounds, gui_widget_controller* from,
                               gui_widget_controller* to)
{
    // Any call that reaches the perspective setup divides by w and by `duration`, so a zero-width
    // box or a zero duration gives no finite projection.
    float left = float(bounds[0]), bottom = float(bounds[1]), right = float(bounds[2]),
          top = float(bounds[3]);
    float w = right - left;
    float h = top - bottom;
    float angle = angle_for_t(t);
    OGL_PushMatrix();
    glProjPushMatrix();
    OGL_MatrixMode(GL_PROJECTION);
    float aspect = h / w;
    // Both matrix stacks are saved above and restored at the end. In between, the projection maps
    // the box onto a frustum whose near plane is a distance of 3.
    OGL_Translatef((right + left) * 0.5f, (top + bottom) * 0.5f, 0);
    OGL_Scalef(w * 0.5f, h * 0.5f, 1);
    OGL_Frustum(-1, 1, -aspect, aspect, 3, 6);
    // Pulling the card back by the sine of the angle keeps its near edge behind the near plane
    // while it is turned.
    OGL_Translatef(0, 0, -3.0f - std::fabs(std::sin(angle * 0.017453294f)));
    OGL_MatrixMode(GL_MODELVIEW);
    OGL_LoadIdentity();
    OGL_Rotatef(angle, 0, 1, 0);
    draw_flip_backdrop(aspect);
    // Scaling and shifting make the box's pixel coordinates fill the unit card in the rotated
    // frame, so the controller draws in its usual coordinates.
    OGL_Scalef(2.0f / w, 2.0f * aspect / h, 1);
    OGL_Translatef((left - right) * 0.5f, (bottom - top) * 0.5f, 0);
    // The old screen is drawn until halfway, when the card is edge-on, and the new one after.
    draw_at(t / duration < 0.5f ? from : to, bounds, true);
    OGL_PopMatrix();
    glProjPopMatrix();
    return duration > t;
}

bool gui_flip_transition::map_click(float, const int*, float*, float*)
{
    return false;
}

gui_widget_controller_transition* gui_flip_transition::create_opposite()
{
    return new gui_flip_transition(duration, !forward);
}

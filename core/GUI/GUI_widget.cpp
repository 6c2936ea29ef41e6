/*
 * Implements the widget tree node: each widget owns its children and decorators, stores its box,
 * opacity and layout marks, and answers the default virtual handlers with pass-it-up or do-nothing
 * results. Layout marks raised by set_bounds, attaching and detaching travel upward through
 * inval_repack. gui_repack_recursive later walks down the marked branches, clearing marks with
 * reval_repack and running each marked repack. Hit tests walk children in index order, so index 0
 * is found first, while gui_draw_loop_recursive draws them in reverse, so index 0 lands on top.
 * The destructor calls the dying hooks before tearing down the subtree.
 */
#include "core/GUI/GUI_widget.h"

#include "core/GUI/GUI_decorator.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

// operator== compares both fields together, so only these exact pairs count as consumed or passed
// on.
const gui_event_result gui_ate_it = {1, 1};
const gui_event_result gui_pass_it_up = {0, 0};

// Mask that inval_repack applies to incoming bits, dropping any bit that is not one of the four
// layout marks.
static const int all_repack_bits = gui_repack_me | gui_repack_child | gui_repack_min_w | gui_repack_min_h;

// A box with zero width or height counts as empty, so a clipped box whose right edge equals its
// left edge is treated as invisible.
static bool box_is_empty(int const* box)
{
    return box[2] <= box[0] || box[3] <= box[1];
}

// Works in place: out may alias a or b, and callers pass the same array for both, because each
// output slot reads only the matching input slots. Disjoint boxes give right < left or top <
// bottom, which box_is_empty then reports.
static void intersect_boxes(int const* a, int const* b, int* out)
{
    out[0] = std::max(a[0], b[0]);
    out[1] = std::max(a[1], b[1]);
    out[2] = std::min(a[2], b[2]);
    out[3] = std::min(a[3], b[3]);
}

// Edges are inclusive on all four sides, so for box 0,0,10,10 both x=0 and x=10 hit.
static bool point_in_box(int const* box, int x, int y)
{
    return box[0] <= x && x <= box[2] && box[1] <= y && y <= box[3];
}

// Filled while the program loads, before any widget exists, so it is made on first use.
gui_widget_dying_hooks& gui_widget_hooks()
{
    static gui_widget_dying_hooks s_hooks;
    return s_hooks;
}

gui_widget::gui_widget(int new_id, gui_widget* new_parent, gui_widget_flags new_flags)
    : flags(new_flags), id(new_id)
{
    if (new_parent)
        set_parent(new_parent);
}

gui_widget::gui_widget(gui_widget* new_parent, gui_widget_flags new_flags)
    : gui_widget(-1, new_parent, new_flags)
{
}

// The hooks run while the widget is still in its parent's list, so the other modules drop their
// references before the tree changes. Detaching next tells the old parent through child_removed
// and marks it for layout.
gui_widget::~gui_widget()
{
    const gui_widget_dying_hooks& hooks = gui_widget_hooks();
    if (hooks.dispatcher)
        hooks.dispatcher(this);
    if (hooks.recognizers)
        hooks.recognizers(this);
    if (hooks.popup)
        hooks.popup(this);
    set_parent(nullptr);
    // Decorators are owned and deleted here; the pointers in gesture_recognizers are left alone.
    for (gui_decorator* decorator : decorators)
        delete decorator;
    decorators.clear();
    // The child's own detach would edit this list while we walk it, so it is cut loose first.
    for (gui_widget* child : children)
    {
        child->parent = nullptr;
        delete child;
    }
    children.clear();
}

void gui_widget::setID(int new_id)
{
    id = new_id;
}

gui_widget* gui_widget::findByID(int wanted)
{
    // Depth-first preorder: this node, then each child's whole subtree in index order, so with
    // duplicate ids the first match in that order wins.
    if (id == wanted)
        return this;
    for (gui_widget* child : children)
        if (gui_widget* found = child->findByID(wanted))
            return found;
    return nullptr;
}

std::string gui_widget::debug_name()
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    // __cxa_demangle allocates with malloc, so the result is released with std::free. On failure
    // status is non-zero and the raw mangled name is printed instead.
    std::unique_ptr<char, void (*)(void*)> plain(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                 std::free);
    // Names longer than the buffer are truncated by snprintf rather than overflowing it.
    char line[512];
    std::snprintf(line, sizeof line, "Widget class %s:%d-%p", status == 0 ? plain.get() : mangled, id,
                  static_cast<void*>(this));
    return line;
}

void gui_widget::draw(OGL_draw_context*, int const*, int const*) {}

void gui_widget::draw_popup(OGL_draw_context*) {}

gui_event_result gui_widget::click_down(float, float, int, int)
{
    return gui_pass_it_up;
}

// Unlike click_down, the default drag handler consumes the drag.
gui_event_result gui_widget::click_drag(float, float, int)
{
    return gui_ate_it;
}

void gui_widget::click_up(float, float, int) {}

void gui_widget::click_cancel(int) {}

void gui_widget::hover(float, float) {}

bool gui_widget::is_hovered()
{
    // Only the widget's own opacity is checked here; a hidden ancestor is caught because
    // get_visible_bounds fails for it.
    if (opacity <= 0)
        return false;
    int box[4];
    get_bounds(box);
    if (parent)
    {
        int parent_visible[4];
        if (!parent->get_visible_bounds(parent_visible))
            return false;
        // The parent's visible box already includes every ancestor's clipping, so one intersection
        // clips the widget by the whole chain.
        intersect_boxes(box, parent_visible, box);
    }
    // Mouse coordinates are truncated to ints before the inclusive test.
    return point_in_box(box, int(mnw.mouse_x), int(mnw.mouse_y));
}

gui_event_result gui_widget::scroll_wheel(float, float, int)
{
    return gui_pass_it_up;
}

gui_event_result gui_widget::cursor_adjust(float, float, int*)
{
    return gui_pass_it_up;
}

gui_event_result gui_widget::get_help_tip(float, float, std::string* tip)
{
    if (help_tip.empty())
        return gui_pass_it_up;
    *tip = help_tip;
    return gui_ate_it;
}

int gui_widget::drag_enter(float, float, gui_drag_data*)
{
    return 0;
}

int gui_widget::drag_within(float, float, gui_drag_data*)
{
    return 0;
}

void gui_widget::drag_leave(gui_drag_data*) {}

int gui_widget::drag_drop(float, float, gui_drag_data*)
{
    return 0;
}

void gui_widget::repack() {}

void gui_widget::lose_popup_focus() {}

bool gui_widget::point_inside(float x, float y) const
{
    return point_in_box(bounds, int(x), int(y));
}

void gui_widget::get_all_click_eligible_widgets_recursive(float x, float y, int slot, int clicks,
                                                          std::vector<gui_widget*>& list)
{
    // A hidden or missed widget prunes its whole subtree, even where a child's box sticks out
    // beyond it.
    if (opacity <= 0 || !point_inside(x, y))
        return;
    for (gui_widget* child : children)
        child->get_all_click_eligible_widgets_recursive(x, y, slot, clicks, list);
    // Children are appended before their parent, so for nested boxes A containing B containing the
    // point, the list reads B then A.
    list.push_back(this);
}

gui_widget* gui_widget::try_cursor_recursive(float x, float y, int* cursor)
{
    if (opacity <= 0 || !point_inside(x, y))
        return nullptr;
    // Index order means the front child is asked first. The first child subtree that eats the
    // request ends the search, and only if none does is this widget's own cursor_adjust tried.
    for (gui_widget* child : children)
        if (gui_widget* found = child->try_cursor_recursive(x, y, cursor))
            return found;
    return cursor_adjust(x, y, cursor) == gui_ate_it ? this : nullptr;
}

void gui_widget::on_gesture_event(int, gesture_event_t, const gesture_metadata_t&) {}

void gui_widget::on_gesture_cancelled(int) {}

// No widget vetoes a gesture unless it says so: the recognizers' own hierarchy rule answers true for any
// widget.
bool gui_widget::gesture_can_begin(const gui_gesture_recognizer*) const
{
    return true;
}

void gui_widget::child_added(gui_widget*) {}

void gui_widget::child_removed(gui_widget*) {}

void gui_widget::minimum_width(int& out)
{
    out = 0;
}

void gui_widget::minimum_height(int, int& out)
{
    out = 0;
}

void gui_widget::get_bounds(int* out) const
{
    std::copy(bounds, bounds + 4, out);
}

void gui_widget::set_bounds(int const* box)
{
    // An identical box changes nothing and raises no mark.
    if (std::equal(box, box + 4, bounds))
        return;
    int old_width = bounds[2] - bounds[0];
    int new_width = box[2] - box[0];
    // Same width and height is a pure move. For example, 0,0,100,50 to 10,20,110,70 gives dx=10
    // and dy=20. Each child is shifted by that amount through parent_moved_by, which recurses
    // through set_bounds at unchanged size, so no layout mark is raised anywhere in the subtree.
    if (new_width == old_width && box[3] - box[1] == bounds[3] - bounds[1])
    {
        int dx = box[0] - bounds[0];
        int dy = box[1] - bounds[1];
        std::copy(box, box + 4, bounds);
        for (gui_widget* child : children)
            child->parent_moved_by(dx, dy);
        return;
    }
    // Any change of size needs a relayout of this widget's children.
    inval_repack(gui_repack_me);
    // The minimum height depends on width. So it is marked stale only when the width changed, the
    // mark is not already set, and the new width differs from the one the cached value was
    // computed for. A change of height alone keeps the cache.
    if (new_width != old_width && !(repack_bits & gui_repack_min_h) && new_width != min_height_width)
        inval_repack(gui_repack_min_h);
    // The box is stored after the marks are raised; this branch does not move the children, which
    // is left to the coming repack.
    std::copy(box, box + 4, bounds);
}

void gui_widget::set_bounds(int left, int bottom, int right, int top)
{
    int box[4] = {left, bottom, right, top};
    set_bounds(box);
}

void gui_widget::parent_moved_by(int dx, int dy)
{
    set_bounds(bounds[0] + dx, bounds[1] + dy, bounds[2] + dx, bounds[3] + dy);
}

bool gui_widget::get_visible_bounds(int* out) const
{
    // Collects this widget and every ancestor, so path.back() is the root.
    std::vector<const gui_widget*> path;
    for (const gui_widget* w = this; w; w = w->parent)
        path.push_back(w);
    int box[4];
    // Starting from the root's own box and intersecting root-first narrows the box by each level
    // in turn.
    std::copy(path.back()->bounds, path.back()->bounds + 4, box);
    for (auto it = path.rbegin(); it != path.rend(); ++it)
    {
        // Any hidden widget on the path hides this one.
        if ((*it)->opacity <= 0)
            return false;
        intersect_boxes(box, (*it)->bounds, box);
        // An empty box at an ancestor stops the walk early. When only this widget's own box
        // empties the result, the loop finishes, out receives that empty box and the answer is
        // false.
        if (box_is_empty(box) && *it != this)
            return false;
    }
    std::copy(box, box + 4, out);
    return !box_is_empty(box);
}

float gui_widget::get_opacity() const
{
    float result = opacity;
    // Example: own 0.5 under a parent at 0.5 under a root at 1 gives 0.25.
    for (const gui_widget* w = parent; w; w = w->parent)
        result *= w->opacity;
    return result;
}

// The bits an ancestor receives from a widget that newly got `bits`.
static int bits_for_parent(int bits)
{
    // Child and stale-size marks pass up unchanged, a repack mark becomes a child mark on the
    // ancestor, and a stale minimum size also makes the ancestor repack itself. Example:
    // gui_repack_min_w (4) yields 4 | 1 = 5.
    int up = bits & (gui_repack_child | gui_repack_min_w | gui_repack_min_h);
    if (bits & gui_repack_me)
        up |= gui_repack_child;
    if (bits & (gui_repack_min_w | gui_repack_min_h))
        up |= gui_repack_me;
    return up;
}

void gui_widget::inval_repack(gui_repack_bits bits)
{
    int wanted = bits & all_repack_bits;
    for (gui_widget* w = this; w; w = w->parent)
    {
        // Only marks the ancestor lacked are carried further. Once a widget already holds every
        // wanted mark the walk stops, relying on that earlier marking having already reached its
        // ancestors. Example: marking gui_repack_me on a widget whose parent already has
        // gui_repack_child ends at the parent.
        int fresh = wanted & ~w->repack_bits;
        w->repack_bits |= wanted;
        if (!fresh)
            return;
        wanted = bits_for_parent(fresh);
    }
}

bool gui_widget::reval_repack(gui_repack_bits bits)
{
    // True when at least one requested bit was set; all requested bits are then cleared.
    if (!(repack_bits & bits))
        return false;
    repack_bits &= ~int(bits);
    return true;
}

void gui_widget::get_minimum_width(int& out)
{
    // The mark is cleared before minimum_width runs, so an override that raises it again keeps the
    // cache stale for the next call.
    if (reval_repack(gui_repack_min_w))
        minimum_width(min_width);
    out = min_width;
}

void gui_widget::get_minimum_height(int width, int& out)
{
    // The width used is remembered so set_bounds can tell whether a later width change makes the
    // cache stale. A call with a different width while unmarked still returns the cached value.
    if (reval_repack(gui_repack_min_h))
    {
        minimum_height(width, min_height);
        min_height_width = width;
    }
    out = min_height;
}

gui_widget* gui_widget::get_nth_child(int index) const
{
    // Out-of-range indexes, negatives included, answer null instead of reading past the vector.
    if (index < 0 || index >= count_children())
        return nullptr;
    return children[size_t(index)];
}

gui_widget* gui_widget::get_last_child() const
{
    return children.empty() ? nullptr : children.back();
}

bool gui_widget::contains_child(gui_widget* child) const
{
    return std::find(children.begin(), children.end(), child) != children.end();
}

bool gui_widget::is_in_tree(gui_widget* w) const
{
    for (const gui_widget* at = this; at; at = at->parent)
        if (at == w)
            return true;
    return false;
}

void gui_widget::detach_from_parent()
{
    gui_widget* old = parent;
    if (!old)
        return;
    // Erase-remove drops every occurrence of this widget from the old parent's list.
    old->children.erase(std::remove(old->children.begin(), old->children.end(), this), old->children.end());
    parent = nullptr;
    // child_removed runs after the parent pointer is cleared, so the old parent sees a widget that
    // is already a root.
    old->child_removed(this);
    // Losing a child can change the old parent's layout and its minimum sizes.
    old->inval_repack(gui_repack_me | gui_repack_min_w | gui_repack_min_h);
}

// Hanging a widget under itself or one of its descendants would make a loop that every walk of the tree
// follows forever, so such a move is refused and changes nothing.
void gui_widget::attach_to(gui_widget* p, bool at_front)
{
    if (p && p->is_in_tree(this))
        return;
    detach_from_parent();
    parent = p;
    if (!p)
        return;
    // Index 0 is the front, so set_parent_front makes the widget hit first and drawn last.
    if (at_front)
        p->children.insert(p->children.begin(), this);
    else
        p->children.push_back(this);
    p->child_added(this);
    // The new parent must lay out again and recompute its sizes. When the child itself still needs
    // its own repack, the parent also gets the child mark so the layout pass descends into it.
    gui_repack_bits marks = gui_repack_me | gui_repack_min_w | gui_repack_min_h;
    if (repack_bits & gui_repack_me)
        marks = marks | gui_repack_child;
    p->inval_repack(marks);
}

void gui_widget::set_parent(gui_widget* p)
{
    attach_to(p, false);
}

void gui_widget::set_parent_front(gui_widget* p)
{
    attach_to(p, true);
}

void gui_widget::add_decorator(gui_decorator* decorator)
{
    decorators.push_back(decorator);
}

void gui_widget::add_gesture_recognizer(gui_gesture_recognizer* recognizer)
{
    gesture_recognizers.push_back(recognizer);
}

void gui_widget::debug_dump(int indent)
{
    // Negative indents are clamped to zero.
    std::string blanks(size_t(std::max(indent, 0)), ' ');
    std::printf("%sWidget %s (%d,%d to %d,%d) vis=%.1f, %zd children.\n", blanks.c_str(),
                debug_name().c_str(), bounds[0], bounds[1], bounds[2], bounds[3], double(opacity),
                children.size());
    for (size_t i = 0; i < children.size(); ++i)
    {
        std::printf("%s  child %d:\n", blanks.c_str(), int(i));
        children[i]->debug_dump(indent + 4);
    }
}

// Steps 2 and 3 of the layout pass, for a widget whose box is already set.
static void repack_marked(gui_widget* widget, int const* clip)
{
    // The repack mark is cleared before repack runs, so a repack that raises it again leaves it
    // for the next pass.
    if (widget->reval_repack(gui_repack_me))
        widget->repack();
    // Branches without the child mark are skipped entirely.
    if (!(widget->repack_bits & gui_repack_child))
        return;
    bool still_marked = false;
    for (gui_widget* child : widget->children)
    {
        int child_clip[4];
        // The child's clip is taken from its box after this widget's repack, so boxes that repack
        // just set are the ones used.
        intersect_boxes(clip, child->bounds, child_clip);
        repack_marked(child, child_clip);
        // The child mark is cleared only when every child ended clean; a child still marked after
        // its own pass keeps the path to it marked.
        still_marked |= (child->repack_bits & (gui_repack_me | gui_repack_child)) != 0;
    }
    if (!still_marked)
        widget->reval_repack(gui_repack_child);
}

void gui_repack_recursive(gui_widget* widget, int const* box, int const* clip)
{
    // A null box keeps the current bounds; a null clip uses the widget's whole box.
    if (box)
        widget->set_bounds(box);
    int whole[4] = {widget->bounds[0], widget->bounds[1], widget->bounds[2], widget->bounds[3]};
    repack_marked(widget, clip ? clip : whole);
}

static void set_scissor_box(OGL_draw_context* ctx, int const* box)
{
    // Width and height are clamped at zero, so an inverted box yields an empty scissor instead of
    // a negative size.
    ctx->set_scissors_mv(float(box[0]), float(box[1]), float(std::max(box[2] - box[0], 0)),
                         float(std::max(box[3] - box[1], 0)));
}

void gui_draw_loop_recursive(OGL_draw_context* ctx, gui_widget* widget, float alpha, int const* visible,
                             int const* scissor)
{
    // A hidden widget draws nothing and leaves the scissor state as it is.
    if (widget->opacity <= 0)
        return;
    int seen[4];
    intersect_boxes(visible, widget->bounds, seen);
    // A widget outside the visible area is skipped, but the received scissor is still set, the
    // same state the normal path leaves on return.
    if (box_is_empty(seen))
    {
        set_scissor_box(ctx, scissor);
        return;
    }
    int inner_scissor[4] = {scissor[0], scissor[1], scissor[2], scissor[3]};
    // Without gui_flag_clip_children the children inherit the received scissor and may draw
    // outside this widget's box.
    if (widget->flags & gui_flag_clip_children)
        intersect_boxes(scissor, widget->bounds, inner_scissor);
    set_scissor_box(ctx, inner_scissor);
    // Alpha compounds down the tree: 0.5 received times opacity 0.5 gives 0.25 for the decorators
    // and children.
    float inner_alpha = alpha * widget->opacity;
    for (gui_decorator* decorator : widget->decorators)
        decorator->draw_before(ctx, inner_alpha, widget->bounds, seen);
    widget->draw(ctx, widget->bounds, seen);
    // Children run from the last index down to 0, so index 0 is drawn last and appears in front.
    // Each child gets this widget's visible box as its visible area.
    for (auto it = widget->children.rbegin(); it != widget->children.rend(); ++it)
    {
        gui_draw_loop_recursive(ctx, *it, inner_alpha, seen, inner_scissor);
        if (widget->flags & gui_flag_flush_layers)
            ctx->flush_layers_if_needed();
    }
    for (gui_decorator* decorator : widget->decorators)
        decorator->draw_after(ctx, inner_alpha, widget->bounds, seen);
    // Restored so the next sibling starts from the parent's scissor, not this widget's inner one.
    set_scissor_box(ctx, scissor);
}

void platform_get_window_boundes(int* out)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = int(wins.win_w);
    out[3] = int(wins.win_h);
}

void gui_get_screen_bounds(int* out)
{
    out[0] = 0;
    out[1] = 0;
    out[2] = wins.scr_w;
    out[3] = wins.scr_h;
}

bool gui_is_mouse_in_box(int const* box)
{
    return point_in_box(box, int(mnw.mouse_x), int(mnw.mouse_y));
}

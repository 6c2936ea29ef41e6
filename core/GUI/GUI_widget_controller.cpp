/*
 * Runs a stack of screen controllers, each owning a widget tree and child controllers, together
 * with the transitions between them. controller_stack and return_stack run in step, so each pushed
 * controller sits beside the transition that plays when it is popped. A single running transition,
 * with its start time and 'from' controller, is shared by push, pop, lock/unlock and the frame
 * loop. Each frame runs timers, the pre-frame hooks and subscription polling, the erase and the
 * draw, the post-frame hooks, and only then the scheduled deletions. Subscriptions compare a
 * control value or a text hash each frame and send postcards on change.
 */
#include "core/GUI/GUI_widget_controller.h"

#include "core/GUI/GUI_controller_transition.h"
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_timer.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_gl_calls.h"
#include "core/thread/qtim.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// A sentinel compared by address and never dereferenced. Null means use the stored return
// transition, while this asks for no transition at all.
gui_widget_controller_transition* const gui_no_transition =
    reinterpret_cast<gui_widget_controller_transition*>(~uintptr_t(0));

// The stack state is static, so every controller shares one stack and one running transition.
std::vector<gui_widget_controller*> gui_widget_controller::controller_stack;
std::vector<gui_widget_controller_transition*> gui_widget_controller::return_stack;
gui_widget_controller_transition* gui_widget_controller::current_transition = nullptr;
gui_widget_controller* gui_widget_controller::current_transition_prev = nullptr;
float gui_widget_controller::current_transition_start_time = 0;
// Held between lock_transition and unlock_transition: the controller on top at lock time and the
// return transition taken from its slot.
gui_widget_controller* gui_widget_controller::lock_prev_controller = nullptr;
gui_widget_controller_transition* gui_widget_controller::lock_return_transition = nullptr;
// Controllers waiting for deletion at the end of the frame; an entry may be null once
// forget_everywhere has cleared it.
std::vector<gui_widget_controller*> gui_widget_controller::delete_worklist;

static float frame_now()
{
    // Transition timing reads this shared elapsed clock.
    return xtim.elapsed.load();
}

// The capture notice of the dispatcher's links: the owner of the widget in the top controller's tree hears
// of the press or the release.
static void owner_notice(gui_widget* widget, bool pressed)
{
    gui_widget_controller* top = gui_widget_controller::get_top();
    // A press on a widget outside the top controller's tree, or with no controller on the stack,
    // is reported to nobody.
    gui_widget_controller* owner = top ? top->find_owning_controller(widget) : nullptr;
    if (!owner)
        return;
    if (pressed)
        owner->control_mouse_down(widget->getID());
    else
        owner->control_mouse_up(widget->getID());
}

// A controller can be pushed only once this file is part of the program, so the dispatcher reaching the
// stack from then on serves it exactly as direct calls would.
static const bool s_stack_linked =
    (gui_dispatcher_install_stack_links(gui_widget_controller::translate_click,
                                        gui_widget_controller::get_top_widget, owner_notice),
     true);

// A running hash over the bytes up to the first NUL. Each step multiplies by 5 and adds the byte
// as a signed value, wrapping in 64 bits. Example: "ab" gives 97*5 + 98 = 583. Different texts can
// share a hash, and a change between two such texts is not reported.
int64_t gui_text_push_hash(const std::string& text)
{
    uint64_t hash = 0;
    for (char c : text)
    {
        if (c == 0)
            break;
        hash = hash * 5 + uint64_t(int64_t(static_cast<signed char>(c)));
    }
    return int64_t(hash);
}

gui_widget_controller::gui_widget_controller(const std::string& controller_name) : name(controller_name) {}

gui_widget_controller::~gui_widget_controller()
{
    // The controller leaves the stack and the worklist before its children and widgets are torn
    // down.
    forget_everywhere(this);
    if (parent_controller)
        parent_controller->remove_dying_child_widget_controller(this);
    // Each child's parent pointer is cleared first, so the child's own destructor does not edit
    // this list during the loop.
    for (gui_widget_controller* child : children)
    {
        child->parent_controller = nullptr;
        delete child;
    }
    children.clear();
    // Deleting the root widget deletes its whole subtree, and each widget's destructor runs the
    // dying hooks.
    delete root_widget;
    root_widget = nullptr;
}

// A controller destroyed while the stack still names it (on the stack, scheduled, or the 'from' side of a
// transition) would leave a dangling pointer there; it leaves every such place instead, and a running
// transition then draws its side as nothing.
void gui_widget_controller::forget_everywhere(gui_widget_controller* dying)
{
    // Walks backward, so erasing an entry does not shift those still to visit. The paired return
    // transition is deleted with it, keeping the two stacks in step.
    for (size_t i = controller_stack.size(); i-- > 0;)
        if (controller_stack[i] == dying)
        {
            delete return_stack[i];
            controller_stack.erase(controller_stack.begin() + long(i));
            return_stack.erase(return_stack.begin() + long(i));
        }
    // Worklist entries are nulled rather than erased. run_scheduled_deletions walks that vector by
    // index, erases a counted prefix and may be the caller of this destructor. Deleting null does
    // nothing.
    std::replace(delete_worklist.begin(), delete_worklist.end(), dying,
                 static_cast<gui_widget_controller*>(nullptr));
    if (current_transition_prev == dying)
        current_transition_prev = nullptr;
    if (lock_prev_controller == dying)
        lock_prev_controller = nullptr;
}

void gui_widget_controller::get_text(int, std::string& text)
{
    text.clear();
}

int gui_widget_controller::set_text(int, const std::string&)
{
    return 1;
}

bool gui_widget_controller::can_edit(int)
{
    return false;
}

// Finds the entry for id or appends a new one, so repeated subscriptions to one id share an entry
// and its change tracking.
template <class push_list> static auto& push_entry_for(push_list& pushes, int id)
{
    for (auto& entry : pushes)
        if (entry.id == id)
            return entry;
    pushes.emplace_back(id);
    return pushes.back();
}

void gui_widget_controller::text_subscribe(int id, UTL_listener* listener, long message, long parameter)
{
    // Postcards are sent in subscription order when a change is polled.
    push_entry_for(text_pushes, id).postcards.emplace_back(listener, message, parameter);
}

void gui_widget_controller::control_subscribe(int id, UTL_listener* listener, long message, long parameter)
{
    push_entry_for(control_pushes, id).postcards.emplace_back(listener, message, parameter);
}

void gui_widget_controller::will_be_deleted() {}
void gui_widget_controller::pre_per_frame() {}
void gui_widget_controller::post_per_frame() {}

void gui_widget_controller::bkgnd_erase_per_frame()
{
    // Clears colour to transparent black and clears the depth buffer, with depth reading and
    // writing switched on first.
    OGL_set_depth_read(true);
    OGL_set_depth_write(true);
    g_gl11.glClearColor(0, 0, 0, 0);
    g_gl11.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void gui_widget_controller::will_become_active(bool) {}
void gui_widget_controller::did_become_inactive(bool) {}
void gui_widget_controller::control_mouse_down(int) {}
void gui_widget_controller::control_mouse_up(int) {}

int gui_widget_controller::dd_get_num_items(int)
{
    return 0;
}

std::string gui_widget_controller::dd_get_label_for_id(int, int)
{
    return std::string();
}

int gui_widget_controller::dd_get_nth_id(int, int)
{
    return -1;
}

void gui_widget_controller::dd_set_id_selected(int, int) {}

int gui_widget_controller::dd_get_id_selected(int)
{
    return -1;
}

void gui_widget_controller::get_control_limits(int, float& min, float& max)
{
    min = 0.0f;
    max = 1.0f;
}

float gui_widget_controller::get_control_value(int)
{
    return 0.0f;
}

void gui_widget_controller::set_control_value(int id, float value)
{
    // Records the value as already seen. The next poll then reports no change for a value the
    // controller set itself, as long as get_control_value returns that same value.
    for (control_push_info& entry : control_pushes)
        if (entry.id == id)
            entry.last_value = value;
}

bool gui_widget_controller::is_control_enabled(int)
{
    return true;
}

void gui_widget_controller::begin_control_edit(int) {}
void gui_widget_controller::end_control_edit(int) {}

bool gui_widget_controller::is_rad_btn_enabled(int, int)
{
    return false;
}

void gui_widget_controller::set_selected_rad_btn(int, int) {}

int gui_widget_controller::get_selected_rad_btn(int)
{
    return -1;
}

void gui_widget_controller::btn_command_received(int) {}

bool gui_widget_controller::is_cmnd_btn_enabled(int)
{
    return true;
}

void gui_widget_controller::ReceiveMessage(long, long) {}

void gui_widget_controller::get_bounds(int* bounds)
{
    // Without a root widget the array is left untouched.
    if (root_widget)
        root_widget->get_bounds(bounds);
}

void gui_widget_controller::show_by_id(int id)
{
    set_opacity_by_id(id, 1.0f);
}

void gui_widget_controller::hide_by_id(int id)
{
    set_opacity_by_id(id, 0.0f);
}

void gui_widget_controller::set_opacity_by_id(int id, float opacity)
{
    // An id not found in the tree is ignored.
    if (gui_widget* widget = find_by_id(id))
        widget->set_opacity(opacity);
}

gui_widget* gui_widget_controller::find_by_id(int id)
{
    return root_widget ? root_widget->findByID(id) : nullptr;
}

void gui_widget_controller::set_this_as_my_root_widget(gui_widget* widget)
{
    // The new root takes the old root's place under the same parent widget, after the old root and
    // its whole subtree are deleted. A null widget leaves the controller without a root.
    gui_widget* hung_on = nullptr;
    if (root_widget)
    {
        hung_on = root_widget->parent;
        delete root_widget;
        root_widget = nullptr;
    }
    root_widget = widget;
    if (widget)
        widget->set_parent(hung_on);
}

void gui_widget_controller::remove_dying_child_widget_controller(gui_widget_controller* child)
{
    // Called from a dying child's destructor. Unlike internal_remove_child_widget_controller, it
    // sends no activity callbacks.
    child->parent_controller = nullptr;
    auto at = std::find(children.begin(), children.end(), child);
    if (at != children.end())
        children.erase(at);
}

void gui_widget_controller::debug_dump()
{
    if (root_widget)
        root_widget->debug_dump(0);
}

bool gui_widget_controller::contains_widget(gui_widget* widget) const
{
    // is_in_tree walks upward from widget, so this asks whether the root is widget or one of its
    // ancestors.
    return widget && root_widget && widget->is_in_tree(root_widget);
}

gui_widget_controller* gui_widget_controller::find_owning_controller(gui_widget* widget)
{
    // The set holds widget and every ancestor, so a controller owns the widget when its root
    // appears anywhere in that chain.
    std::set<gui_widget*> chain;
    for (gui_widget* at = widget; at; at = at->parent)
        chain.insert(at);
    return find_owning_controller_recursive(chain);
}

gui_widget_controller*
gui_widget_controller::find_owning_controller_recursive(const std::set<gui_widget*>& chain)
{
    // Children are searched before this controller, so the deepest controller whose root lies on
    // the chain wins. For example, a child controller rooted at a panel inside this controller's
    // root claims widgets inside that panel.
    for (gui_widget_controller* child : children)
        if (gui_widget_controller* found = child->find_owning_controller_recursive(chain))
            return found;
    return root_widget && chain.count(root_widget) ? this : nullptr;
}

void gui_widget_controller::schedule_delete()
{
    // will_be_deleted runs at once, but the object lives until run_scheduled_deletions at the end
    // of the frame, so code still running this frame can keep using it.
    will_be_deleted();
    delete_worklist.push_back(this);
}

bool gui_widget_controller::is_active() const
{
    if (controller_stack.empty())
        return false;
    // A controller is active when it or any of its parent controllers is the top of the stack.
    for (const gui_widget_controller* at = this; at; at = at->parent_controller)
        if (at == controller_stack.back())
            return true;
    return false;
}

void gui_widget_controller::internal_add_child_widget_controller(gui_widget_controller* child)
{
    // The child hears will_become_active before it is linked, and only when this controller
    // belongs to the active tree.
    if (is_active())
        internal_send_will_become_active_recursive(child, true);
    child->parent_controller = this;
    children.push_back(child);
}

void gui_widget_controller::internal_remove_child_widget_controller(gui_widget_controller* child)
{
    // Mirrors the add: did_become_inactive is sent only when active, and before the child is
    // unlinked.
    if (is_active())
        internal_send_did_become_inactive_recursive(child, true);
    child->parent_controller = nullptr;
    auto at = std::find(children.begin(), children.end(), child);
    if (at != children.end())
        children.erase(at);
}

void gui_widget_controller::internal_send_will_become_active_recursive(gui_widget_controller* controller,
                                                                       bool flag)
{
    // Parent first, then the children in list order, all with the same flag.
    controller->will_become_active(flag);
    for (gui_widget_controller* child : controller->children)
        internal_send_will_become_active_recursive(child, flag);
}

void gui_widget_controller::internal_send_did_become_inactive_recursive(gui_widget_controller* controller,
                                                                        bool flag)
{
    controller->did_become_inactive(flag);
    for (gui_widget_controller* child : controller->children)
        internal_send_did_become_inactive_recursive(child, flag);
}

void gui_widget_controller::end_running_transition()
{
    // Deleting the running transition also forgets its 'from' controller, so no stale pairing
    // survives.
    delete current_transition;
    current_transition = nullptr;
    current_transition_prev = nullptr;
}

void gui_widget_controller::start_transition(gui_widget_controller_transition* transition,
                                             gui_widget_controller* from)
{
    current_transition = transition;
    // The 'from' side is kept only while a transition runs; the start time is reset either way.
    current_transition_prev = transition ? from : nullptr;
    current_transition_start_time = frame_now();
}

void gui_widget_controller::push_widget_controller(gui_widget_controller* controller,
                                                   gui_widget_controller_transition* transition,
                                                   gui_widget_controller_transition* return_transition)
{
    // With nothing to push, both transitions are still deleted, since the call takes ownership of
    // them.
    if (!controller)
    {
        delete transition;
        delete return_transition;
        return;
    }
    // When only a forward transition is given, its opposite becomes the return transition. With
    // neither, the later pop has none.
    if (!return_transition && transition)
        return_transition = transition->create_opposite();
    // Any running transition is dropped before the new one starts, so only one ever runs.
    end_running_transition();
    gui_widget_controller* old = get_top();
    start_transition(transition, old);
    // The covered tree hears did_become_inactive(false) before the push. The new tree hears
    // will_become_active(true) only once it is on top, so is_active already holds for it.
    if (old)
        internal_send_did_become_inactive_recursive(old, false);
    controller_stack.push_back(controller);
    // return_stack[i] pairs with controller_stack[i]; every push, pop and removal shown keeps both
    // vectors in step.
    return_stack.push_back(return_transition);
    internal_send_will_become_active_recursive(controller, true);
}

void gui_widget_controller::pop_widget_controller(gui_widget_controller*,
                                                  gui_widget_controller_transition* transition)
{
    if (controller_stack.empty())
    {
        // With an empty stack the call still owns the given transition, except the sentinel, which
        // is never deleted.
        if (transition != gui_no_transition)
            delete transition;
        return;
    }
    end_running_transition();
    gui_widget_controller_transition* chosen = return_stack.back();
    // Null keeps the stored return transition. Any other value deletes the stored one and replaces
    // it, and the sentinel replaces it with none.
    if (transition)
    {
        delete chosen;
        chosen = transition == gui_no_transition ? nullptr : transition;
    }
    gui_widget_controller* top = controller_stack.back();
    // The 'from' side is the controller being popped, which is why run_scheduled_deletions holds
    // it back while current_transition_prev names it.
    start_transition(chosen, top);
    // The popped tree hears did_become_inactive(true) while still on top; the uncovered controller
    // then hears will_become_active(false).
    if (top)
        internal_send_did_become_inactive_recursive(top, true);
    controller_stack.pop_back();
    return_stack.pop_back();
    if (gui_widget_controller* uncovered = get_top())
        internal_send_will_become_active_recursive(uncovered, false);
}

void gui_widget_controller::HACK_set_top_controller(gui_widget_controller* controller)
{
    // The current top is popped with its stored return transition, which the next step deletes at
    // once, so the swap shows no animation. With a null controller the call stops after the pop,
    // and that pop's return transition keeps running.
    if (get_top())
        pop_widget_controller(nullptr, nullptr);
    if (!controller)
        return;
    end_running_transition();
    current_transition_start_time = frame_now();
    if (gui_widget_controller* below = get_top())
        internal_send_did_become_inactive_recursive(below, false);
    controller_stack.push_back(controller);
    // No return transition is stored, so a later pop without an explicit transition shows none.
    return_stack.push_back(nullptr);
    internal_send_will_become_active_recursive(controller, true);
}

void gui_widget_controller::lock_transition()
{
    if (controller_stack.empty())
        return;
    // The top's return transition moves into lock_return_transition. Its slot receives what the
    // lock held before, null after any earlier unlock, so a pop during the lock does not play it.
    std::swap(return_stack.back(), lock_return_transition);
    lock_prev_controller = controller_stack.back();
}

void gui_widget_controller::unlock_transition(gui_widget_controller_transition* transition)
{
    end_running_transition();
    // An explicit transition wins and the saved return transition is deleted; the sentinel means
    // none runs. Without one, the saved return transition plays from the controller that was on
    // top at lock time.
    if (transition)
    {
        delete lock_return_transition;
        lock_return_transition = nullptr;
        if (transition != gui_no_transition)
            start_transition(transition, lock_prev_controller);
    }
    else if (lock_return_transition)
    {
        start_transition(lock_return_transition, lock_prev_controller);
        lock_return_transition = nullptr;
    }
    // Both lock fields are cleared on every unlock, so each lock pairs with one unlock.
    lock_prev_controller = nullptr;
    lock_return_transition = nullptr;
}

gui_widget_controller* gui_widget_controller::get_top()
{
    return controller_stack.empty() ? nullptr : controller_stack.back();
}

gui_widget* gui_widget_controller::get_top_widget()
{
    gui_widget_controller* top = get_top();
    return top ? top->root_widget : nullptr;
}

float gui_widget_controller::running_transition_elapsed()
{
    // Time since the running transition started, on the shared frame clock.
    return frame_now() - current_transition_start_time;
}

bool gui_widget_controller::translate_click(float* x, float* y)
{
    // False means no controller is on the stack. True with no transition means the coordinates are
    // used as given.
    if (!get_top())
        return false;
    if (!current_transition)
        return true;
    int bounds[4];
    platform_get_window_boundes(bounds);
    // During a transition, the transition decides both the remapped point and the answer from the
    // elapsed time and the window box.
    return current_transition->map_click(running_transition_elapsed(), bounds, x, y);
}

// The running transition draws both screens; without one the top controller's tree is drawn directly.
static void draw_top_or_transition(gui_widget_controller_transition*& transition, gui_widget_controller* from,
                                   float elapsed)
{
    gui_widget_controller* top = gui_widget_controller::get_top();
    int bounds[4];
    platform_get_window_boundes(bounds);
    if (transition)
    {
        // A false return from draw marks the transition as finished. The caller then sees its
        // local pointer nulled and ends the transition.
        if (!transition->draw(elapsed, bounds, from, top))
            transition = nullptr;
        return;
    }
    gui_event_dispatcher::draw_loop(top->get_root_widget(), bounds, true);
}

void gui_widget_controller::do_widgets_per_frame()
{
    gui_timer::timers_per_frame();
    gui_mark_frame();
    // The top is looked up again after each hook because the pre-frame hooks, the polling and the
    // erase can push or pop controllers.
    if (gui_widget_controller* first_top = get_top())
    {
        pre_per_frame_recursive(first_top);
        if (gui_widget_controller* top = get_top())
        {
            top->bkgnd_erase_per_frame();
            if (get_top())
            {
                gui_widget_controller_transition* running = current_transition;
                draw_top_or_transition(running, current_transition_prev, running_transition_elapsed());
                // A transition that finished while drawing is deleted here, after its last frame
                // has been drawn.
                if (current_transition && !running)
                    end_running_transition();
            }
        }
        // The post-frame hooks go to the controller that was on top when the frame began, even if
        // it has since been popped.
        post_per_frame_recursive(first_top);
    }
    gui_defer::do_all_deferred_work();
    gui_purge_unused();
    // Deletions come last, after deferred work and purging, so nothing later in the frame touches
    // a deleted controller.
    run_scheduled_deletions();
}

void gui_widget_controller::run_scheduled_deletions()
{
    size_t done = 0;
    while (done < delete_worklist.size())
    {
        gui_widget_controller* controller = delete_worklist[done];
        // A controller still drawn as a transition's 'from' side stops the run. It and every entry
        // after it wait for a later frame, which keeps the deletion order.
        if (controller && controller == current_transition_prev)
            break;
        // Null entries left by forget_everywhere pass through without effect. A destructor's
        // forget_everywhere nulls entries instead of erasing them, so the index walk stays valid.
        delete controller;
        ++done;
    }
    delete_worklist.erase(delete_worklist.begin(), delete_worklist.begin() + long(done));
}

// Walks a copy of the child list, skipping children that an earlier hook removed; children added during
// the walk wait for the next frame.
template <class visit> static void walk_children(gui_widget_controller* controller, visit each)
{
    // A copy is walked because a hook may add or remove children of this controller.
    std::vector<gui_widget_controller*> copy = controller->get_children();
    for (size_t i = 0; i < copy.size(); ++i)
    {
        const auto& live = controller->get_children();
        // Index 0 needs no check, as nothing has run between taking the copy and visiting it.
        if (i > 0 && std::find(live.begin(), live.end(), copy[i]) == live.end())
            continue;
        each(copy[i]);
    }
}

void gui_widget_controller::pre_per_frame_recursive(gui_widget_controller* controller)
{
    controller->pre_per_frame();
    // Polling follows the controller's own hook and comes before its children's, so subscriptions
    // see values the pre-frame hook just updated.
    controller->poll_and_push_providers();
    walk_children(controller, pre_per_frame_recursive);
}

void gui_widget_controller::post_per_frame_recursive(gui_widget_controller* controller)
{
    controller->post_per_frame();
    walk_children(controller, post_per_frame_recursive);
}

void gui_widget_controller::print_stack()
{
    if (controller_stack.empty())
    {
        std::printf("===Widget Stack is Empty===\n");
        return;
    }
    std::printf("===Stack Top===\n");
    for (auto at = controller_stack.rbegin(); at != controller_stack.rend(); ++at)
        std::printf("%s\n", *at ? (*at)->name.c_str() : "");
    std::printf("===============\n");
}

// Sends every postcard in order, dropping each whose listener turned out to be gone.
static void send_postcards(std::list<UTL_postcard>& postcards)
{
    for (auto at = postcards.begin(); at != postcards.end();)
    {
        at->send();
        // The listener is checked after sending, so a postcard whose listener went away is dropped
        // without disturbing the others.
        at = at->dead() ? postcards.erase(at) : std::next(at);
    }
}

bool gui_widget_controller::control_push_info::poll(gui_widget_controller* controller)
{
    // With no subscribers left, the entry answers false and poll_all erases it.
    if (postcards.empty())
        return false;
    float value = controller->get_control_value(id);
    // NaN compares unequal to everything, and the isnan test makes a NaN value notify on every
    // poll.
    if (value != last_value || std::isnan(value))
    {
        last_value = value;
        send_postcards(postcards);
    }
    return true;
}

bool gui_widget_controller::text_push_info::poll(gui_widget_controller* controller)
{
    if (postcards.empty())
        return false;
    std::string text;
    controller->get_text(id, text);
    int64_t hash = gui_text_push_hash(text);
    // Only the hash is stored, so a change is detected without keeping a copy of the text.
    if (hash != last_hash)
    {
        last_hash = hash;
        send_postcards(postcards);
    }
    return true;
}

template <class push_list> static void poll_all(push_list& pushes, gui_widget_controller* controller)
{
    // Entries whose poll returns false are erased in place; erase returns the next iterator.
    for (auto at = pushes.begin(); at != pushes.end();)
        at = at->poll(controller) ? std::next(at) : pushes.erase(at);
}

void gui_widget_controller::poll_and_push_providers()
{
    // Controls are polled before texts each frame.
    poll_all(control_pushes, this);
    poll_all(text_pushes, this);
}

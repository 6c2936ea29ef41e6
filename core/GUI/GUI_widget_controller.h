#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/UTL_broadcaster.h"

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

class gui_widget;
class gui_widget_controller_transition;

// The transition argument that means "no animation at all", as opposed to null, which means "the stored
// return transition".
extern gui_widget_controller_transition* const gui_no_transition;

// A screen of the toolkit: it owns one widget tree (its root widget) and its child controllers, and is
// the model behind the tree through the five provider interfaces. Widgets subscribe to values by id; the
// controller polls the subscribed values every frame it is active and sends the subscribers' postcards
// when a value changes.
//
// One process-wide stack of controllers decides what the window shows: the top controller's tree is drawn
// and takes pointer input, and a change of the top may be animated by a transition that the stack owns.
// A controller is active when it, or one on its chain of parent controllers, is on top.
//
// Main thread only, inside frames with the window's GL context current for `do_widgets_per_frame`.
// A null push and a pop or lock of an empty stack do nothing but delete the transitions handed over. A
// controller should be popped before it is destroyed and scheduled for deletion at most once (from inside its
// own handlers, `schedule_delete` is the only way to end it); one destroyed anyway leaves the stack, the
// deletion list and the running transition, which draws its side as nothing. Operations on the root widget's
// tree do nothing when the controller has no root widget.
class gui_widget_controller : public gui_text_provider,
                              public gui_controls_provider,
                              public gui_radio_button_provider,
                              public gui_dropdown_provider,
                              public gui_command_provider,
                              public UTL_listener
{
public:
    // One subscribed control id: the value last pushed and the postcards to send when it changes.
    struct control_push_info
    {
        explicit control_push_info(int control_id) : id(control_id) {}
        // False when no postcard is left; otherwise sends every postcard when the value changed (a NaN
        // always differs) and drops those whose listener is gone.
        bool poll(gui_widget_controller* controller);
        int id;
        float last_value = 0.0f;
        std::list<UTL_postcard> postcards;
    };

    // The same for a text id, compared by a hash of the text (h = h * 5 + signed byte, over the bytes
    // before the first zero byte, modulo 2^64); the empty text hashes to 0.
    struct text_push_info
    {
        explicit text_push_info(int text_id) : id(text_id) {}
        bool poll(gui_widget_controller* controller);
        int id;
        int64_t last_hash = 0;
        std::list<UTL_postcard> postcards;
    };

    explicit gui_widget_controller(const std::string& controller_name);
    // Unlinks from its parent controller and deletes its child controllers, its widget tree and its
    // subscriptions.
    ~gui_widget_controller() override;

    void get_text(int id, std::string& text) override;
    int set_text(int id, const std::string& text) override;
    bool can_edit(int id) override;
    void text_subscribe(int id, UTL_listener* listener, long message, long parameter) override;
    virtual void will_be_deleted();
    virtual void pre_per_frame();
    virtual void post_per_frame();
    // Clears the window's colour and depth buffers to (0, 0, 0, 0) with depth testing and writing on.
    virtual void bkgnd_erase_per_frame();
    // The flag is true when the controller itself enters or leaves the active set, false when it is only
    // uncovered or covered by the stack.
    virtual void will_become_active(bool entering);
    virtual void did_become_inactive(bool leaving);
    virtual void control_mouse_down(int id);
    virtual void control_mouse_up(int id);
    int dd_get_num_items(int id) override;
    std::string dd_get_label_for_id(int id, int item_id) override;
    int dd_get_nth_id(int id, int n) override;
    void dd_set_id_selected(int id, int item_id) override;
    int dd_get_id_selected(int id) override;
    void get_control_limits(int id, float& min, float& max) override;
    float get_control_value(int id) override;
    // Records the value as already pushed, so that a value written into the controller is not echoed back
    // to its subscribers as a change.
    void set_control_value(int id, float value) override;
    bool is_control_enabled(int id) override;
    void begin_control_edit(int id) override;
    void end_control_edit(int id) override;
    void control_subscribe(int id, UTL_listener* listener, long message, long parameter) override;
    bool is_rad_btn_enabled(int group, int button) override;
    void set_selected_rad_btn(int group, int button) override;
    int get_selected_rad_btn(int group) override;
    void btn_command_received(int id) override;
    bool is_cmnd_btn_enabled(int id) override;
    void ReceiveMessage(long message, long parameter) override;
    virtual void get_bounds(int* bounds);
    virtual void show_by_id(int id);
    virtual void hide_by_id(int id);
    virtual void set_opacity_by_id(int id, float opacity);
    virtual gui_widget* find_by_id(int id);
    // Deletes the old root (with its tree) and hangs the new one where the old one hung.
    virtual void set_this_as_my_root_widget(gui_widget* widget);
    virtual void remove_dying_child_widget_controller(gui_widget_controller* child);

    void debug_dump();
    // Whether the widget is the root widget or lies inside its tree.
    bool contains_widget(gui_widget* widget) const;
    // The innermost controller of this controller's tree (itself included) whose root widget contains the
    // widget, children searched before their parent; null when none.
    gui_widget_controller* find_owning_controller(gui_widget* widget);
    gui_widget_controller* find_owning_controller_recursive(const std::set<gui_widget*>& chain);

    // Calls `will_be_deleted` and deletes the controller at the end of a later frame's pass.
    void schedule_delete();

    static void push_widget_controller(gui_widget_controller* controller,
                                       gui_widget_controller_transition* transition,
                                       gui_widget_controller_transition* return_transition);
    // Pops the top; null takes the stored return transition, `gui_no_transition` animates nothing and any
    // other transition replaces the stored one. The popped controller is not deleted.
    static void pop_widget_controller(gui_widget_controller* controller,
                                      gui_widget_controller_transition* transition);
    static void HACK_set_top_controller(gui_widget_controller* controller);
    // One transition animates from the top at `lock_transition` to the top at `unlock_transition`.
    static void lock_transition();
    static void unlock_transition(gui_widget_controller_transition* transition);
    static gui_widget_controller* get_top();
    static gui_widget* get_top_widget();
    // Whether the toolkit takes a pointer event at (x, y) now; a running transition may rewrite the point.
    static bool translate_click(float* x, float* y);
    // The toolkit's once-a-frame work: timers, the active controllers' hooks and subscriptions, the
    // drawing of the top controller or of the running transition, deferred work and scheduled deletions.
    static void do_widgets_per_frame();
    static void print_stack();

    static void internal_send_will_become_active_recursive(gui_widget_controller* controller, bool flag);
    static void internal_send_did_become_inactive_recursive(gui_widget_controller* controller, bool flag);
    static void pre_per_frame_recursive(gui_widget_controller* controller);
    static void post_per_frame_recursive(gui_widget_controller* controller);
    void poll_and_push_providers();

    const std::string& get_name() const { return name; }
    gui_widget* get_root_widget() const { return root_widget; }
    gui_widget_controller* get_parent_controller() const { return parent_controller; }
    const std::vector<gui_widget_controller*>& get_children() const { return children; }
    const std::list<control_push_info>& get_control_pushes() const { return control_pushes; }
    const std::list<text_push_info>& get_text_pushes() const { return text_pushes; }

    // The stack's state, for the dispatcher and for tests.
    static const std::vector<gui_widget_controller*>& stack() { return controller_stack; }
    static const std::vector<gui_widget_controller_transition*>& return_transitions() { return return_stack; }
    static gui_widget_controller_transition* running_transition() { return current_transition; }
    static gui_widget_controller* running_transition_from() { return current_transition_prev; }
    static float running_transition_elapsed();
    static const std::vector<gui_widget_controller*>& scheduled_deletions() { return delete_worklist; }

protected:
    void internal_add_child_widget_controller(gui_widget_controller* child);
    void internal_remove_child_widget_controller(gui_widget_controller* child);
    bool is_active() const;

private:
    static void forget_everywhere(gui_widget_controller* dying);
    static void end_running_transition();
    static void start_transition(gui_widget_controller_transition* transition, gui_widget_controller* from);
    static void run_scheduled_deletions();

    gui_widget* root_widget = nullptr;
    gui_widget_controller* parent_controller = nullptr;
    std::vector<gui_widget_controller*> children;
    std::string name;
    std::list<control_push_info> control_pushes;
    std::list<text_push_info> text_pushes;

    static std::vector<gui_widget_controller*> controller_stack;
    static std::vector<gui_widget_controller_transition*> return_stack;
    static gui_widget_controller_transition* current_transition;
    static gui_widget_controller* current_transition_prev;
    static float current_transition_start_time;
    static gui_widget_controller* lock_prev_controller;
    static gui_widget_controller_transition* lock_return_transition;
    static std::vector<gui_widget_controller*> delete_worklist;
};

// The hash by which text subscriptions notice a change.
int64_t gui_text_push_hash(const std::string& text);

// The GUI toolkit's per-frame pass on a large screen: a tree of 10,000 widgets 20 deep (500 chains of 20
// under one root, laid out in a grid) whose controller keeps 1,000 text subscriptions. Prints the CPU time
// of the main thread for the controller stack's whole pass (timers, hooks and subscription polls, layout,
// drawing into the draw context, deferred work) in an idle frame and in a frame in which 100 widgets move
// (each carrying its 19 descendants), medians over the frames. The window's clear is the driver's fill,
// so the pass is timed with and without it. It also prints a press's time from the dispatcher's entry point
// to the handler of the leaf under it (the hit collection down 20 levels), median over presses spread over
// the grid. Needs an X server (DISPLAY), as draw_bench does.
#include "bench/bench_window.h"
#include "core/GUI/GUI_dispatcher.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{

constexpr int k_chains = 500, k_depth = 20, k_columns = 25, k_texts = 1000, k_movers = 100, k_frames = 300;

// The root lays its chains out in a grid of cells; every other node gives its one child its own box.
class bench_node : public gui_widget
{
public:
    bench_node(gui_widget* owner, bool grid) : gui_widget(owner, gui_flag_none), m_grid(grid) {}
    void repack() override
    {
        const int rows = (k_chains + k_columns - 1) / k_columns;
        const int cell_w = (bounds[2] - bounds[0]) / k_columns, cell_h = (bounds[3] - bounds[1]) / rows;
        for (int i = 0; i < count_children(); ++i)
        {
            gui_widget* child = get_nth_child(i);
            if (!m_grid)
                child->set_bounds(bounds);
            else
            {
                const int left = bounds[0] + (i % k_columns) * cell_w,
                          bottom = bounds[1] + (i / k_columns) * cell_h;
                child->set_bounds(left, bottom, left + cell_w - 2, bottom + cell_h - 2);
            }
        }
    }

private:
    bool m_grid;
};

// The end of every chain: it takes presses and notes when its handler was reached.
class bench_leaf : public gui_widget
{
public:
    explicit bench_leaf(gui_widget* owner) : gui_widget(owner, gui_flag_none) {}
    gui_event_result click_down(float, float, int, int) override
    {
        reached = std::chrono::steady_clock::now();
        return gui_ate_it;
    }
    static std::chrono::steady_clock::time_point reached;
};
std::chrono::steady_clock::time_point bench_leaf::reached;

class bench_listener : public UTL_listener
{
public:
    void ReceiveMessage(long, long) override { ++heard; }
    long heard = 0;
};

class bench_controller : public gui_widget_controller
{
public:
    bench_controller() : gui_widget_controller("bench")
    {
        for (int i = 0; i < k_texts; ++i)
            m_texts.push_back("label number " + std::to_string(i));
    }
    void get_text(int id, std::string& text) override { text = m_texts[size_t(id) % m_texts.size()]; }
    void bkgnd_erase_per_frame() override
    {
        if (m_erase)
            gui_widget_controller::bkgnd_erase_per_frame();
    }
    bool m_erase = true;

private:
    std::vector<std::string> m_texts;
};

// The median CPU time of the pass over k_frames frames; `before` runs ahead of each pass, untimed.
template <class step> double time_frames(step before)
{
    std::vector<double> times;
    for (int frame = 0; frame < k_frames; ++frame)
    {
        before(frame);
        const double start = bench_thread_cpu_ms();
        gui_widget_controller::do_widgets_per_frame();
        times.push_back(bench_thread_cpu_ms() - start);
        OGL_sbuff();
    }
    return bench_median(times);
}

// The median time in microseconds from `event_mouse_down` to the leaf's handler, over presses at the
// centres of the grid's cells (released untimed).
double time_presses()
{
    const int rows = (k_chains + k_columns - 1) / k_columns;
    const float cell_w = wins.win_w / k_columns, cell_h = wins.win_h / float(rows);
    std::vector<double> times;
    for (int round = 0; round < 4; ++round)
        for (int chain = 0; chain < k_chains; ++chain)
        {
            click_event_info_t event;
            event.x = (float(chain % k_columns) + 0.5f) * cell_w;
            event.y = (float(chain / k_columns) + 0.5f) * cell_h;
            const auto start = std::chrono::steady_clock::now();
            if (gui_event_dispatcher::event_mouse_down(event, 1) != 0)
                continue; // the legacy menu bar's strip
            times.push_back(std::chrono::duration<double, std::micro>(bench_leaf::reached - start).count());
            gui_event_dispatcher::event_mouse_up(event);
        }
    return times.empty() ? 0 : bench_median(times);
}

} // namespace

int main()
{
    if (!bench_open_first_window("gui_bench"))
        return 1;
    wins.win_w = 800;
    wins.win_h = 600;

    bench_controller* screen = new bench_controller;
    gui_widget* root = new bench_node(nullptr, true);
    std::vector<gui_widget*> heads;
    for (int chain = 0; chain < k_chains; ++chain)
    {
        gui_widget* at = new bench_node(root, false);
        heads.push_back(at);
        for (int level = 1; level < k_depth - 1; ++level)
            at = new bench_node(at, false);
        new bench_leaf(at);
    }
    screen->set_this_as_my_root_widget(root);
    std::vector<bench_listener> listeners(k_texts);
    for (int i = 0; i < k_texts; ++i)
        screen->text_subscribe(i, &listeners[size_t(i)], 1, i);
    gui_widget_controller::push_widget_controller(screen, nullptr, nullptr);
    // The first frame lays the whole tree out and sends every subscription once; it is not counted.
    gui_widget_controller::do_widgets_per_frame();
    OGL_sbuff();

    auto idle = [](int) {};
    auto move = [&](int frame)
    {
        const int dx = frame % 2 ? -1 : 1;
        for (int i = 0; i < k_movers; ++i)
            heads[size_t(i)]->parent_moved_by(dx, 0);
    };
    const double idle_ms = time_frames(idle);
    const double moving_ms = time_frames(move);
    screen->m_erase = false;
    const double idle_no_clear_ms = time_frames(idle);
    const double moving_no_clear_ms = time_frames(move);
    const double press_us = time_presses();

    std::printf("gui_bench: %d widgets %d deep, %d text subscriptions, median of %d frames\n",
                int(k_chains * k_depth + 1), k_depth, k_texts, k_frames);
    std::printf("idle frame:                    %.3f ms CPU (%.3f ms without the window's clear)\n", idle_ms,
                idle_no_clear_ms);
    std::printf("frame with %d widgets moving: %.3f ms CPU (%.3f ms without the window's clear)\n", k_movers,
                moving_ms, moving_no_clear_ms);
    std::printf("press to its handler:          %.2f us\n", press_us);
    gui_widget_controller::pop_widget_controller(screen, gui_no_transition);
    delete screen;
    g_draw_context.kill();
    g_vbo.kill();
    MACIBM_close_windows();
    return 0;
}

#include "core/ui/hl_frame.h"

#include "core/thread/THREAD_layer.h"
#include "core/thread/UTL_runloop.h"
#include "core/thread/qtim.h"
#include "core/ui/hl_capture.h"
#include "core/ui/hl_init.h"
#include "core/ui/wins.h"
#include "external/WIN/WIN_app.h"

#include <deque>

// The main loop runs at most this many run-loop tasks a frame.
static const int TASKS_PER_FRAME = 10;

namespace
{
struct mouse_event
{
    mouse_event_kind kind;
    float x, y;
};
} // namespace

static std::deque<mouse_event> s_mouse_events;
static std::function<void()> s_frame_proc;

void MACIBM_queue_mouse_event(mouse_event_kind kind, float x, float y)
{
    s_mouse_events.push_back({kind, x, y});
}

void MACIBM_set_frame_proc(std::function<void()> proc)
{
    s_frame_proc = std::move(proc);
}

static void clear_frame_flags()
{
    return_hit = 0;
    escape_hit = 0;
    delete_hit = 0;
    for (int button = 0; button < 2; ++button)
    {
        mnw.clicked[button] = 0;
        mnw.released[button] = 0;
    }
    mnw.key_hit = 0;
}

static int pre_event_step()
{
    clear_frame_flags();
    xtim.xtim_update();
    return 0;
}

// Queued events are of the primary button.
static void apply_mouse_event(const mouse_event& event)
{
    mnw.mouse_x = event.x;
    mnw.mouse_y = event.y;
    if (event.kind == MOUSE_EVENT_DOWN)
    {
        mnw.clicked[0] = 1;
        mnw.held[0] = 1;
        mnw.press_x[0] = event.x;
        mnw.press_y[0] = event.y;
    }
    else if (mnw.held[0])
    {
        mnw.held[0] = 0;
        mnw.released[0] = 1;
    }
}

static void apply_mouse_events()
{
    while (!s_mouse_events.empty())
    {
        const mouse_event event = s_mouse_events.front();
        s_mouse_events.pop_front();
        apply_mouse_event(event);
    }
}

static bool modal_window_current()
{
    return wins.current_id() >= WIN_MODAL_FIRST && wins.current_id() <= WIN_MODAL_LAST;
}

// Runs after the window layer's event pass, whose delegates queue the pointer's events.
static void post_event_step()
{
    apply_mouse_events();
    mnw.cursor_kind = 0;
    // A copy, so that the procedure may replace itself while it runs.
    const std::function<void()> proc = s_frame_proc;
    if (proc && !modal_window_current())
        proc();
    qtim.mov_per_frame();
    THREAD_check_exception(1);
    if (wins.current_id() != WIN_ALERT)
        UTL_runloop_run(TASKS_PER_FRAME);
}

void MACIBM_event_proc_once()
{
    WIN_event_loop_once(pre_event_step, post_event_step);
}

void MACIBM_run_main_loop()
{
    WIN_run_app(pre_event_step, post_event_step);
}

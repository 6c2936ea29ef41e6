#pragma once

#include <functional>

// One frame of the main loop. Main thread only.
//
// Input reaches the frame through a queue of mouse events that the window delegates fill during the
// window layer's event pass (and that tests fill the same way). Nothing paces the frames yet, so a loop
// of frames runs as fast as it is called.

enum mouse_event_kind
{
    MOUSE_EVENT_DOWN,
    MOUSE_EVENT_UP
};

// Queues a mouse event at (x, y) in UI units of the current legacy window for the next frame's event pass.
void MACIBM_queue_mouse_event(mouse_event_kind kind, float x, float y);

// Sets the application's per-frame procedure (the wizard's frame update); an empty function removes it.
void MACIBM_set_frame_proc(std::function<void()> proc);

// Runs one frame:
// - pre-event step: clears the frame's flags (`return_hit`, `escape_hit`, `delete_hit`, both entries of
//   `mnw.clicked` and `mnw.released`, `mnw.key_hit`) and advances the frame clock;
// - event pass: the window layer's pass over its events and watches (WIN_event_loop);
// - post-event step: applies every queued mouse event, in order, to the primary button's entries of `mnw`:
//   the pointer position; a press sets `clicked`, `held` and the press position; a release of a held button
//   clears `held` and sets `released` (a release with no press before it sets nothing); clears
//   `mnw.cursor_kind`; runs the application's per-frame procedure, except while the current legacy window is
//   one of the modal screens (WIN_MODAL_FIRST to WIN_MODAL_LAST), so the wizard stands still behind them;
//   ends the frame with its one buffer swap (`qtim.mov_per_frame`);
//   the error records other threads queued (THREAD_check_exception); then up to ten tasks of the main-thread
//   run loop, except while the alert box is the current window. The run loop must have been made
//   (UTL_runloop_init, part of start-up).
// Never blocks.
void MACIBM_event_proc_once();

// Runs frames until the quit flag is set (WIN_run_app); the frame that sets it completes.
void MACIBM_run_main_loop();

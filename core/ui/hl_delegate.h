#pragma once

#include "core/GUI/GUI_dispatcher.h"
#include "core/ui/hl_recorder.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_window.h"

// The shell's delegates: the application delegate's handlers (disc and input-device notices, the log
// sink) and the window delegate, one per GL window, which turns the window layer's pixel events into the
// pointer, wheel and key state of `mnw`, offering every pointer event to the GUI toolkit's dispatcher first
// and handing the rest to the legacy menus, close boxes and key bindings (core/ui/hl_frame.h). The window
// layer calls the handlers during the frame's event pass. Main thread only.

// The application delegate record, with `self` pointing at itself and the three handlers below. Lives
// until the process ends.
nimbrel_app_delegate* MACIBM_app_delegate();

// Sets `mnw.new_dvd` (the mount table changed) or `mnw.new_joy` (the input-device folder changed) to 1.
void MACIBM_got_new_dvd(void* self);
void MACIBM_got_new_joy(void* self);

// Writes the formatted text unchanged (no prefix, no line end added) to the log file `xer`, flushes it and
// returns the text's length. Takes the log lock.
int MACIBM_log_func(void* self, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The window delegate is the recording source of kind 3 (core/ui/hl_recorder.h): while a recording is in
// progress every handler first records its event with the raw pixels (0 press: x, y, button; 1 release:
// x, y, button; 2 motion: x, y; 3 wheel: x, y, axis, delta; 4 key down and 5 key up: character, virtual
// key, flags), and while a playback is in progress live pointer motion is dropped.
struct nimbrel_window_delegate : public interaction_recording_source
{
    // Serves `window`, which is window `window_index` (0 or 1) of the window set, and registers with the
    // recorder (and leaves it when destroyed). Install `delegate` on the window
    // (WIN_ogl_window_set_delegate); this object must outlive that.
    nimbrel_window_delegate(WIN_ogl_window* window, int window_index);
    nimbrel_window_delegate(const nimbrel_window_delegate&) = delete;
    nimbrel_window_delegate& operator=(const nimbrel_window_delegate&) = delete;

    WIN_ogl_window_delegate delegate; // `user` = this object; every slot is a handler below
    WIN_ogl_window* gl_window;
    int window_index;

    // The window layer's calls. Pixels, origin at the window's top-left corner, y downwards; `button` 0
    // primary, 1 secondary.
    static void mouse_down(void* user, int x, int y, int button);
    static void mouse_up(void* user, int x, int y, int button);
    static void mouse_move(void* user, int x, int y);
    // Pointer motion as mouse_move handles it, without recording it: the dispatcher's move, the drags of
    // both pointer slots, the position update. `replaying` false drops the motion while a recorded
    // playback is running (live motion must not fight the replayed one); true is the replay itself.
    static void mouse_move_internal(void* user, int x, int y, bool replaying);
    // Adds `delta` to the wheel steps not yet consumed, which stay within -32768..32767 (the window
    // system's coordinate range).
    static void mouse_wheel(void* user, int x, int y, int axis, int delta);
    static void key_press_down(void* user, int character, int virtual_key, int flags);
    static void key_press_up(void* user, int character, int virtual_key, int flags);
    static void resized(void* user, int width, int height);
    static void repaint(void* user);

    // The position update: `mnw.mouse_x`, `mnw.mouse_y` from window pixels, in UI units relative to the
    // current legacy window (the second window of a set continues to the right of the first).
    void load_mxy(int x, int y);

    // The dispatcher's record of a pointer event at (x, y) of this window: y from the bottom edge.
    click_event_info_t event_info(int x, int y, int button) const;

    // Playback (the recorder calls these). start_playback takes the interactions to replay, oldest first;
    // stop_playback empties them and prints the average lateness ("Avg. delta t: %f"); playback_per_frame
    // replays every interaction due by the frame clock (10 ms early at most), stopping after a press so
    // that the press has a frame of its own. Replayed positions and wheel steps beyond the window system's
    // 16-bit range (from a damaged recording) take its nearest value.
    void start_playback(std::deque<interaction> items) override;
    void stop_playback() override;
    void playback_per_frame() override;

    std::deque<interaction> playback;
    float delta_total = 0.0f; // sum over replayed interactions of (scheduled time - frame time)
    int delta_count = 0;

private:
    // True when it was a press, which ends the frame's replay.
    bool replay(const interaction& item);
};

// The position update for `window`'s delegate; nothing when the window has no shell delegate.
void MACIBM_load_mxy(WIN_ogl_window* window, int x, int y);

// Moves the pointer: `mnw.mouse_x` = x (plus the window width in pixels when two GL windows are open) and
// `mnw.mouse_y` = y, unscaled, then warps the pointer of GL window `window_index` (0 or 1; another index or
// a window that is not open moves nothing) to (x, height - y) in its pixels. The warp comes back as motion
// through the window's delegate in a later event pass. Main thread.
void MACIBM_movemouse(int x, int y, int window_index);

// Advertising messages: this program shows none, so there is nothing to fetch.
void FetchAdvertMessages();

// What a press or release does once the position is updated: offered to the dispatcher; when it is not
// consumed, a press sets `mnw.clicked` and the press position and runs MACIBM_handle_click, and a release
// of a button that is held or was pressed in this frame sets `mnw.released` and runs MACIBM_handle_release
// (a release without its press is no release). A button other than 0 or 1 does nothing. Shared by the
// delegates and the queued input.
void MACIBM_pointer_press(int button, const click_event_info_t& info);
void MACIBM_pointer_release(int button, const click_event_info_t& info);

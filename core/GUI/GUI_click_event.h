#pragma once

// A pointer event as the toolkit sees it: what the window delegate hands the dispatcher, and what the
// dispatcher hands the gesture recognizers.

// The time of a pointer event: the frame clock's time in seconds.
typedef double opaque_os_time;

// x and y are window pixels from the bottom-left corner; `button` is the pointer slot (the mouse button's
// index); `end_of_batch` is non-zero when the event completes an update (always 1 from the window
// delegate), 0 when further events of the same update follow.
struct click_event_info_t
{
    float x = 0;
    float y = 0;
    int button = 0;
    int end_of_batch = 1;
    opaque_os_time time = 0;
};

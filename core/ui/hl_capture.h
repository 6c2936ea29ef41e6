#pragma once

// Screenshots and movie capture. In this program only the end of a frame runs: nothing requests a
// screenshot or a recording. Main thread.
class qtim_class
{
public:
    // The end of every frame: swaps the buffers of the current window (OGL_sbuff), the frame's only swap.
    void mov_per_frame();
};

extern qtim_class qtim;

#pragma once

#include "core/OGL/OGL_text.h"

#include <string>

// A value in a small frame with a widget label on either side, in the manner of the legacy widgets: the
// frame (bar kind 9, colour 62) centred at x and y + 4, `width` wide; the label's main text right-aligned
// ending 8 units left of the frame and its second text left-aligned from 8 units right of it (the help
// text is not shown); `text` centred at x on the baseline y in `colour`, in the font `charset` selects.
// Main thread, inside the frame's drawing.
void OGL_boxed_string(float x, float y, float width, const std::string& label, const std::string& text,
                      charset_t charset, int colour);

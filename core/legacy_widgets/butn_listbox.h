#pragma once

#include <memory>
#include <string>
#include <vector>

class OGL_nest_scissors;

// List boxes of the legacy UI. Main thread only, while the current legacy window is drawn.

// A clipped, scrollable list of equal-height rows inside the current legacy window. The caller keeps one
// per list and, each frame, calls `start` with the row count and then draws row `row` at top edge `y` and
// left edge `x` for as long as `next` returns 1. The object draws the panel, the stripes of alternate rows
// and the scroll bars (a horizontal one only with a content width), takes the frame's mouse wheel, and
// clips drawing to the box from `start` until `next` returns 0, the next `start` or its destruction.
class BTN_scrolling_list
{
public:
    // A negative edge counts from the current window's right (`left`, `right`) or top (`bottom`, `top`).
    BTN_scrolling_list(int content_width, int row_height, int left, int bottom, int right, int top);
    ~BTN_scrolling_list();
    BTN_scrolling_list(const BTN_scrolling_list&) = delete;
    BTN_scrolling_list& operator=(const BTN_scrolling_list&) = delete;

    void start(int rows);
    int next();

    int x = 0;
    int y = 0;
    int row = 0;
    std::unique_ptr<OGL_nest_scissors> scissors;
    int content_width = 0;
    int row_height = 0;
    int left = 0, bottom = 0, right = 0, top = 0;
    int h_scroll = 0;
    int v_scroll = 0;
    int row_count = 0;
    int box_left = 0, box_bottom = 0, box_right = 0, box_top = 0;
};

// Entry `index` of the std::vector<std::string> that `vector` points to; empty for an index outside it.
std::string BTN_name_from_vector(int index, void* vector);

typedef std::string (*BTN_text_fn)(int index, void* ref);
typedef int (*BTN_kind_fn)(int index, void* ref);

// A list box left-aligned at x and centred on y (w 0 or less: 290 wide; h 0 or less: 220 high) showing the
// items first..last with *list_scroll on the middle row and *list_sel highlighted; a slider of
// `slider_kind` beside it when there is more than one item. Row texts come from `text_fn`, an optional
// second column from `second_fn` and an optional icon from `icon_fn` (null: none). A press on a row selects
// it. Returns 1 in the frame of a double click on a row. Both ints are clamped into the items and written
// back.
int BTN_list_and_search(int slider_kind, float x, float y, float w, float h, int* list_scroll, int* list_sel,
                        int first, int last, std::string* search, const std::string& label,
                        BTN_text_fn text_fn, void* text_ref, BTN_text_fn second_fn, void* second_ref,
                        BTN_kind_fn icon_fn, void* icon_ref);

// The interface-sheet column (left texel) of the 12 by 12 icon of a row kind, or -1 when the kind has none.
int BTN_list_icon_column(int kind);

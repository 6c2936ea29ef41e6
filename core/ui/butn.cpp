/*
 * Draws buttons and window fills by recording them only: each call fills a draw record and hands
 * it to the frame's recorder. BTN_action then judges the click from the pointer state in `mnw`,
 * against a hit box whose width comes from the label when none is given.
 */
#include "core/ui/butn.h"

#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/ui/hl_init.h"
#include "core/ui/wins.h"

// Half the height of a button's hit box.
static const float BUTTON_HALF_HEIGHT = 10.0f;
// Room beside the label of a button sized to its label.
static const float BUTTON_LABEL_MARGIN = 21.0f;

static bool in_hit_box(float px, float py, float x, float y, float width)
{
    const float half_width = width / 2;
    return px >= x - half_width && px < x + half_width && py >= y - BUTTON_HALF_HEIGHT &&
           py < y + BUTTON_HALF_HEIGHT;
}

static void record_button(float x, float y, float width, int on, int mode, const std::string& label,
                          const std::string& note)
{
    draw_record record;
    record.kind = DRAW_BUTTON;
    record.x = x;
    record.y = y;
    record.width = width;
    record.text = label;
    record.note = note;
    record.flag = on;
    record.mode = mode;
    OGL_record_draw(record);
}

int BTN_action(float x, float y, float width, int on, int mode, std::string label, std::string note)
{
    record_button(x, y, width, on, mode, label, note);
    // The record keeps the width as passed (0 or less); only the hit test uses the measured width.
    // For example, a label 60 units wide gives an 81-unit box, 40.5 units each side of x.
    if (width <= 0)
        width = OGL_measure_string(label) + BUTTON_LABEL_MARGIN;
    // Both the press point and the release point must lie in the box, so a drag that starts or
    // ends outside the button does not count as a click.
    const bool clicked = mnw.released[0] && in_hit_box(mnw.press_x[0], mnw.press_y[0], x, y, width) &&
                         in_hit_box(mnw.mouse_x, mnw.mouse_y, x, y, width);
    return clicked ? 1 : 0;
}

void BTN_fillwin(int flag, int kind)
{
    draw_record record;
    record.kind = DRAW_WINDOW_FILL;
    record.text = wins.title();
    record.flag = flag;
    record.mode = kind;
    OGL_record_draw(record);
}

#include "core/ui/butn.h"

#include "core/OGL/OGL_font.h"
#include "core/OGL/OGL_record.h"
#include "core/ui/hl_init.h"
#include "core/ui/wins.h"

// One pass over the label: drops a blank directly before (or after) each `separator`. Walking on
// past the separator after a removal means a second blank on the same side stays.
static void drop_blank_beside(std::string& label, char separator, bool before)
{
    if (label.size() <= 1)
        return;
    for (size_t i = 0; i + 1 < label.size(); ++i)
    {
        if (before && label[i] == ' ' && label[i + 1] == separator)
            label.erase(i, 1);
        else if (!before && label[i] == separator && label[i + 1] == ' ')
            label.erase(i + 1, 1);
    }
}

void BTN_expand_label(std::string label, std::string* text, std::string* tip, std::string* help)
{
    drop_blank_beside(label, '|', true);
    drop_blank_beside(label, '|', false);
    drop_blank_beside(label, '{', true);
    drop_blank_beside(label, '{', false);

    const size_t bar = label.rfind('|');
    const size_t brace = label.rfind('{');
    const size_t help_start = brace == std::string::npos ? label.size() : brace;
    const size_t text_end = bar == std::string::npos ? help_start : bar;

    *text = label.substr(0, text_end);
    *tip = (bar == std::string::npos || bar > help_start) ? std::string()
                                                          : label.substr(bar + 1, help_start - bar - 1);
    *help = brace == std::string::npos ? std::string() : label.substr(brace + 1);
}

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
    if (width <= 0)
        width = OGL_string_width(label, 0) + BUTTON_LABEL_MARGIN;
    const mnw_mouse& mouse = mnw.mouse;
    const bool clicked = mouse.released && in_hit_box(mouse.press_x, mouse.press_y, x, y, width) &&
                         in_hit_box(mouse.x, mouse.y, x, y, width);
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

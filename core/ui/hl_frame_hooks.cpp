#include "core/ui/hl_frame_hooks.h"

#include "core/OGL/OGL_window_set.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/legacy_widgets/wins.h"

#include <cmath>

// A release this soon after its press and this close to the click that opened a menu is that same click.
static const double MENU_CLICK_SECONDS = 1.0;
static const float MENU_CLICK_UNITS = 3.0f;
// The close boxes: this wide at either side of a window's top edge, this high.
static const float CLOSE_BOX_WIDTH = 25.0f;
static const float CLOSE_BOX_HEIGHT = 20.0f;

static const hl_frame_hooks s_no_hooks{};
static const hl_frame_hooks* s_hooks = &s_no_hooks;

void MACIBM_set_frame_hooks(const hl_frame_hooks* hooks)
{
    s_hooks = hooks ? hooks : &s_no_hooks;
}

const hl_frame_hooks& MACIBM_frame_hooks()
{
    return *s_hooks;
}

static void call(void (*hook)())
{
    if (hook)
        hook();
}

static bool in_close_box()
{
    const float x = mnw.mouse_x, y = mnw.mouse_y, w = wins.width(), h = wins.height();
    if (y < h - CLOSE_BOX_HEIGHT || y > h)
        return false;
    return (x >= 0 && x <= CLOSE_BOX_WIDTH) || (x >= w - CLOSE_BOX_WIDTH && x <= w);
}

void MACIBM_handle_click(int)
{
    call(s_hooks->mbar_select_an_item_click);
    if (s_hooks->can_zap && s_hooks->can_zap() && in_close_box())
        MACIBM_close_win();
}

void MACIBM_handle_release(int button)
{
    // A press in this same frame has not reached the frame clock yet: it was made now.
    const double press_time = mnw.clicked[button] ? xtim.elapsed.load() : mnw.press_time[button];
    const bool soon = press_time + MENU_CLICK_SECONDS > static_cast<double>(xtim.elapsed.load());
    const bool near = std::fabs(mnw.mouse_x - mnw.menu_click_x) < MENU_CLICK_UNITS &&
                      std::fabs(mnw.mouse_y - mnw.menu_click_y) < MENU_CLICK_UNITS;
    if (soon && near)
        return;
    call(s_hooks->mbar_select_an_item_release);
}

void MACIBM_close_win()
{
    if (s_hooks->zap_boxes)
        s_hooks->zap_boxes(1);
    OGL_sbuff();
    return_hit = 0;
    escape_hit = 0;
    wins.start_win(WIN_MAIN);
}

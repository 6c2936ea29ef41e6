#pragma once

// The drawing of the menu table: `mbar_class::mbar_draw_menu_bar` (the bar, only while a menu other than
// the pop-up is open) and `mbar_class::mbar_draw_menus` (the open menu or pop-up list, over everything),
// members of the table's class (core/legacy_widgets/mbar.h) that mbar_draw.cpp defines. The shell calls them
// once a frame, after every widget. Main thread only, while the current legacy window is drawn.
#include "core/legacy_widgets/mbar.h"

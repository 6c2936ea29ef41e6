#pragma once

// Creating, filling and removing menus, and reading menu files: the editing members of the menu table's
// class (core/legacy_widgets/mbar.h) that mbar_edit.cpp defines, from `mbar_class::mbar_create_menu` to
// `mbar_class::mbar_read_menus`. An index above the limits raises the assertion alert, which ends the
// program; negative indices and places that do not exist are ignored. Main thread only.
#include "core/legacy_widgets/mbar.h"

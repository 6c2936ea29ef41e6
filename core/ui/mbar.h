#pragma once

// The menu table's open slot, which every legacy widget consults: while a menu or the pop-up list is open
// (`open_menu` not -1) widgets ignore the pointer. Main thread only.
class mbar_class
{
public:
    int open_menu = -1; // -1 none; otherwise the open menu's slot
};

extern mbar_class mbar;

#pragma once

#include "core/engine/ins_choose.h"

// The sizes of the current selection that the wizard's steps show and test, as file choice gave them
// when the wizard last recomputed them. They are kept in the settings array `stg`: slot 1300 the
// kilobytes to download and 1301 those to install (each the bits of a float in an int slot), 1302 the
// files to fetch and 1303 the files to remove. Only these functions turn the slots into sizes and back;
// a manifest read zeroes them (init_directory, core/engine/ins_filter.h).
//
// Threads: main thread only, like `stg` and the file table.

// Decides every row as file choice without questions does (recalc_disk_sizes), keeps the sizes of that
// choice and returns them.
ins_disk_sizes wizard_recalc_disk_sizes();

// Keeps `sizes` as the sizes of the current selection.
void wizard_keep_disk_sizes(const ins_disk_sizes& sizes);

// The sizes kept last; all zero at start and after a manifest read.
ins_disk_sizes wizard_disk_sizes();

/*
 * Defines the single global menu-table record whose open slot widgets consult.
 */
#include "core/ui/mbar.h"

mbar_class mbar;

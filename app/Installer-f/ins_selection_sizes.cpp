#include "app/Installer-f/ins_selection_sizes.h"

#include "core/engine/ins_filter.h"
#include "core/types/hl_globals.h"

#include <cstring>

static_assert(sizeof(int) == sizeof(float), "a settings slot holds the bits of a float");

static void keep_float(int slot, float value)
{
    memcpy(&stg[slot], &value, sizeof value);
}

static float kept_float(int slot)
{
    float value = 0;
    memcpy(&value, &stg[slot], sizeof value);
    return value;
}

ins_disk_sizes wizard_recalc_disk_sizes()
{
    const ins_disk_sizes sizes = recalc_disk_sizes();
    wizard_keep_disk_sizes(sizes);
    return sizes;
}

void wizard_keep_disk_sizes(const ins_disk_sizes& sizes)
{
    keep_float(STG_KB_TO_DOWNLOAD, sizes.kb_to_download);
    keep_float(STG_KB_TO_INSTALL, sizes.kb_to_install);
    stg[STG_FILES_TO_FETCH] = sizes.files_to_fetch;
    stg[STG_FILES_TO_REMOVE] = sizes.files_to_remove;
}

ins_disk_sizes wizard_disk_sizes()
{
    ins_disk_sizes sizes;
    sizes.kb_to_download = kept_float(STG_KB_TO_DOWNLOAD);
    sizes.kb_to_install = kept_float(STG_KB_TO_INSTALL);
    sizes.files_to_fetch = stg[STG_FILES_TO_FETCH];
    sizes.files_to_remove = stg[STG_FILES_TO_REMOVE];
    return sizes;
}

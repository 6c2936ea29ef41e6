/*
 * Brings the shell's window up for widget tests and takes it down again. Open gives up early when
 * there is no display or the shell does not start; otherwise it sets the tables, colours and
 * legacy window before loading the two sheets. Close hands the textures back before the buffers,
 * shader and windows go.
 */
#include "tests/ui/legacy_window.h"

#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_shared_buffers.h"
#include "core/TEX/TEX_obj.h"
#include "core/TEX/tman.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"

#include <cstdlib>

bool legacy_window_open(int width, int height)
{
    if (std::getenv("DISPLAY") == nullptr)
        return false;
    mnw.lang = 0;
    hl_startup_desc desc;
    desc.program = false;
    desc.width = width;
    desc.height = height;
    if (!MACIBM_start(desc))
        return false;
    MACIBM_fill_lookup_tables();
    // Kept rather than returned at once, so the legacy window and flag below are set even when the
    // colours fail.
    const bool colours = MACIBM_take_interface_colours("RESOURCE:interface.png");
    wins.start_win(WIN_NONE);
    ogl_inited = 1;
    const int sheet_flags = 2 | TEX_CLAMP_ST | TEX_RES_IGNORE;
    // The chain short-circuits: when the colours failed, no sheet is loaded.
    return colours &&
           tman.load_texture(tex_fail_silent, BTN_SHEET_INTERFACE, sheet_flags, 0,
                             "RESOURCE:interface.png") != 0 &&
           tman.load_texture(tex_fail_silent, BTN_SHEET_ELEMENTS, sheet_flags, 0,
                             "RESOURCE:elements_English.png") != 0;
}

void legacy_window_close()
{
    MACIBM_set_frame_proc({});
    for (int ref : {1, 2, 3, 5, BTN_SHEET_INTERFACE, BTN_SHEET_ELEMENTS})
        tman.unload_texture(ref);
    OGL_kill_shared_buffers();
    OGL_destroy_legacy_shader();
    MACIBM_close_windows();
}

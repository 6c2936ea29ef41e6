// nim_gui_gallery: the toolkit's screens in the shell's window, a development tool and the host of the
// toolkit's window tests (not shipped). It starts the shell's window, pushes the controller of the named
// screen and runs the controller stack's per-frame pass from the frame procedure.
//
// Usage: nim_gui_gallery --screen NAME [--png PATH] [--tree]
//   --png PATH  after the first frame, saves the window as a PNG file and quits (status 1 when it cannot)
//   --tree      after the first frame, prints the screen's widget tree on standard output and quits
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/GUI_widget_controller.h"
#include "core/TEX/TEX_png.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_window.h"
#include "tools/gallery/gallery_screens.h"

#include <algorithm>

#include <GL/gl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

struct gallery_options
{
    std::string screen;
    std::string png_path;
    bool tree = false;
};

gallery_options s_options;
int s_status = 0;

bool parse_options(int argc, char** argv, gallery_options& out)
{
    for (int i = 1; i < argc; ++i)
    {
        std::string arg = argv[i];
        if (arg == "--screen" && i + 1 < argc)
            out.screen = argv[++i];
        else if (arg == "--png" && i + 1 < argc)
            out.png_path = argv[++i];
        else if (arg == "--tree")
            out.tree = true;
    }
    return !out.screen.empty();
}

void print_usage()
{
    std::fprintf(stderr, "usage: nim_gui_gallery --screen NAME [--png PATH] [--tree]\nscreens:");
    for (const std::string& name : gallery_screen_names())
        std::fprintf(stderr, " %s", name.c_str());
    std::fprintf(stderr, "\n");
}

bool save_window_png(const std::string& path)
{
    using read_pixels_fn = void(GLAPIENTRY*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
    auto read_pixels = reinterpret_cast<read_pixels_fn>(WIN_gl_get_proc("glReadPixels"));
    int width = wins.scr_w, height = wins.scr_h;
    if (!read_pixels || width <= 0 || height <= 0)
        return false;
    std::vector<unsigned char> rgba(size_t(width) * size_t(height) * 4);
    read_pixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return write_png_to_disk(path, width, height, 4, rgba.data());
}

// After the first frame's pass the tree is laid out and drawn: the one-shot requests are served then.
void gallery_frame()
{
    static bool first = true;
    gui_widget_controller::do_widgets_per_frame();
    if (!first)
        return;
    first = false;
    if (!s_options.png_path.empty() && !save_window_png(s_options.png_path))
    {
        std::fprintf(stderr, "cannot save the window to %s\n", s_options.png_path.c_str());
        s_status = 1;
    }
    if (s_options.tree)
    {
        if (gui_widget* root = gui_widget_controller::get_top_widget())
            root->debug_dump(0);
        std::fflush(stdout);
    }
    if (!s_options.png_path.empty() || s_options.tree)
        WIN_quit_app();
}

} // namespace

int main(int argc, char** argv)
{
    if (!parse_options(argc, argv, s_options))
    {
        print_usage();
        return 2;
    }
    const std::vector<std::string> names = gallery_screen_names();
    if (std::find(names.begin(), names.end(), s_options.screen) == names.end())
    {
        std::fprintf(stderr, "unknown screen %s\n", s_options.screen.c_str());
        print_usage();
        return 2;
    }
    MACIBM_init(argc, argv);
    // Built once GL exists: widgets may load their pictures as they are made (scroll bars size themselves).
    gui_widget_controller* screen = gallery_make_screen(s_options.screen);
    gui_widget_controller::push_widget_controller(screen, nullptr, nullptr);
    MACIBM_set_frame_proc(gallery_frame);
    MACIBM_run_main_loop();
    gui_widget_controller::pop_widget_controller(screen, gui_no_transition);
    delete screen;
    // A frame that fetches nothing releases every cached interface image while the GL context still lives.
    gui_mark_frame();
    gui_purge_unused();
    MACIBM_finishup(0);
    return s_status;
}

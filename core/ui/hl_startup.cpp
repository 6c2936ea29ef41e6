/*
 * Runs the platform start-up that MACIBM_start drives. With the program flag it opens the log and
 * writes the machine description, then opens the display and the first window. It then starts the
 * render settings and the texture manager, and finishes with the tables, pictures, language,
 * networking and the remaining subsystems. The machine description comes from /proc text read line
 * by line: only wanted prefixes are kept, and their values become mnw's processor text. The order
 * matters because later steps read what earlier ones set: glExt before reno_init, the decoded
 * sheet before texture 451, and the language before its sheet.
 */
#include "core/ui/hl_startup.h"

#include "core/files/FILE_log_open.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/xmap.h"
#include "core/sockets/PCSBSocket.h"
#include "core/sockets/UTL_http.h"
#include "core/thread/THREAD_layer.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_shared_buffers.h"
#include "core/OGL/OGL_text.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/TEX_obj.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/files/UTL_cmdline.h"
#include "core/memory/UTL_stat.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_constants.h"
#include "core/types/hl_reno.h"
#include "core/ui/alrt.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_prefs.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/butn_frame.h"
#include "core/legacy_widgets/keys.h"
#include "core/legacy_widgets/wins.h"

#include <sys/time.h>

#include <algorithm>
#include <cmath>

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The folder line: the application-folder prefix (left empty) and the case-sensitivity flag.
static void write_folder_line()
{
    // The lock is held across the writes and the flush, so the line comes out as one block.
    UTL_log_lock locker;
    xer << "\nNimbrel-System folder:'" << app_path << "', case sensitive=" << case_sensitive << "\n\n";
    xer.flush();
}

static void write_option_list()
{
    // A map, so options are logged sorted by name, each once, whatever their order on the command
    // line.
    std::map<std::string, std::string> options;
    cmdline.get_options(options);
    // With no options nothing is written, not even the dashed lines.
    if (options.empty())
        return;
    const std::string dashes(67, '-');
    UTL_log_lock locker;
    xer << dashes << "\nApplication was launched with the following command line options...\n";
    for (const auto& option : options)
    {
        xer << "\t'" << option.first;
        if (!option.second.empty())
            xer << "'='" << pref_option_for_log(option.first, option.second);
        xer << "'\n";
    }
    xer << dashes << "\n\n";
    xer.flush();
}

std::string get_value_from_linux_cpuinfo(std::string line)
{
    // Example: "cpu MHz\t\t: 2400.000\n" gives "2400.000". Only the first colon counts, so any
    // later colons stay in the value.
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return std::string();
    static const char* const s_white = " \t\r\n\v\f";
    const size_t first = line.find_first_not_of(s_white, colon + 1);
    // A colon followed only by white space gives an empty value.
    if (first == std::string::npos)
        return std::string();
    // The search runs over the whole line, but it cannot end before `first`, since `first` is not
    // white space.
    const size_t last = line.find_last_not_of(s_white);
    return line.substr(first, last - first + 1);
}

// Digits accumulate as a decimal number, those after a "." counted as decimals; "+" and "-" set the sign;
// anything else is skipped.
static double cpuinfo_number(const std::string& value)
{
    // Example: "2400.125" builds 2400125 with scale 1000, giving 2400.125. "1.2.3" gives 123 / 100
    // = 1.23, since a second dot changes nothing. The last sign seen wins, and an empty string
    // gives 0.
    double number = 0;
    double scale = 1;
    bool decimals = false;
    bool negative = false;
    for (const char c : value)
    {
        if (c >= '0' && c <= '9')
        {
            number = number * 10 + (c - '0');
            if (decimals)
                scale *= 10;
        }
        else if (c == '.')
            decimals = true;
        else if (c == '+' || c == '-')
            negative = c == '-';
    }
    return (negative ? -number : number) / scale;
}

static void remove_all(std::string& text, const std::string& part)
{
    // The search resumes at the erase point, so every non-overlapping occurrence goes: "A(R)B(R)"
    // becomes "AB".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at))
        text.erase(at, part.size());
}

void set_mnw_cpu(std::string model, int mhz)
{
    // Erasing from one character before the "@" drops the space too: "Model X CPU @ 2.80GHz"
    // becomes "Model X CPU". An "@" at the start empties the model.
    const size_t at = model.find('@');
    if (at != std::string::npos)
        model.erase(at == 0 ? 0 : at - 1);
    remove_all(model, "(R)");
    remove_all(model, "(TM)");
    // Example: 3400 MHz gives band 8, so the speed reads "3.2-3.6". 0 MHz, when no MHz line was
    // found, gives "0.0-0.4".
    const int band = mhz / 400;
    char speed[64];
    snprintf(speed, sizeof(speed), "%0.1f-%0.1f", band * 400 / 1000.0, (band * 400 + 400) / 1000.0);
    // snprintf stops at cpu_text's size, so a long model cuts off the end of the text.
    snprintf(mnw.cpu_text, sizeof(mnw.cpu_text), "%s - Speed: %s GHz - Cores: %d", model.c_str(), speed,
             UTL_count_processors());
}

void set_mnw_ram(int megabytes)
{
    static const struct
    {
        int up_to_megabytes;
        int ram_class;
    } s_classes[] = {{1024, 1}, {2048, 2},   {3072, 3},   {4096, 4},   {6144, 6},
                     {8192, 8}, {16384, 16}, {32768, 32}, {65536, 64}, {131072, 128}};
    // The bounds ascend, so the first match is the smallest class that holds the memory. 3000 MB
    // gives 3 and 5000 MB gives 6; above 131072 MB nothing is assigned.
    for (const auto& c : s_classes)
        if (megabytes <= c.up_to_megabytes)
        {
            mnw.ram_class = c.ram_class;
            return;
        }
}

static bool begins_with(const std::string& line, const char* start)
{
    // A line shorter than `start` simply compares unequal, so it gives false.
    return line.compare(0, strlen(start), start) == 0;
}

// Lines of `path` that begin with one of `starts`, each copied to the log with its line end; false when the
// file cannot be opened.
static bool log_lines(const char* path, std::initializer_list<const char*> starts,
                      std::vector<std::string>& lines)
{
    // The "e" mode (a glibc extension) opens the file close-on-exec.
    FILE* file = fopen(path, "re");
    if (file == nullptr)
        return false;
    char buffer[512];
    // A line longer than the buffer arrives in several pieces, and each piece is tested on its
    // own.
    while (fgets(buffer, sizeof(buffer), file) != nullptr)
    {
        const std::string line = buffer;
        for (const char* start : starts)
            if (begins_with(line, start))
                lines.push_back(line);
    }
    fclose(file);
    // The file is closed before the log lock is taken, and every kept line goes out under that one
    // lock.
    UTL_log_lock locker;
    for (const std::string& line : lines)
        xer << line;
    return true;
}

void MACIBM_read_machine_info(const char* cpuinfo_path, const char* meminfo_path)
{
    std::vector<std::string> lines;
    if (log_lines(cpuinfo_path, {"processor", "model name", "cpu MHz"}, lines))
    {
        // Without a model line the model stays "Unknown". With several processors, the last model
        // and MHz lines win.
        std::string model = "Unknown";
        int mhz = 0;
        for (const std::string& line : lines)
        {
            if (begins_with(line, "model name"))
                model = get_value_from_linux_cpuinfo(line);
            else if (begins_with(line, "cpu MHz"))
                mhz = static_cast<int>(cpuinfo_number(get_value_from_linux_cpuinfo(line)));
        }
        set_mnw_cpu(model, mhz);
    }
    else
    {
        UTL_log_lock locker;
        xer << "Unable to read CPU information.\n";
    }
    // Clearing the lines keeps the processor lines from being logged again with the memory lines.
    lines.clear();
    if (!log_lines(meminfo_path, {"MemTotal"}, lines))
    {
        UTL_log_lock locker;
        xer << "Unable to read mem information.\n";
    }
}

// ---- Tables ----

void MACIBM_fill_lookup_tables()
{
    // Seeding with 1 first makes randrat the same on every run. Scaling by 1/2^31 and 0.9999 keeps
    // each value in [0, 1) for glibc's RAND_MAX.
    srand(1);
    for (float& value : randrat)
        value = static_cast<float>(rand()) * (1.0f / 2147483648.0f) * 0.9999f;
    timeval now;
    gettimeofday(&now, nullptr);
    // The seed is the microseconds since the epoch, truncated to unsigned. It also sets how many
    // draws (seed % 1000) are thrown away.
    const unsigned seed = static_cast<unsigned>(now.tv_sec * 1000000LL + now.tv_usec);
    srand(seed);
    for (unsigned i = 0; i < seed % 1000; ++i)
        rand();
    // One unit in the last place above the float nearest to pi/180.
    const float degree = 0.017453294f;
    // Entry 0 is set exactly and entries 1 to 360 come from the constant, so each table fills 361
    // slots. lookup_sin[360] is near 0 but not exactly 0.
    lookup_sin[0] = 0;
    lookup_cos[0] = 1;
    for (int i = 1; i <= 360; ++i)
    {
        lookup_sin[i] = sinf(static_cast<float>(i) * degree);
        lookup_cos[i] = cosf(static_cast<float>(i) * degree);
    }
}

// ---- The start-up pictures and the interface sheet ----

// The fixed texture references of the pictures start-up loads.
static const int TEX_INTERFACE_SHEET = 451;
static const int TEX_LANGUAGE_SHEET = 452;
static const int TEX_WORLD_MAP = 470;
static const int TEX_BACKGROUND = 471;
static const int TEX_BANNER = 472;

namespace
{
struct sheet_colour
{
    int index, column, row; // the row counts from the bottom of the sheet
};
} // namespace

// Each entry reads one pixel for one colour-table index. Index 48 is not listed because it is
// derived after the loop.
static const sheet_colour s_sheet_colours[] = {
    {43, 319, 155}, {44, 319, 147}, {45, 319, 139}, {46, 319, 131}, {47, 319, 123},
    {49, 319, 115}, {50, 319, 107}, {51, 319, 99},  {52, 319, 91},  {54, 319, 83},
    {55, 319, 75},  {56, 319, 67},  {53, 395, 115},
};

bool MACIBM_take_interface_colours(const std::string& path)
{
    xmap_class map(path);
    // A path that cannot be mapped fails before decoding, and scratch_dx and scratch_dy stay
    // unchanged.
    if (map.start == nullptr)
        return false;
    TEX_image_desc desc;
    // Decodes into the shared scratch_array, which load_interface_sheet then passes to the texture
    // manager as "scratch_array-interface".
    unsigned char* pixels = scratch_array;
    if (!TEX_load_png(path, &map, pixels, TEX_GL_RGBA, 0, 0, png_alpha_exact, 0, desc, nullptr))
        return false;
    scratch_dx = desc.width;
    scratch_dy = desc.height;
    // The stride includes the decoder's row padding. Example: width 512 and pad 0 give a stride of
    // 2048, so entry (319, 155) lands at 155 * 2048 + 1276.
    const int stride = desc.width * 4 + desc.pad;
    for (const sheet_colour& entry : s_sheet_colours)
    {
        // An entry outside a smaller sheet is skipped, and its colour keeps its earlier value.
        if (entry.column >= desc.width || entry.row >= desc.height)
            continue;
        const unsigned char* pixel = pixels + entry.row * stride + entry.column * 4;
        colr.col_assign(entry.index, pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f);
    }
    // This runs after the loop, so it averages 44 and 47 as just read, or their older values if
    // they were skipped.
    colr.col_assign(48, (colr.rgb[44][0] + colr.rgb[47][0]) / 2, (colr.rgb[44][1] + colr.rgb[47][1]) / 2,
                    (colr.rgb[44][2] + colr.rgb[47][2]) / 2);
    return true;
}

// Step 32: the sheet decoded into the image buffer becomes texture 451; a sheet that cannot be read ends
// the program.
static void load_interface_sheet()
{
    // A fatal alert ends the program, so the texture load below only runs with the sheet decoded.
    if (!MACIBM_take_interface_colours("RESOURCE:interface.png"))
        MACIBM_alert(
            "I cannot open the graphics interface file!",
            "It seems that you have moved this program out of the Nimbrel-System folder!",
            "NO! NO! Create a shortcut if you want, but do not move the Nimbrel application itself out of "
            "the Nimbrel-System folder that it came in!",
            bmp_path, alert_mode_fatal);
    // Must come after the decode: the texture is made under the scratch_array name from what the
    // decode left there.
    tman.load_texture(tex_fail_silent, TEX_INTERFACE_SHEET, 0x200482, 2, "scratch_array-interface");
}

// Step 31: the world map, the background and the banner; a missing one ends the program through the texture's
// alert.
static void load_startup_pictures()
{
    tman.load_texture(tex_fail_alert, TEX_WORLD_MAP, 0x240482, 2, "RESOURCE:map.png");
    tman.load_texture(tex_fail_alert, TEX_BACKGROUND, 0x240481, 2, "RESOURCE:background.png");
    tman.load_texture(tex_fail_alert, TEX_BANNER, 0x240482, 2, "RESOURCE:banner.png");
}

std::string MACIBM_language_sheet_path(int lang)
{
    static const char* const s_sheets[] = {"English", "French", "German", "Russian", "Italian", "Spanish"};
    // Indexes below LANG_ENGLISH or past the six names fall back to English: 7 gives
    // "elements_English.png", while 3 gives "elements_Russian.png".
    const bool own = lang >= LANG_ENGLISH && lang < static_cast<int>(sizeof(s_sheets) / sizeof(s_sheets[0]));
    return std::string("RESOURCE:elements_") + s_sheets[own ? lang : LANG_ENGLISH] + ".png";
}

void MACIBM_load_language_sheet(int lang)
{
    // The sheet is loaded first, and the language is recorded as loaded only afterwards.
    tman.load_texture(tex_fail_alert, TEX_LANGUAGE_SHEET, 0x240482, 2, MACIBM_language_sheet_path(lang));
    MACIBM_note_language_sheet(lang);
}

void MACIBM_install_texture_hooks()
{
    // Built once, on the first call; later calls reinstall the same static object, so the pointer
    // the shell keeps stays valid. Shell hooks that change after the first call are not picked up.
    static const hl_frame_hooks s_frame = []
    {
        hl_frame_hooks hooks = MACIBM_shell_frame_hooks();
        hooks.delete_some_texes = TEX_obj::delete_some_texes;
        hooks.load_language_sheet = MACIBM_load_language_sheet;
        return hooks;
    }();
    MACIBM_set_frame_hooks(&s_frame);
}

// ---- The start-up progress frame ----

void MACIBM_show_init(const std::string& /*label*/, float* progress)
{
    // Frames asked for before the first legacy window are dropped, not drawn.
    if (!plot_init_lights)
        return;
    // Counts only calls without a progress value, across all callers, so each such call moves the
    // bar by 1%.
    static int s_calls = 0;
    // Before the first legacy window the screen's own coordinates are the window's.
    const float ox = wins.open_win == WIN_NONE ? 0.0f : -wins.win_x;
    const float oy = wins.open_win == WIN_NONE ? 0.0f : -wins.win_y;
    OGL_plot_back_col();
    BTN_frame2(18, ox + 10, oy + 31, 560, 200, "", 1);
    OGL_string(62, ox + 22, oy + 210, UTL_lookup_host(), 440, 0, JUST_LEFT, 1);
    // Example: the fifth call without progress shows 4 / 100 = 0.04. The first three calls are
    // raised to the 0.02 minimum, and from the 101st call on the bar stays full.
    const float done = progress != nullptr ? *progress : static_cast<float>(s_calls++) / 100.0f;
    const float shown = std::min(1.0f, std::max(0.02f, done));
    const float left = ox + 8, right = ox + 1016;
    // The bar spans x 8 to 1016. At 0.5, `filled` is 512, so the fill frame is centred at 260 and
    // is 504 wide (before the window offset).
    const float filled = left + shown * (right - left);
    BTN_frame1(5, (left + right) / 2, oy + 15, right - left, 62, 1);
    BTN_frame1(6, (left + filled) / 2, oy + 15, filled - left, 62, 1);
    OGL_sbuff();
}

// ---- Start-up ----

static const char* const s_graphics_lines[] = {
    "I could not set up the graphics for Nimbrel! I hope your monitor is at 1024x768 or higher! It must be!",
    "You do not meet the system requirements or you do not have OpenGL drivers or you entered a bad "
    "resolution in Nimbrel!",
    "You need at least 256 meg of RAM, 16 meg of VRAM, and OpenGl drivers for your 3-D accelerator card!",
    "If you reset the resolution, you can try launching Nimbrel again, since I am resetting Nimbrel to "
    "default resolution now."};

// Steps 1 to 13: the command line, the program's path, the log with its header, the machine
// description, the folder line and the option list.
static void start_log(int argc, const char* const* argv, bool* crash_reporter)
{
    *crash_reporter = FILE_start_log(argc, argv);
    // The fatal-signal flush is installed only when this run is not the crash reporter.
    if (!*crash_reporter)
        MACIBM_flush_log_on_fatal_signals();
    FILE_write_log_header();
    // Fixed values: the platform tag is always "LIN_64bit".
    mnw.is_64bit = 1;
    snprintf(mnw.platform_tag, sizeof(mnw.platform_tag), "LIN_%dbit", 64);
    MACIBM_read_machine_info("/proc/cpuinfo", "/proc/meminfo");
    write_folder_line();
    write_option_list();
}

// Steps 17 to 23: the display, the application delegate with its watches, the first window with its GL
// state, capability detection and pixel layout, the shared buffers and the number of windows. Without a
// first window the program ends with the graphics alert; any other caller is told so.
static bool open_window(bool program)
{
    MACIBM_open_display();
    // For the program a fatal alert ends the run, so the shared buffers are only set up once a
    // window exists.
    if (!MACIBM_make_first_window())
    {
        if (!program)
            return false;
        MACIBM_alert(s_graphics_lines[0], s_graphics_lines[1], s_graphics_lines[2], s_graphics_lines[3],
                     alert_mode_fatal);
    }
    OGL_init_shared_buffers();
    // With want_second at 0 there is one window, and with 1 there are two.
    cons.set_num_cons(cons.want_second + 1);
    return true;
}

// Step 36: a language the program offers, else the only one, else the user's choice.
static void settle_language()
{
    // UTL_lang_offered gives a language the program has, or LANG_NONE. Only LANG_NONE brings up
    // the language-choice box, with English set before it opens.
    mnw.lang = UTL_lang_offered(mnw.lang);
    if (mnw.lang == LANG_NONE)
    {
        mnw.lang = LANG_ENGLISH;
        MACIBM_alert("-", "-", "-", "-", alert_mode_language);
    }
}

static void start_networking()
{
    // A failure here only warns, and the libcurl and HTTP setup below still run.
    if (!PCSBSocket::StartupNetworking())
        MACIBM_alert("I could not initialize network services.",
                     "You can still fly, but you will not be able to use multiplayer or other network "
                     "features.",
                     "", "", alert_mode_warning);
    curl_global_init(CURL_GLOBAL_ALL);
    UTL_http_init();
}

// Steps 24 to 44, the program's own from the render settings on: the texture manager, the worker
// threads, the tables, the start-up pictures, legacy window -1, the language and networking.
static void finish_program(bool crash_reporter)
{
    // Comes before THREAD_make_workers, so threaded GL loading is already off when the workers are
    // made.
    if (crash_reporter)
        glExt.kill_threaded_avail_for_quorv();
    THREAD_make_workers();
    MACIBM_fill_lookup_tables();
    load_startup_pictures();
    load_interface_sheet();
    // Legacy window WIN_NONE starts only after the pictures and the sheet are loaded;
    // OGL_pix_specs(0) then sets up the viewport again.
    wins.start_win(WIN_NONE);
    OGL_pix_specs(0);
    // From here on alerts show in their box, so the crash window and the language box come after
    // this.
    ogl_inited = 1;
    if (crash_reporter)
        UTL_crash_report_show_modal_crash_win(cmdline.get_option("--report_crash"),
                                              cmdline.get_option("--dump_file"));
    settle_language();
    // The first frame already draws the window buttons of the language's sheet.
    MACIBM_load_language_sheet(mnw.lang);
    start_networking();
    pref.IO_set(pref_folder, 0, false, false);
    // One progress frame before the statistics, remote commands and profiler start, and one more
    // once the language is active.
    MACIBM_show_init("", nullptr);
    // Publishes the statistics built at load, including the render settings, after reno_init has
    // given them their values.
    UTL_stat::init_stats();
    UTL_remote_cmd::init_remote_cmds();
    UTL_profiler_init();
    keys.keys_io(0);
    MACIBM_setupforlang();
    MACIBM_show_init("", nullptr);
}

bool MACIBM_start(const hl_startup_desc& desc)
{
    // Installed first, before any step that may reach the shell through a hook.
    MACIBM_install_shell_hooks();
    // The texture manager's start-up lines go to the start-up screen's progress frame.
    tman_set_show_init_hook([](const std::string& text) { MACIBM_show_init(text, nullptr); });
    bool crash_reporter = false;
    if (desc.program)
    {
        start_log(desc.argc, desc.argv, &crash_reporter);
        THREAD_init();
    }
    // The windowed size is set for every caller, program or not.
    wins.x_res_wind = desc.width;
    wins.y_res_wind = desc.height;
    if (desc.program)
    {
        // The program fixes the texture resolution at 5 and asks for no antialiasing before the
        // first window is made.
        reno.tex_res = 5;
        reno.alias_req = 0;
        mnw.lang = LANG_NONE;
        mnw.lang = UTL_get_default_language();
    }
    // Only a non-program caller sees false; for the program, open_window ends the run instead.
    if (!open_window(desc.program))
        return false;
    // Runs after open_window, so init_from_gl reads a glExt already filled by the first window's
    // detection.
    if (desc.program)
        reno.reno_init();
    // For the program `textures` makes no difference: the texture manager always starts.
    if (desc.program || desc.textures)
        tman.TEX_init();
    // A tool or test stops here without the texture frame hooks, so it never loads pictures
    // between frames.
    if (!desc.program)
        return true;
    MACIBM_install_texture_hooks();
    finish_program(crash_reporter);
    return true;
}

void MACIBM_init(int argc, const char* const* argv)
{
    // Keeps the defaults: `program` and `textures` set, and the default window size.
    hl_startup_desc desc;
    desc.argc = argc;
    desc.argv = argv;
    MACIBM_start(desc);
}

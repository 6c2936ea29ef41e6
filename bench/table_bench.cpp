// The table widget scrolling over a long content: 100,000 rows of 4 columns (text, integer, two-decimal
// float and check cells) in a window the size of the screen, scrolled by 37 pixels a frame. Prints the CPU
// time of the main thread for the table's draw (column layout, the visible cells read from the content and
// drawn by kind, the context's flushes), median and 95th percentile over the frames; the buffer swap is not
// timed. Needs an X server (DISPLAY), as gui_bench does.
//
// Before the window opens: one completion keystroke in a texture cell of the property editor over a tree of
// 20,000 texture files (100 folders of 400 files, half of them text files): the filter's match and Tab over
// the names that the session's one scan found; wall-clock time, median and maximum over the keystrokes of
// a typed path; and the time of that scan, which a session pays once, when its list opens.
#include "bench/bench_window.h"
#include "core/GUI/gui_property_table.h"
#include "core/GUI/pnl_table.h"
#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_window.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int k_rows = 100000, k_columns = 4, k_frames = 400;
constexpr float k_row_height = 18.0f, k_scroll_step = 37.0f;

// Read-only cells computed from their row; every seventh row selected.
class bench_content : public pnl_table_content
{
public:
    int get_num_columns() override { return k_columns; }
    int get_num_rows() override { return k_rows; }
    void get_nth_cell(int column, int row, pnl_cell_content& cell) override
    {
        static const int kinds[k_columns] = {pnl_cell_text, pnl_cell_int, pnl_cell_float, pnl_cell_check};
        cell.type = kinds[column];
        cell.can_select = 1;
        cell.is_selected = row % 7 == 0;
        cell.indent_level = row % 3;
        cell.text_value = "record " + std::to_string(k_rows - row);
        cell.int_value = row * 13 % 1000;
        cell.float_value = float(row) * 0.25f;
        cell.precision = 2;
        ++reads;
    }
    void set_nth_cell(int, int, pnl_cell_content const&) override {}
    void select_cell(int, int) override {}
    void disclose_cell(int, int) override {}
    std::string get_nth_header(int) override { return std::string(); }
    int can_drag_to(int) override { return 0; }
    void do_drag_to(int) override {}
    int external_drag(int, int, float, float, float*, int) override { return 0; }

    long reads = 0;
};

double percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

constexpr int k_texture_folders = 100, k_files_per_folder = 400;

int remove_entry(const char* path, const struct stat*, int, FTW*)
{
    return remove(path);
}

// Every other file an image, in the three kinds and both cases; the rest text files.
std::string make_texture_tree()
{
    char pattern[] = "/tmp/table_bench_textures_XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return std::string();
    const std::string root = std::string(pattern) + "/";
    static const char* const kinds[] = {".png", ".DDS", ".bmp", ".txt"};
    for (int folder = 0; folder < k_texture_folders; ++folder)
    {
        const std::string dir = root + "area_" + std::to_string(folder) + "/";
        mkdir(dir.c_str(), 0755);
        for (int file = 0; file < k_files_per_folder; ++file)
            std::ofstream(dir + "tile_" + std::to_string(file) +
                          (file % 2 == 0 ? kinds[file % 6 / 2] : kinds[3]));
    }
    return root;
}

void completion_keystroke_figure()
{
    const std::string root = make_texture_tree();
    if (root.empty())
    {
        std::fprintf(stderr, "table_bench: no folder for the texture tree\n");
        return;
    }
    // A tree changed within the settling time is scanned again at every keystroke; the figure is for a
    // tree at rest, as a user's texture folder is.
    std::this_thread::sleep_for(std::chrono::nanoseconds(gui_texture_settle_ns + 100000000));
    gui_property_table_content content;
    std::vector<double> scans;
    for (int round = 0; round < 3; ++round)
    {
        const double start = bench_wall_ms();
        content.load_texture_names_from_dir(root);
        scans.push_back(bench_wall_ms() - start);
    }
    const std::string typed = "area_57/tile_3";
    std::vector<double> times;
    std::vector<std::string> items;
    for (int round = 0; round < 3; ++round)
    {
        for (size_t length = 1; length <= typed.size(); ++length)
        {
            std::string text = typed.substr(0, length);
            const double start = bench_wall_ms();
            gui_property_table_content::tex_filter_cb(text, items, &content);
            gui_property_table_content::tex_complete_cb(text, &content);
            times.push_back(bench_wall_ms() - start);
        }
    }
    std::printf("completion keystroke: %zu texture files, %.2f ms median, %.2f ms max over %zu keystrokes "
                "(%zu names left by the last)\n",
                content.texture_names.size(), percentile(times, 0.5), percentile(times, 1.0), times.size(),
                items.size());
    std::printf("texture folder scan: %.2f ms median of 3\n", percentile(scans, 0.5));
    nftw(root.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS);
}

} // namespace

int main()
{
    completion_keystroke_figure();
    // A window asked larger than the monitor is clamped to it: the window fills the screen.
    if (!bench_open_first_window("table_bench", 100000, 100000))
        return 1;
    const int width = wins.scr_w, height = wins.scr_h;
    wins.win_w = width;
    wins.win_h = height;

    bench_content content;
    pnl_table table(&content, k_row_height, nullptr, false);
    table.set_column_width(0, 200.0f, 1.0f);
    for (int column = 1; column < k_columns; ++column)
        table.set_column_width(column, 120.0f, 0.0f);
    const int visible[4] = {0, 0, width, height};
    const int total = int(float(k_rows) * k_row_height);

    std::vector<double> times;
    float scrolled = 0.0f;
    for (int frame = 0; frame <= k_frames; ++frame)
    {
        // The table's top starts at the window's top and moves up as the content scrolls down.
        const int top = height + int(scrolled);
        const int box[4] = {0, top - total, width, top};
        table.set_bounds(box[0], box[1], box[2], box[3]);
        const long reads_before = content.reads;
        const double start = bench_thread_cpu_ms();
        g_draw_context.start_using_ctx();
        table.draw(&g_draw_context, box, visible);
        g_draw_context.stop_using_ctx();
        const double spent = bench_thread_cpu_ms() - start;
        if (frame > 0) // the first frame loads the pictures and the fonts
            times.push_back(spent);
        if (frame == k_frames)
            std::printf("table_bench: %d rows x %d columns in a %d x %d window, %ld cells drawn a frame\n",
                        k_rows, k_columns, width, height, content.reads - reads_before);
        OGL_sbuff();
        scrolled = std::min(scrolled + k_scroll_step, float(total - height));
    }
    std::printf("scrolling frame: %.3f ms CPU median, %.3f ms 95th percentile, over %d frames\n",
                percentile(times, 0.5), percentile(times, 0.95), k_frames);
    g_draw_context.kill();
    g_vbo.kill();
    MACIBM_close_windows();
    return 0;
}

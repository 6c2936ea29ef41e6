// labels: unit
// Interface images without a window: the nine-slice index table, names for a scale, where an image is found
// ("pvr" asked as "dds", a "2x" base at scale 0.5, the program's built-in copy, also in place of a picture
// beside the program that cannot be read), the release rule, layouts along both axes, strips, palette
// colours and rectangles, the decorators' recordings, and a missing picture logging "Missing resource: %s"
// before the assertion alert (in a child process).
#include "core/GUI/GUI_decorators.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget_controller.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/TEX/TEX_dds.h"
#include "core/TEX/TEX_obj.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/files/FILE_ops.h"
#include "core/files/FILE_resource.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_alert.h"
#include "core/types/hl_globals.h"
#include "tests/gui/interface_image_folder.h"
#include "tests/support/test_log.h"
#include "tests/support/test_support.h"
#include "tools/art/nim_art_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// The registration runs during static initialisation, before any test, and Google Test takes
// ownership of the environment object passed to it.
testing::Environment* const s_log_environment = testing::AddGlobalTestEnvironment(new test_log_environment);

// Relative to the application folder: writes join it to `m_app`, and path checks look for it at
// the end of a texture's path.
const std::string k_folder = "Resources/bitmaps/interface/";

using pixel_fn = std::function<void(int x, int y, unsigned char* rgba)>;

// A private application folder with an empty interface folder, a GL state record over the stub GL of the
// render layer's tests (so recorded draws can be flushed), the texture manager's built-in textures, and an
// empty image cache afterwards.
class interface_images : public interface_image_folder
{
protected:
    // The label is passed to the shared folder fixture, which sets up the folders, GL record and
    // cleanup described above the class.
    interface_images() : interface_image_folder("gui_images") {}

    // A picture in the interface folder (or at `path` below the application folder), bottom row first.
    void picture(const std::string& path, int width, int height, const pixel_fn& paint)
    {
        // Each pixel takes four bytes (RGBA). Casting to `size_t` before multiplying keeps the
        // product out of `int` arithmetic.
        std::vector<unsigned char> pixels(size_t(width) * height * 4);
        // Pixel (x, y) lands at byte offset (y * width + x) * 4, so y = 0 is the first row
        // written. In a 32-wide picture, (3, 2) starts at byte 268.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                paint(x, y, &pixels[(size_t(y) * width + x) * 4]);
        // A fatal assertion inside a helper only returns from the helper, so the calling test goes
        // on but is marked failed.
        ASSERT_TRUE(write_png_to_disk(m_app + path, width, height, 4, pixels.data())) << path;
    }
    // Only the file's name, location and size matter to the tests that use it. The colour is
    // uniform and opaque so nothing depends on the content.
    void plain_picture(const std::string& name, int width, int height)
    {
        picture(k_folder + name, width, height,
                [](int, int, unsigned char* p)
                {
                    p[0] = p[1] = p[2] = 200;
                    p[3] = 255;
                });
    }

    // The vertices (x, y, s, t) of recorded draw `n`: the fan's, or those its indices name, in index order.
    std::vector<std::array<float, 4>> draw_vertices(size_t n) const
    {
        // Only the two draw kinds are collected, so `n` counts draws and skips colour, texture and
        // state commands.
        std::vector<const OGL_draw_context::ctx_cmd*> draws;
        for (const auto& cmd : m_dc.commands())
            if (cmd.kind == OGL_draw_context::CMD_DRAW_ARRAYS ||
                cmd.kind == OGL_draw_context::CMD_DRAW_ELEMENTS)
                draws.push_back(&cmd);
        std::vector<std::array<float, 4>> out;
        // An out-of-range `n` gives an empty list, so callers' size assertions fail rather than
        // reading past the commands.
        if (n >= draws.size())
            return out;
        // The vertex stream is packed four floats per vertex (x, y, s, t), and index draws read
        // `unsigned` indices.
        const float* v = m_dc.vertex_stream()->client_memory();
        const unsigned* ix = m_dc.index_stream()->client_memory();
        for (int k = 0; k < draws[n]->draw.count; ++k)
        {
            // Array draws take consecutive vertices starting at `first`. Element draws go through
            // the index stream, so an element draw with first 0 and count 54 reads `ix[0]` to
            // `ix[53]`.
            const unsigned at = draws[n]->kind == OGL_draw_context::CMD_DRAW_ARRAYS
                                    ? unsigned(draws[n]->draw.first + k)
                                    : ix[draws[n]->draw.first + k];
            // This reads at a stride of four floats, matching the vertex layout.
            out.push_back({v[4 * at], v[4 * at + 1], v[4 * at + 2], v[4 * at + 3]});
        }
        return out;
    }
    size_t draw_count() const
    {
        // Each command adds its comparison result, which is 1 for a draw and 0 otherwise.
        size_t n = 0;
        for (const auto& cmd : m_dc.commands())
            n += cmd.kind == OGL_draw_context::CMD_DRAW_ARRAYS ||
                 cmd.kind == OGL_draw_context::CMD_DRAW_ELEMENTS;
        return n;
    }
    const float* last_colour() const
    {
        // The last colour command in the recording wins. The result is null if none was recorded,
        // and callers assert on that before reading it.
        const float* colour = nullptr;
        for (const auto& cmd : m_dc.commands())
            if (cmd.kind == OGL_draw_context::CMD_COLOR)
                colour = cmd.color;
        return colour;
    }
    TEX_obj* last_texture() const
    {
        // As with the colour, the last texture command recorded wins, and the result is null when
        // there is none.
        TEX_obj* texture = nullptr;
        for (const auto& cmd : m_dc.commands())
            if (cmd.kind == OGL_draw_context::CMD_TEXTURE)
                texture = cmd.texture;
        return texture;
    }
};

// `s_indices` is the shared index table that nine-slice draws use. It holds 9 cells × 6 = 54
// entries.
TEST(nine_slice, IndexTableCutsTheGridIntoNineCellsOfTwoTrianglesWithOneWinding)
{
    // Cell (i, j) of the 3 x 3 cells has corners v = 4j + i, v + 1, v + 4, v + 5 of the 4 x 4 vertex grid.
    int k = 0;
    // Rows are the outer loop and columns the inner one, so the table is expected cell by cell,
    // bottom row first.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
        {
            // For cell (1, 2): v = 9, the corners are 9, 10, 13 and 14, and the expected indices
            // are {10, 9, 13, 10, 13, 14}.
            const unsigned v = unsigned(4 * j + i);
            const unsigned expected[6] = {v + 1, v, v + 4, v + 1, v + 4, v + 5};
            for (unsigned e : expected)
                EXPECT_EQ(s_indices[k++], e) << "cell " << i << "," << j;
        }
    // Every triangle turns the same way, so no cell is culled while its neighbour is drawn.
    auto cross = [](unsigned a, unsigned b, unsigned c)
    {
        // An index maps onto the 4 × 4 grid as x = index % 4 and y = index / 4.
        const int ax = int(a % 4), ay = int(a / 4), bx = int(b % 4), by = int(b / 4), cx = int(c % 4),
                  cy = int(c / 4);
        // This is the z component of (b − a) × (c − a). For the first triangle (1, 0, 4) it is
        // (−1)(1) − (0)(−1) = −1.
        return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    };
    // Eighteen triangles are two per cell. All must share the negative sign.
    for (int t = 0; t < 18; ++t)
        EXPECT_LT(cross(s_indices[3 * t], s_indices[3 * t + 1], s_indices[3 * t + 2]), 0) << "triangle " << t;
}

// Only scale 2.0 rewrites a name in these cases; 1.0 and 1.5 leave it unchanged.
TEST(image_names, NameForAScaleAndTheStandardLook)
{
    // "2x" goes before the last dot of the file part. A dot in a folder name ("dir.v") is not
    // used. A name with no dot gets "2x." appended, and an empty name stays empty.
    const struct
    {
        const char* name;
        float scale;
        const char* expected;
    } cases[] = {{"a.png", 2.0f, "a2x.png"},    {"a.png", 1.0f, "a.png"},
                 {"a.png", 1.5f, "a.png"},      {"", 2.0f, ""},
                 {"plain", 2.0f, "plain2x."},   {"dir.v/b.dds", 2.0f, "dir.v/b2x.dds"},
                 {"a.b.png", 2.0f, "a.b2x.png"}};
    for (const auto& c : cases)
        EXPECT_EQ(gui_scale_res_path(c.name, c.scale), c.expected) << c.name << " at " << c.scale;

    // The standard look starts at scale 1, and its getters return the bare file names.
    EXPECT_EQ(g_pln_theme.get_scale(), 1.0f);
    EXPECT_EQ(g_pln_theme.get_scroll_btn_v(), "scroll_btn_v.png");
    EXPECT_EQ(g_pln_theme.get_scrollbar_thumb_h(), "scrollbar_thumb_h.png");
    // The ten names of the standard look are read straight from the theme's fields.
    const char* const names[10] = {g_pln_theme.scroll_btn_v,      g_pln_theme.scroll_btn_h,
                                   g_pln_theme.scrollbar_v,       g_pln_theme.scrollbar_h,
                                   g_pln_theme.scrollbar_thumb_v, g_pln_theme.scrollbar_thumb_h,
                                   g_pln_theme.scrollbar_corner,  g_pln_theme.section_disclosure,
                                   g_pln_theme.splitter_v,        g_pln_theme.splitter_h};
    // The program carries every image of the standard look.
    for (const char* name : names)
    {
        // `size` is only filled in by the lookup; the check here is just that a built-in copy
        // exists.
        int size = 0;
        EXPECT_NE(UTL_resource_get_memory(name, size), nullptr) << name;
    }
}

// Ends with "Resources/bitmaps/interface/" + file, or is the given built-in or own path.
std::string tex_path(const std::string& name)
{
    // A null texture prints as "(none)", so a failed expectation shows a readable value instead of
    // crashing.
    TEX_obj* tex = gui_get_resource_tex_obj(name);
    return tex ? tex->path : std::string("(none)");
}

bool ends_with(const std::string& text, const std::string& tail)
{
    // This is false when the tail is longer than the text, which keeps `compare` from being given
    // a negative start.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// This covers the pvr-to-dds rewrite, the fallback from a 2x name to its base, a name that is only
// "2x", a folder of the program's own, and the built-in copy.
TEST_F(interface_images, WhereEachNameIsLookedForAndTheSizeItReports)
{
    // The base picture for the 2x fallback. Its size is 10 × 6, so the 2x name should report 20 ×
    // 12.
    plain_picture("knob.png", 10, 6);
    // A file literally named "2x.png" checks that a name which is nothing but "2x" is found as
    // itself.
    plain_picture("2x.png", 4, 4);
    // This is 4 × 4 RGBA at 4 bytes each, 64 bytes, all set to 128.
    const std::vector<unsigned char> block(4 * 4 * 4, 128);
    TEX_image_desc desc;
    // The comma operator sets the three fields in one statement.
    desc.format = TEX_GL_RGBA, desc.width = 4, desc.height = 4;
    // A dds beside the png of the same base name, for the ".pvr" lookup to find.
    ASSERT_TRUE(TEX_save_dds(m_app + k_folder + "knob.dds", block.data(), desc));
    // This folder lies directly under the application folder, outside the interface folder.
    ASSERT_EQ(make_folder(m_app + "own"), 0);
    picture("own/thing.png", 6, 2, [](int, int, unsigned char* p) { p[0] = p[1] = p[2] = p[3] = 255; });

    // There is no "knob.pvr" on disk, so a ".pvr" name is looked for as ".dds".
    EXPECT_TRUE(ends_with(tex_path("knob.pvr"), k_folder + "knob.dds")) << tex_path("knob.pvr");
    // No knob2x.png exists, so the plain knob.png stands in for it.
    EXPECT_TRUE(ends_with(tex_path("knob2x.png"), k_folder + "knob.png"));
    EXPECT_TRUE(ends_with(tex_path("2x.png"), k_folder + "2x.png"));
    EXPECT_TRUE(ends_with(tex_path("own/thing.png"), "own/thing.png"));
    // The name is absent from disk, so the texture's path carries the "RESOURCE:" prefix of a
    // built-in copy.
    EXPECT_EQ(tex_path("scrollbar_v.png"), "RESOURCE:scrollbar_v.png") << "not on disk: the built-in copy";

    const struct
    {
        const char* name;
        int x, y;
    } sizes[] = {{"knob.png", 10, 6}, {"knob2x.png", 20, 12}, {"2x.png", 4, 4}, {"own/thing.png", 6, 2}};
    for (const auto& c : sizes)
    {
        EXPECT_EQ(gui_resource_x(c.name), c.x) << c.name;
        EXPECT_EQ(gui_resource_y(c.name), c.y) << c.name;
    }
    // Each toolkit image's built-in copy must report the width its art layout entry lists. This
    // loop also fetches every one of them into the cache.
    for (const nim_art::art_toolkit_image& image : nim_art::k_toolkit_images)
        EXPECT_EQ(gui_resource_x(image.name), image.width) << image.name;
    // The cache keys on the rewritten name, "2x" kept: knob.dds, knob.png, knob2x.png, 2x.png, own/thing.png,
    // scrollbar_v.png and the other built-in images.
    EXPECT_TRUE(gui_resource_exists("knob.dds"));
    // This is true because it is found through knob.dds.
    EXPECT_TRUE(gui_resource_exists("knob.pvr"));
    // The five on-disk names each have an entry, and the other entries come from the toolkit
    // images fetched above.
    EXPECT_EQ(gui_cached_resource_count(), 5 + int(std::size(nim_art::k_toolkit_images)));
}

// These cases check that a real 2x file beats the doubled base picture, and that the doubled base
// is used only when no 2x file exists.
TEST_F(interface_images, ATwiceSizedNameIsItsOwnDrawingWhenOneExists)
{
    plain_picture("disc.png", 10, 6);
    // 22 × 14 is deliberately not double 10 × 6 (that would be 20 × 12), so the reported size
    // proves the 2x file itself was used.
    plain_picture("disc2x.png", 22, 14);
    plain_picture("lone.png", 7, 5);
    EXPECT_TRUE(ends_with(tex_path("disc2x.png"), k_folder + "disc2x.png"));
    // No lone2x.png exists, so it reports 14 × 10, double lone.png's 7 × 5.
    EXPECT_TRUE(ends_with(tex_path("lone2x.png"), k_folder + "lone.png"));
    const struct
    {
        const char* name;
        int x, y;
    } sizes[] = {{"disc.png", 10, 6}, {"disc2x.png", 22, 14}, {"lone2x.png", 14, 10}};
    for (const auto& c : sizes)
    {
        EXPECT_EQ(gui_resource_x(c.name), c.x) << c.name;
        EXPECT_EQ(gui_resource_y(c.name), c.y) << c.name;
    }
    // The program's own pictures carry their twice-sized drawings.
    EXPECT_EQ(tex_path("dropdown2x.png"), "RESOURCE:dropdown2x.png");
    // Each built-in 2x drawing is exactly twice its plain drawing along the checked axis.
    EXPECT_EQ(gui_resource_x("dropdown2x.png"), 2 * gui_resource_x("dropdown.png"));
    EXPECT_EQ(tex_path("splitter_v2x.png"), "RESOURCE:splitter_v2x.png");
    EXPECT_EQ(gui_resource_x("splitter_v2x.png"), 2 * gui_resource_x("splitter_v.png"));
    EXPECT_EQ(gui_resource_y("section_disclosure2x.png"), 2 * gui_resource_y("section_disclosure.png"));
}

// A picture beside the program that cannot be read gives way to the program's built-in copy, at the built-in
// size and without an alert; a "2x" name whose own drawing and plain file both lie unreadable beside the
// program takes its built-in own drawing.
TEST_F(interface_images, AnUnreadablePictureBesideTheProgramGivesWayToTheBuiltInCopy)
{
    // dropdown2x.png has both its own drawing and its plain file planted, so neither can be read
    // from disk and the built-in 2x copy must win.
    const struct
    {
        const char* name;
        std::vector<std::string> planted; // the files written beside the program
    } images[] = {{"scrollbar_v.png", {"scrollbar_v.png"}},
                  {"dropdown2x.png", {"dropdown2x.png", "dropdown.png"}}};
    // Each kind is made from the built-in bytes. "cut short" keeps the first half, so the
    // signature and header stay whole.
    const struct
    {
        const char* kind;
        std::function<std::string(const std::string&)> bytes; // of the built-in copy
    } kinds[] = {{"no picture", [](const std::string&) { return std::string("not a picture at all"); }},
                 {"cut short", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
                 {"empty", [](const std::string&) { return std::string(); }}};
    // These sizes are taken before anything is planted, so they are the built-in copies' sizes
    // that every kind must match.
    std::vector<std::pair<int, int>> sizes;
    for (const auto& image : images)
        sizes.push_back({gui_resource_x(image.name), gui_resource_y(image.name)});
    std::vector<std::string> alerts;
    // Alerts are recorded instead of shown, so a stray alert cannot block the test. Their first
    // lines are kept for the final check.
    MACIBM_alert_set_recorder([&alerts](const alert_record& record) { alerts.push_back(record.line1); });
    for (const auto& kind : kinds)
    {
        SCOPED_TRACE(kind.kind);
        // A frame with no fetches followed by a purge empties the cache. Without it, the next
        // lookup would reuse the texture cached for the previous kind instead of meeting the newly
        // planted file.
        gui_mark_frame();
        gui_purge_unused();
        for (size_t i = 0; i < std::size(images); ++i)
        {
            for (const std::string& file : images[i].planted)
            {
                int size = 0;
                // Each planted file is the corrupted form of that same file's built-in copy.
                const char* builtin = UTL_resource_get_memory(file, size);
                ASSERT_NE(builtin, nullptr) << file;
                ASSERT_TRUE(test_write_file(m_app + k_folder + file, kind.bytes(std::string(builtin, size))));
            }
            EXPECT_TRUE(gui_resource_exists(images[i].name));
            // Each kind must still end at the built-in texture, under the "RESOURCE:" prefix and
            // the name as asked.
            EXPECT_EQ(tex_path(images[i].name), std::string("RESOURCE:") + images[i].name);
            EXPECT_EQ(gui_resource_x(images[i].name), sizes[i].first) << images[i].name;
            EXPECT_EQ(gui_resource_y(images[i].name), sizes[i].second) << images[i].name;
        }
    }
    // The recorder is cleared before the check, so later tests get the normal alert handling.
    MACIBM_alert_set_recorder({});
    // The streamed message is only evaluated when the expectation fails, which is exactly when the
    // list is non-empty.
    EXPECT_TRUE(alerts.empty()) << alerts.front();
}

// With no built-in copy to fall back on, an unreadable picture ends at the loader's alert naming the file,
// and the frames that alert's box may draw find no cache entry without a texture.
void check_loader_alert(const alert_record& record)
{
    // Returning lets the loader go on past its reader's warning to the fatal alert.
    if (record.mode != alert_mode_fatal)
        return; // the reader's own warning comes first
    // The cached count goes into the output. The death test's pattern demands "cached=0", so no
    // entry without a texture may be left in the cache.
    std::fprintf(stderr, "loader-alert %s cached=%d\n", record.line4.c_str(), gui_cached_resource_count());
    std::fflush(stderr);
    // `_exit` ends the child at once with code 7, skipping `atexit` handlers and static
    // destructors.
    _exit(7);
}

// knob.png has no built-in copy, so nothing can stand in for the unreadable file.
TEST_F(interface_images, AnUnreadablePictureWithoutABuiltInCopyEndsAtTheLoadersAlert)
{
    // The bytes are no picture at all, and the file sits in the interface folder.
    ASSERT_TRUE(test_write_file(m_app + k_folder + "knob.png", "not a picture at all"));
    // The block runs in a child process, so its exit leaves this process untouched. The pattern is
    // matched against the child's stderr.
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(check_loader_alert);
            gui_resource_x("knob.png");
        },
        testing::ExitedWithCode(7), "loader-alert .*Resources/bitmaps/interface/knob.png cached=0");
}

// The cache keeps an image only if it was fetched since the last frame mark, and the texture
// manager drops the texture along with it.
TEST_F(interface_images, AnImageLivesExactlyAsLongAsEveryFrameFetchesIt)
{
    plain_picture("a.png", 8, 8);
    plain_picture("b.png", 8, 8);
    // b.png exists on disk and c.png does not.
    EXPECT_TRUE(gui_resource_exists("b.png"));
    EXPECT_FALSE(gui_resource_exists("c.png"));
    EXPECT_EQ(gui_cached_resource_count(), 0) << "asking whether an image exists caches nothing";

    // Both images are fetched within the marked frame, so the purge keeps both: a by its texture,
    // b by its size query.
    gui_mark_frame();
    gui_get_resource_tex_obj("a.png");
    gui_resource_x("b.png");
    gui_purge_unused();
    EXPECT_EQ(gui_cached_resource_count(), 2);
    // b's texture path is kept, so its entry in the texture manager can be watched after the cache
    // lets go.
    const std::string b_path = gui_get_resource_tex_obj("b.png")->path;
    EXPECT_EQ(tman.path_map.count(b_path), 1u);

    // Only a is fetched in this frame, so the purge drops b. Its `path_map` entry disappears too,
    // which shows the cache held the last reference.
    gui_mark_frame();
    gui_get_resource_tex_obj("a.png");
    gui_purge_unused();
    EXPECT_EQ(gui_cached_resource_count(), 1);
    EXPECT_EQ(tman.path_map.count(b_path), 0u) << "the texture went with the cache's reference";

    // b is fetched again in a fresh frame, so it is loaded again from disk.
    gui_mark_frame();
    EXPECT_EQ(gui_resource_y("b.png"), 8) << "loaded again";
    EXPECT_EQ(tman.path_map.count(b_path), 1u);

    // The counter wraps after 256 frames and keeps counting.
    const unsigned char start = gui_current_frame();
    // The frame counter is an `unsigned char`, so 256 marks bring it back to where it started.
    for (int i = 0; i < 256; ++i)
        gui_mark_frame();
    EXPECT_EQ(gui_current_frame(), start);
}

// The image is fetched without a frame mark, and no widget fetches it during the pass.
TEST_F(interface_images, TheControllerStacksFramePassReleasesImagesItDidNotUse)
{
    plain_picture("a.png", 8, 8);
    gui_get_resource_tex_obj("a.png");
    ASSERT_EQ(gui_cached_resource_count(), 1);
    const unsigned char before = gui_current_frame();
    gui_widget_controller::do_widgets_per_frame();
    // The cast wraps the expected value, so a counter at 255 is expected to become 0.
    EXPECT_EQ(gui_current_frame(), static_cast<unsigned char>(before + 1)) << "the pass starts a frame";
    EXPECT_EQ(gui_cached_resource_count(), 0) << "and ends it with the purge";
}

// One row of the layout table: an outer box, a cell of a cols × rows grid over the texture, the
// horizontal and vertical position modes, and the expected grid lines.
struct layout_case
{
    const char* label;
    const char* name;
    // The order is left, bottom, right, top; y grows upwards, as the expected y lines show.
    int box[4];
    // The zero-based cell within a grid of `cols` × `rows` cells over the texture. One cell of two
    // across takes the texture's right half, so its s starts at 0.5.
    int col, row, cols, rows;
    pos_t h, v;
    bool keep_aspect;
    // These are four grid lines per axis. On p.png (32 × 16) the caps are 11 px wide and the
    // middle 10 px wide, and vertically the caps are 5 px and the middle 6 px. So a box from 100
    // to 200 gets x lines at 100, 111, 189 and 200.
    float x[4], y[4], s[4], t[4];
};

// Pictures: "p.png" 32 x 16, "wide.png" 64 x 32, "p2x.png" the same 32 x 16 at scale 0.5. Every texture is
// the picture's own size, so s and t run over 0..1.
const layout_case k_layouts[] = {
    {"nine-slice on the natural size draws 1:1",
     "p.png",
     {100, 50, 132, 66},
     0,
     0,
     1,
     1,
     pos_stretch,
     pos_stretch,
     false,
     {100, 111, 121, 132},
     {50, 55, 61, 66},
     {0, 11 / 32.f, 21 / 32.f, 1},
     {0, 5 / 16.f, 11 / 16.f, 1}},
    {"nine-slice on a wider box widens only the middle",
     "p.png",
     {100, 50, 200, 66},
     0,
     0,
     1,
     1,
     pos_stretch,
     pos_stretch,
     false,
     {100, 111, 189, 200},
     {50, 55, 61, 66},
     {0, 11 / 32.f, 21 / 32.f, 1},
     {0, 5 / 16.f, 11 / 16.f, 1}},
    {"scaling cuts the texture in thirds",
     "p.png",
     {0, 0, 90, 60},
     0,
     0,
     1,
     1,
     pos_scale,
     pos_scale,
     false,
     {0, 30, 60, 90},
     {0, 20, 40, 60},
     {0, 1 / 3.f, 2 / 3.f, 1},
     {0, 1 / 3.f, 2 / 3.f, 1}},
    {"keep aspect: 2:1 in a square is centred vertically",
     "wide.png",
     {0, 0, 100, 100},
     0,
     0,
     1,
     1,
     pos_scale,
     pos_scale,
     true,
     {0, 33, 67, 100},
     {25, 42, 58, 75},
     {0, 0.33f, 0.67f, 1},
     {0, 0.34f, 0.66f, 1}},
    {"centred with an odd leftover moves right by the floor of half",
     "p.png",
     {10, 0, 53, 16},
     0,
     0,
     1,
     1,
     pos_center,
     pos_start,
     false,
     {15, 26, 36, 47},
     {0, 5, 11, 16},
     {0, 11 / 32.f, 21 / 32.f, 1},
     {0, 5 / 16.f, 11 / 16.f, 1}},
    {"against the end edges",
     "p.png",
     {0, 0, 50, 40},
     0,
     0,
     1,
     1,
     pos_end,
     pos_end,
     false,
     {18, 29, 39, 50},
     {24, 29, 35, 40},
     {0, 11 / 32.f, 21 / 32.f, 1},
     {0, 5 / 16.f, 11 / 16.f, 1}},
    {"second of two cells across",
     "p.png",
     {0, 0, 40, 40},
     1,
     0,
     2,
     1,
     pos_start,
     pos_start,
     false,
     {0, 5, 11, 16},
     {0, 5, 11, 16},
     {0.5f, 0.5f + 5 / 32.f, 0.5f + 11 / 32.f, 1},
     {0, 5 / 16.f, 11 / 16.f, 1}},
    {"a 2x name reports twice its pixels",
     "p2x.png",
     {0, 0, 100, 100},
     0,
     0,
     1,
     1,
     pos_start,
     pos_start,
     false,
     {0, 21, 43, 64},
     {0, 11, 21, 32},
     {0, 21 / 64.f, 43 / 64.f, 1},
     {0, 11 / 32.f, 21 / 32.f, 1}},
};

// The table's p2x.png case has no file; it is drawn from p.png at scale 0.5 and reports 64 × 32.
TEST_F(interface_images, LayoutsPlaceTheCellAndItsTextureAsThePositionsSay)
{
    plain_picture("p.png", 32, 16);
    plain_picture("wide.png", 64, 32);
    for (const layout_case& c : k_layouts)
    {
        SCOPED_TRACE(c.label);
        gui_image_layout out;
        // On success, `out` holds the four x, y, s and t lines for the chosen cell and modes.
        ASSERT_TRUE(gui_layout_resource(c.name, c.box[0], c.box[1], c.box[2], c.box[3], c.col, c.row, c.cols,
                                        c.rows, c.h, c.v, c.keep_aspect, out));
        for (int i = 0; i < 4; ++i)
        {
            // Half a pixel of tolerance covers rounded centring, such as 33 and 67 for thirds of
            // 100. For s and t the tolerance is 0.01.
            EXPECT_NEAR(out.x[i], c.x[i], 0.5f) << "x" << i;
            EXPECT_NEAR(out.y[i], c.y[i], 0.5f) << "y" << i;
            EXPECT_NEAR(out.s[i], c.s[i], 0.01f) << "s" << i;
            EXPECT_NEAR(out.t[i], c.t[i], 0.01f) << "t" << i;
        }
        // `covered` is the outer rectangle: the first and last grid lines, truncated to ints.
        int covered[4];
        gui_calc_textured_bounds(c.name, c.box[0], c.box[1], c.box[2], c.box[3], c.col, c.row, c.cols, c.rows,
                                 c.h, c.v, c.keep_aspect, covered);
        EXPECT_EQ(covered[0], int(c.x[0]));
        EXPECT_EQ(covered[1], int(c.y[0]));
        EXPECT_EQ(covered[2], int(c.x[3]));
        EXPECT_EQ(covered[3], int(c.y[3]));
    }
}

TEST_F(interface_images, AGridOfNoColumnsOrRowsDrawsNothing)
{
    plain_picture("p.png", 32, 16);
    // A zero count on either axis, or both, makes an empty grid.
    const int grids[][2] = {{0, 1}, {1, 0}, {0, 0}};
    for (const auto& grid : grids)
    {
        gui_image_layout out;
        EXPECT_FALSE(gui_layout_resource("p.png", 0, 0, 50, 50, 0, 0, grid[0], grid[1], pos_stretch,
                                         pos_stretch, false, out));
        gui_plot_resource(&m_dc, "p.png", 0, 0, 50, 50, 0, 0, grid[0], grid[1], pos_stretch, pos_stretch,
                          false);
        gui_horizontal_tile(&m_dc, "p.png", 0, 0, 50, 50, 0, 0, grid[0], grid[1]);
        gui_vertical_tile(&m_dc, "p.png", 0, 0, 50, 50, 0, 0, grid[0], grid[1]);
        int covered[4];
        // The box starts at (7, 9), and an empty grid must report a rectangle of no width and no
        // height.
        gui_calc_textured_bounds("p.png", 7, 9, 50, 50, 0, 0, grid[0], grid[1], pos_stretch, pos_stretch,
                                 false, covered);
        EXPECT_EQ(covered[0], covered[2]);
        EXPECT_EQ(covered[1], covered[3]);
    }
    // None of the three drawing calls may record a draw for an empty grid.
    EXPECT_EQ(draw_count(), 0u);
}

TEST_F(interface_images, NineSliceDrawIsSixteenVerticesOverTheLayoutGrid)
{
    plain_picture("p.png", 32, 16);
    // The trailing 0.5 is the opacity, checked against the recorded colour below.
    gui_plot_resource(&m_dc, "p.png", 100, 50, 200, 66, 0, 0, 1, 1, pos_stretch, pos_stretch, false, 70,
                      0.5f);
    ASSERT_EQ(draw_count(), 1u);
    const auto vertices = draw_vertices(0);
    // 54 vertices are the 18 triangles of the index table, each vertex written out through its
    // index.
    ASSERT_EQ(vertices.size(), 54u);
    gui_image_layout layout;
    ASSERT_TRUE(
        gui_layout_resource("p.png", 100, 50, 200, 66, 0, 0, 1, 1, pos_stretch, pos_stretch, false, layout));
    // Index v picks column v % 4 and row v / 4 of the layout. So every drawn vertex must sit
    // exactly on the grid that `gui_layout_resource` reports for the same call.
    for (size_t k = 0; k < 54; ++k)
    {
        const unsigned v = s_indices[k];
        EXPECT_EQ(vertices[k][0], layout.x[v % 4]);
        EXPECT_EQ(vertices[k][1], layout.y[v / 4]);
        EXPECT_EQ(vertices[k][2], layout.s[v % 4]);
        EXPECT_EQ(vertices[k][3], layout.t[v / 4]);
    }
    EXPECT_EQ(last_texture(), gui_get_resource_tex_obj("p.png"));
    ASSERT_NE(last_colour(), nullptr);
    EXPECT_EQ(last_colour()[3], 0.5f);
}

// The texel box is left, bottom, right, top, in the sizes the image reports. For p.png (32 × 16),
// {8, 4, 24, 16} gives s 0.25 to 0.75 and t 0.25 to 1.
TEST_F(interface_images, RegionsMapTheirTexelBoxInReportedPixels)
{
    plain_picture("p.png", 32, 16);
    const struct
    {
        const char* name;
        int texels[4];
        float s_left, t_bottom, s_right, t_top;
    } cases[] = {{"p.png", {8, 4, 24, 16}, 0.25f, 0.25f, 0.75f, 1.0f},
                 {"p2x.png", {16, 8, 64, 32}, 0.25f, 0.25f, 1.0f, 1.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recording is reset between cases, as reading draw 0 for this case relies on.
        m_dc.stop_using_ctx();
        gui_plot_resource_region(&m_dc, c.name, 10, 20, 50, 60, c.texels[0], c.texels[1], c.texels[2],
                                 c.texels[3]);
        const auto v = draw_vertices(0);
        ASSERT_EQ(v.size(), 6u);
        // Triangles (0, 1, 2) and (0, 2, 3) over the corners (left, bottom), (left, top), (right, top),
        // (right, bottom).
        const float want[6][4] = {{10, 20, c.s_left, c.t_bottom}, {10, 60, c.s_left, c.t_top},
                                  {50, 60, c.s_right, c.t_top},   {10, 20, c.s_left, c.t_bottom},
                                  {50, 60, c.s_right, c.t_top},   {50, 20, c.s_right, c.t_bottom}};
        for (int k = 0; k < 6; ++k)
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(v[k][i], want[k][i]) << "vertex " << k << " value " << i;
        const float* colour = last_colour();
        ASSERT_NE(colour, nullptr);
        // Each channel is at most 1, so a sum of 4 means all four are 1.
        EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "opaque white";
    }
}

// Each background mode is checked by comparing its draw against the layout made with the mode's
// expected pair of positions.
TEST_F(interface_images, BackgroundModesPickTheirPositionPairs)
{
    plain_picture("bg.png", 16, 8);
    const struct
    {
        int mode;
        pos_t h, v;
    } modes[] = {{0, pos_stretch, pos_center}, {1, pos_center, pos_stretch}, {2, pos_stretch, pos_stretch},
                 {3, pos_scale, pos_scale},    {9, pos_stretch, pos_center}, {-1, pos_stretch, pos_center}};
    for (const auto& m : modes)
    {
        SCOPED_TRACE(m.mode);
        m_dc.stop_using_ctx();
        gui_plot_bkgnd(&m_dc, "bg.png", bkgnd_mode_t(m.mode), 0, 0, 100, 60, 0.5f);
        ASSERT_EQ(draw_count(), 1u);
        int covered[4];
        gui_calc_textured_bounds("bg.png", 0, 0, 100, 60, 0, 0, 1, 1, m.h, m.v, false, covered);
        const auto v = draw_vertices(0);
        // The drawn extents are gathered from every vertex and compared, truncated, with the
        // bounds for the expected pair.
        float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
        for (const auto& vertex : v)
            lo_x = std::min(lo_x, vertex[0]), hi_x = std::max(hi_x, vertex[0]),
            lo_y = std::min(lo_y, vertex[1]), hi_y = std::max(hi_y, vertex[1]);
        EXPECT_EQ(int(lo_x), covered[0]);
        EXPECT_EQ(int(lo_y), covered[1]);
        EXPECT_EQ(int(hi_x), covered[2]);
        EXPECT_EQ(int(hi_y), covered[3]);
        // The inner grid lines tell stretching (fixed caps) from scaling (thirds).
        gui_image_layout layout;
        ASSERT_TRUE(gui_layout_resource("bg.png", 0, 0, 100, 60, 0, 0, 1, 1, m.h, m.v, false, layout));
        // Every vertex must lie on one of the expected layout's lines, so a stretch and a scale
        // with the same outer box still tell apart.
        for (const auto& vertex : v)
        {
            EXPECT_NE(std::find(layout.x, layout.x + 4, vertex[0]), layout.x + 4) << vertex[0];
            EXPECT_NE(std::find(layout.y, layout.y + 4, vertex[1]), layout.y + 4) << vertex[1];
        }
        EXPECT_EQ(last_colour()[3], 0.5f);
    }
    m_dc.stop_using_ctx();
    // An empty name skips the draw entirely.
    gui_plot_bkgnd(&m_dc, "", bkgnd_scale, 0, 0, 100, 60, 1.0f);
    EXPECT_EQ(draw_count(), 0u) << "an empty name draws nothing and reports nothing";
}

// The x ranges and first texel columns of a strip's quads, in drawing order.
struct quad_span
{
    // `from` and `to` are pixel x positions. `s` is in texels and is divided by the 32-texel width
    // in the checks.
    float from, to, s;
};

TEST_F(interface_images, StripsRepeatTheMiddleThirdBetweenTheCaps)
{
    // In a 60-wide box, the 11-pixel caps leave 38 pixels. Three whole 10-pixel middles fit (41 px
    // so far), then the right cap takes 41 to 52, and 8 pixels stay undrawn.
    plain_picture("strip.png", 32, 8); // L 32: middle 10, caps 11 and 11
    const struct
    {
        int width;
        std::vector<quad_span> quads;
    } cases[] = {
        {60, {{0, 11, 0}, {11, 21, 11}, {21, 31, 11}, {31, 41, 11}, {41, 52, 21}}},
        {15, {{0, 11, 0}, {11, 22, 21}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        m_dc.stop_using_ctx();
        gui_horizontal_tile(&m_dc, "strip.png", 0, 5, c.width, 13, 0, 0, 1, 1);
        ASSERT_EQ(draw_count(), c.quads.size());
        for (size_t q = 0; q < c.quads.size(); ++q)
        {
            const auto v = draw_vertices(q);
            ASSERT_EQ(v.size(), 6u);
            // The quad's first vertex is its bottom left and its third is its top right.
            EXPECT_EQ(v[0][0], c.quads[q].from) << "quad " << q; // (0, 1, 2): first is the bottom left
            EXPECT_EQ(v[2][0], c.quads[q].to) << "quad " << q;
            EXPECT_FLOAT_EQ(v[0][2], c.quads[q].s / 32) << "quad " << q;
            // The s span equals the pixel span divided by 32, so each pixel takes exactly one
            // texel.
            EXPECT_FLOAT_EQ(v[2][2] - v[0][2], (c.quads[q].to - c.quads[q].from) / 32) << "texel per pixel";
            EXPECT_EQ(v[1][1], 13.0f) << "as tall as the box";
        }
    }
    // The vertical strip stacks the same parts upwards.
    plain_picture("vstrip.png", 8, 32);
    m_dc.stop_using_ctx();
    // In the 40-tall box, the caps take 22 pixels and leave 18, so exactly one middle fits: three
    // draws, with the middle starting at y 11 and the top cap ending at 32.
    gui_vertical_tile(&m_dc, "vstrip.png", 3, 0, 11, 40, 0, 0, 1, 1);
    ASSERT_EQ(draw_count(), 3u);
    EXPECT_EQ(draw_vertices(1)[0][1], 11.0f);
    EXPECT_EQ(draw_vertices(2)[1][1], 32.0f);
    EXPECT_EQ(draw_vertices(2)[2][0], 11.0f) << "as wide as the box";
}

// A palette beside the program that cannot be decoded gives way to the built-in copy, without an alert. It
// runs before the palette is first decoded in this program, so that the child decodes it again.
void report_palette_alert(const alert_record& record)
{
    // Any alert reaches this recorder and exits with 8, which the test's expected exit code 7
    // rejects.
    std::fprintf(stderr, "alert: %s\n", record.line1.c_str());
    std::fflush(stderr);
    _exit(8);
}

TEST_F(interface_images, UndecodablePaletteBesideTheProgramGivesWayToTheBuiltInCopy)
{
    // The garbage palette is written beside the program, where the palette is looked for first.
    ASSERT_TRUE(test_write_file(m_app + k_folder + "palette.png", "not a picture at all"));
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(report_palette_alert);
            bool built_in = true;
            for (int index = 0; index < 8; ++index)
            {
                // The chosen colour is read back from the colour table entry the test watches.
                gui_set_color(index);
                // The packed value is 0xRRGGBB; shifting right by 16, 8 and 0 picks out red, green
                // and blue for c = 0, 1 and 2.
                const unsigned want = nim_art::k_palette_colours[index];
                for (int c = 0; c < 3; ++c)
                    built_in = built_in && std::fabs(colr.rgb[113][c] - float(want >> (16 - 8 * c) & 0xFF) /
                                                                            255.0f) < 1.5f / 255;
            }
            std::fprintf(stderr, "%s\n", built_in ? "built-in-colours" : "other-colours");
            std::fflush(stderr);
            _exit(7);
        },
        testing::ExitedWithCode(7), "built-in-colours");
}

// The palette picture is sampled in its second-to-last column, at the middle of each band's rows.
TEST_F(interface_images, PaletteColoursClampTheirIndexAndRectanglesSampleTheBandMiddles)
{
    // Eight bands of 8 rows; the sampled column (width - 2) differs from the rest of each band.
    picture(k_folder + "palette.png", 16, 64,
            [](int x, int y, unsigned char* p)
            {
                const int band = y / 8;
                // Band 3, for instance, gives (90, 190, 56) in the sampled column; every other
                // column is pure red, so a wrong column shows at once.
                p[0] = static_cast<unsigned char>(x == 14 ? 30 * band : 255);
                p[1] = static_cast<unsigned char>(x == 14 ? 250 - 20 * band : 0);
                p[2] = static_cast<unsigned char>(x == 14 ? 17 * band + 5 : 0);
                p[3] = 255;
            });
    // Indices below 0 and above 7 are included to show the clamping.
    const int asked[] = {0, 3, 7, -1, -40, 8, 100};
    for (int index : asked)
    {
        // The clamp: −40 reads band 0 and 100 reads band 7.
        const int band = index < 0 ? 0 : index > 7 ? 7 : index;
        gui_set_color(index);
        EXPECT_NEAR(colr.rgb[113][0], 30 * band / 255.0f, 1.5f / 255) << index;
        EXPECT_NEAR(colr.rgb[113][1], (250 - 20 * band) / 255.0f, 1.5f / 255) << index;
        EXPECT_NEAR(colr.rgb[113][2], (17 * band + 5) / 255.0f, 1.5f / 255) << index;
    }

    const struct
    {
        int index;
        float t;
    } rects[] = {{0, 0.0625f}, {7, 0.9375f}, {3, 0.4375f}, {-1, 0}, {8, 1}};
    for (const auto& r : rects)
    {
        m_dc.stop_using_ctx();
        gui_color_rect(&m_dc, r.index, 1, 2, 30, 40);
        const auto v = draw_vertices(0);
        // A rectangle is one fan of four vertices.
        ASSERT_EQ(v.size(), 4u);
        for (const auto& vertex : v)
        {
            // 0.875 is 14/16, the left edge of the sampled column 14.
            EXPECT_EQ(vertex[2], 0.875f);
            EXPECT_EQ(vertex[3], r.t) << r.index;
        }
        EXPECT_EQ(v[0][0], 1.0f);
        EXPECT_EQ(v[2][1], 40.0f);
    }
}

// Each decorator's alpha is its own opacity times the widget's 0.5.
TEST_F(interface_images, DecoratorsRecordTheirFillsAtTheWidgetsOpacity)
{
    plain_picture("tile.png", 16, 8);
    const int box[4] = {10, 20, 110, 70};
    {
        // Alpha 0.8 × 0.5 = 0.4.
        gui_decorator_solid_bkgnd solid(70, 0.8f);
        solid.draw_before(&m_dc, 0.5f, box, box);
        ASSERT_EQ(draw_count(), 1u);
        EXPECT_FLOAT_EQ(last_colour()[3], 0.4f);
        EXPECT_EQ(last_texture(), tman.fetch_ref(2)) << "the white texture";
        const auto v = draw_vertices(0);
        ASSERT_EQ(v.size(), 4u);
        const float corners[4][2] = {{10, 20}, {10, 70}, {110, 70}, {110, 20}};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(v[i][0], corners[i][0]);
            EXPECT_EQ(v[i][1], corners[i][1]);
        }
        // The solid background draws only before the widget; after it, the draw count stays at
        // one.
        solid.draw_after(&m_dc, 0.5f, box, box);
        EXPECT_EQ(draw_count(), 1u);
    }
    {
        m_dc.stop_using_ctx();
        // The rounded background draws one 44-vertex shape, and its alpha is 0.5 × 0.5.
        gui_decorator_rounded_solid_bkgnd rounded(6, 70, 0.5f);
        rounded.draw_before(&m_dc, 0.5f, box, box);
        ASSERT_EQ(draw_count(), 1u);
        EXPECT_EQ(draw_vertices(0).size(), 44u);
        EXPECT_FLOAT_EQ(last_colour()[3], 0.25f);
    }
    const struct
    {
        pos_t h, v;
        float left, right, bottom, top;
    } textured[] = {{pos_center, pos_center, 52, 68, 41, 49}, {pos_stretch, pos_stretch, 10, 110, 20, 70}};
    for (const auto& c : textured)
    {
        m_dc.stop_using_ctx();
        gui_decorator_tex_bkgnd tex("tile.png", 0.5f, c.h, c.v);
        tex.draw_before(&m_dc, 0.5f, box, box);
        ASSERT_EQ(draw_count(), 1u);
        float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
        for (const auto& v : draw_vertices(0))
            lo_x = std::min(lo_x, v[0]), hi_x = std::max(hi_x, v[0]), lo_y = std::min(lo_y, v[1]),
            hi_y = std::max(hi_y, v[1]);
        EXPECT_EQ(lo_x, c.left);
        EXPECT_EQ(hi_x, c.right);
        EXPECT_EQ(lo_y, c.bottom);
        EXPECT_EQ(hi_y, c.top);
        EXPECT_FLOAT_EQ(last_colour()[3], 0.25f);
    }
}

// The child's recorder: the log must hold the missing-resource line before the box's first line.
void check_missing_report(const alert_record& record)
{
    // Up to 4000 log lines are read, oldest first.
    std::vector<std::string> lines;
    nimbrel_log_get_line_range(0, nimbrel_log_get_line_count(4000), 4000, lines);
    // Both markers start at −1, meaning not found; only the first occurrence of each is kept.
    int missing = -1, box = -1;
    for (int i = 0; i < int(lines.size()); ++i)
    {
        if (missing < 0 && lines[i].find("E/GUI: Missing resource: gone.dds") != std::string::npos)
            missing = i;
        if (box < 0 &&
            lines[i].find("rel_assert Error! Possibly an out of range vector!") != std::string::npos)
            box = i;
    }
    // The alert record must name the assertion, its function and its source place exactly.
    const bool record_ok =
        record.mode == alert_mode_assert && record.line2 == "!\"We are missing a resource.\"" &&
        record.line3 == "fetch_resource" && record.line4 == "Please report this to Corvane Research." &&
        record.source == "source_code/core/GUI/GUI_utils" && record.line == 201;
    // "logged-first" needs both lines found, with the missing-resource line earlier. A missing box
    // line leaves `box` at −1, so the test fails.
    std::fprintf(stderr, "%s %s\n", missing >= 0 && missing < box ? "logged-first" : "not-logged-first",
                 record_ok ? "record-ok" : "record-wrong");
    std::fflush(stderr);
    _exit(7);
}

TEST_F(interface_images, MissingPictureIsLoggedBeforeTheAssertionAlert)
{
    // The existence query neither alerts nor caches. The later fetch's log line names "gone.dds"
    // because a ".pvr" name is looked for as ".dds".
    EXPECT_FALSE(gui_resource_exists("gone.pvr"));
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(check_missing_report);
            gui_resource_x("gone.pvr");
        },
        testing::ExitedWithCode(7), "logged-first record-ok");
}

} // namespace

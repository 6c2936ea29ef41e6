// labels: xvfb
// The legacy widgets in the shell's real window under an X server with Mesa: a gallery of every bar and box,
// buttons in their normal, lit and pressed looks, check and radio boxes, text fields, a drop-down, a list
// and the mouse-over help, read back with glReadPixels and compared with the sheets' texels where the
// layout table puts them; then real X input (XTest) presses a button, types into a field, moves the focus
// with Tab and walks the fallback folder chooser.
#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_draw_context.h"
#include "core/OGL/OGL_legacy_shader.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_sub_vbo.h"
#include "core/OGL/OGL_window_set.h"
#include "core/TEX/TEX_bind.h"
#include "core/TEX/TEX_png.h"
#include "core/TEX/colr.h"
#include "core/TEX/tman.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/ui/hl_startup.h"
#include "core/ui/hl_window.h"
#include "core/legacy_widgets/butn.h"
#include "core/legacy_widgets/butn_focus.h"
#include "core/legacy_widgets/butn_list.h"
#include "core/legacy_widgets/butn_listbox.h"
#include "core/legacy_widgets/butn_text.h"
#include "core/legacy_widgets/help.h"
#include "core/legacy_widgets/lin_chooser.h"
#include "core/ui/win_choosers.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tests/ogl/OGL_swap_reader_fixture.h"
#include "tests/support/x_program.h"
#include "tests/ui/frame_test_support.h"
#include "tests/ui/legacy_window.h"
#include "tools/art/nim_art_layout.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int k_width = MAIN_WINDOW_WIDTH, k_height = MAIN_WINDOW_HEIGHT;

struct rgba8
{
    int r, g, b, a;
};

// A picture read from GL, rows bottom first.
struct picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;
    rgba8 at(int x, int y) const
    {
        const unsigned char* p = &pixels[(size_t(y) * width + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
};

// The texels of the sheet at a texture-manager reference, as GL holds them.
picture read_sheet(int ref)
{
    picture sheet;
    tman.bind_ref(ref, 0, 0);
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    sheet.width = width;
    sheet.height = height;
    sheet.pixels.assign(size_t(width) * height * 4, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, sheet.pixels.data());
    TEX_reset_bind();
    return sheet;
}

// ---- The gallery ----

// What the widgets of the gallery hold and answered, frame by frame.
struct gallery_state
{
    int fired = 0;       // frames in which the "Fire" button answered 1
    int check = 0;       // the check box
    int radio = 1;       // the radio pair
    std::string name;    // the first text field
    std::string city;    // the second text field
    int pick = 1;        // the drop-down
    int list_scroll = 0; // the list
    int list_sel = 2;
};
gallery_state g_state;
const std::vector<std::string> k_rows = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Golf"};

// Where the gallery puts things (UI units; window 0 fills the 800 x 600 window, so one unit is one pixel).
constexpr float k_bar_x = 130, k_bar_w = 200;
float bar_y(int kind)
{
    return 545.0f - 31 * (kind - 1);
}
constexpr float k_box_w = 90, k_box_h = 70;
float box_x(int kind)
{
    return 250.0f + 100 * ((kind - 15) % 4);
}
float box_y(int kind)
{
    return 440.0f - 90 * ((kind - 15) / 4);
}
constexpr float k_normal_x = 690, k_normal_y = 540; // a momentary button at rest
constexpr float k_lit_x = 690, k_lit_y = 505;       // a toggle that is on
constexpr float k_fire_x = 690, k_fire_y = 470;     // the button the tests press
constexpr float k_check_x = 700, k_check_y = 425;
constexpr float k_radio_x = 700, k_radio1_y = 400, k_radio2_y = 375;
constexpr float k_field_x = 560, k_name_y = 330, k_city_y = 300, k_field_w = 180;
constexpr float k_drop_x = 660, k_drop_y = 250;

void draw_gallery()
{
    mnw.win_title = "Widget Gallery";
    BTN_fillwin(1, 24);
    for (int kind = 1; kind <= 13; ++kind)
        BTN_frame1(kind, k_bar_x, bar_y(kind), k_bar_w, BTN_FRAME_COLOUR, 1);
    for (int kind = 15; kind <= 23; ++kind)
        BTN_frame2(kind, box_x(kind), box_y(kind), k_box_w, k_box_h, kind == 16 ? "Panel" : "", 1);
    BTN_action(k_normal_x, k_normal_y, 0, 0, 1, "Normal{A button at rest", "-");
    BTN_action(k_lit_x, k_lit_y, 0, 1, 0, "Lit{A toggle that is on", "-");
    g_state.fired += BTN_action(k_fire_x, k_fire_y, 0, 0, 1, "Fire{Fires once per press", "-");
    BTN_bool(k_check_x, k_check_y, &g_state.check, "Check", 0);
    BTN_is_int(k_radio_x, k_radio1_y, &g_state.radio, 1, "Radio one");
    BTN_is_int(k_radio_x, k_radio2_y, &g_state.radio, 2, "Radio two");
    BTN_enterstring(k_field_x, k_name_y, &g_state.name, 40, "Name", k_field_w, 1);
    BTN_enterstring(k_field_x, k_city_y, &g_state.city, 40, "City", k_field_w, 0);
    BTN_textlist(k_drop_x, k_drop_y, &g_state.pick, "One;Two;Three", "Pick", ';');
    BTN_list_and_search(0, 250, 100, 200, 120, &g_state.list_scroll, &g_state.list_sel, 0,
                        int(k_rows.size()) - 1, nullptr, "", BTN_name_from_vector,
                        const_cast<std::vector<std::string>*>(&k_rows), nullptr, nullptr, nullptr, nullptr);
}

// ---- Reading the frame ----

// The back buffer of the frame, read just before its swap (after the help and the menus are drawn).
picture g_frame;

// What the widgets drew in the last frame, top-level records only.
std::vector<draw_record> g_drawn;
std::vector<draw_record> g_drawing;

// ---- Real input ----

// Runs frames until `condition` holds after one; false after the test's longest wait.
bool frames_until(const std::function<bool()>& condition)
{
    return test_eventually(
        [&]
        {
            MACIBM_event_proc_once();
            return condition();
        });
}

// Runs frames for at least `ms` milliseconds.
void frames_for(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
    {
        MACIBM_event_proc_once();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Presses and holds key `symbol` for at least 100 ms of frames, then lets it go.
void tap_key(x_input& input, KeySym symbol)
{
    input.key(symbol, true);
    frames_for(110);
    input.key(symbol, false);
    frames_for(30);
}

class Gallery : public testing::Test
{
protected:
    // The shell as start-up brings it up with a window (tests/ui/legacy_window.h), and the drawing hooks
    // that read each frame back.
    static void SetUpTestSuite()
    {
        s_made = legacy_window_open(k_width, k_height);
        if (!s_made)
            return;
        g_frame.width = k_width;
        g_frame.height = k_height;
        OGL_swap_reader_install(&g_frame.pixels, k_width, k_height);
    }
    static void TearDownTestSuite()
    {
        if (!s_made)
            return;
        OGL_set_draw_recorder(nullptr);
        OGL_swap_reader_remove();
        legacy_window_close();
    }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_TRUE(s_made);
        ASSERT_TRUE(m_input.ok());
        g_state = gallery_state();
        BTN_unfocus_any();
        wins.start_win(WIN_MAIN);
        OGL_set_draw_recorder(
            [](const draw_record& r)
            {
                if (r.kind == DRAW_BACK_FILL)
                    g_drawn.swap(g_drawing), g_drawing.clear();
                g_drawing.push_back(r);
            });
        MACIBM_set_frame_proc(
            []
            {
                OGL_plot_back_col();
                draw_gallery();
            });
        MACIBM_event_proc_once();
        m_input.aim_at(WIN_ogl_window_get_native_handle(cons.windows[0]));
        // The pointer rests over no widget: in the lower right corner of the window.
        m_input.move(790, 10);
        frames_for(50);
    }
    void TearDown() override
    {
        m_input.button(false);
        MACIBM_set_frame_proc({});
    }

    // Runs one frame and reads its back buffer.
    void read_frame()
    {
        OGL_swap_reader_arm();
        MACIBM_event_proc_once();
        ASSERT_FALSE(OGL_swap_reader_armed()) << "the frame swapped";
    }

    // Expects the drawn piece: the sheet rectangle `piece` drawn 1:1 with its lower left texel at
    // (left, bottom) in colour `colour`. Checked at the texels that are opaque and equal to their eight
    // neighbours (where filtering cannot change them), which must be at least a few.
    void expect_piece(const char* what, const picture& sheet, nim_art::art_rect piece, float left,
                      float bottom, int colour) const
    {
        SCOPED_TRACE(what);
        float tint[4];
        colr.drawn_colour(colour, 1, tint);
        int checked = 0, wrong = 0;
        for (int v = piece.v0 + 1; v < piece.v1 - 1; ++v)
            for (int u = piece.u0 + 1; u < piece.u1 - 1; ++u)
            {
                const rgba8 t = sheet.at(u, v);
                bool flat = t.a == 255;
                for (int dv = -1; dv <= 1 && flat; ++dv)
                    for (int du = -1; du <= 1 && flat; ++du)
                    {
                        const rgba8 n = sheet.at(u + du, v + dv);
                        flat = n.a == 255 && std::abs(n.r - t.r) <= 2 && std::abs(n.g - t.g) <= 2 &&
                               std::abs(n.b - t.b) <= 2;
                    }
                if (!flat)
                    continue;
                // The pixel whose centre lies inside texel (u, v).
                const int x = int(std::floor(left + (u - piece.u0) + 0.5f));
                const int y = int(std::floor(bottom + (v - piece.v0) + 0.5f));
                const rgba8 got = g_frame.at(x, y);
                const int want[3] = {int(std::lround(t.r * tint[0])), int(std::lround(t.g * tint[1])),
                                     int(std::lround(t.b * tint[2]))};
                ++checked;
                if (std::abs(got.r - want[0]) > 3 || std::abs(got.g - want[1]) > 3 ||
                    std::abs(got.b - want[2]) > 3)
                {
                    if (++wrong <= 3)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got.r << "," << got.g
                                      << "," << got.b << "; texel (" << u << ", " << v << ") tinted is "
                                      << want[0] << "," << want[1] << "," << want[2];
                }
            }
        EXPECT_GE(checked, 4) << "too few flat texels to check";
        EXPECT_EQ(wrong, 0) << "of " << checked;
    }

    static bool s_made;
    x_input m_input;
};
bool Gallery::s_made = false;

const nim_art::art_piece& interface_piece(const char* name)
{
    for (const nim_art::art_piece& piece : nim_art::k_interface_pieces)
        if (std::strcmp(piece.name, name) == 0)
            return piece;
    ADD_FAILURE() << "no piece " << name;
    return nim_art::k_interface_pieces[0];
}
const nim_art::art_piece& elements_piece(const char* name)
{
    for (const nim_art::art_piece& piece : nim_art::k_elements_pieces)
        if (std::strcmp(piece.name, name) == 0)
            return piece;
    ADD_FAILURE() << "no piece " << name;
    return nim_art::k_elements_pieces[0];
}

// The left cap of a bar: its piece's left part, `cap` texels wide, drawn from the bar's left end.
nim_art::art_rect left_cap(const nim_art::art_piece& piece, int cap)
{
    return {piece.rect.u0, piece.rect.v0, piece.rect.u0 + cap, piece.rect.v1};
}
} // namespace

TEST_F(Gallery, ShowsEveryPieceWhereTheLayoutPutsIt)
{
    const picture interface_sheet = read_sheet(BTN_SHEET_INTERFACE);
    const picture elements_sheet = read_sheet(BTN_SHEET_ELEMENTS);
    ASSERT_EQ(interface_sheet.width, nim_art::k_interface_size);
    ASSERT_EQ(elements_sheet.width, nim_art::k_elements_w);
    ASSERT_EQ(elements_sheet.height, nim_art::k_elements_h);
    g_state.check = 1;
    g_state.radio = 2;
    read_frame();
    const std::string shot = test_home_dir() + "/gallery.png";
    ASSERT_TRUE(write_png_to_disk(shot, g_frame.width, g_frame.height, 4, g_frame.pixels.data()));
    if (const char* keep = std::getenv("NIM_GALLERY_PNG"))
        std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);

    // Bars, drawn from their left end (x - w / 2) and centred on y: the push button (26 texels high), the
    // lit push button, the text field and the buttons of the language sheet (31 high, so their rows fall
    // between pixel centres: only flat texels count).
    const float left = k_bar_x - k_bar_w / 2;
    expect_piece("bar 3", interface_sheet, left_cap(interface_piece("bar 3 push button"), 10), left,
                 bar_y(3) - 13, BTN_FRAME_COLOUR);
    expect_piece("bar 4", interface_sheet, left_cap(interface_piece("bar 4 push button lit"), 10), left,
                 bar_y(4) - 13, BTN_FRAME_COLOUR);
    expect_piece("bar 11", elements_sheet, left_cap(elements_piece("bar 11 button"), 16), left,
                 bar_y(11) - 15.5f, BTN_FRAME_COLOUR);
    expect_piece("bar 12", elements_sheet, left_cap(elements_piece("bar 12 button pressed"), 16), left,
                 bar_y(12) - 15.5f, BTN_FRAME_COLOUR);
    expect_piece("bar 13", elements_sheet, left_cap(elements_piece("bar 13 button dimmed"), 16), left,
                 bar_y(13) - 15.5f, BTN_FRAME_COLOUR);

    // The check box with its mark and the radio boxes: 18 texels centred on x, from y - 6.
    const nim_art::art_rect check_mark = interface_piece("check mark").rect;
    expect_piece("check mark", interface_sheet, check_mark, k_check_x - 9, k_check_y - 6, BTN_FRAME_COLOUR);
    const nim_art::art_rect radio_mark = interface_piece("radio mark").rect;
    expect_piece("radio mark", interface_sheet, radio_mark, k_radio_x - 9, k_radio2_y - 6, BTN_FRAME_COLOUR);
    const nim_art::art_rect radio_box = interface_piece("radio box").rect;
    expect_piece("radio box", interface_sheet, radio_box, k_radio_x - 9, k_radio1_y - 6, BTN_FRAME_COLOUR);

    // The lit toggle shows the lit bar over the normal one; the button at rest does not. Buttons are
    // compared above their labels' ink.
    const rgba8 lit = g_frame.at(int(k_lit_x), int(k_lit_y + 8));
    const rgba8 at_rest = g_frame.at(int(k_normal_x), int(k_normal_y + 8));
    EXPECT_FALSE(lit.r == at_rest.r && lit.g == at_rest.g && lit.b == at_rest.b)
        << "the lit button looks like the one at rest";
}

TEST_F(Gallery, AButtonLooksPressedWhileHeldAndFiresOnce)
{
    read_frame();
    const rgba8 at_rest = g_frame.at(int(k_fire_x), int(k_fire_y + 8));
    const rgba8 lit = g_frame.at(int(k_lit_x), int(k_lit_y + 8));
    m_input.move(k_fire_x, k_fire_y);
    ASSERT_TRUE(frames_until([] { return std::abs(mnw.mouse_x - k_fire_x) < 2; })) << "the pointer arrived";
    m_input.button(true);
    ASSERT_TRUE(frames_until([] { return mnw.held[0] != 0; })) << "the press reached the frame";
    frames_for(120);
    read_frame();
    const rgba8 pressed = g_frame.at(int(k_fire_x), int(k_fire_y + 8));
    EXPECT_EQ(g_state.fired, 0) << "a held button has not fired";
    EXPECT_TRUE(std::abs(pressed.r - lit.r) <= 1 && std::abs(pressed.g - lit.g) <= 1 &&
                std::abs(pressed.b - lit.b) <= 1)
        << "held, the button shows the lit bar: " << pressed.r << "," << pressed.g << "," << pressed.b
        << " lit " << lit.r << "," << lit.g << "," << lit.b << " pointer " << mnw.mouse_x << ","
        << mnw.mouse_y;
    EXPECT_FALSE(std::abs(pressed.r - at_rest.r) <= 1 && std::abs(pressed.g - at_rest.g) <= 1 &&
                 std::abs(pressed.b - at_rest.b) <= 1)
        << "held, the button looks different from at rest";
    m_input.button(false);
    EXPECT_TRUE(frames_until([] { return g_state.fired > 0; })) << "the release fires it";
    frames_for(150);
    EXPECT_EQ(g_state.fired, 1) << "once";
}

TEST_F(Gallery, AHeldHelpTextShowsAfterASecondOfRest)
{
    m_input.move(k_check_x, k_check_y + 2);
    ASSERT_TRUE(frames_until([] { return std::abs(mnw.mouse_x - k_check_x) < 2; }));
    frames_for(300);
    EXPECT_EQ(help.shown_text, k_undef_msg) << "not before a second of rest";
    ASSERT_TRUE(frames_until([] { return help.shown_text == "Check" || help.shown_text.empty(); }));
    m_input.move(k_fire_x, k_fire_y + 2);
    ASSERT_TRUE(frames_until([] { return help.shown_text == "Fires once per press"; })) << help.shown_text;
    const auto box = [](const draw_record& r) { return r.kind == DRAW_FRAME2 && r.mode == 17; };
    read_frame();
    bool drawn = false;
    for (const draw_record& r : g_drawn)
        drawn = drawn || box(r);
    EXPECT_TRUE(drawn) << "the help box was drawn";
    const std::string shot = test_home_dir() + "/gallery_help.png";
    EXPECT_TRUE(write_png_to_disk(shot, g_frame.width, g_frame.height, 4, g_frame.pixels.data()));
    if (const char* keep = std::getenv("NIM_GALLERY_HELP_PNG"))
        std::filesystem::copy_file(shot, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(Gallery, TypingAndBackspaceEditTheFocusedFieldAndTabMovesTheFocus)
{
    ASSERT_TRUE(frames_until([] { return focus_id == BTN_field_id(BTN_FIELD_TEXT, k_field_x, k_name_y); }))
        << "the first field takes the focus by itself";
    m_input.move(k_field_x + 20, k_name_y + 5);
    for (KeySym symbol : {XK_a, XK_b, XK_c})
        tap_key(m_input, symbol);
    ASSERT_TRUE(frames_until([] { return g_state.name == "abc"; })) << g_state.name;
    tap_key(m_input, XK_BackSpace);
    EXPECT_TRUE(frames_until([] { return g_state.name == "ab"; })) << g_state.name;
    tap_key(m_input, XK_Tab);
    EXPECT_TRUE(frames_until([] { return focus_id == BTN_field_id(BTN_FIELD_TEXT, k_field_x, k_city_y); }))
        << "Tab moves the focus to the next field";
    tap_key(m_input, XK_x);
    EXPECT_TRUE(frames_until([] { return g_state.city == "x"; })) << g_state.city;
    EXPECT_EQ(g_state.name, "ab") << "the field without the focus keeps its text";
}

// ---- The fallback folder chooser ----

namespace
{
// A script run once a frame inside the chooser's own frames (a run-loop task). Each step sends its input
// moves one per frame, each at least its delay after the one before (so a press is held while frames go
// on), and then waits, with the test's time-out, until what the frames drew shows its effect.
struct chooser_script
{
    struct move
    {
        int delay_ms;
        std::function<void()> send;
    };
    struct step
    {
        std::vector<move> moves;
        std::function<bool()> done;
    };
    std::vector<step> steps;
    size_t next = 0;
    size_t next_move = 0;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
    bool timed_out = false;
    int failed_step = -1;
    int last_frame = -1;
};

// The baseline of the chooser's list row `name` in the last frame, or 0 when it was not drawn.
float row_y(const std::string& name)
{
    for (const draw_record& r : g_drawn)
        if (r.kind == DRAW_STRING && r.text == name && r.x == 30)
            return r.y;
    return 0;
}

void run_script(const std::shared_ptr<chooser_script>& script)
{
    run_in_next_frame(
        [script]
        {
            if (script->next >= script->steps.size())
                return;
            if (xtim.frame_count != script->last_frame)
            {
                script->last_frame = xtim.frame_count;
                chooser_script::step& step = script->steps[script->next];
                const auto now = std::chrono::steady_clock::now();
                if (script->next_move < step.moves.size())
                {
                    const chooser_script::move& move = step.moves[script->next_move];
                    if (now - script->since >= std::chrono::milliseconds(move.delay_ms))
                    {
                        move.send();
                        ++script->next_move;
                        script->since = now;
                    }
                }
                else if (step.done())
                {
                    ++script->next;
                    script->next_move = 0;
                    script->since = now;
                }
                else if (now - script->since > std::chrono::milliseconds(TEST_WAIT_MS))
                {
                    script->timed_out = true;
                    script->failed_step = int(script->next);
                    script->next = script->steps.size();
                    escape_hit = 1;
                    return;
                }
            }
            run_script(script);
        });
}
} // namespace

TEST_F(Gallery, TheFallbackChooserEntersGoesUpAndReturnsThePathThroughRealInput)
{
    char folder_template[] = "/tmp/nim_galleryXXXXXX";
    const std::string root = std::string(mkdtemp(folder_template)) + "/";
    std::filesystem::create_directories(root + "alpha/inner");
    std::filesystem::create_directories(root + "beta");
    std::ofstream(root + "alpha/f.txt") << "x";
    MACIBM_set_frame_proc({});

    x_input& input = m_input;
    const auto down = [&input] { input.button(true); };
    const auto up = [&input] { input.button(false); };
    // A press is held for at least 100 ms; a double click is two of them, the second pressed in the frame
    // after the first release (both presses within the double-click time of 0.25 s).
    const auto to_row = [&input](const char* name)
    { return [&input, name] { input.move(100, row_y(name) + 4); }; };
    auto script = std::make_shared<chooser_script>();
    script->steps = {
        {{}, [] { return row_y("alpha") != 0; }},
        {{{0, to_row("alpha")}, {0, down}, {100, up}, {0, down}, {100, up}},
         [] { return row_y("inner") != 0 && row_y("beta") == 0; }},
        // Backspace goes up to the root again.
        {{{0, [&input] { input.key(XK_BackSpace, true); }},
          {110, [&input] { input.key(XK_BackSpace, false); }}},
         [] { return row_y("beta") != 0 && row_y("inner") == 0; }},
        // A press on "beta" selects it; the Select button chooses it.
        {{{0, to_row("beta")},
          {0, down},
          {110, up},
          {0, [&input] { input.move(280, 18); }},
          {30, down},
          {110, up}},
         [] { return false; }},
    };
    run_script(script);
    std::string path = root;
    const int result = LIN_WIN_installer_folder_chooser(999, 1, &path);
    // The script's task finds its last step over in the next frame and ends.
    script->next = script->steps.size();
    MACIBM_event_proc_once();
    EXPECT_FALSE(script->timed_out) << "step " << script->failed_step << " showed no effect";
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, root + "beta/");
    EXPECT_EQ(wins.open_win, WIN_MAIN) << "the window open before is back";
    std::filesystem::remove_all(root);
}

// With stand-ins of the desktop toolkit's libraries first on the library path (the test's environment in
// tests/ui/CMakeLists.txt), neither loads, and the folder chooser opens the legacy browser, where real
// input enters a temporary folder and selects it.
TEST_F(Gallery, TheFolderChooserFallsBackToTheLegacyBrowserWithoutTheToolkit)
{
    const char* library_path = std::getenv("LD_LIBRARY_PATH");
    const std::string stubs =
        std::string(std::getenv("NIM_BINARY_DIR") ? std::getenv("NIM_BINARY_DIR") : ".") + "/lib/gtk_stubs";
    if (library_path == nullptr || std::string(library_path).rfind(stubs, 0) != 0)
        GTEST_SKIP() << "needs the toolkit's stand-ins first on LD_LIBRARY_PATH, as CTest runs it";
    char folder_template[] = "/tmp/nim_pickXXXXXX";
    const std::string root = std::string(mkdtemp(folder_template)) + "/";
    std::filesystem::create_directories(root + "chosen");
    std::filesystem::create_directories(root + "other");
    MACIBM_set_frame_proc({});

    x_input& input = m_input;
    const auto down = [&input] { input.button(true); };
    const auto up = [&input] { input.button(false); };
    auto script = std::make_shared<chooser_script>();
    script->steps = {
        {{}, [] { return row_y("chosen") != 0; }},
        {{{0, [&input] { input.move(100, row_y("chosen") + 4); }},
          {0, down},
          {100, up},
          {0, down},
          {100, up}},
         [] { return row_y("other") == 0 && row_y("chosen") == 0; }},
        {{{0, [&input] { input.move(280, 18); }}, {30, down}, {110, up}}, [] { return false; }},
    };
    run_script(script);
    testing::internal::CaptureStdout();
    char* chosen = WIN_pick_folder("Select Destination", "Pick.", "Select", root.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    script->next = script->steps.size();
    MACIBM_event_proc_once();
    EXPECT_FALSE(script->timed_out) << "step " << script->failed_step << " showed no effect";
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::string(chosen), root + "chosen/");
    free(chosen);
    for (const char* name : {"libgtk-3.so.0", "libgtk-x11-2.0.so.0"})
    {
        const std::string trying =
            std::string("Trying '") + name + "'\nCouldn't load symbol 'gtk_init_check': ";
        EXPECT_NE(out.find(trying), std::string::npos) << out;
    }
    EXPECT_LT(out.find("Trying 'libgtk-3.so.0'"), out.find("Trying 'libgtk-x11-2.0.so.0'")) << out;
    EXPECT_EQ(wins.open_win, WIN_MAIN) << "the window open before is back";
    std::filesystem::remove_all(root);
}

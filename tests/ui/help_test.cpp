// labels: unit
#include "core/legacy_widgets/help.h"

#include "core/OGL/OGL_window_set.h"
#include "core/thread/qtim.h"
#include "core/types/hl_shell.h"
#include "core/ui/hl_delegate.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "external/WIN/WIN_window.h"
#include "tests/ui/widget_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The pointer rests from time 10 on; `rest` moves the frame clock to 10 + seconds.
class MouseHelp : public WidgetFrames
{
protected:
    void SetUp() override
    {
        WidgetFrames::SetUp();
        // Cleared so no text chosen by an earlier test carries over; the tests expect it back at
        // k_undef_msg whenever no text is chosen.
        help.shown_text = k_undef_msg;
        // The rest is measured from this time: rest(1.0f) puts the clock at 11, one second after
        // it.
        mnw.activity_time = 10;
        mnw.cursor_kind = 0;
        // The tests overwrite the frame clock through rest, so it is saved here and put back in
        // TearDown.
        m_saved_time = xtim.elapsed;
    }
    void TearDown() override
    {
        // One help frame with kind 0 over the main window leaves the system pointer visible (see
        // SystemPointerFollowsTheKind), so the next test does not start with it hidden.
        mnw.cursor_kind = 0;
        help.mouse_help_per_wind(WIN_MAIN);
        help.shown_text = k_undef_msg;
        xtim.elapsed = m_saved_time;
        WidgetFrames::TearDown();
    }
    // Sets the frame clock absolutely, not by adding, so each call gives `seconds` of rest
    // measured from the activity time set in SetUp.
    void rest(float seconds) { xtim.elapsed = 10 + seconds; }

    // One frame: a widget offers `text`, then the help runs.
    void help_frame(const std::string& text, int window = WIN_MAIN)
    {
        // Emptied first so strings() and pieces() report only what this frame drew.
        m_drawn.clear();
        // The help empties this field every frame, so a widget must offer its text again each
        // frame.
        help.frame_text = text;
        help.mouse_help_per_wind(window);
    }

    float m_saved_time = 0;
};

TEST_F(MouseHelp, WaitsOneSecondOfRestThenKeepsTheChosenText)
{
    frame(300, 100);
    // Exactly one second of rest is not enough: the wait must be exceeded, as the 1.01 below
    // shows.
    rest(1.0f);
    help_frame("first");
    EXPECT_TRUE(m_drawn.empty());
    EXPECT_EQ(help.shown_text, k_undef_msg);
    EXPECT_EQ(help.frame_text, "") << "emptied every frame";
    rest(1.01f);
    help_frame("first");
    ASSERT_EQ(strings().size(), 1u);
    EXPECT_EQ(strings()[0].text, "first");
    // A different offer while the pointer still rests does not replace the text already chosen.
    help_frame("second");
    ASSERT_EQ(strings().size(), 1u);
    EXPECT_EQ(strings()[0].text, "first") << "the chosen text stays while the pointer rests";
    // With activity at 11, the clock at 11.01 gives only 0.01 s of rest, under the one-second
    // wait, so the box goes and the choice is undone.
    mnw.activity_time = 11;
    help_frame("second");
    EXPECT_TRUE(m_drawn.empty()) << "activity starts the wait again";
    EXPECT_EQ(help.shown_text, k_undef_msg);
}

TEST_F(MouseHelp, AWidgetWithoutHelpTextShowsNothing)
{
    frame(300, 100);
    rest(2);
    // The first frame after the wait makes the choice. An empty offer there draws nothing, and the
    // later offer in the same rest stays hidden too.
    help_frame("");
    help_frame("late");
    EXPECT_TRUE(m_drawn.empty());
}

// One help box case: the length of a text of 'h's and the pointer place, with the expected text
// place and box height.
struct help_box_case
{
    size_t length;
    float mouse_x, mouse_y;
    float text_x, text_y; // the text's place: (bx + 3, by + h - 11)
    float height;         // h
};

class HelpBox : public MouseHelp, public testing::WithParamInterface<help_box_case>
{
};

TEST_P(HelpBox, SizedByTheTextAndKeptOnTheScreen)
{
    const help_box_case& c = GetParam();
    frame(c.mouse_x, c.mouse_y);
    rest(2);
    // Only the length of the text matters here, so it is filled with one repeated letter.
    help_frame(std::string(c.length, 'h'));
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].x, c.text_x);
    EXPECT_EQ(texts[0].y, c.text_y);
    EXPECT_EQ(texts[0].colour, 56);
    EXPECT_EQ(texts[0].width, 394);
    const std::vector<drawn_piece> got = pieces();
    ASSERT_FALSE(got.empty());
    // Inverts the relations in the struct's comment. For the first case: bx = 13 - 3 = 10 and by =
    // 164 + 11 - 60 = 115.
    const float bx = c.text_x - 3, by = c.text_y + 11 - c.height;
    // The panel: kind 17 at (bx - 10, by - 10), 420 by h + 20, grown by 18 and shifted by (9, 14).
    EXPECT_EQ(got.front().x1, bx - 10 - 9);
    // First case: 115 - 10 - 14 = 91. The first piece's left edge is -9, so the panel may reach
    // past the window's left edge while its text stays inside.
    EXPECT_EQ(got.front().y1, by - 10 - 14);
    // 438 is the 420 width grown by 18. First case: -9 + 438 = 429.
    EXPECT_EQ(got.back().x2, bx - 10 - 9 + 438);
    // The height grows by 20 and then 18, so h + 38. First case: 91 + 60 + 38 = 189.
    EXPECT_EQ(got.back().y2, by - 10 - 14 + c.height + 38);
    EXPECT_EQ(got.front().u1, 304) << "the help box's own piece of the sheet";
}

// At pointer (300, 100), lengths 49, 500 and 2000 give heights 60, 120 and 300 with the same by of
// 115, so a longer text only makes the box taller. Pointer x 700 and 810 give bx 285 and 390.
// Pointer y 590 gives by 520, and y -50 gives by 10.
INSTANTIATE_TEST_SUITE_P(
    Boxes, HelpBox,
    testing::Values(help_box_case{49, 300, 100, 13, 164, 60}, help_box_case{500, 300, 100, 13, 224, 120},
                    help_box_case{2000, 300, 100, 13, 404, 300}, help_box_case{10, 700, 100, 288, 164, 60},
                    help_box_case{10, 810, 100, 393, 164, 60}, help_box_case{10, 300, 590, 13, 569, 60},
                    help_box_case{10, 300, -50, 13, 59, 60}));

// A pointer kind, whether the button is held, the expected corner of the drawn shape and its
// rectangle on the sheet.
struct pointer_case
{
    int kind;
    bool held;
    float x1, y1, u1, v1, u2, v2;
};

class PointerShapes : public MouseHelp, public testing::WithParamInterface<pointer_case>
{
};

TEST_P(PointerShapes, DrawnAtTheHotSpotAndTheSystemPointerHidden)
{
    const pointer_case& c = GetParam();
    frame(100, 100, false, false, c.held);
    mnw.cursor_kind = c.kind;
    help_frame("");
    const std::vector<drawn_piece> got = pieces();
    ASSERT_EQ(got.size(), 1u);
    // The shape is drawn at the size of its sheet rectangle. For kind 3: 62 by 29 at (69, 86),
    // with the pointer at (100, 100).
    expect_piece(got[0],
                 {451, 62, c.x1, c.y1, c.x1 + c.u2 - c.u1, c.y1 + c.v2 - c.v1, c.u1, c.v1, c.u2, c.v2});
    EXPECT_FALSE(WIN_cursor_is_visible());
}

// Only the held flag changes kind 18's rectangle, from u 328 to 360. Kind 99 still draws one
// shape.
INSTANTIATE_TEST_SUITE_P(Kinds, PointerShapes,
                         testing::Values(pointer_case{3, false, 69, 86, 199, 328, 261, 357},
                                         pointer_case{4, false, 79, 85, 199, 328, 230, 357},
                                         pointer_case{13, false, 90, 93, 487, 309, 506, 333},
                                         pointer_case{18, false, 85, 85, 328, 325, 358, 355},
                                         pointer_case{18, true, 85, 85, 360, 325, 390, 355},
                                         pointer_case{24, false, 85, 85, 424, 325, 454, 355},
                                         pointer_case{99, false, 85, 85, 200, 293, 230, 323}));

TEST_F(MouseHelp, SystemPointerFollowsTheKind)
{
    // Each step sets the kind, the window and the open menu (-1 for none) and gives the expected
    // system pointer visibility and piece count. Kind 5 with no menu hides the system pointer and
    // draws one shape. Kinds 0 and 1 leave it visible. Window 998 or menu 1519 keep it visible and
    // draw nothing.
    const struct
    {
        int kind;
        int window;
        int menu;
        bool visible;
        size_t drawn;
    } steps[] = {
        {2, WIN_MAIN, -1, false, 0}, {0, WIN_MAIN, -1, true, 0},   {2, WIN_MAIN, -1, false, 0},
        {2, 998, -1, true, 0},       {5, WIN_MAIN, 1519, true, 0}, {1, WIN_MAIN, -1, true, 0},
        {5, WIN_MAIN, -1, false, 1}, {0, WIN_MAIN, -1, true, 0},
    };
    frame(100, 100);
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "kind " << step.kind << " window " << step.window);
        mnw.cursor_kind = step.kind;
        mbar.open_menu = step.menu;
        help_frame("", step.window);
        EXPECT_EQ(WIN_cursor_is_visible(), step.visible);
        EXPECT_EQ(pieces().size(), step.drawn);
    }
}

// The shell's hooks hand the frame the help of the window that is open and ask the window table whether it
// closes by its close boxes.
TEST_F(MouseHelp, TheShellInstallsTheHelpOfTheOpenWindowAndTheCloseBoxQuery)
{
    MACIBM_install_shell_hooks();
    const hl_frame_hooks& hooks = MACIBM_frame_hooks();
    ASSERT_NE(hooks.mouse_help_per_wind, nullptr);
    ASSERT_NE(hooks.can_zap, nullptr);
    frame(100, 100);
    // Windows 998 and WIN_ALERT reset the kind to 0 and draw nothing. WIN_MAIN and 12345 keep kind
    // 5 and draw its shape. The close box query answers 1 only for 998 and 12345.
    const struct
    {
        int open_win;
        int cursor_kind_after; // a modal window resets the pointer kind, others draw its shape
        size_t drawn;
        int can_zap;
    } steps[] = {{998, 0, 0, 1}, {WIN_MAIN, 5, 1, 0}, {WIN_ALERT, 0, 0, 0}, {12345, 5, 1, 1}};
    for (const auto& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "window " << step.open_win);
        wins.open_win = step.open_win;
        // Set again on every step because the modal windows reset it to 0.
        mnw.cursor_kind = 5;
        m_drawn.clear();
        hooks.mouse_help_per_wind();
        EXPECT_EQ(mnw.cursor_kind, step.cursor_kind_after);
        EXPECT_EQ(pieces().size(), step.drawn);
        EXPECT_EQ(hooks.can_zap(), step.can_zap);
    }
    // The hooks are removed so that later tests run without the shell installed.
    MACIBM_set_frame_hooks(nullptr);
    hl_set_shell_hooks(nullptr);
    xtim_set_hooks(nullptr);
}

// ---- The GUI toolkit's answers ----

// Stand-ins of the toolkit's help and cursor answers: they note the point they were asked about.
struct toolkit_answers
{
    // One shared instance for the hooks, which are plain functions with no context argument.
    // ToolkitHelp's SetUp resets it.
    static toolkit_answers& now()
    {
        static toolkit_answers s_now;
        return s_now;
    }
    // Records every point asked about, in order. It returns 1 as no answer while the tip is empty;
    // otherwise it writes the tip and returns 0.
    static int help_tip(float x, float y, std::string* tip)
    {
        now().asked.push_back({x, y});
        if (now().tip.empty())
            return 1;
        *tip = now().tip;
        return 0;
    }
    // A cursor of 0 counts as no answer (returns 1), so an unset cursor leaves the legacy pointer
    // kind alone.
    static int cursor_adjust(float x, float y, int* cursor)
    {
        now().asked.push_back({x, y});
        if (!now().cursor)
            return 1;
        *cursor = now().cursor;
        return 0;
    }
    std::string tip;
    int cursor = 0;
    std::vector<std::pair<float, float>> asked;
};

class ToolkitHelp : public MouseHelp
{
protected:
    void SetUp() override
    {
        MouseHelp::SetUp();
        // Each test starts with no tip, no cursor and no recorded questions.
        toolkit_answers::now() = toolkit_answers();
        help.toolkit_help_tip = toolkit_answers::help_tip;
        help.toolkit_cursor_adjust = toolkit_answers::cursor_adjust;
        m_saved_scale = wins.ui_scale;
    }
    void TearDown() override
    {
        help.toolkit_help_tip = nullptr;
        help.toolkit_cursor_adjust = nullptr;
        wins.ui_scale = m_saved_scale;
        // The window offsets are zeroed rather than restored, because the tests here set them.
        wins.win_x = wins.win_y = 0;
        MouseHelp::TearDown();
    }
    float m_saved_scale = 0;
};

TEST_F(ToolkitHelp, ATipOfTheToolkitComesBeforeTheLegacyText)
{
    frame(300, 100);
    rest(2);
    toolkit_answers::now().tip = "toolkit tip";
    help_frame("legacy tip");
    ASSERT_EQ(strings().size(), 1u);
    EXPECT_EQ(strings()[0].text, "toolkit tip");
    // Without this reset the chosen text would stay for the rest of the rest period, and the
    // legacy text could not be seen.
    help.shown_text = k_undef_msg;
    toolkit_answers::now().tip.clear();
    help_frame("legacy tip");
    ASSERT_EQ(strings().size(), 1u);
    EXPECT_EQ(strings()[0].text, "legacy tip") << "an unanswered request leaves the legacy text";
}

// The toolkit works in window pixels from the bottom edge; the shell's pointer is in UI units relative to
// the current legacy window. The two agree only at scale 1 and offset 0.
TEST_F(ToolkitHelp, TheToolkitIsAskedAtThePointerInWindowPixels)
{
    const struct
    {
        float scale, win_x, win_y;
    } cases[] = {{1, 0, 0}, {2, 0, 0}, {1.5f, 112, 84}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " offset " << c.win_x << "," << c.win_y);
        frame(300, 100);
        wins.ui_scale = c.scale;
        wins.win_x = c.win_x;
        wins.win_y = c.win_y;
        mnw.mouse_x = 300;
        mnw.mouse_y = 100;
        rest(2);
        help.shown_text = k_undef_msg;
        toolkit_answers::now().asked.clear();
        help_frame("");
        // For scale 1.5 and offset (112, 84): ((300 + 112) × 1.5, (100 + 84) × 1.5) = (618, 276).
        const std::pair<float, float> expected{(300 + c.win_x) * c.scale, (100 + c.win_y) * c.scale};
        // Both questions are asked in the same frame at the same point.
        ASSERT_EQ(toolkit_answers::now().asked.size(), 2u) << "the tip, then the cursor";
        EXPECT_EQ(toolkit_answers::now().asked[0], expected);
        EXPECT_EQ(toolkit_answers::now().asked[1], expected);
    }
}

// The window delegate hands the toolkit each window's own pixels, y from the bottom; over the second window
// of a set of two the shell's pointer continues to the right of the first window and is not relative to the
// current legacy window, so the help must undo that, not the current window's offsets.
TEST_F(ToolkitHelp, OverEitherWindowOfASetTheToolkitIsAskedInThatWindowsPixels)
{
    const struct
    {
        const char* name;
        int gl_windows, window_index;
        float scale, win_x, win_y;
    } cases[] = {
        {"one window", 1, 0, 1.5f, 112, 84},
        {"first window of a set", 2, 0, 1.5f, 112, 84},
        {"second window of a set", 2, 1, 1.5f, 112, 84},
        {"second window of a set, unscaled", 2, 1, 1, 0, 0},
    };
    WIN_ogl_window first_window, second_window;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        cons.windows[0] = &first_window;
        // A null second slot makes a set of one window.
        cons.windows[1] = c.gl_windows == 2 ? &second_window : nullptr;
        wins.scr_w = 1024;
        wins.scr_h = 768;
        wins.ui_scale = c.scale;
        wins.win_x = c.win_x;
        wins.win_y = c.win_y;
        nimbrel_window_delegate delegate(c.window_index == 0 ? &first_window : &second_window,
                                         c.window_index);
        // The pointer is given to the delegate in that window's pixels. Every case expects the
        // toolkit to be asked at (300, 768 - 200 = 568), using the screen height set above,
        // whatever the scale and offsets.
        delegate.load_mxy(300, 200);
        rest(2);
        help.shown_text = k_undef_msg;
        toolkit_answers::now().asked.clear();
        help_frame("");
        const std::pair<float, float> expected{300, 768 - 200};
        ASSERT_EQ(toolkit_answers::now().asked.size(), 2u) << "the tip, then the cursor";
        EXPECT_EQ(toolkit_answers::now().asked[0], expected);
        EXPECT_EQ(toolkit_answers::now().asked[1], expected);
    }
    // The slots point at windows that are local to this test, so they are cleared before those
    // windows go away.
    cons.windows[0] = cons.windows[1] = nullptr;
}

TEST_F(ToolkitHelp, TheToolkitChoosesThePointerUnlessAMenuIsOpen)
{
    frame(100, 100);
    toolkit_answers::now().cursor = 2;
    mnw.cursor_kind = 0;
    help_frame("");
    EXPECT_EQ(mnw.cursor_kind, 2);
    EXPECT_FALSE(WIN_cursor_is_visible());
    mnw.cursor_kind = 0;
    // While a menu is open the toolkit is not asked, and the kind stays as it was.
    mbar.open_menu = 1519;
    toolkit_answers::now().asked.clear();
    help_frame("");
    EXPECT_EQ(mnw.cursor_kind, 0);
    EXPECT_TRUE(toolkit_answers::now().asked.empty());
    // -1 means no menu is open, matching the other steps' convention.
    mbar.open_menu = -1;
}

// labels: unit
// The wizard driver over scripted steps and a scripted shell: what a frame draws (through the draw
// recorder), the window buttons' geometry in every language, pacing, and the step switch.
#include "app/Installer-f/ins_wizard_driver.h"

#include "core/OGL/OGL_record.h"
#include "core/files/UTL_translate.h"
#include "core/installer/UTL_installer_data.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/win_url.h"
#include "tests/app/wizard_test_steps.h"
#include "tools/art/nim_art_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

const float k_bands[3][2] = {{0.0f, 0.171875f}, {0.1796875f, 0.3515625f}, {0.359375f, 0.53125f}};
enum
{
    HOVERED = 0,
    PRESSED = 1,
    NORMAL = 2
};

// Clears the frame's input and records what is drawn.
class driver_frame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_before = wizard_set_shell(&shell);
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
        mnw = mnw_class();
        mnw.mouse_x = -1000;
        mnw.mouse_y = -1000;
        return_hit = 0;
        wins.win_x = wins.win_y = 0;
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        wizard_set_shell(m_before);
        mnw = mnw_class();
        return_hit = 0;
        g_wizard = nullptr;
    }

    // Puts the pointer at (x, y) with the button going down in this frame.
    void press_at(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.clicked[0] = 1;
        mnw.held[0] = 1;
    }

    std::vector<draw_record> of_kind(draw_kind kind) const
    {
        std::vector<draw_record> found;
        for (const draw_record& r : drawn)
            if (r.kind == kind)
                found.push_back(r);
        return found;
    }

    // The pictures of the language sheet drawn in this frame.
    std::vector<draw_record> sheet_quads() const
    {
        std::vector<draw_record> found;
        for (const draw_record& r : of_kind(DRAW_QUAD))
            if (r.tex_ref == 452)
                found.push_back(r);
        return found;
    }

    wizard_scripted_shell shell;
    std::vector<draw_record> drawn;

private:
    wizard_shell_class* m_before = nullptr;
};

// ---- interface_rect ------------------------------------------------------------------------------------

using interface_rect_test = driver_frame;

// Every picture of every language: its width, its texel span on the sheet, its frame and its corners.
TEST_F(interface_rect_test, CutsEveryPictureOfEveryLanguage)
{
    for (int language = 0; language < BTN_CUTS_LANGUAGES; ++language)
    {
        mnw.lang = language;
        for (int kind = IR_QUIT; kind <= IR_PREFS; ++kind)
        {
            drawn.clear();
            const float left_cut = btn_cuts[kind][language], right_cut = btn_cuts[kind + 1][language];
            const float w = right_cut - left_cut;
            ASSERT_GT(w, 0) << language << " " << kind;
            ASSERT_LE(right_cut, 1024) << language << " " << kind;
            int width = 0;
            interface_rect(100, 12, static_cast<interface_rect_t>(kind), 1, &width, 1, IC_NORMAL);
            EXPECT_EQ(width, static_cast<int>(w + 20));
            ASSERT_EQ(drawn.size(), 2u);
            const draw_record& frame = drawn[0];
            EXPECT_EQ(frame.kind, DRAW_FRAME1);
            EXPECT_EQ(frame.mode, 11);
            EXPECT_FLOAT_EQ(frame.x, 100 + w / 2);
            EXPECT_FLOAT_EQ(frame.y, 22.5f);
            EXPECT_FLOAT_EQ(frame.width, w + 20);
            const draw_record& quad = drawn[1];
            ASSERT_EQ(quad.kind, DRAW_QUAD);
            EXPECT_EQ(quad.colour, 113);
            EXPECT_EQ(quad.alpha, 1.0f);
            EXPECT_EQ(quad.flag, 1); // blended
            const float expected[4][4] = {{100, 12, left_cut / 1024, k_bands[NORMAL][0]},
                                          {100, 34, left_cut / 1024, k_bands[NORMAL][1]},
                                          {100 + w, 34, right_cut / 1024, k_bands[NORMAL][1]},
                                          {100 + w, 12, right_cut / 1024, k_bands[NORMAL][0]}};
            for (int c = 0; c < 4; ++c)
                for (int v = 0; v < 4; ++v)
                    EXPECT_FLOAT_EQ(quad.corners[c][v], expected[c][v])
                        << "language " << language << " kind " << kind << " corner " << c << " value " << v;
        }
    }
}

// The cuts and looks are where the sheets' own layout table put the pictures.
TEST(btn_cuts, MatchTheLanguageSheetsLayout)
{
    static_assert(nim_art::k_languages == BTN_CUTS_LANGUAGES, "one column per language sheet");
    for (int row = 0; row < 8; ++row)
        for (int language = 0; language < BTN_CUTS_LANGUAGES; ++language)
            EXPECT_EQ(btn_cuts[row][language], nim_art::k_btn_cuts[row][language]) << row << " " << language;
    for (int look = 0; look < 3; ++look)
        for (int edge = 0; edge < 2; ++edge)
        {
            EXPECT_FLOAT_EQ(btn_look_t[look][edge],
                            static_cast<float>(nim_art::k_look_rows[look][edge]) / nim_art::k_elements_h);
            EXPECT_FLOAT_EQ(btn_look_t[look][edge], k_bands[look][edge]);
        }
}

TEST_F(interface_rect_test, AlignmentPlacesThePicture)
{
    const struct
    {
        int align;
        float left;
    } cases[] = {{0, 400 - 28}, {1, 400}, {-1, 400 - 56}}; // English Quit: 56 wide
    for (const auto& c : cases)
    {
        drawn.clear();
        interface_rect(400, 12, IR_QUIT, c.align, nullptr, 1, IC_NORMAL);
        const std::vector<draw_record> quads = sheet_quads();
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(quads[0].corners[0][0], c.left) << c.align;
        EXPECT_FLOAT_EQ(quads[0].corners[2][0], c.left + 56) << c.align;
    }
}

TEST_F(interface_rect_test, LooksFollowThePointerOnlyWhenEnabled)
{
    struct look_case
    {
        const char* what;
        float mouse_x, mouse_y;
        int held, enabled, col;
        int frame, band;
        float alpha;
    };
    // An English Quit picture from x 30 to 86, y 12 to 34.
    const look_case cases[] = {
        {"away", 10, 20, 0, 1, IC_NORMAL, 11, NORMAL, 1},
        {"hovered", 50, 20, 0, 1, IC_NORMAL, 11, HOVERED, 1},
        {"pressed", 50, 20, 1, 1, IC_NORMAL, 12, PRESSED, 1},
        {"on the left bottom corner", 30, 12, 0, 1, IC_NORMAL, 11, HOVERED, 1},
        {"on the right top corner", 86, 34, 0, 1, IC_NORMAL, 11, HOVERED, 1},
        {"just outside", 86.01f, 20, 0, 1, IC_NORMAL, 11, NORMAL, 1},
        {"disabled under the pointer", 50, 20, 1, 0, IC_NORMAL, 11, NORMAL, 1},
        {"dimmed", 10, 20, 0, 0, IC_DIMMED, 13, NORMAL, 0.5f},
        {"dimmed under the pointer", 50, 20, 1, 0, IC_DIMMED, 13, NORMAL, 0.5f},
        {"another look value", 10, 20, 0, 1, 7, 11, NORMAL, 1},
    };
    for (const look_case& c : cases)
    {
        drawn.clear();
        mnw.mouse_x = c.mouse_x;
        mnw.mouse_y = c.mouse_y;
        mnw.held[0] = c.held;
        interface_rect(30, 12, IR_QUIT, 1, nullptr, c.enabled, static_cast<interface_col_t>(c.col));
        ASSERT_EQ(drawn.size(), 2u) << c.what;
        EXPECT_EQ(drawn[0].mode, c.frame) << c.what;
        EXPECT_FLOAT_EQ(drawn[1].corners[0][3], k_bands[c.band][0]) << c.what;
        EXPECT_FLOAT_EQ(drawn[1].corners[1][3], k_bands[c.band][1]) << c.what;
        EXPECT_EQ(drawn[1].alpha, c.alpha) << c.what;
    }
}

TEST_F(interface_rect_test, ClickCountsInsideWithEdgesWhateverEnabledSays)
{
    const struct
    {
        float x, y;
        int enabled;
        int expected;
    } cases[] = {{50, 20, 1, 1},    {30, 12, 1, 1},    {86, 34, 1, 1},
                 {29.9f, 20, 1, 0}, {50, 34.1f, 1, 0}, {50, 20, 0, 1}};
    for (const auto& c : cases)
    {
        press_at(c.x, c.y);
        EXPECT_EQ(interface_rect(30, 12, IR_QUIT, 1, nullptr, c.enabled, IC_NORMAL), c.expected)
            << c.x << "," << c.y;
    }
    mnw.clicked[0] = 0; // held, but not pressed in this frame
    EXPECT_EQ(interface_rect(30, 12, IR_QUIT, 1, nullptr, 1, IC_NORMAL), 0);
}

TEST_F(interface_rect_test, LanguagesOutsideTheTableUseEnglish)
{
    for (int language : {-1, 6, 7})
    {
        mnw.lang = language;
        int width = 0;
        interface_rect(30, 12, IR_QUIT, 1, &width, 1, IC_NORMAL);
        EXPECT_EQ(width, 76) << language;
    }
}

// ---- Pacing --------------------------------------------------------------------------------------------

TEST(wizard_pacing, SleepsUpToAThirtiethOfASecond)
{
    const std::pair<float, int> cases[] = {{0.010f, 23}, {0.0f, 33}, {0.0125f, 20}, {0.02f, 13},
                                           {0.0299f, 3}, {0.03f, 0}, {0.031f, 0},   {0.5f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(wizard_pacing_sleep_ms(c.first), c.second) << c.first;
}

// ---- Whole frames --------------------------------------------------------------------------------------

// A wizard of three steps A, B, C, with A current.
class driver_steps : public driver_frame
{
protected:
    void SetUp() override
    {
        driver_frame::SetUp();
        steps = add_test_steps(wizard, {"A", "B", "C"}, &log);
        g_wizard = steps[0];
    }

    // Runs one frame with the current step's screen filled by `fill`.
    void frame(const std::function<void(wizard_screen&)>& fill = nullptr)
    {
        if (wizard_is_step(g_wizard))
            static_cast<test_step*>(g_wizard)->fill = fill;
        log.clear();
        drawn.clear();
        APP_update();
    }

    // A screen with Back to `back` and Next to `next`.
    static std::function<void(wizard_screen&)> nav(wizard_func* back, wizard_func* next)
    {
        return [back, next](wizard_screen& s)
        {
            s.back = back;
            s.next = next;
        };
    }

    using log_t = std::vector<std::string>;
    wizard_collection wizard{nullptr};
    std::vector<std::string> log;
    std::vector<test_step*> steps;
};

TEST_F(driver_steps, PacingAsksTheShellToSleep)
{
    shell.period = 0.010f;
    frame();
    EXPECT_EQ(shell.sleeps, std::vector<int>{23});
    shell.period = 0.04f;
    frame();
    EXPECT_EQ(shell.sleeps, std::vector<int>{23});
}

TEST_F(driver_steps, DrawsTheFixedPartsTheStepListAndTheScreen)
{
    frame(
        [](wizard_screen& s)
        {
            s.title = "Welcome";
            s.text = "Body";
        });
    const std::vector<draw_record> quads = of_kind(DRAW_QUAD);
    ASSERT_FALSE(quads.empty());
    EXPECT_EQ(quads[0].tex_ref, 471);
    EXPECT_EQ(quads[0].flag, 0); // opaque
    EXPECT_FLOAT_EQ(quads[0].corners[2][0], 800);
    EXPECT_FLOAT_EQ(quads[0].corners[2][1], 600);
    EXPECT_FLOAT_EQ(quads[0].corners[2][2], 800.0f / 1024);
    EXPECT_FLOAT_EQ(quads[0].corners[2][3], 600.0f / 1024);

    const std::vector<draw_record> panels = of_kind(DRAW_FRAME2);
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].mode, 23);
    EXPECT_EQ(panels[0].x, 10);
    EXPECT_EQ(panels[0].width, 190);
    EXPECT_EQ(panels[1].x, 210);
    EXPECT_EQ(panels[1].width, 580);
    EXPECT_EQ(panels[1].height, 453);

    const std::vector<draw_record> texts = of_kind(DRAW_STRING);
    ASSERT_EQ(texts.size(), 5u);
    const struct
    {
        const char* text;
        int colour;
        float x, y;
        int charset, just;
    } expected[] = {{"A", 78, 30, 480, 1, 0},
                    {"B", 54, 30, 460, 0, 0},
                    {"C", 54, 30, 440, 0, 0},
                    {"Welcome", 52, 500, 480, 1, 1},
                    {"Body", 52, 230, 440, 0, 0}};
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(texts[i].text, expected[i].text);
        EXPECT_EQ(texts[i].colour, expected[i].colour) << i;
        EXPECT_EQ(texts[i].x, expected[i].x) << i;
        EXPECT_EQ(texts[i].y, expected[i].y) << i;
        EXPECT_EQ(texts[i].charset, expected[i].charset) << i;
        EXPECT_EQ(texts[i].just, expected[i].just) << i;
    }
}

// The band between the panels and the window's top carries the product's banner, whole and at its size.
TEST_F(driver_steps, TheBannerFillsTheBandAboveThePanels)
{
    frame();
    const draw_record* banner = nullptr;
    for (const draw_record& r : drawn)
        if (r.kind == DRAW_QUAD && r.tex_ref == 472)
            banner = &r;
    ASSERT_NE(banner, nullptr);
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    for (const auto& corner : banner->corners)
    {
        left = std::min(left, corner[0]);
        right = std::max(right, corner[0]);
        bottom = std::min(bottom, corner[1]);
        top = std::max(top, corner[1]);
        EXPECT_TRUE((corner[2] == 0 || corner[2] == 1) && (corner[3] == 0 || corner[3] == 1))
            << "the whole picture";
    }
    // The picture's bottom row (t 0) lies at the bottom of the quad, its left column (s 0) at the left.
    for (const auto& corner : banner->corners)
    {
        EXPECT_EQ(corner[3] == 1, corner[1] == top);
        EXPECT_EQ(corner[2] == 1, corner[0] == right);
    }
    EXPECT_EQ(right - left, nim_art::k_banner_w);
    EXPECT_EQ(top - bottom, nim_art::k_banner_h);
    EXPECT_GE(bottom, WIZARD_PANEL_TOP + 10) << "clear of the panels";
    EXPECT_LE(top, 600 - 10) << "clear of the window's top";
    EXPECT_GE(left, WIZARD_LIST_PANEL_LEFT);
    EXPECT_LE(right, WIZARD_SCREEN_PANEL_LEFT + WIZARD_SCREEN_PANEL_WIDTH);
    EXPECT_NEAR((bottom + top) / 2, (WIZARD_PANEL_TOP + 600) / 2, 1) << "centred up the band";
    EXPECT_NE(banner->flag, 0) << "blended over the background";
}

// The step list keeps each step's English title and translates it as it draws, so a language changed
// between two frames (Preferences opened from a step) shows in the next frame's list.
TEST_F(driver_steps, TheStepListFollowsALanguageChangeAtTheNextFrame)
{
    const auto list_texts = [&]
    {
        std::vector<std::string> out;
        for (const draw_record& r : of_kind(DRAW_STRING))
            if (r.x == 30)
                out.push_back(r.text);
        return out;
    };
    frame();
    EXPECT_EQ(list_texts(), (std::vector<std::string>{"A", "B", "C"}));
    UTL_translate_begin_load(0);
    UTL_translate_add_entry(0, "A", "Alpha", nullptr);
    UTL_translate_add_entry(0, "C", "Charlie", nullptr);
    UTL_translate_finish_load();
    frame();
    EXPECT_EQ(list_texts(), (std::vector<std::string>{"Alpha", "B", "Charlie"}));
    UTL_translate_clear();
    frame();
    EXPECT_EQ(list_texts(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(steps[0]->title, "A") << "the step keeps its English title";
}

TEST_F(driver_steps, ProgressBarFillsFromFourPercent)
{
    const struct
    {
        float progress;
        float fill_width; // 0: no bar
    } cases[] = {{-1, 0}, {-0.5f, 0}, {0, 20.8f}, {0.5f, 260 + 10.4f}, {1, 520}, {2, 520}};
    for (const auto& c : cases)
    {
        frame(
            [&c](wizard_screen& s)
            {
                s.progress = c.progress;
                s.progress_caption = "caption";
            });
        std::vector<draw_record> bars;
        for (const draw_record& r : of_kind(DRAW_FRAME1))
            if (r.mode == 5 || r.mode == 6)
                bars.push_back(r);
        bool caption = false;
        for (const draw_record& r : of_kind(DRAW_STRING))
            caption = caption || (r.text == "caption" && r.x == 242 && r.y == 120);
        if (c.fill_width == 0)
        {
            EXPECT_TRUE(bars.empty()) << c.progress;
            EXPECT_FALSE(caption) << c.progress;
            continue;
        }
        ASSERT_EQ(bars.size(), 2u) << c.progress;
        EXPECT_EQ(bars[0].mode, 5);
        EXPECT_FLOAT_EQ(bars[0].x, 500);
        EXPECT_FLOAT_EQ(bars[0].width, 520);
        EXPECT_EQ(bars[1].mode, 6);
        EXPECT_NEAR(bars[1].width, c.fill_width, 1e-3) << c.progress;
        EXPECT_NEAR(bars[1].x, 240 + c.fill_width / 2, 1e-3) << c.progress;
        EXPECT_TRUE(caption) << c.progress;
    }
}

// The window buttons' places in a frame: Quit from x 30, Prefs 30 units right of it, Buy centred on 400,
// Next with its right edge at 770 and Back 30 units left of the Next slot's picture.
TEST_F(driver_steps, WindowButtonsStandWhereTheirWidthsPutThem)
{
    struct row_case
    {
        int language;
        float quit_right, prefs_left, next_left, back_left, back_right;
    };
    const row_case cases[] = {
        {0, 86, 116, 669, 550, 639},
        {1, 121, 151, 770 - 112, 0, 0},
        {4, 84, 114, 670, 482, 640},
    };
    for (const row_case& c : cases)
    {
        mnw.lang = c.language;
        frame(nav(steps[0], steps[1]));
        const std::vector<draw_record> quads = sheet_quads();
        ASSERT_EQ(quads.size(), 5u); // Quit, Prefs, Buy, Next, Back
        EXPECT_FLOAT_EQ(quads[0].corners[0][0], 30) << c.language;
        EXPECT_FLOAT_EQ(quads[0].corners[2][0], c.quit_right) << c.language;
        EXPECT_FLOAT_EQ(quads[1].corners[0][0], c.prefs_left) << c.language;
        EXPECT_FLOAT_EQ((quads[2].corners[0][0] + quads[2].corners[2][0]) / 2, 400) << c.language;
        EXPECT_FLOAT_EQ(quads[3].corners[0][0], c.next_left) << c.language;
        EXPECT_FLOAT_EQ(quads[3].corners[2][0], 770) << c.language;
        if (c.back_right != 0)
        {
            EXPECT_FLOAT_EQ(quads[4].corners[0][0], c.back_left) << c.language;
            EXPECT_FLOAT_EQ(quads[4].corners[2][0], c.back_right) << c.language;
        }
        for (const draw_record& q : quads)
            EXPECT_FLOAT_EQ(q.corners[0][1], 12);
    }
}

TEST_F(driver_steps, NextStepsOnAfterAskingTheStep)
{
    press_at(700, 20);
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close", "B.open"}));
    EXPECT_EQ(g_wizard, steps[1]);
}

TEST_F(driver_steps, AStepThatCannotCloseStaysCurrent)
{
    steps[0]->can_close = 0;
    press_at(700, 20);
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check"}));
    EXPECT_EQ(g_wizard, steps[0]);
}

TEST_F(driver_steps, AMoveTheStepAsksForIsNotQuestioned)
{
    steps[0]->can_close = 0;
    steps[0]->go_result = steps[2];
    press_at(700, 20); // Next to B pressed in the same frame
    frame(nav(nullptr, steps[1]));
    // Next wins over go's own move, but the change still did not come from go returning the step itself.
    EXPECT_EQ(log, (log_t{"A.go", "A.close", "B.open"}));
    EXPECT_EQ(g_wizard, steps[1]);

    steps[1]->go_result = steps[2];
    frame();
    EXPECT_EQ(log, (log_t{"B.go", "B.close", "C.open"}));
    EXPECT_EQ(g_wizard, steps[2]);
}

TEST_F(driver_steps, OpenRedirectionsAreFollowedOnce)
{
    steps[1]->open_result = steps[2];
    press_at(700, 20);
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close", "B.open", "C.open"}));
    EXPECT_EQ(g_wizard, steps[2]);
}

TEST_F(driver_steps, ReturnActsAsNextAndHidesTheNextButton)
{
    return_hit = 1;
    frame(nav(steps[2], steps[1]));
    EXPECT_EQ(g_wizard, steps[1]);
    EXPECT_EQ(return_hit, 0);
    const std::vector<draw_record> quads = sheet_quads();
    ASSERT_EQ(quads.size(), 4u);                  // Quit, Prefs, Buy, Back
    EXPECT_FLOAT_EQ(quads[3].corners[2][0], 639); // Back keeps its place

    g_wizard = steps[0];
    return_hit = 1;
    frame(nav(nullptr, nullptr));
    EXPECT_EQ(g_wizard, steps[0]); // no Next target: nothing
    EXPECT_EQ(log, (log_t{"A.go"}));
}

TEST_F(driver_steps, ReturnWinsOverAChoiceClickedInTheSameFrame)
{
    mnw.mouse_x = mnw.press_x[0] = 500;
    mnw.mouse_y = mnw.press_y[0] = 350;
    mnw.clicked[0] = mnw.released[0] = 1; // pressed and released in this frame
    return_hit = 1;
    frame(
        [this](wizard_screen& s)
        {
            s.next = steps[1];
            s.choice_labels = {"Go to C"};
            s.choice_targets = {steps[2]};
        });
    EXPECT_EQ(g_wizard, steps[1]);
}

TEST_F(driver_steps, ChoicesAreButtonsDownTheScreen)
{
    mnw.mouse_x = mnw.press_x[0] = 500;
    mnw.mouse_y = mnw.press_y[0] = 325;
    mnw.clicked[0] = mnw.released[0] = 1; // pressed and released in this frame
    frame(
        [this](wizard_screen& s)
        {
            s.choice_labels = {"First", "Second", "Disabled"};
            s.choice_targets = {steps[1], steps[2], nullptr};
        });
    const std::vector<draw_record> buttons = of_kind(DRAW_BUTTON);
    ASSERT_EQ(buttons.size(), 3u);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        EXPECT_EQ(buttons[i].x, 500);
        EXPECT_EQ(buttons[i].y, 350 - 25.0f * static_cast<float>(i));
        EXPECT_EQ(buttons[i].width, 250);
        EXPECT_EQ(buttons[i].note, "-");
        EXPECT_EQ(buttons[i].mode, 1);
    }
    EXPECT_EQ(g_wizard, steps[2]);
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close", "C.open"}));

    g_wizard = steps[0];
    mnw.mouse_y = mnw.press_y[0] = 300; // the choice without a target
    mnw.clicked[0] = mnw.released[0] = 1;
    frame(
        [this](wizard_screen& s)
        {
            s.choice_labels = {"First", "Second", "Disabled"};
            s.choice_targets = {steps[1], steps[2], nullptr};
        });
    EXPECT_EQ(g_wizard, steps[0]);
    EXPECT_EQ(log, (log_t{"A.go"}));
}

TEST_F(driver_steps, BackLeadsBackUnlessDisabled)
{
    g_wizard = steps[1];
    press_at(600, 20); // inside Back (550 to 639)
    frame(nav(nullptr, steps[2]));
    EXPECT_EQ(g_wizard, steps[1]);
    EXPECT_EQ(log, (log_t{"B.go"}));

    frame(nav(steps[0], steps[2]));
    EXPECT_EQ(g_wizard, steps[0]);
    EXPECT_EQ(log, (log_t{"B.go", "B.check", "B.close", "A.open"}));
}

TEST_F(driver_steps, DimmedNextDoesNothing)
{
    press_at(700, 20);
    frame(nav(nullptr, nullptr));
    EXPECT_EQ(g_wizard, steps[0]);
    const std::vector<draw_record> quads = sheet_quads();
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[3].alpha, 0.5f);
}

TEST_F(driver_steps, QuitButtonClosesTheStepAndEndsTheLoop)
{
    press_at(50, 20);
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close"}));
    EXPECT_EQ(shell.quits, 1);

    steps[0]->can_close = 0;
    g_wizard = steps[0];
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check"}));
    EXPECT_EQ(shell.quits, 1);
}

// Quit and Next (by Return) acting in one frame close the step once, and no other step opens.
TEST_F(driver_steps, QuitAndNextInOneFrameCloseTheStepOnce)
{
    press_at(50, 20);
    return_hit = 1;
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close"}));
    EXPECT_EQ(shell.quits, 1);

    // Also when go itself moves on in that frame.
    g_wizard = steps[0];
    steps[0]->go_result = steps[2];
    press_at(50, 20);
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close"}));
    EXPECT_EQ(shell.quits, 2);
}

// A step whose leave question stands in its own legacy window, in which the user answers "stay" with the
// pointer at a place that the shell reports relative to that window.
class questioned_step : public test_step
{
public:
    using test_step::test_step;
    int check_can_close() override
    {
        test_step::check_can_close();
        wins.start_win(WIN_SAY_ABORT);
        mnw.mouse_x = screen_x - wins.win_x;
        mnw.mouse_y = screen_y - wins.win_y;
        wins.start_win(WIN_MAIN);
        return 0;
    }
    float screen_x = 0, screen_y = 0; // where the pointer answers, on the screen
};

// Once the question's window has closed, the window buttons take the look of the place the pointer is at,
// not of the place where Quit was pressed before the question opened.
TEST_F(driver_steps, AfterAQuestionWindowTheButtonsFollowThePointer)
{
    const int saved_w = wins.scr_w, saved_h = wins.scr_h;
    const float saved_scale = wins.ui_scale;
    wins.scr_w = 800;
    wins.scr_h = 600;
    wins.ui_scale = 1;
    wins.start_win(WIN_MAIN);
    const struct
    {
        const char* what;
        float screen_x, screen_y;
        int band;
    } cases[] = {
        // The question's window (700 by 206) stands at (50, 197): (90, 217) is (40, 20) in it, which is
        // inside Quit's picture (x 30 to 86, y 12 to 34) in the main window's units.
        {"answered away from Quit", 90, 217, NORMAL},
        {"answered where Quit lies", 50, 20, HOVERED},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        questioned_step* asking = new questioned_step(&wizard, "Q", &log);
        wizard.steps.push_back(asking);
        asking->screen_x = c.screen_x;
        asking->screen_y = c.screen_y;
        g_wizard = asking;
        press_at(50, 20);
        frame(nav(nullptr, steps[1]));
        ASSERT_EQ(log, (log_t{"Q.go", "Q.check"}));
        ASSERT_EQ(g_wizard, asking) << "the step stays";
        frame(nav(nullptr, steps[1]));
        const std::vector<draw_record> quads = sheet_quads();
        ASSERT_FALSE(quads.empty());
        EXPECT_FLOAT_EQ(quads[0].corners[0][3], k_bands[c.band][0]) << "Quit's look";
        EXPECT_FLOAT_EQ(quads[0].corners[1][3], k_bands[c.band][1]) << "Quit's look";
    }
    wins.scr_w = saved_w;
    wins.scr_h = saved_h;
    wins.ui_scale = saved_scale;
    wins.start_win(WIN_MAIN);
}

TEST_F(driver_steps, LastStepTurnsNextIntoQuit)
{
    g_wizard = steps[2];
    return_hit = 1;
    frame(nav(steps[1], wizard.next_for_step(steps[2])));
    EXPECT_EQ(g_wizard, steps[2]); // Return does not quit
    EXPECT_EQ(shell.quits, 0);
    std::vector<draw_record> quads = sheet_quads();
    ASSERT_EQ(quads.size(), 3u);                // Buy, the Quit picture in the Next slot, Back
    EXPECT_FLOAT_EQ(quads[1].corners[0][2], 0); // the Quit picture
    EXPECT_FLOAT_EQ(quads[1].corners[2][2], 56.0f / 1024);
    EXPECT_FLOAT_EQ(quads[1].corners[2][0], 770);
    EXPECT_FLOAT_EQ(quads[2].corners[2][0], 770 - 56 - 30); // Back beside it

    press_at(750, 20);
    frame(nav(steps[1], WIZARD_QUIT));
    EXPECT_EQ(log, (log_t{"C.go", "C.check", "C.close"}));
    EXPECT_EQ(shell.quits, 1);
}

TEST_F(driver_steps, GoMayQuitOrStartTheSimulatorWithoutAsking)
{
    steps[0]->can_close = 0;
    steps[0]->go_result = WIZARD_QUIT;
    frame();
    EXPECT_EQ(log, (log_t{"A.go", "A.close"}));
    EXPECT_EQ(shell.quits, 1);
}

// Starting the simulator closes the step first; when it cannot be started, the step is opened again
// instead of leaving the start target as the current step.
TEST_F(driver_steps, AChoiceStartsTheSimulator)
{
    dest_dir_path = "/games/Nimbrel 10/";
    launch_app_name = "Nimbrel-x86_64";
    mnw.mouse_x = mnw.press_x[0] = 500;
    mnw.mouse_y = mnw.press_y[0] = 350;
    mnw.clicked[0] = mnw.released[0] = 1; // pressed and released in this frame
    frame(
        [](wizard_screen& s)
        {
            s.choice_labels = {"Start"};
            s.choice_targets = {WIZARD_LAUNCH};
        });
    EXPECT_EQ(shell.launches, std::vector<std::string>{"/games/Nimbrel 10/Nimbrel-x86_64"});
    EXPECT_EQ(log, (log_t{"A.go", "A.check", "A.close", "A.open"}));
    EXPECT_EQ(g_wizard, steps[0]);
    dest_dir_path.clear();
    launch_app_name.clear();
}

TEST_F(driver_steps, NoCurrentStepQuits)
{
    g_wizard = nullptr;
    frame();
    EXPECT_EQ(shell.quits, 1);
    EXPECT_EQ(of_kind(DRAW_FRAME2).size(), 2u); // the fixed parts are drawn first
}

TEST_F(driver_steps, PrefsOpensOnlyWhenEnabled)
{
    press_at(130, 20); // Prefs spans 116 to 232 in English
    frame(nav(nullptr, steps[1]));
    EXPECT_EQ(shell.prefs_opened, 0);
    frame([](wizard_screen& s) { s.prefs_enabled = 1; });
    EXPECT_EQ(shell.prefs_opened, 1);
    EXPECT_EQ(g_wizard, steps[0]);
}

TEST_F(driver_steps, BuyOpensThePurchasePage)
{
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    press_at(400, 20);
    frame();
    EXPECT_EQ(shell.pages, std::vector<std::string>{"http://127.0.0.1:18080/_lookup_10_/buy_now_330.html"});
    UTL_settings_reset();
}

// ---- Pages ---------------------------------------------------------------------------------------------

TEST(wizard_open_page, OnlyWebAddressesOnTheConfiguredHosts)
{
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    UTL_set_setting_text("_analytics_host", "collect.example");
    std::vector<std::string> opened;
    WIN_set_url_opener([&opened](const std::string& url) { opened.push_back(url); });
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:18080/_lookup_10_/buy_now_330.html", true},
        {"HTTPS://127.0.0.1:18080/support.html", true},
        {"http://collect.example/info", true},
        {"http://Collect.Example?x=1", true},
        {"http://127.0.0.1/_lookup_10_/buy_now_330.html", false}, // another port
        {"http://127.0.0.1:18080@evil.example/", false},
        {"http://evil.example/127.0.0.1:18080", false},
        {"file:///etc/passwd", false},
        {"ftp://127.0.0.1:18080/x", false},
        {"127.0.0.1:18080/x", false},
        {"http://127.0.0.1:18080/a b", false},
        {"http://127.0.0.1:18080/a\nb", false},
        {"--help", false},
        {"", false},
    };
    for (const auto& c : cases)
    {
        opened.clear();
        EXPECT_EQ(wizard_open_page(c.first), c.second) << c.first;
        EXPECT_EQ(opened.size(), c.second ? 1u : 0u) << c.first;
    }
    WIN_set_url_opener(nullptr);
    UTL_settings_reset();
}

} // namespace

// labels: unit
// The alert box on the null window: what each frame draws and how the box is answered. Input reaches the
// box the way it does in a real frame: flags and pointer events set while one frame draws are seen by the
// acknowledgement check of that frame (keys) or after the frame's event pass (the pointer).
#include "core/ui/alrt.h"
#include "core/legacy_widgets/butn.h"

#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/files/UTL_lang.h"
#include "core/thread/UTL_log.h"
#include "core/types/UTL_settings.h"
#include "core/types/hl_shell.h"
#include "core/ui/hl_frame.h"
#include "core/ui/hl_init.h"
#include "core/legacy_widgets/wins.h"
#include "core/ui/win_url.h"
#include "external/WIN/WIN_app.h"
#include "tests/support/test_support.h"
#include "tests/ui/frame_test_support.h"
#include "tests/ui/widget_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Every frame's draw records; frame k is the k-th background fill.
struct drawn_frames
{
    std::vector<std::vector<draw_record>> frames;

    const draw_record* button(size_t frame, const std::string& label) const
    {
        for (const draw_record& record : frames.at(frame))
            if (record.kind == DRAW_BUTTON && record.text == label)
                return &record;
        return nullptr;
    }

    std::vector<draw_record> of_kind(size_t frame, draw_kind kind) const
    {
        std::vector<draw_record> out;
        for (const draw_record& record : frames.at(frame))
            if (record.kind == kind)
                out.push_back(record);
        return out;
    }
};
} // namespace

// The action a test takes at the start of a frame's drawing (frame index, the frames so far).
using frame_action = std::function<void(size_t, drawn_frames&)>;

class AlertBox : public testing::Test
{
protected:
    void SetUp() override
    {
        ogl_inited = 1;
        wins.start_win(WIN_MAIN);
        mnw.mouse_x = 123;
        mnw.mouse_y = 45;
        mnw.held[0] = 0;
        m_saved_lang = mnw.lang;
    }

    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        WIN_set_url_opener(nullptr);
        ogl_inited = 0;
        mnw.lang = m_saved_lang;
        wins.start_win(WIN_MAIN);
        MACIBM_event_proc_once();
    }

    // Shows the box; `action` runs at the start of every frame's drawing. A box still open after 50
    // frames fails the test (the action is then told to give up through `gave_up`).
    drawn_frames show(const alert_record& record, frame_action action)
    {
        drawn_frames drawn;
        OGL_set_draw_recorder(
            [&](const draw_record& r)
            {
                if (r.kind == DRAW_BACK_FILL)
                {
                    drawn.frames.emplace_back();
                    const size_t frame = drawn.frames.size() - 1;
                    if (frame >= 50)
                    {
                        ADD_FAILURE() << "the box was never acknowledged";
                        return_hit = 1;
                    }
                    else
                        action(frame, drawn);
                }
                if (!drawn.frames.empty())
                    drawn.frames.back().push_back(r);
            });
        MACIBM_alert_show_box(record);
        OGL_set_draw_recorder(nullptr);
        return drawn;
    }

    int m_saved_lang = 0;
};

static alert_record make_record(MACIBM_alert_mode_t mode, const std::string& line4 = "Four")
{
    return alert_record{"One", "Two", "Three", line4, mode, "src/deep/where.cpp", 77};
}

// Clicks (press and release) at the centre of the button labelled `label` drawn in the frame before.
static frame_action click_button_in_frame(size_t when, const std::string& label)
{
    return [when, label](size_t frame, drawn_frames& drawn)
    {
        if (frame != when)
            return;
        const draw_record* button = drawn.button(frame - 1, label);
        ASSERT_NE(button, nullptr) << label;
        MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, button->x, button->y);
        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, button->x, button->y);
    };
}

static frame_action set_flag_in_frame(size_t when, int* flag)
{
    return [when, flag](size_t frame, drawn_frames&)
    {
        if (frame == when)
            *flag = 1;
    };
}

struct answer_case
{
    const char* name;
    MACIBM_alert_mode_t mode;
    const char* input; // "return", "escape" or a button label to click
    size_t frames;     // frames drawn until acknowledged; 0: Escape is ignored (Return follows in frame 6)
};

class AlertBoxAnswer : public AlertBox, public testing::WithParamInterface<answer_case>
{
};

TEST_P(AlertBoxAnswer, AcknowledgesAndRestoresOrLeavesTheBoxOpen)
{
    const answer_case& c = GetParam();
    const std::string input = c.input;
    frame_action action;
    if (input == "return")
        action = set_flag_in_frame(2, &return_hit);
    else if (input == "escape")
        action = [](size_t frame, drawn_frames& drawn)
        {
            set_flag_in_frame(2, &escape_hit)(frame, drawn);
            set_flag_in_frame(6, &return_hit)(frame, drawn);
        };
    // Where the pointer is on the screen, in the main window's units: where the test left it, or where it
    // clicked in the box.
    float pointer_x = 123, pointer_y = 45;
    if (input != "return" && input != "escape")
        action = [&pointer_x, &pointer_y, input](size_t frame, drawn_frames& drawn)
        {
            click_button_in_frame(2, input)(frame, drawn);
            const draw_record* button = frame == 2 ? drawn.button(frame - 1, input) : nullptr;
            if (button == nullptr)
                return;
            pointer_x = button->x + wins.win_x;
            pointer_y = button->y + wins.win_y;
        };
    const drawn_frames drawn = show(make_record(c.mode), action);

    const size_t expected_frames = c.frames ? c.frames : 7;
    EXPECT_EQ(drawn.frames.size(), expected_frames);
    EXPECT_EQ(return_hit, 0);
    EXPECT_EQ(escape_hit, 0);
    const bool fatal = c.mode == alert_mode_fatal || c.mode == alert_mode_assert;
    if (fatal)
        EXPECT_EQ(wins.current_id(), WIN_ALERT) << "the shutdown follows with the box still open";
    else
    {
        EXPECT_EQ(wins.current_id(), WIN_MAIN);
        EXPECT_EQ(mnw.mouse_x, pointer_x) << "the pointer where it is, in the main window's units";
        EXPECT_EQ(mnw.mouse_y, pointer_y);
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, AlertBoxAnswer,
                         testing::Values(answer_case{"warning_return", alert_mode_warning, "return", 3},
                                         answer_case{"warning_escape", alert_mode_warning, "escape", 3},
                                         answer_case{"warning_click", alert_mode_warning, "Understood", 4},
                                         answer_case{"fatal_return", alert_mode_fatal, "return", 3},
                                         answer_case{"fatal_escape", alert_mode_fatal, "escape", 3},
                                         answer_case{"assert_click", alert_mode_assert, "Understood", 4},
                                         answer_case{"language_escape_ignored", alert_mode_language, "escape",
                                                     0},
                                         answer_case{"language_click", alert_mode_language, "Accept", 4}),
                         [](const testing::TestParamInfo<answer_case>& param_info)
                         { return std::string(param_info.param.name); });

static std::vector<std::string> strings_of(const drawn_frames& drawn, size_t frame)
{
    std::vector<std::string> texts;
    for (const draw_record& record : drawn.of_kind(frame, DRAW_STRING))
        texts.push_back(record.text);
    return texts;
}

TEST_F(AlertBox, FrameDrawsTheWindowTheLinesAndTheButton)
{
    const drawn_frames drawn = show(make_record(alert_mode_warning), set_flag_in_frame(1, &return_hit));
    ASSERT_EQ(drawn.frames.size(), 2u);
    const std::vector<draw_record>& frame = drawn.frames[0];
    ASSERT_GE(frame.size(), 3u);
    EXPECT_EQ(frame[1].kind, DRAW_WINDOW_FILL);
    EXPECT_EQ(frame[1].text, "BE ADVISED");
    EXPECT_EQ(frame[1].flag, 1);
    EXPECT_EQ(frame[1].mode, 24);
    EXPECT_EQ(frame[2].kind, DRAW_FRAME2) << "the sub-window";
    EXPECT_EQ(frame[2].mode, 16);
    EXPECT_EQ(frame[2].x, 10);
    EXPECT_EQ(frame[2].y, 35);
    EXPECT_EQ(frame[2].width, 420 - 10 - 10);
    EXPECT_EQ(frame[2].height, 260 - 28 - 35);
    EXPECT_EQ(frame[2].text, "");
    EXPECT_EQ(wx, frame[2].x + frame[2].width + 10) << "the frame's far corner";
    EXPECT_EQ(wy, frame[2].y + frame[2].height + 10);

    const std::vector<draw_record> strings = drawn.of_kind(0, DRAW_STRING);
    EXPECT_EQ(strings_of(drawn, 0),
              (std::vector<std::string>{"One", " ", "Two", " ", "Three", " ", "Four", " "}));
    ASSERT_FALSE(strings.empty());
    EXPECT_EQ(strings[0].y, 215);
    for (const draw_record& record : strings)
    {
        EXPECT_EQ(record.colour, 52);
        EXPECT_EQ(record.x, 20);
        EXPECT_FLOAT_EQ(record.width, 0.9f * 420);
        EXPECT_EQ(record.just, JUST_LEFT);
    }
    const std::vector<draw_record> buttons = drawn.of_kind(0, DRAW_BUTTON);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].text, "Understood");
    EXPECT_EQ(buttons[0].x, 210);
    EXPECT_EQ(buttons[0].y, 18);
    EXPECT_EQ(buttons[0].note, "-");
}

struct line4_case
{
    const char* name;
    MACIBM_alert_mode_t mode;
    const char* line4;
    std::vector<std::string> strings; // after "One", " ", "Two", " ", "Three", " "
    std::vector<std::string> buttons;
};

class AlertBoxLine4 : public AlertBox, public testing::WithParamInterface<line4_case>
{
};

TEST_P(AlertBoxLine4, DecidesTextLinkOrLabel)
{
    const line4_case& c = GetParam();
    const drawn_frames drawn = show(make_record(c.mode, c.line4), set_flag_in_frame(1, &return_hit));
    std::vector<std::string> expected{"One", " ", "Two", " ", "Three", " "};
    expected.insert(expected.end(), c.strings.begin(), c.strings.end());
    EXPECT_EQ(strings_of(drawn, 0), expected);
    std::vector<std::string> labels;
    for (const draw_record& record : drawn.of_kind(0, DRAW_BUTTON))
        labels.push_back(record.text);
    EXPECT_EQ(labels, c.buttons);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AlertBoxLine4,
    testing::Values(
        line4_case{"short_http_is_text", alert_mode_warning, "http://", {"http://", " "}, {"Understood"}},
        line4_case{"link", alert_mode_warning, "http://a", {" "}, {"Learn More", "Understood"}},
        line4_case{"bracketed", alert_mode_fatal, "[ OK ]", {" "}, {"OK"}},
        line4_case{"short_bracket_is_text", alert_mode_warning, "[ x ]", {"[ x ]", " "}, {"Understood"}},
        line4_case{
            "assert_shows_location", alert_mode_assert, "", {"", " ", "(where.cpp:77)"}, {"Understood"}}),
    [](const testing::TestParamInfo<line4_case>& param_info) { return std::string(param_info.param.name); });

TEST_F(AlertBox, LearnMoreOpensOnlyPagesOnTheConfiguredHostsAndAcknowledges)
{
    UTL_set_setting_text("_lookup_host", "127.0.0.1:18080");
    UTL_set_setting_text("_analytics_host", "collect.example");
    const std::pair<const char*, bool> cases[] = {
        {"http://127.0.0.1:18080/help", true},
        {"http://Collect.Example/why", true},
        {"http://evil.example/help", false},
        {"http://127.0.0.1/help", false}, // the configured host on another port
        {"http://127.0.0.1:18080@evil.example/", false},
    };
    for (const auto& c : cases)
    {
        std::vector<std::string> opened;
        WIN_set_url_opener([&](const std::string& url) { opened.push_back(url); });
        const drawn_frames each =
            show(make_record(alert_mode_warning, c.first), click_button_in_frame(2, "Learn More"));
        EXPECT_EQ(each.frames.size(), 4u) << c.first << ": the click acknowledges the box either way";
        EXPECT_EQ(opened, c.second ? std::vector<std::string>{c.first} : std::vector<std::string>{})
            << c.first;
    }
    UTL_settings_reset();

    const drawn_frames drawn = show(make_record(alert_mode_warning, "http://127.0.0.1/help"),
                                    click_button_in_frame(2, "Learn More"));
    const draw_record* learn = drawn.button(0, "Learn More");
    const draw_record* ok = drawn.button(0, "Understood");
    ASSERT_NE(learn, nullptr);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(learn->x, 140);
    EXPECT_EQ(ok->x, 280);
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
}

namespace
{
// A radio button as a frame shows it: the interface sheet's radio box (texels from 83, 123) centred on
// (x, y), chosen when the sheet's radio mark (texels from 83, 142) covers it.
struct drawn_radio
{
    float x, y;
    bool chosen;
};
} // namespace

static std::vector<drawn_radio> radios_of(const drawn_frames& drawn, size_t frame)
{
    std::vector<drawn_radio> radios;
    for (const draw_record& record : drawn.of_kind(frame, DRAW_QUAD))
    {
        const drawn_piece piece = piece_of(record);
        if (piece.sheet != BTN_SHEET_INTERFACE || std::lround(piece.u1) != 83)
            continue;
        const float x = piece.x1 + 9, y = piece.y1 + 6;
        if (std::lround(piece.v1) == 123)
            radios.push_back({x, y, false});
        else if (std::lround(piece.v1) == 142 && !radios.empty() && radios.back().x == x &&
                 radios.back().y == y)
            radios.back().chosen = true;
        else
            ADD_FAILURE() << "a radio piece out of place at " << x << ", " << y;
    }
    return radios;
}

static std::vector<bool> chosen_of(const std::vector<drawn_radio>& radios)
{
    std::vector<bool> chosen;
    for (const drawn_radio& radio : radios)
        chosen.push_back(radio.chosen);
    return chosen;
}

TEST_F(AlertBox, LanguageChoiceOffersARadioPerLanguageBoundToTheLanguage)
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    ASSERT_GE(languages.size(), 2u);
    mnw.lang = 0;
    const drawn_frames drawn = show(alert_record{"-", "-", "-", "-", alert_mode_language, "x.cpp", 1},
                                    [&](size_t frame, drawn_frames& so_far)
                                    {
                                        set_flag_in_frame(4, &return_hit)(frame, so_far);
                                        if (frame != 2)
                                            return;
                                        const std::vector<drawn_radio> radios = radios_of(so_far, 1);
                                        ASSERT_EQ(radios.size(), languages.size());
                                        MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, radios[1].x, radios[1].y);
                                        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, radios[1].x, radios[1].y);
                                    });
    EXPECT_EQ(mnw.lang, languages[1]) << "the click on the second language chose it";
    const std::vector<drawn_radio> radios = radios_of(drawn, 0);
    ASSERT_EQ(radios.size(), languages.size());
    std::vector<std::string> labels;
    for (size_t k = 0; k < radios.size(); ++k)
    {
        EXPECT_EQ(radios[k].x, 210 - 25);
        EXPECT_EQ(radios[k].y, 180 - 20 * static_cast<float>(k));
        EXPECT_EQ(radios[k].chosen, k == 0) << "English is shown chosen at first";
        std::string left, right, tip;
        BTN_expand_label(UTL_lang_get_button(languages[k]), &left, &right, &tip);
        EXPECT_EQ(left, "") << "the language's name is drawn right of its box";
        labels.push_back(right);
    }
    EXPECT_EQ(strings_of(drawn, 0), labels) << "the language choice shows no text but the radios' labels";
    for (const draw_record& label : drawn.of_kind(0, DRAW_STRING))
        EXPECT_EQ(label.x, 210 - 25 + 12);
    std::vector<bool> second_chosen(languages.size(), false);
    second_chosen[1] = true;
    EXPECT_EQ(chosen_of(radios_of(drawn, 4)), second_chosen) << "the next frame shows it chosen";
    EXPECT_EQ(drawn.of_kind(1, DRAW_WINDOW_FILL).at(0).text, "Language/");
    ASSERT_NE(drawn.button(0, "Accept"), nullptr);
}

// Each radio carries its own language: in frame k, with the language set to the k-th one, only the k-th
// radio is shown chosen.
TEST_F(AlertBox, EachLanguageRadioShowsItsOwnLanguageChosen)
{
    std::vector<int> languages;
    UTL_lang_get_languages(languages);
    const drawn_frames drawn = show(alert_record{"-", "-", "-", "-", alert_mode_language, "x.cpp", 1},
                                    [&](size_t frame, drawn_frames&)
                                    {
                                        if (frame < languages.size())
                                            mnw.lang = languages[frame];
                                        else
                                            return_hit = 1;
                                    });
    ASSERT_EQ(drawn.frames.size(), languages.size() + 1);
    for (size_t k = 0; k < languages.size(); ++k)
    {
        std::vector<bool> expected(languages.size(), false);
        expected[k] = true;
        EXPECT_EQ(chosen_of(radios_of(drawn, k)), expected) << "language " << languages[k];
    }
}

TEST_F(AlertBox, FourEmptyLinesShowNothing)
{
    const drawn_frames drawn =
        show(alert_record{"", "", "", "", alert_mode_warning, "x.cpp", 1}, set_flag_in_frame(0, &return_hit));
    EXPECT_TRUE(drawn.frames.empty());
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    return_hit = 0;
}

TEST_F(AlertBox, BeforeTheGlSetUpTheLinesGoToStandardOutputAndError)
{
    ogl_inited = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const drawn_frames drawn = show(make_record(alert_mode_warning), set_flag_in_frame(0, &return_hit));
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(drawn.frames.empty());
    EXPECT_NE(out.find("One\nTwo\nThree\nFour"), std::string::npos) << out;
    EXPECT_EQ(err, "One\nTwo\nThree\nFour\n");
    return_hit = 0;
}

// Through the entry point with the shell's hooks: the box is in the log before its first frame is drawn,
// a fatal alert exits with a failure status once answered, and an alert raised while the box is up ends
// the program with status 1.
class AlertBoxDeathTest : public AlertBox
{
protected:
    void SetUp() override
    {
        AlertBox::SetUp();
        testing::FLAGS_gtest_death_test_style = "fast";
        xer.open(m_path, std::ios::out | std::ios::trunc);
        nimbrel_log_start();
    }

    void TearDown() override
    {
        nimbrel_log_stop();
        xer.close();
        xer.clear();
        hl_set_shell_hooks(nullptr);
        AlertBox::TearDown();
    }

    const test_temp_dir m_folder{"alert_box"};
    const std::string m_path = m_folder + "log.txt";
};

TEST_F(AlertBoxDeathTest, FatalAlertThroughTheEntryPointExitsWithStatusTwoAfterReturn)
{
    EXPECT_EXIT(
        {
            MACIBM_install_shell_hooks();
            const std::string path = m_path;
            OGL_set_draw_recorder(
                [path](const draw_record& r)
                {
                    if (r.kind != DRAW_BACK_FILL)
                        return;
                    const bool logged = test_read_file(path).find("| Broken") != std::string::npos;
                    fprintf(stderr, "frame of window %d, logged %d\n", wins.current_id(), logged ? 1 : 0);
                    return_hit = 1;
                });
            MACIBM_alert("Broken", "", "", "", alert_mode_fatal);
            exit(7);
        },
        testing::ExitedWithCode(ALERT_FATAL_EXIT_STATUS), "^frame of window 994, logged 1\n$");
    EXPECT_NE(test_read_file(m_path).find("| Broken"), std::string::npos);
}

TEST_F(AlertBoxDeathTest, AlertRaisedWhileTheBoxIsUpEndsWithStatusOne)
{
    EXPECT_EXIT(
        {
            MACIBM_install_shell_hooks();
            OGL_set_draw_recorder(
                [](const draw_record& r)
                {
                    if (r.kind == DRAW_BACK_FILL)
                        MACIBM_alert("Inner", "", "", "", alert_mode_warning);
                });
            MACIBM_alert("Broken", "", "", "", alert_mode_fatal);
            exit(7);
        },
        testing::ExitedWithCode(1), "(^|\n)Nimbrel-System Error:\nInner\n\n\n\nSorry.\n");
    const std::string log = test_read_file(m_path);
    EXPECT_NE(log.find("| Broken"), std::string::npos);
    EXPECT_NE(log.find("| Inner"), std::string::npos);
}

// Closing the window while the box is up answers it, so that the program can end.
TEST_F(AlertBoxDeathTest, ClosingTheWindowAnswersTheBox)
{
    EXPECT_EXIT(
        {
            const drawn_frames drawn = show(alert_record{"-", "-", "-", "-", alert_mode_language, "x.cpp", 1},
                                            [](size_t frame, drawn_frames&)
                                            {
                                                if (frame == 2)
                                                    WIN_quit_app();
                                            });
            fprintf(stderr, "frames %zu window %d\n", drawn.frames.size(), wins.current_id());
            exit(0);
        },
        testing::ExitedWithCode(0), "^frames 3 window 0\n$");
}

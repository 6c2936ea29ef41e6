// labels: unit
#include "app/Installer-f/ins_legacy_screens.h"

#include "app/Installer-f/ins_wizard_demo.h"
#include "app/Installer-f/ins_wizard_update.h"
#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/files/FILE_translation.h"
#include "core/files/UTL_lang.h"
#include "core/files/UTL_translate.h"
#include "core/legacy_widgets/wins.h"
#include "core/ui/hl_frame.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// The legacy screens are driven as a user would: clicks go into the frame's input queue before the screen
// opens (or from a task during a frame), and the draw recorder shows what each frame drew.
class LegacyScreens : public testing::Test
{
protected:
    void SetUp() override
    {
        // Every draw record goes through on_draw, which splits the records into frames, so tests
        // can check both how many frames a screen drew and what each one held.
        OGL_set_draw_recorder([this](const draw_record& record) { on_draw(record); });
        // The frame proc only counts its calls; the answer tests expect zero, which shows that a
        // legacy screen runs its own frames without calling it.
        MACIBM_set_frame_proc([this] { ++m_wizard_frames; });
    }

    // The recorders are removed first, so nothing drawn while WIN_MAIN is started again reaches
    // on_draw or the frame count.
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        MACIBM_set_frame_proc(nullptr);
        wins.start_win(WIN_MAIN);
        MACIBM_event_proc_once();
        // Tables loaded by load_translations or by the German test are cleared here, so the next
        // test sees the English texts again.
        UTL_translate_clear();
    }

    // Each frame of a screen begins with the background fill. A screen that never ends is closed after a
    // few dozen frames, so that a fault fails the test instead of hanging it.
    void on_draw(const draw_record& record)
    {
        // A background fill opens a new frame entry, and every later record joins the last entry
        // until the next fill.
        if (record.kind == DRAW_BACK_FILL)
            m_frames.emplace_back();
        // ASSERT in a void function only returns from on_draw, so a record drawn before any
        // background fill fails the test and is dropped.
        ASSERT_FALSE(m_frames.empty()) << "drawn before the background";
        m_frames.back().push_back(record);
        // Once 51 frames are recorded and the window is still not WIN_MAIN, starting WIN_MAIN ends
        // the screen, the same way ScreenClosedElsewhere ends it by starting another window.
        if (m_frames.size() > 50 && wins.current_id() != WIN_MAIN)
        {
            ADD_FAILURE() << "the screen did not end";
            wins.start_win(WIN_MAIN);
        }
    }

    // A down and an up at the same point are queued, so they count as one click on whatever button
    // lies at that point when the queue is read.
    static void click(float x, float y)
    {
        MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, x, y);
        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, x, y);
    }

    // A click on no button, then, a frame later, one at (x, y).
    static void miss_then_click(float x, float y)
    {
        // (400, 120) is none of the button positions used in the answer cases, so this click
        // answers nothing and costs one extra frame, which is why the answer tests expect three
        // frames rather than two.
        click(400, 120);
        run_in_next_frame([x, y] { click(x, y); });
    }

    // Each call replaces the whole table rather than adding to it: after the second load in the
    // translation test, "KEEP THE OLD FILE" is drawn in English again.
    static void load_translations(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        UTL_translate_begin_load(1);
        for (const auto& entry : entries)
            UTL_translate_add_entry(TRANSLATE_ROW_NOMINATIVE, entry.first, entry.second, nullptr);
        UTL_translate_finish_load();
    }

    ins_legacy_screens m_screens;
    std::vector<std::vector<draw_record>> m_frames;
    // Counts calls to the frame proc; a nonzero count would mean the wizard went on running behind
    // a legacy screen.
    int m_wizard_frames = 0;
};

// Every frame of a legacy screen opens with the background fill and then the window fill, which
// carries the screen's title.
static void expect_frame_start(const std::vector<draw_record>& frame, const char* title)
{
    ASSERT_GE(frame.size(), 2u);
    EXPECT_EQ(frame[0].kind, DRAW_BACK_FILL);
    EXPECT_EQ(frame[1].kind, DRAW_WINDOW_FILL);
    EXPECT_EQ(frame[1].text, title);
    EXPECT_EQ(frame[1].flag, 1);
    EXPECT_EQ(frame[1].mode, 24);
}

// Checks one left-justified string record at full alpha, with its position and its wrap width.
static void expect_text(const draw_record& drawn, float x, float y, const std::string& text, float width)
{
    EXPECT_EQ(drawn.kind, DRAW_STRING);
    EXPECT_EQ(drawn.colour, 52);
    EXPECT_EQ(drawn.x, x);
    EXPECT_EQ(drawn.y, y);
    EXPECT_EQ(drawn.text, text);
    EXPECT_EQ(drawn.width, width);
    EXPECT_EQ(drawn.charset, 0);
    EXPECT_EQ(drawn.just, JUST_LEFT);
    EXPECT_EQ(drawn.alpha, 1.0f);
}

// The button's x and y are the same point the answer tests click, so a layout change here must be
// matched in those cases.
static void expect_button(const draw_record& drawn, float x, float y, float width, const std::string& label)
{
    EXPECT_EQ(drawn.kind, DRAW_BUTTON);
    EXPECT_EQ(drawn.x, x);
    EXPECT_EQ(drawn.y, y);
    EXPECT_EQ(drawn.width, width);
    EXPECT_EQ(drawn.text, label);
    EXPECT_EQ(drawn.note, "-");
    EXPECT_EQ(drawn.flag, 0);
    EXPECT_EQ(drawn.mode, 1);
}

// ---- select_alert ----

static const std::string LONG_PATH = "/home/user/" + std::string(150, 'p') + "/file.txt";

struct select_draw_case
{
    const char* name;
    // 0 gives the install texts and 1 gives the delete texts, as the cases below show.
    int removing;
    std::string path;
    int path_lines; // lines the path takes at the screen's wrap width
    const char* heading;
    const char* question;
    const char* labels[5]; // buttons 1, 2, 4, 5, 3
};

class SelectAlertDraws : public LegacyScreens, public testing::WithParamInterface<select_draw_case>
{
};

// The click at (590, 20) hits the last button, which answers SELECT_CANCEL, so the screen stops
// after the frame being checked.
TEST_P(SelectAlertDraws, HeadingPathQuestionAndFiveButtons)
{
    const select_draw_case& c = GetParam();
    click(590, 20);
    EXPECT_EQ(m_screens.select_alert(c.path, c.removing), SELECT_CANCEL);

    ASSERT_EQ(m_frames.size(), 2u);
    const std::vector<draw_record>& frame = m_frames[0];
    expect_frame_start(frame, "Keep Your Changed File?");
    // Ten records: background, window, heading, path and question texts, then five buttons.
    ASSERT_EQ(frame.size(), 10u);
    // All three texts start at x 20 and wrap at a width of 710.
    const float wrap = 750 - 40;
    // Each wrapped text returns the baseline below its last line, in the standard font's line height; the
    // heading takes one line.
    const float line = OGL_get_font_obj()->get_line_height();
    const unsigned char* path = reinterpret_cast<const unsigned char*>(c.path.data());
    // This checks the font's own line count first, so a font change that rewraps the path fails
    // here and not in the y checks below.
    ASSERT_EQ(OGL_get_font_obj()->get_line_count(path, path + c.path.size(), wrap), c.path_lines);
    // With a line height of 16, for example, the path stands at 110 − 16 − 10 = 84, and a one-line
    // path puts the question at 84 − 16 − 10 = 58.
    const float path_y = 110 - line - 10;
    expect_text(frame[2], 20, 110, c.heading, wrap);
    expect_text(frame[3], 20, path_y, c.path, wrap);
    expect_text(frame[4], 20, path_y - float(c.path_lines) * line - 10, c.question, wrap);
    // The buttons stand in two columns at x 90 (width 160) and x 310 (width 280), with the last
    // one alone at x 590 (width 220); records come in the label order given in the case.
    expect_button(frame[5], 90, 40, 160, c.labels[0]);
    expect_button(frame[6], 90, 20, 160, c.labels[1]);
    expect_button(frame[7], 310, 40, 280, c.labels[2]);
    expect_button(frame[8], 310, 20, 280, c.labels[3]);
    expect_button(frame[9], 590, 20, 220, c.labels[4]);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Texts, SelectAlertDraws,
    testing::Values(
        select_draw_case{"install",
                         0,
                         "/home/user/Nimbrel/Resources/plugins/a.txt",
                         1,
                         "I am about to install:",
                         "but it appears you have modified this file. What to do?",
                         {"OVERWRITE THE OLD FILE", "KEEP THE OLD FILE",
                          "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
                          "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"}},
        select_draw_case{
            "delete",
            1,
            "/home/user/Nimbrel/Resources/plugins/a.txt",
            1,
            "I am about to DELETE:",
            "because we no longer use this file, but it appears you have modified it. What to do?",
            {"DELETE THE OLD FILE", "KEEP THE OLD FILE", "DELETE EVERY OLD FILE IN THIS DIRECTORY",
             "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"}},
        select_draw_case{"long_path",
                         0,
                         LONG_PATH,
                         3, // it breaks after "/home/user/", and its long folder's name is cut
                         "I am about to install:",
                         "but it appears you have modified this file. What to do?",
                         {"OVERWRITE THE OLD FILE", "KEEP THE OLD FILE",
                          "OVERWRITE EVERY OLD FILE IN THIS DIRECTORY",
                          "KEEP EVERY OLD FILE IN THIS DIRECTORY", "CANCEL THE WHOLE INSTALLATION!"}}),
    [](const testing::TestParamInfo<select_draw_case>& param_info)
    { return std::string(param_info.param.name); });

// A click point and the answer expected when the screen gets a click there.
struct answer_case
{
    float x, y;
    int answer;
};

class SelectAlertAnswers : public LegacyScreens, public testing::WithParamInterface<answer_case>
{
};

TEST_P(SelectAlertAnswers, ClickedButtonAnswersAndTheMainWindowComesBack)
{
    miss_then_click(GetParam().x, GetParam().y);
    EXPECT_EQ(m_screens.select_alert("/x/y.txt", 1), GetParam().answer);
    // After answering, the screen leaves WIN_MAIN as the current window again.
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(m_frames.size(), 3u) << "the missed click answers nothing";
    EXPECT_EQ(m_wizard_frames, 0) << "the wizard stands still behind the screen";
}

INSTANTIATE_TEST_SUITE_P(Buttons, SelectAlertAnswers,
                         testing::Values(answer_case{90, 40, SELECT_REPLACE},
                                         answer_case{90, 20, SELECT_KEEP},
                                         answer_case{310, 40, SELECT_REPLACE_FOLDER},
                                         answer_case{310, 20, SELECT_KEEP_FOLDER},
                                         answer_case{590, 20, SELECT_CANCEL}));

TEST_F(LegacyScreens, SelectAlertTranslatesItsOwnTextsEveryFrameButNotThePath)
{
    // The path's last part equals the heading text, so a translation applied to the path would
    // show up in frame 0's path record.
    const std::string path = "/x/I am about to install:";
    // Long enough to take two lines, so that the path moves down by one line.
    const std::string first = "first " + std::string(115, 'w');
    load_translations({{"I am about to install:", first}, {"KEEP THE OLD FILE", "keep"}});
    // The second table is loaded during a frame, so frame 0 draws with the first table and frame 1
    // with the second.
    run_in_next_frame([] { load_translations({{"I am about to install:", "second"}}); });
    // (90, 20) is the second button, which answers SELECT_KEEP.
    click(90, 20);
    EXPECT_EQ(m_screens.select_alert(path, 0), SELECT_KEEP);

    ASSERT_EQ(m_frames.size(), 2u);
    ASSERT_GE(m_frames[0].size(), 7u);
    ASSERT_GE(m_frames[1].size(), 7u);
    EXPECT_EQ(m_frames[0][2].text, first);
    EXPECT_EQ(m_frames[0][3].text, path);
    // A wrapped text returns the baseline below its last line: the path starts one line height further
    // down for each line the heading takes.
    const float line = OGL_get_font_obj()->get_line_height();
    const unsigned char* heading = reinterpret_cast<const unsigned char*>(first.data());
    const int heading_lines = OGL_get_font_obj()->get_line_count(heading, heading + first.size(), 750 - 40);
    EXPECT_GT(heading_lines, 1);
    // Frame 0's path stands lower by one line height for each extra heading line; frame 1's
    // heading "second" takes one line.
    EXPECT_EQ(m_frames[0][3].y, 110 - float(heading_lines) * line - 10);
    EXPECT_EQ(m_frames[1][3].y, 110 - line - 10);
    // Record 6 is the second button, translated only while the first table is loaded.
    EXPECT_EQ(m_frames[0][6].text, "keep");
    EXPECT_EQ(m_frames[1][2].text, "second");
    EXPECT_EQ(m_frames[1][6].text, "KEEP THE OLD FILE");
}

// ---- abort_alert ----

TEST_F(LegacyScreens, AbortAlertDrawsMessageNotesAndTwoButtonsUntranslated)
{
    // These entries match the message and the first label, yet frame 0 below draws both in
    // English, so abort_alert draws its texts as given and callers translate them, as the German
    // test does.
    load_translations({{"The install failed.", "translated"}, {"Stop", "translated"}});
    // (96, 31) is the second button's point, so the answer is ABORT_SECOND after one drawn frame.
    click(96, 31);
    EXPECT_EQ(
        m_screens.abort_alert("The install failed.", "Stop", "ends the install.", "Go on", "tries again."),
        ABORT_SECOND);

    ASSERT_EQ(m_frames.size(), 2u);
    const std::vector<draw_record>& frame = m_frames[0];
    expect_frame_start(frame, "Stop the Installation?");
    ASSERT_EQ(frame.size(), 7u);
    // The message wraps at 660 from x 20; each note stands at x 150, wraps at 490 and lies 3 below
    // its button's y (53 beside 56, 28 beside 31).
    expect_text(frame[2], 20, 160, "The install failed.", 700 - 40);
    expect_text(frame[3], 150, 53, "ends the install.", 700 - 210);
    expect_text(frame[4], 150, 28, "tries again.", 700 - 210);
    expect_button(frame[5], 96, 56, 100, "Stop");
    expect_button(frame[6], 96, 31, 100, "Go on");
}

// The notes beside the install questions' buttons read on from the button's label as one sentence. In German
// the label is a verb that takes its object after it only in the genitive ("Abbrechen der Installation."),
// so each note is read back as drawn beside its button, in the German table, for every wizard's questions.
TEST_F(LegacyScreens, GermanNotesReadOnFromTheirButtons)
{
    struct question
    {
        const char* wizard;
        std::string text, label_a, note_a, label_b, note_b;
    };
    std::vector<question> questions;
    for (const auto& wizard : {std::make_pair("demo", &demo_run_install_texts),
                               std::make_pair("update", &update_run_install_texts)})
    {
        // Exactly 13 strings are required, because the indices below are fixed; entries 0–4 and 7
        // with 9–12 form the two questions, and 8 is not used.
        const std::vector<std::string>& t = *wizard.second;
        ASSERT_EQ(t.size(), 13u);
        questions.push_back({wizard.first, t[0], t[1], t[2], t[3], t[4]});    // leave the install?
        questions.push_back({wizard.first, t[7], t[9], t[10], t[11], t[12]}); // after a failure
    }
    // The full install's and the scenery wizard's texts (ins_wizard_full.cpp, ins_wizard_scenery.cpp).
    questions.push_back({"full", "q", "Cancel", "the installation and delete partial installation.",
                         "Continue", "the installation process."});
    questions.push_back({"full", "q", "Cancel", "the install.", "Continue", "the install."});
    questions.push_back({"scenery", "q", "Stop", "the scenery install.", "Continue", "the scenery install."});
    // Keyed by the English label and note; each value is the German sentence that joining the
    // translated label, a space and the translated note must give.
    const std::map<std::pair<std::string, std::string>, std::string> readings = {
        {{"Cancel", "the demo installation and delete partial installation."},
         "Abbrechen der Demo-Installation und L\u00F6schen der Teilinstallation."},
        {{"Continue", "the demo installation process."}, "Fortsetzen des Installationsvorgangs der Demo."},
        {{"Cancel", "the install."}, "Abbrechen der Installation."},
        {{"Continue", "the install."}, "Fortsetzen der Installation."},
        {{"Stop", "the update."}, "Stoppen des Updates."},
        {{"Continue", "the update process."}, "Fortsetzen des Update-Vorgangs."},
        {{"Cancel", "the update."}, "Abbrechen des Updates."},
        {{"Continue", "the update."}, "Fortsetzen des Updates."},
        {{"Cancel", "the installation and delete partial installation."},
         "Abbrechen der Installation und L\u00F6schen der Teilinstallation."},
        {{"Continue", "the installation process."}, "Fortsetzen des Installationsvorgangs."},
        {{"Stop", "the scenery install."}, "Stoppen der Szenerie-Installation."},
        {{"Continue", "the scenery install."}, "Fortsetzen der Szenerie-Installation."},
    };
    // The assert stops the test if no German table loaded, since every comparison would otherwise
    // fail on English texts.
    UTL_translate_load(LANG_GERMAN);
    ASSERT_TRUE(UTL_translate_has_translation());
    for (const question& q : questions)
    {
        SCOPED_TRACE(std::string(q.wizard) + ": " + q.note_a);
        m_frames.clear();
        // The second button's click ends each screen, so m_frames[0] is the frame checked.
        click(96, 31);
        const auto tr = [](const std::string& english) { return UTL_translate_string(english); };
        ASSERT_EQ(m_screens.abort_alert(tr(q.text), tr(q.label_a), tr(q.note_a), tr(q.label_b), tr(q.note_b)),
                  ABORT_SECOND);
        ASSERT_FALSE(m_frames.empty());
        // A std::map returns an empty string for a missing y, so a row with no label or no note
        // fails the comparison instead of crashing.
        std::map<float, std::string> labels, notes; // by their row's y
        for (const draw_record& r : m_frames[0])
        {
            // Only buttons and strings at x 150 are kept; the message at x 20 is left out, and
            // adding 3 puts each note on its button's y.
            if (r.kind == DRAW_BUTTON)
                labels[r.y] = r.text;
            else if (r.kind == DRAW_STRING && r.x == 150)
                notes[r.y + 3] = r.text; // each note stands 3 below its button's centre
        }
        const std::pair<std::string, std::string> rows[] = {{q.label_a, q.note_a}, {q.label_b, q.note_b}};
        const float row_y[] = {56, 31};
        for (int row = 0; row < 2; ++row)
        {
            const auto expected = readings.find(rows[row]);
            ASSERT_NE(expected, readings.end()) << rows[row].first << " " << rows[row].second;
            EXPECT_EQ(labels[row_y[row]] + " " + notes[row_y[row]], expected->second);
        }
    }
}

class AbortAlertAnswers : public LegacyScreens, public testing::WithParamInterface<answer_case>
{
};

TEST_P(AbortAlertAnswers, ClickedButtonAnswersAndTheMainWindowComesBack)
{
    miss_then_click(GetParam().x, GetParam().y);
    // The same two button points as in the direct abort test pick the first or the second answer.
    EXPECT_EQ(m_screens.abort_alert("m", "a", "na", "b", "nb"), GetParam().answer);
    EXPECT_EQ(wins.current_id(), WIN_MAIN);
    EXPECT_EQ(m_frames.size(), 3u);
    EXPECT_EQ(m_wizard_frames, 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, AbortAlertAnswers,
                         testing::Values(answer_case{96, 56, ABORT_FIRST},
                                         answer_case{96, 31, ABORT_SECOND}));

// ---- Both ----

struct closed_case
{
    const char* name;
    // Opens one screen and returns its answer.
    std::function<int(ins_screens_class&)> ask;
};

class ScreenClosedElsewhere : public LegacyScreens, public testing::WithParamInterface<closed_case>
{
};

TEST_P(ScreenClosedElsewhere, AnswersThreeAndLeavesTheOtherWindowCurrent)
{
    const int other_window = 998;
    // A different window is started during the screen's first frame, which ends the screen without
    // any click.
    run_in_next_frame([] { wins.start_win(other_window); });
    // The screen answers 3, keeps the other window current and draws only its first frame.
    EXPECT_EQ(GetParam().ask(m_screens), 3);
    EXPECT_EQ(wins.current_id(), other_window);
    EXPECT_EQ(m_frames.size(), 1u);
}

// Both screens are checked, each instance named after its case.
INSTANTIATE_TEST_SUITE_P(Screens, ScreenClosedElsewhere,
                         testing::Values(closed_case{"select", [](ins_screens_class& s)
                                                     { return s.select_alert("/x", 0); }},
                                         closed_case{"abort", [](ins_screens_class& s)
                                                     { return s.abort_alert("m", "a", "", "b", ""); }}),
                         [](const testing::TestParamInfo<closed_case>& param_info)
                         { return std::string(param_info.param.name); });

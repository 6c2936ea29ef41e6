// labels: unit
#include "core/legacy_widgets/butn_dialog.h"

#include "core/OGL/OGL_record.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

// Records every draw of the dialog under test. SetUp resets mnw and installs the widget hooks
// before each test.
class dialog_records : public testing::Test
{
protected:
    void SetUp() override
    {
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
        mnw = mnw_class();
        MACIBM_install_widget_hooks();
    }
    // The recorder captures `this`, so it is removed before the fixture goes away.
    void TearDown() override { OGL_set_draw_recorder(nullptr); }

    // Copies out the records of one kind, in drawing order.
    std::vector<draw_record> of_kind(draw_kind kind) const
    {
        std::vector<draw_record> out;
        for (const draw_record& r : drawn)
            if (r.kind == kind)
                out.push_back(r);
        return out;
    }

    std::vector<draw_record> drawn;
};

// The first argument selects the window. Window 1000 yields a single DRAW_FRAME2 record and window
// 999 yields three.
TEST_F(dialog_records, TheSaveWindowDrawsOnlyItsBackgroundAndOnePanel)
{
    stand_io_dialog(1000, 12, "x.fdr");
    EXPECT_EQ(of_kind(DRAW_FRAME2).size(), 1u);
    drawn.clear();
    stand_io_dialog(999, 3, "x");
    EXPECT_EQ(of_kind(DRAW_FRAME2).size(), 3u);
}

// Both files go in a fresh folder under /tmp. `plan` has a "comm," line whose text is shown.
// `other` has a bare "COMM" line and shows no comment.
TEST_F(dialog_records, ShowsTheCommentOfADataFileReadOncePerPath)
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the template must be a writable array, not
    // a string literal.
    char folder_template[] = "/tmp/nim_dialogXXXXXX";
    const std::string folder = std::string(mkdtemp(folder_template)) + "/";
    const std::string plan = folder + "plan.fdr", other = folder + "other.fdr";
    // Each temporary ofstream is flushed and closed at the end of its statement, so both files are
    // complete before the dialog reads them.
    std::ofstream(plan) << "I\n1\nTYPE,1\ncomm,Over the hills\n";
    std::ofstream(other) << "I\n1\nCOMM\n";
    struct comment_case
    {
        std::string path;
        const char* shown; // nullptr: no comment drawn
    };
    // Reading `other` between the two reads of `plan` shows that the comment is kept per path, not
    // just for the last path read.
    const comment_case cases[] = {{plan, "Over the hills"}, {other, nullptr}, {plan, "Over the hills"}};
    for (const comment_case& c : cases)
    {
        drawn.clear();
        stand_io_dialog(999, 12, c.path);
        const std::vector<draw_record> texts = of_kind(DRAW_STRING);
        if (c.shown == nullptr)
        {
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, c.shown);
        // The comment is drawn in colour 56, and it is the only string the window draws here.
        EXPECT_EQ(texts[0].colour, 56);
    }
    std::filesystem::remove(plan);
    drawn.clear();
    // `plan` no longer exists on disk, yet its comment is still shown, so the first read was kept
    // for this path.
    stand_io_dialog(999, 12, plan);
    EXPECT_EQ(of_kind(DRAW_STRING).size(), 1u) << "the same path is not read again";
    std::filesystem::remove_all(folder);
}

TEST_F(dialog_records, TheMessageBoxAnswersByButtonOrWhenAnotherWindowOpens)
{
    // The frame step opens another window, as an alert raised during the frame would.
    hl_frame_hooks opener{};
    // Opening window 996 at the start of the focus ring stands for anything that opens a window
    // mid-frame. msg_alert then stops with 3 and leaves window 996 open.
    opener.begin_focus_ring = [] { wins.start_win(996); };
    MACIBM_set_frame_hooks(&opener);
    EXPECT_EQ(msg_alert("Line", "Yes", "", "No", ""), 3);
    MACIBM_set_frame_hooks(nullptr);
    EXPECT_EQ(wins.open_win, 996);

    struct button_case
    {
        float y;
        int answer;
    };
    // Pressing at y 127 answers 1 and at y 103 answers 0, both at x 96. After either answer the
    // main window is open again.
    for (const button_case& c : {button_case{127, 1}, button_case{103, 0}})
    {
        mnw.released[0] = 0; // the frame after the last answer would clear it
        // Both events are queued before msg_alert runs, so its own frame loop handles the click.
        MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, 96, c.y);
        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, 96, c.y);
        EXPECT_EQ(msg_alert("Line", "Yes", "", "No", ""), c.answer);
        EXPECT_EQ(wins.open_win, WIN_MAIN);
    }
}

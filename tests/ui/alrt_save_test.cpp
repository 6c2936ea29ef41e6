// labels: unit
// The save-changes question and the per-frame alert watcher on the null window. Input reaches the question
// the way it does in a real frame: pointer events queued while one frame draws are handled in its event
// pass, and the buttons see them in the next frame's drawing.
#include "core/ui/alrt.h"

#include "core/OGL/OGL_record.h"
#include "core/OGL/OGL_text.h"
#include "core/TEX/tman.h"
#include "core/memory/UTL_memory.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/wins.h"
#include "core/legacy_widgets/wins_table.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
// The records of every frame of the question; frame k begins with the k-th background fill.
using frames_t = std::vector<std::vector<draw_record>>;

// Returns the first record of the frame whose kind and text both match exactly, or nullptr when
// none does; the tests use it to find a button's drawn centre and the question's string.
const draw_record* find(const std::vector<draw_record>& frame, draw_kind kind, const std::string& text)
{
    for (const draw_record& record : frame)
        if (record.kind == kind && record.text == text)
            return &record;
    return nullptr;
}

// What the test does at the start of frame k (k counts from 0); the frames drawn so far are given.
using frame_action = std::function<void(size_t, const frames_t&)>;

// The action runs when frame `when` has only just begun and holds no records yet, so the button's
// place is read from the frame before it; `when` must therefore be at least 1. The press and
// release go to the recorded centre, so a button that moves between frames would be missed.
frame_action click_in_frame(size_t when, std::string label)
{
    return [when, label](size_t frame, const frames_t& frames)
    {
        if (frame != when)
            return;
        const draw_record* button = find(frames.at(frame - 1), DRAW_BUTTON, label);
        ASSERT_NE(button, nullptr) << label;
        MACIBM_queue_mouse_event(MOUSE_EVENT_DOWN, button->x, button->y);
        MACIBM_queue_mouse_event(MOUSE_EVENT_UP, button->x, button->y);
    };
}

// No key event is queued: the flag the question reads is set directly, at the start of the given
// frame.
frame_action escape_in_frame(size_t when)
{
    return [when](size_t frame, const frames_t&)
    {
        if (frame == when)
            escape_hit = 1;
    };
}

// Runs `a` then `b` for every frame, so one question can get an Escape early and a click later.
frame_action both(frame_action a, frame_action b)
{
    return [a, b](size_t frame, const frames_t& frames)
    {
        a(frame, frames);
        b(frame, frames);
    };
}

class SaveQuestion : public testing::Test
{
protected:
    void SetUp() override
    {
        ogl_inited = 1;
        wins.start_win(WIN_MAIN);
        escape_hit = return_hit = 0;
    }
    void TearDown() override
    {
        OGL_set_draw_recorder(nullptr);
        ogl_inited = 0;
        escape_hit = return_hit = 0;
        wins.start_win(WIN_MAIN);
        // One event pass after switching back to the main window, so that pointer events still
        // queued are handled here and not in the next test.
        MACIBM_event_proc_once();
    }

    // Asks the question; a question still open after 30 frames fails the test and is closed by starting
    // another window.
    int ask(const std::string& name, int can_cancel, frame_action action, frames_t* out = nullptr)
    {
        frames_t frames;
        OGL_set_draw_recorder(
            [&](const draw_record& r)
            {
                // Each background fill opens a new frame, and the action runs before the fill
                // itself is stored, so frame k's own vector is still empty when the action sees
                // it.
                if (r.kind == DRAW_BACK_FILL)
                {
                    frames.emplace_back();
                    const size_t frame = frames.size() - 1;
                    if (frame >= 30)
                    {
                        ADD_FAILURE() << "the question was never answered";
                        wins.start_win(WIN_MAIN);
                    }
                    else
                        action(frame, frames);
                }
                // Records drawn before the first fill are dropped, since no frame exists yet to
                // hold them.
                if (!frames.empty())
                    frames.back().push_back(r);
            });
        // The question draws its own frames until it is answered, so the recorder above and the
        // test's actions all run inside this call.
        const int answer = MACIBM_nuke_alert(name, can_cancel);
        // The recorder captures the local `frames` by reference, so it is removed before the copy
        // and before `frames` goes out of scope.
        OGL_set_draw_recorder(nullptr);
        if (out != nullptr)
            *out = frames;
        return answer;
    }
};
} // namespace

// The answers are 1 for Save, 2 for Don't Save and 3 for Cancel. In the last case the Escape in
// frame 1 changes nothing, and the question stays open until the click in frame 4 answers 1.
TEST_F(SaveQuestion, EachChoiceGivesItsAnswerAndGoesBackToTheMainWindow)
{
    struct answer_case
    {
        const char* name;
        int can_cancel;
        frame_action action;
        int answer;
    } const cases[] = {
        {"Save", 1, click_in_frame(2, "Save"), 1},
        {"Don't Save", 0, click_in_frame(2, "Don't Save"), 2},
        {"Cancel", 1, click_in_frame(2, "Cancel"), 3},
        {"Escape cancels when a cancel is offered", 1, escape_in_frame(2), 3},
        {"Escape is ignored without a cancel", 0, both(escape_in_frame(1), click_in_frame(4, "Save")), 1},
    };
    for (const answer_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        wins.start_win(WIN_MAIN);
        EXPECT_EQ(ask("Flight 1", c.can_cancel, c.action), c.answer);
        EXPECT_EQ(wins.current_id(), WIN_MAIN);
        // The flag is cleared between cases so that an Escape left over from one case cannot
        // answer the next.
        escape_hit = 0;
    }
}

// Window 995 is the question's window, and its size sets the margins. The string sits 20 units in
// from both sides and 40 below the top. Left buttons are centred half their measured width plus 20
// in, so if "Save" measured 40, its centre x would be 40/2 + 20 = 40 and its left edge would sit
// at 20. Cancel mirrors this from the right edge.
TEST_F(SaveQuestion, DrawsTheQuestionAndTheButtonsAtTheirEdges)
{
    frames_t frames;
    ask("My Plane.acf", 1, click_in_frame(1, "Save"), &frames);
    ASSERT_GE(frames.size(), 1u);
    const std::vector<draw_record>& frame = frames[0];
    const float w = wins_table_entry(995)->width, h = wins_table_entry(995)->height;

    const draw_record* question = find(frame, DRAW_STRING, "Save changes to My Plane.acf first?");
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->colour, 52);
    EXPECT_EQ(question->x, 20);
    EXPECT_EQ(question->y, h - 40);
    EXPECT_EQ(question->width, w - 40);

    struct button_case
    {
        const char* label;
        float x, y;
    } const buttons[] = {
        {"Save", OGL_measure_string("Save") / 2 + 20, 60},
        {"Don't Save", OGL_measure_string("Don't Save") / 2 + 20, 25},
        {"Cancel", w - 20 - OGL_measure_string("Cancel") / 2, 25},
    };
    for (const button_case& b : buttons)
    {
        SCOPED_TRACE(b.label);
        const draw_record* button = find(frame, DRAW_BUTTON, b.label);
        ASSERT_NE(button, nullptr);
        EXPECT_FLOAT_EQ(button->x, b.x);
        EXPECT_FLOAT_EQ(button->y, b.y);
    }

    frames_t without_cancel;
    ask("x", 0, click_in_frame(1, "Save"), &without_cancel);
    // Without a cancel, no Cancel button is drawn at all.
    EXPECT_EQ(find(without_cancel.at(0), DRAW_BUTTON, "Cancel"), nullptr);
}

// Starting another window while the question is open answers 3, even though no cancel was offered.
TEST_F(SaveQuestion, AnotherWindowTakingOverAnswersCancel)
{
    EXPECT_EQ(ask("x", 0,
                  [](size_t frame, const frames_t&)
                  {
                      if (frame == 2)
                          wins.start_win(WIN_SAY_ABORT);
                  }),
              3);
}

namespace
{
// The number of next allocations that fail. fetch_sub returns the old value: with 1, the first
// call sees 1 and gets nullptr, and every later call sees 0 or less and gets real memory.
std::atomic<int> g_failing_mallocs{0};

void* failing_malloc(size_t size)
{
    return g_failing_mallocs.fetch_sub(1) > 0 ? nullptr : std::malloc(size);
}

// The recorder collects every alert that is shown; TearDown also restores the real allocator in
// case a test fails before doing so.
class AlertWatcher : public testing::Test
{
protected:
    void SetUp() override
    {
        MACIBM_alert_set_recorder([this](const alert_record& record) { m_shown.push_back(record); });
        wins.start_win(WIN_MAIN);
    }
    void TearDown() override
    {
        MACIBM_alert_set_recorder(nullptr);
        UTL_memory_set_malloc_for_test(nullptr);
        wins.start_win(WIN_MAIN);
    }
    std::vector<alert_record> m_shown;
};
} // namespace

TEST_F(AlertWatcher, EachFailedTextureReportGivesOneWarningThenIsMuted)
{
    struct failure_case
    {
        const char* name;
        void (tman_class::*got)();
        const char* line1;
        const char* line2;
    } const cases[] = {
        {"scenery", &tman_class::got_scene_load_fail, "Some scenery textures could not be loaded.",
         "This may be an installation problem or you may have a damaged add-on scenery package."},
        {"aircraft", &tman_class::got_plane_load_fail,
         "Some textures for the aircraft you selected could not be loaded.",
         "This may be an installation problem or you may have a damaged add-on aircraft package."},
        {"installation", &tman_class::got_instl_load_fail, "Some textures could not be loaded.",
         "This may be an installation problem.  Run the installer/updater again to get these missing "
         "textures."},
    };
    for (const failure_case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_shown.clear();
        (tman.*c.got)();
        // While another window is current the report stays pending; the first pass under the main
        // window shows it, and the second pass proves that it is muted.
        wins.start_win(WIN_SAY_ABORT);
        alrt.alrt_per_frame();
        EXPECT_TRUE(m_shown.empty()) << "only the main window watches";
        wins.start_win(WIN_MAIN);
        alrt.alrt_per_frame();
        alrt.alrt_per_frame();
        ASSERT_EQ(m_shown.size(), 1u) << "muted after the first warning";
        EXPECT_EQ(m_shown[0].mode, alert_mode_warning);
        EXPECT_EQ(m_shown[0].line1, c.line1);
        EXPECT_EQ(m_shown[0].line2, c.line2);
        EXPECT_EQ(m_shown[0].line3,
                  "Please see the Nimbrel Installer Log.txt file for a detailed list of missing files.");
        EXPECT_EQ(m_shown[0].line4, "");
    }
}

// One failing allocation starts the memory panic. Of the two frames after it, the first gives the
// single warning and the second adds nothing, because the warning comes only when the panic
// begins.
TEST_F(AlertWatcher, MemoryPanicWarnsOnceWhenItBegins)
{
    ASSERT_EQ(UTL_are_we_mem_panicked(), 0);
    alrt.alrt_per_frame();
    EXPECT_TRUE(m_shown.empty());
    UTL_memory_set_malloc_for_test(failing_malloc);
    g_failing_mallocs = 1;
    EXPECT_EQ(malloc_can_fail(16), nullptr);
    UTL_memory_set_malloc_for_test(nullptr);
    alrt.alrt_per_frame();
    alrt.alrt_per_frame();
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].mode, alert_mode_warning);
    EXPECT_EQ(m_shown[0].line1, "Nimbrel is running very low on memory.");
}

// labels: unit
#include "core/legacy_widgets/lin_chooser.h"

#include "core/OGL/OGL_record.h"
#include "core/thread/qtim.h"
#include "core/types/hl_globals.h"
#include "core/types/hl_wins.h"
#include "core/ui/hl_frame.h"
#include "core/legacy_widgets/butn_focus.h"
#include "tests/ui/frame_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

// A temporary folder tree: "a/" holding "inner/" and "f.txt", a folder named "odd|name", and "file.txt".
class chooser_tree : public testing::Test
{
protected:
    void SetUp() override
    {
        MACIBM_install_widget_hooks();
        char folder_template[] = "/tmp/nim_chooserXXXXXX";
        root = std::string(mkdtemp(folder_template)) + "/";
        std::filesystem::create_directories(root + "a/inner");
        std::filesystem::create_directories(root + "odd|name");
        std::ofstream(root + "a/f.txt") << "x";
        std::ofstream(root + "file.txt") << "x";
        OGL_set_draw_recorder([this](const draw_record& r) { drawn.push_back(r); });
        wins.start_win(WIN_MAIN);
    }
    void TearDown() override
    {
        // One more frame runs the chain's last queued task, which finds its run over and ends.
        ++*m_generation;
        MACIBM_event_proc_once();
        OGL_set_draw_recorder(nullptr);
        std::filesystem::remove_all(root);
    }

    // Runs the chooser; `steps` act one per frame, each after the frame's input, on what the chooser drew
    // in its last turn.
    int choose(int window, std::string* path, std::vector<std::function<void()>> steps)
    {
        // What the last run's final turn saw has no frame after it to clear it.
        mnw = mnw_class();
        return_hit = escape_hit = delete_hit = 0;
        BTN_unfocus_any();
        m_steps = std::move(steps);
        m_next = 0;
        m_frames = 0;
        ++*m_generation;
        queue_next_step();
        return LIN_WIN_installer_folder_chooser(window, 0, path);
    }

    // The baseline of the list row named `name` in the last turn, or 0 when it was not drawn.
    float row_y(const std::string& name) const
    {
        float y = 0;
        for (const draw_record& r : drawn)
            if (r.kind == DRAW_STRING && r.text == name && r.x == 30)
                y = r.y;
        return y;
    }

    bool drew_text(const std::string& text) const
    {
        for (const draw_record& r : drawn)
            if (r.kind == DRAW_STRING && r.text == text)
                return true;
        return false;
    }

    std::function<void()> double_click(const std::string& name)
    {
        return [this, name]
        {
            const float y = row_y(name);
            ASSERT_NE(y, 0) << name << " is listed";
            mnw.mouse_x = 100;
            mnw.mouse_y = y + 4;
            mnw.clicked[0] = 1;
            mnw.double_click[0] = 1;
        };
    }

    // A push button fires when a press that began on it is released over it: two frames.
    static void press_button(float x, float y)
    {
        mnw.mouse_x = mnw.press_x[0] = x;
        mnw.mouse_y = mnw.press_y[0] = y;
        mnw.clicked[0] = mnw.held[0] = 1;
    }
    static void release_button(float x, float y)
    {
        mnw.mouse_x = x;
        mnw.mouse_y = y;
        mnw.held[0] = 0;
        mnw.released[0] = 1;
    }
    static std::function<void()> release_select()
    {
        return [] { release_button(280, 18); };
    }

    std::string root;
    std::vector<draw_record> drawn;

private:
    // The chain of per-frame tasks of the current run; a chain left queued by an earlier run (or test)
    // finds its generation gone and stops.
    void queue_next_step()
    {
        std::weak_ptr<int> generation = m_generation;
        const int mine = *m_generation;
        // A task queued by a task may run in the same frame: act once per frame only, and every other
        // frame, since the turn that takes an action draws what it saw before acting.
        run_in_next_frame(
            [this, generation, mine]
            {
                const std::shared_ptr<int> alive = generation.lock();
                if (!alive || *alive != mine)
                    return;
                if (xtim.frame_count != m_frame)
                {
                    m_frame = xtim.frame_count;
                    if (++m_frames % 2 == 1 && m_next < m_steps.size())
                        m_steps[m_next++]();
                    else if (m_next == m_steps.size() && m_frames > 2 * static_cast<int>(m_steps.size()) + 10)
                    {
                        // Every step is done and the chooser is still up: end it rather than hang.
                        ADD_FAILURE() << "the chooser did not return after its last step";
                        escape_hit = 1;
                    }
                    drawn.clear();
                }
                queue_next_step();
            });
    }

    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    int m_frame = -1;
    int m_frames = 0;
    std::shared_ptr<int> m_generation = std::make_shared<int>(0);
};

TEST_F(chooser_tree, EntersOnADoubleClickGoesUpOnBackspaceAndSelectsTheFolderShown)
{
    std::string path = root;
    const int result = choose(999, &path,
                              {
                                  double_click("a"),
                                  [this]
                                  {
                                      EXPECT_TRUE(drew_text("inner")) << "the folder's listing";
                                      delete_hit = 1;
                                  },
                                  double_click("odd|name"),
                                  [this]
                                  {
                                      EXPECT_TRUE(drew_text("odd\u00A6name"))
                                          << "shown safely in the drop-down";
                                      press_button(280, 18);
                                  },
                                  release_select(),
                              });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, root + "odd|name/") << "an empty folder selects itself";
    EXPECT_EQ(wins.open_win, WIN_MAIN) << "the window open before is back";
}

TEST_F(chooser_tree, ADoubleClickOnAFileChoosesItAndEscapeCancels)
{
    std::string path = root;
    EXPECT_EQ(choose(999, &path, {double_click("a"), double_click("f.txt")}), 1);
    EXPECT_EQ(path, root + "a/f.txt");

    path = root;
    EXPECT_EQ(choose(999, &path, {[] { escape_hit = 1; }}), 0);
    EXPECT_EQ(path, root);
    EXPECT_EQ(wins.open_win, WIN_MAIN);

    path = root + "a/f.txt";
    EXPECT_EQ(choose(999, &path, {[] { press_button(280, 18); }, release_select()}), 1);
    EXPECT_TRUE(path == root + "a/inner/" || path == root + "a/f.txt") << "a row of the suggested folder";
}

TEST_F(chooser_tree, BackspaceStopsAtTheRootAndSelectReducesLeadingSlashes)
{
    std::string path = "//";
    const int result = choose(999, &path,
                              {
                                  [] { delete_hit = 1; },
                                  [this]
                                  {
                                      EXPECT_TRUE(drew_text("tmp")) << "still the root's listing";
                                      press_button(280, 18);
                                  },
                                  release_select(),
                              });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path.rfind("//", 0), std::string::npos) << path;
    EXPECT_EQ(path[0], '/');
}

TEST_F(chooser_tree, TheSaveWindowNeedsAFileNameBeforeReturnSaves)
{
    std::string path = root;
    const int result = choose(1000, &path,
                              {
                                  [] { return_hit = 1; }, // no name yet: nothing happens
                                  [] { BTN_dispatch_to_focus('n', 'N', KEY_FLAG_DOWN); },
                                  [] { return_hit = 1; },
                              });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(path, root) << "the Save window leaves the path as given";
}

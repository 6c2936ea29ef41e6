// labels: unit
// The drawer over handle pictures the tests write, on a stepped frame clock: the ends, the content and the
// handle of each edge, the place it starts from and keeps when its box changes, drags that write the open
// state, flings that come to rest at an end, presses on the handle (passed up while the drawer is on its
// way), the content's clicks above 95 % open, values written from outside, the handle band given to the
// drag recognizer and the handle's cell.
#include "core/GUI/GUI_drawer.h"

#include "core/GUI/GUI_gesture_recognizer.h"
#include "core/thread/qtim.h"
#include "tests/gui/content_widgets_fixture.h"
#include "tests/gui/layout_support.h"
#include "tests/gui/widget_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int k_id = 41;
const box_t k_box = {100, 50, 400, 450};
// Left and right drawers: 40 wide, so the handle is 20 thick. Top and bottom: 40 high, 10 thick.
const char* const k_side_handle = "drawer_side.png";
const char* const k_end_handle = "drawer_end.png";
constexpr float k_frame = 1.0f / 60.0f;

using edge_t = gui_drawer::gui_drawer_pos_t;

class drawer : public widget_images
{
protected:
    void SetUp() override
    {
        widget_images::SetUp();
        sheet(k_side_handle, 40, 64);
        sheet(k_end_handle, 64, 40);
        xtim.frame_time = k_frame;
    }
    void TearDown() override
    {
        m_drawer.reset();
        xtim.frame_time = 0.02f;
        widget_images::TearDown();
    }
    // A drawer on `edge` over a 120 x 90 content, laid out in `box` with the control value `open`.
    void make(edge_t edge, float open, const box_t& box = k_box)
    {
        m_controls = recording_controls();
        m_controls.values[k_id] = open;
        m_drawer = std::make_unique<gui_drawer>(
            k_id, &m_controls, nullptr, edge, edge >= gui_drawer::drawer_left ? k_side_handle : k_end_handle);
        m_content = new sized_leaf(m_drawer.get(), 120, 90);
        m_box = box;
        frame();
        m_controls.writes.clear();
    }
    // One frame: the layout pass, then the draw that advances the spring.
    void frame()
    {
        lay_out(m_drawer.get(), m_box);
        m_drawer->draw(&m_dc, m_drawer->bounds, m_drawer->bounds);
        restart_recording();
    }
    // Frames until the spring rests (at most ten seconds of them).
    void settle()
    {
        for (int i = 0; i < 600 && m_drawer->spring.velocity != 0.0f; ++i)
            frame();
        frame();
    }
    // Puts the moving edge at `p` at once.
    void place(float p)
    {
        m_drawer->spring.jump_to_value_and_stop(p);
        m_drawer->inval_repack(gui_repack_me);
        lay_out(m_drawer.get(), m_box);
    }
    void drag(const std::vector<float>& steps)
    {
        gesture_metadata_t data;
        m_drawer->on_gesture_event(0, gesture_event_began, data);
        for (float step : steps)
        {
            data = gesture_metadata_t();
            data.drag.delta[m_drawer->edge >= gui_drawer::drawer_left ? 0 : 1] = step;
            m_drawer->on_gesture_event(0, gesture_event_changed, data);
            frame();
        }
    }
    void release(float velocity)
    {
        gesture_metadata_t data;
        data.drag.velocity[m_drawer->edge >= gui_drawer::drawer_left ? 0 : 1] = velocity;
        m_drawer->on_gesture_event(0, gesture_event_ended, data);
    }
    box_t handle() const
    {
        box_t out;
        m_drawer->get_handle_pos(out.data());
        return out;
    }

    recording_controls m_controls;
    std::unique_ptr<gui_drawer> m_drawer;
    gui_widget* m_content = nullptr;
    box_t m_box;
};

struct geometry_case
{
    edge_t edge;
    int handle_size;
    int closed, open;
    int p;         // where the moving edge is put
    box_t content; // the content's box there
    box_t handle;  // the handle's box there
    float ratio;   // the open ratio there
};

// Box 100, 50, 400, 450; content 120 x 90, centred across the axis.
const geometry_case k_geometry[] = {
    {gui_drawer::drawer_top, 10, 450, 60, 255, {190, 255, 310, 345}, {100, 245, 400, 255}, 0.5f},
    {gui_drawer::drawer_bottom, 10, 50, 440, 128, {190, 38, 310, 128}, {100, 128, 400, 138}, 0.2f},
    {gui_drawer::drawer_left, 20, 100, 380, 240, {120, 205, 240, 295}, {240, 50, 260, 450}, 0.5f},
    {gui_drawer::drawer_right, 20, 400, 120, 190, {190, 205, 310, 295}, {170, 50, 190, 450}, 0.75f},
};

TEST_F(drawer, EachEdgeHasItsEndsContentAndHandle)
{
    for (const geometry_case& c : k_geometry)
    {
        make(c.edge, 0);
        EXPECT_EQ(m_drawer->handle_size, c.handle_size) << c.edge;
        EXPECT_EQ(m_drawer->get_closed_pos_bx(), c.closed) << c.edge;
        EXPECT_EQ(m_drawer->get_open_pos_bx(), c.open) << c.edge;
        EXPECT_EQ(m_drawer->get_grid(), c.edge >= gui_drawer::drawer_left ? 300 : 400);
        place(float(c.p));
        EXPECT_EQ(box_of(m_content), c.content) << c.edge;
        EXPECT_EQ(handle(), c.handle) << c.edge;
        EXPECT_FLOAT_EQ(m_drawer->get_open_rat(), c.ratio) << c.edge;
        // Past either end the ratio is clamped.
        place(float(c.closed + (c.closed - c.open)));
        EXPECT_EQ(m_drawer->get_open_rat(), 0.0f);
        place(float(c.open + (c.open - c.closed)));
        EXPECT_EQ(m_drawer->get_open_rat(), 1.0f);
    }
    EXPECT_EQ(m_drawer->flags, gui_flag_clip_children);
    EXPECT_EQ(m_drawer->debug_name(), "drawer widget");
    EXPECT_EQ(m_drawer->recognizer.direction_mask, gui_gesture_drag_recognizer::drag_horizontal);
    make(gui_drawer::drawer_top, 0);
    EXPECT_EQ(m_drawer->recognizer.direction_mask, gui_gesture_drag_recognizer::drag_vertical);
}

TEST_F(drawer, TheContentIsCutToTheBoxAndTheMinimumCoversTheHandle)
{
    // A box 100 x 60: a top drawer's content may be 50 high, a left drawer's 80 wide.
    const box_t small = {0, 0, 100, 60};
    make(gui_drawer::drawer_top, 1, small);
    EXPECT_EQ(box_of(m_content), (box_t{0, 10, 100, 60}));
    make(gui_drawer::drawer_left, 1, small);
    EXPECT_EQ(box_of(m_content), (box_t{0, 0, 80, 60}));

    int w = 0, h = 0;
    m_drawer->minimum_width(w);
    m_drawer->minimum_height(120, h);
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    static_cast<sized_leaf*>(m_content)->resize(10, 5);
    m_drawer->minimum_width(w);
    m_drawer->minimum_height(10, h);
    EXPECT_EQ(w, 20) << "half the handle picture's width";
    EXPECT_EQ(h, 32) << "half its height";

    gui_drawer empty(k_id, &m_controls, nullptr, gui_drawer::drawer_left, k_side_handle);
    empty.minimum_width(w);
    empty.minimum_height(100, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(drawer, ItStartsWhereTheValueSaysAndKeepsItsRatioWhenItsBoxChanges)
{
    for (const geometry_case& c : k_geometry)
        for (float open : {0.0f, 1.0f})
        {
            make(c.edge, open);
            for (int i = 0; i < 30; ++i)
                frame();
            EXPECT_EQ(m_drawer->get_open_rat(), open) << "edge " << c.edge << " value " << open;
            EXPECT_TRUE(m_controls.writes.empty()) << c.edge;
            // Moved by 37 and 11 pixels and then widened and heightened by 100: still at the same end.
            m_box = {137, 61, 437, 461};
            frame();
            EXPECT_EQ(m_drawer->get_open_rat(), open) << c.edge;
            m_box = {137, 61, 537, 561};
            frame();
            EXPECT_EQ(m_drawer->get_open_rat(), open) << c.edge;
            EXPECT_EQ(m_drawer->spring.velocity, 0.0f);
        }
    // Half-way it stays half-way in a bigger box.
    make(gui_drawer::drawer_left, 0);
    place(240);
    m_box = {0, 0, 600, 400};
    frame();
    EXPECT_FLOAT_EQ(m_drawer->get_open_rat(), 0.5f);
}

TEST_F(drawer, DraggingATopDrawerDownPastHalfWayWritesOpen)
{
    make(gui_drawer::drawer_top, 0);
    // Closed at 450, open at 60: 195 pixels down is half-way.
    drag(std::vector<float>(19, -10.0f));
    EXPECT_FLOAT_EQ(m_drawer->get_open_rat(), 190.0f / 390.0f);
    ASSERT_EQ(m_controls.writes.size(), 19u);
    EXPECT_EQ(m_controls.writes.back().second, 0.0f);
    EXPECT_TRUE(m_drawer->gesturing);
    drag({-6.7f});
    EXPECT_FLOAT_EQ(m_drawer->get_open_rat(), 196.0f / 390.0f) << "movements are whole pixels";
    EXPECT_EQ(m_controls.writes.back(), (std::pair<int, float>{k_id, 1.0f}));
    EXPECT_EQ(m_content->bounds[1], 450 - 196);
    // While the finger is down the spring does not move by itself.
    const float held = m_drawer->spring.get_value_now();
    for (int i = 0; i < 10; ++i)
        frame();
    EXPECT_EQ(m_drawer->spring.get_value_now(), held);
    m_drawer->on_gesture_cancelled(0);
    EXPECT_FALSE(m_drawer->gesturing);
}

struct fling_case
{
    const char* what;
    edge_t edge;
    float start;              // control value before
    std::vector<float> steps; // dragged before the release
    float velocity;           // at the release, along the axis
    float handed;             // what the spring is given before its rounding
    float ends;               // open ratio at rest
};

TEST_F(drawer, AFlingComesToRestAtAnEnd)
{
    const fling_case cases[] = {
        {"a slow release past half-way opens", gui_drawer::drawer_left, 0, std::vector<float>(16, 10), 5, 40,
         1},
        {"a slow release before half-way closes", gui_drawer::drawer_left, 0, std::vector<float>(10, 10), 5,
         40, 0},
        {"a slow release backwards is carried back too", gui_drawer::drawer_left, 0,
         std::vector<float>(16, 10), -3, -40, 0},
        {"a fast fling from closed opens", gui_drawer::drawer_left, 0, {}, 600, 1200, 1},
        {"a fling of -100 throws an open right drawer back open", gui_drawer::drawer_right, 1,
         std::vector<float>(5, 10), -100, -200, 1},
        {"a fling of 500 closes an open right drawer", gui_drawer::drawer_right, 1, std::vector<float>(5, 10),
         500, 1000, 0},
        {"a top drawer thrown down opens", gui_drawer::drawer_top, 0, std::vector<float>(5, -10), -900, -1800,
         1},
        {"a bottom drawer let go near open opens", gui_drawer::drawer_bottom, 0, std::vector<float>(30, 10),
         0, 40, 1},
    };
    for (const fling_case& c : cases)
    {
        make(c.edge, c.start);
        drag(c.steps);
        const float before = m_drawer->spring.get_value_now();
        release(c.velocity);
        EXPECT_FALSE(m_drawer->gesturing) << c.what;
        // The glide's resting point is the one the handed velocity reaches, moved to the nearest multiple
        // of the extent counted from the drawer's left or bottom edge.
        const float friction = m_drawer->spring.friction;
        const float base = float(c.edge >= gui_drawer::drawer_left ? m_box[0] : m_box[1]);
        const float extent = float(m_drawer->get_grid());
        const float rest = before + m_drawer->spring.velocity / friction;
        const float aimed = std::round((before + c.handed / friction - base) / extent) * extent + base;
        EXPECT_NEAR(rest, aimed, 0.01f) << c.what;
        settle();
        EXPECT_NEAR(m_drawer->get_open_rat(), c.ends, 0.001f) << c.what;
        EXPECT_EQ(m_controls.get_control_value(k_id), c.ends) << c.what;
    }
}

TEST_F(drawer, TheHandleTakesPressesOnlyNearAnEnd)
{
    // A left drawer: closed at 100, open at 380; the handle 20 wide right of the content.
    struct press_case
    {
        float ratio;
        bool taken;
    } cases[] = {{0.0f, true},  {0.099f, true}, {0.1f, false}, {0.5f, false},
                 {0.9f, false}, {0.901f, true}, {1.0f, true}};
    for (const press_case& c : cases)
    {
        make(gui_drawer::drawer_left, 0);
        place(100.0f + c.ratio * 280.0f);
        const box_t h = handle();
        const float mid_y = 0.5f * float(h[1] + h[3]);
        EXPECT_EQ(m_drawer->click_down(float(h[0]), mid_y, 0, 1), c.taken ? gui_ate_it : gui_pass_it_up)
            << c.ratio;
        EXPECT_EQ(m_drawer->tracking, c.taken);
    }
    // Beside the handle, and a second press while one is tracked, go up.
    make(gui_drawer::drawer_left, 0);
    const box_t h = handle();
    EXPECT_EQ(m_drawer->click_down(float(h[2]) + 1.0f, 200, 0, 1), gui_pass_it_up);
    EXPECT_EQ(m_drawer->click_down(float(h[2]), 200, 0, 1), gui_ate_it);
    EXPECT_EQ(m_drawer->click_down(float(h[2]), 200, 1, 1), gui_pass_it_up);
    m_drawer->click_cancel(1);
    EXPECT_TRUE(m_drawer->tracking) << "another button's cancel";
    m_drawer->click_cancel(0);
    EXPECT_FALSE(m_drawer->tracking);
}

TEST_F(drawer, AClickOnTheHandleTogglesIt)
{
    make(gui_drawer::drawer_bottom, 0);
    box_t h = handle();
    ASSERT_EQ(m_drawer->click_down(150, float(h[3]), 0, 1), gui_ate_it);
    m_drawer->click_up(150, float(h[3]) + 1.0f, 0);
    settle();
    EXPECT_EQ(m_drawer->get_open_rat(), 0.0f) << "released beside the handle";
    EXPECT_FALSE(m_drawer->tracking);

    ASSERT_EQ(m_drawer->click_down(150, float(h[3]), 0, 1), gui_ate_it);
    m_drawer->click_up(150, float(h[1]), 1);
    EXPECT_TRUE(m_drawer->tracking) << "another button's release";
    m_drawer->click_up(150, float(h[1]), 0);
    EXPECT_FALSE(m_drawer->tracking);
    settle();
    EXPECT_NEAR(m_drawer->get_open_rat(), 1.0f, 0.001f);
    EXPECT_EQ(m_controls.writes, (std::vector<std::pair<int, float>>{{k_id, 1.0f}}))
        << "written once, half-way";

    h = handle();
    ASSERT_EQ(m_drawer->click_down(150, float(h[1]), 0, 1), gui_ate_it);
    m_drawer->click_up(150, float(h[1]), 0);
    settle();
    EXPECT_NEAR(m_drawer->get_open_rat(), 0.0f, 0.001f);
    EXPECT_EQ(m_controls.writes.back(), (std::pair<int, float>{k_id, 0.0f}));
}

TEST_F(drawer, TheContentTakesClicksOnlyAbove95PerCentOpen)
{
    make(gui_drawer::drawer_right, 0);
    struct eligible_case
    {
        float ratio;
        float x, y;
        std::vector<gui_widget*> expected;
    };
    gui_widget* d = m_drawer.get();
    // The right drawer's content is 120 wide from p; the open position is 120, so at 0.96 it starts at 131.
    const eligible_case cases[] = {
        {0.96f, 200, 250, {m_content, d}},
        {0.95f, 200, 250, {d}},
        {0.0f, 399, 250, {d}},
        {0.96f, 100, 50, {d}},
        {0.96f, 99, 250, {}},
        {1.0f, 200, 451, {}},
    };
    for (const eligible_case& c : cases)
    {
        place(400.0f - c.ratio * 280.0f);
        std::vector<gui_widget*> list;
        m_drawer->get_all_click_eligible_widgets_recursive(c.x, c.y, 0, 1, list);
        EXPECT_EQ(list, c.expected) << c.ratio << " at " << c.x << "," << c.y;
    }
    m_drawer->set_opacity(0);
    std::vector<gui_widget*> list;
    m_drawer->get_all_click_eligible_widgets_recursive(200, 250, 0, 1, list);
    EXPECT_TRUE(list.empty());
}

TEST_F(drawer, AValueWrittenFromOutsideSendsItToThatEnd)
{
    make(gui_drawer::drawer_top, 0);
    m_controls.set_control_value(k_id, 1);
    m_controls.writes.clear();
    frame();
    const float first = m_drawer->get_open_rat();
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.5f) << "it glides over several frames";
    settle();
    EXPECT_NEAR(m_drawer->get_open_rat(), 1.0f, 0.001f);
    EXPECT_EQ(m_content->bounds[1], 60);
    EXPECT_EQ(m_controls.writes, (std::vector<std::pair<int, float>>{{k_id, 1.0f}}));
    m_controls.set_control_value(k_id, 0);
    settle();
    EXPECT_NEAR(m_drawer->get_open_rat(), 0.0f, 0.001f);
    EXPECT_EQ(m_content->bounds[1], 450);
}

TEST_F(drawer, OnlyFingersInTheHandlesBandGoToTheDragRecognizer)
{
    struct band_case
    {
        edge_t edge;
        float p;
        float along_in[2];  // band edges along the axis
        float along_out[2]; // just outside them
    } cases[] = {
        {gui_drawer::drawer_top, 300, {290, 300}, {289.5f, 300.5f}},
        {gui_drawer::drawer_bottom, 200, {200, 210}, {199.5f, 210.5f}},
        {gui_drawer::drawer_left, 250, {250, 270}, {249.5f, 270.5f}},
        {gui_drawer::drawer_right, 250, {230, 250}, {229.5f, 250.5f}},
    };
    for (const band_case& c : cases)
    {
        make(c.edge, 0);
        place(c.p);
        const bool vertical = c.edge < gui_drawer::drawer_left;
        for (int k = 0; k < 2; ++k)
            for (bool inside : {true, false})
            {
                click_event_info_t e;
                const float along = inside ? c.along_in[k] : c.along_out[k];
                // The other coordinate does not matter, even far outside the drawer.
                (vertical ? e.y : e.x) = along;
                (vertical ? e.x : e.y) = -500;
                EXPECT_EQ(m_drawer->delegate_says_gesture_should_receive_finger(&m_drawer->recognizer, e),
                          inside)
                    << c.edge << " at " << along;
            }
        EXPECT_EQ(m_drawer->recognizer.delegate, static_cast<gui_gesture_delegate*>(m_drawer.get()));
    }
}

TEST_F(drawer, TheHandleShowsItsSecondCellFromTheMiddleOn)
{
    // The middle of the box: 250 across, 250 up.
    struct cell_case
    {
        edge_t edge;
        float p;
        int col, row;
    } cases[] = {
        {gui_drawer::drawer_bottom, 249, 0, 0}, {gui_drawer::drawer_bottom, 250, 0, 1},
        {gui_drawer::drawer_top, 449, 0, 1},    {gui_drawer::drawer_top, 100, 0, 0},
        {gui_drawer::drawer_left, 249, 0, 1},   {gui_drawer::drawer_left, 250.5f, 1, 1},
        {gui_drawer::drawer_right, 390, 1, 1},  {gui_drawer::drawer_right, 200, 0, 1},
    };
    for (const cell_case& c : cases)
    {
        make(c.edge, 0);
        const bool vertical = c.edge < gui_drawer::drawer_left;
        const char* image = vertical ? k_end_handle : k_side_handle;
        // At rest within the ends the frame's own motion leaves the drawer where it was put.
        place(c.p);
        m_drawer->draw(&m_dc, m_drawer->bounds, m_drawer->bounds);
        const std::vector<recorded_draw> draws = recorded_draws();
        ASSERT_EQ(draws.size(), 1u);
        const box_t h = handle();
        EXPECT_EQ(draws[0].points(),
                  layout_points(image, h[0], h[1], h[2], h[3], c.col, c.row, vertical ? 1 : 2,
                                vertical ? 4 : 2, pos_center, pos_center))
            << c.edge << " at " << c.p;
        restart_recording();
    }
}

} // namespace

// labels: unit
// The picture carousel on a stepped frame clock (the tests set `xtim.elapsed` and `xtim.frame_time`
// themselves) over the render layer tests' stub GL: its travel, settles, coasts, drags, matrices, which
// tiles it draws, and the selection it reads and writes back.
#include "core/GUI/GUI_carousel.h"

#include "core/OGL/OGL_context.h"
#include "core/OGL/OGL_transform.h"
#include "core/thread/qtim.h"
#include "tests/ogl/OGL_gl_recorder_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

const double k_ln100 = std::log(100.0);

class fake_selection : public gui_controls_provider
{
public:
    void get_control_limits(int, float& lo, float& hi) override
    {
        lo = min;
        hi = max;
    }
    float get_control_value(int) override { return value; }
    void set_control_value(int, float v) override
    {
        value = v;
        writes.push_back(v);
    }
    bool is_control_enabled(int) override { return true; }
    void begin_control_edit(int) override { ++begins; }
    void end_control_edit(int) override { ++ends; }
    void control_subscribe(int, UTL_listener*, long, long) override {}

    float min = 0, max = 4, value = 0;
    std::vector<float> writes;
    int begins = 0, ends = 0;
};

class carousel : public testing::Test
{
protected:
    void SetUp() override
    {
        m_previous = OGL_swap_ctx_for_thread(&m_gl);
        xtim.elapsed = 100.0f;
        xtim.frame_time = 0.02f;
    }
    void TearDown() override
    {
        m_widget.reset();
        OGL_swap_ctx_for_thread(m_previous);
    }

    gui_carousel_widget_HACK* make(const gui_carousel_widget_HACK::item_map& items = {{0, {1.5f, ""}}})
    {
        m_widget = std::make_unique<gui_carousel_widget_HACK>(7, nullptr, 200, &m_sel, items);
        m_widget->set_bounds(0, 0, 400, 200);
        return m_widget.get();
    }
    // One frame at time t.
    void tick(float t)
    {
        xtim.elapsed = t;
        m_widget->timer_fired();
    }
    // Frames of 1/64 s from the clock's time up to and including `until`.
    void run_until(float until)
    {
        for (float t = xtim.elapsed.load() + 1.0f / 64.0f; t < until; t += 1.0f / 64.0f)
            tick(t);
        tick(until);
    }
    // Lets the globe come to rest on the provider's value.
    void settle()
    {
        run_until(xtim.elapsed.load() + 3.0f);
        m_sel.writes.clear();
    }
    void matrix_and_inverse(float* matrix, float* inverse)
    {
        float p[16], mv[16];
        m_widget->get_globe_matrices(p, mv);
        multiplyMatrix(matrix, p, mv);
        ASSERT_TRUE(invertMatrixf(inverse, matrix));
    }

    OGL_context m_gl;
    OGL_context* m_previous = nullptr;
    gl_call_recorder m_recorder{false};
    fake_selection m_sel;
    std::unique_ptr<gui_carousel_widget_HACK> m_widget;
};

TEST_F(carousel, TravelIsJustUnderFifteenDegreesPerItem)
{
    struct span_case
    {
        float min, max;
        int items;
    };
    // Five items; one; a lower limit above zero counts only towards the number; an upper limit below the
    // lower still leaves one slot.
    const span_case cases[] = {{0, 4, 5}, {0, 0, 1}, {2, 6, 5}, {0, 23, 24}, {3, 1, 1}};
    for (const span_case& c : cases)
    {
        m_sel.min = c.min;
        m_sel.max = c.max;
        gui_carousel_widget_HACK* w = make();
        EXPECT_NEAR(w->span, c.items * 15.0 * 0.999, 1e-4) << c.min << ".." << c.max;
    }
    m_sel.min = 0;
    m_sel.max = 4;
    EXPECT_NEAR(make()->span, 74.925, 1e-4);
}

TEST_F(carousel, SettlesStopAtTheSlotCentresWithinTheTravel)
{
    struct target_case
    {
        int sel;
        double lon;
    };
    // The last slot's target stops 7.5 short of the travel's end, 0.075 short of its centre.
    const target_case cases[] = {{0, 7.5}, {2, 37.5}, {4, 67.425}, {9, 67.425}, {-3, 7.5}};
    gui_carousel_widget_HACK* w = make();
    for (const target_case& c : cases)
    {
        w->selection_changed(c.sel);
        for (float t = xtim.elapsed.load(); t <= w->anim_end + 0.5f; t += 1.0f / 32.0f)
        {
            tick(t);
            ASSERT_GE(w->lon, 0.0f);
            ASSERT_LE(w->lon, w->span);
            m_sel.value = float(w->last_sel); // the outside keeps still
        }
        EXPECT_NEAR(w->lon, c.lon, 1e-3) << "selection " << c.sel;
    }
}

// A new globe stands on the provider's value from its first frame, instead of turning in from item 0.
TEST_F(carousel, ANewGlobeStandsOnItsSelectionFromTheFirstFrame)
{
    const struct
    {
        float value;
        double lon;
    } cases[] = {{0, 7.5}, {2, 37.5}, {4, 67.425}};
    for (const auto& c : cases)
    {
        m_sel.value = c.value;
        m_sel.writes.clear();
        gui_carousel_widget_HACK* w = make();
        EXPECT_NEAR(w->lon, c.lon, 1e-4) << c.value;
        const float made = xtim.elapsed.load();
        for (float t : {0.0f, 0.05f, 1.0f})
        {
            tick(made + t);
            EXPECT_NEAR(w->lon, c.lon, 1e-4) << c.value << " at " << t << " s";
        }
        EXPECT_TRUE(m_sel.writes.empty()) << c.value;
    }
}

TEST_F(carousel, AnOutsideChangeTurnsTheGlobeInExactlyTwoSecondsWritingEachFrontSlot)
{
    m_sel.value = 1;
    gui_carousel_widget_HACK* w = make();
    settle();
    ASSERT_NEAR(w->lon, 22.5, 1e-4);
    const float start = 200.0f;
    xtim.elapsed = start - 0.5f;
    m_sel.value = 3;
    tick(start);
    ASSERT_EQ(m_sel.writes, std::vector<float>{1.0f}) << "the slot under the front, seen in the same tick";
    for (double t : {0.25, 0.5, 1.0, 1.5, 1.99})
    {
        run_until(start + float(t));
        const double expected =
            22.5 + 30.0 * (1.0 - std::exp(-t * k_ln100)) / (1.0 - std::exp(-2.0 * k_ln100));
        EXPECT_NEAR(w->lon, expected, 2e-3) << "at " << t << " s";
        EXPECT_LT(w->lon, 52.5f) << "at " << t << " s";
    }
    run_until(start + 2.0f);
    EXPECT_NEAR(w->lon, 52.5, 1e-3);
    run_until(start + 3.0f);
    EXPECT_NEAR(w->lon, 52.5, 1e-3) << "a settle stops at its end";
    EXPECT_EQ(m_sel.writes, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(m_sel.value, 3.0f);
}

TEST_F(carousel, AReleaseCoastsUntilTheSpeedIsAHundredthOfADegreeAndSettlesOnASlot)
{
    struct coast_case
    {
        float rate, lon;
        double coast;  // seconds; 0 for a jump
        double target; // degrees
    };
    // At 100 degrees a second the coast lasts 2 s and would carry 21.7 degrees: from 30 to 51.7, nearest
    // slot 3 (52.5); from 70 to 91.7, clamped into the last slot's target.
    const coast_case cases[] = {
        {100, 30, 2.0, 52.5}, {100, 38, 2.0, 52.5}, {-100, 50, 2.0, 22.5}, {100, 70, 2.0, 67.425},
        {0, 29, 0.2, 22.5},   {0, 31, 0.2, 37.5},   {1, 20, 1.0, 22.5},    {0.005f, 44, 0.0, 37.5},
    };
    gui_carousel_widget_HACK* w = make();
    settle();
    for (const coast_case& c : cases)
    {
        const int ends = m_sel.ends;
        const float start = xtim.elapsed.load() + 1.0f;
        xtim.elapsed = start;
        w->dragging = true;
        w->lon = c.lon;
        w->rate = c.rate;
        w->click_up(0, 0, 0);
        EXPECT_FALSE(w->dragging);
        EXPECT_EQ(m_sel.ends, ends + 1);
        EXPECT_NEAR(w->anim_end - w->anim_start, c.coast, 1e-4) << c.rate << " from " << c.lon;
        if (c.coast > 0)
        {
            run_until(start + float(c.coast) * 0.5f);
            EXPECT_GT(std::fabs(w->lon - c.target), 1e-3) << "still moving " << c.rate << " from " << c.lon;
        }
        run_until(start + float(c.coast));
        EXPECT_NEAR(w->lon, c.target, 2e-3) << c.rate << " from " << c.lon;
        m_sel.value = float(w->last_sel);
        run_until(start + float(c.coast) + 0.5f);
        EXPECT_NEAR(w->lon, c.target, 2e-3) << "stays, " << c.rate << " from " << c.lon;
    }
    // The coast at 100 degrees a second covers (100 / ln 100)(1 - e^(-2 ln 100)) degrees.
    EXPECT_NEAR(100.0 / k_ln100 * (1.0 - std::exp(-2.0 * k_ln100)), 21.7, 0.05);
}

TEST_F(carousel, ADragTurnsTheGlobeByHalfTheSweptAngle)
{
    struct drag_case
    {
        float from_x, to_x;
    };
    const drag_case cases[] = {{200, 150}, {200, 260}, {120, 100}, {300, 310}};
    gui_carousel_widget_HACK* w = make();
    for (const drag_case& c : cases)
    {
        m_sel.value = 2;
        settle();
        const float before = w->lon;
        EXPECT_EQ(w->click_down(c.from_x, 100, 0, 1), gui_ate_it);
        EXPECT_TRUE(w->dragging);
        float matrix[16], inverse[16];
        matrix_and_inverse(matrix, inverse);
        float old_lon = 0, new_lon = 0;
        ASSERT_TRUE(gui_carousel_widget_HACK::bx_to_ll(c.from_x, 100, inverse, &old_lon));
        ASSERT_TRUE(gui_carousel_widget_HACK::bx_to_ll(c.to_x, 100, inverse, &new_lon));
        EXPECT_EQ(w->click_drag(c.to_x, 100, 0), gui_ate_it);
        EXPECT_NEAR(w->lon - before, 0.5 * (old_lon - new_lon), 1e-4) << c.from_x << " to " << c.to_x;
        EXPECT_NEAR(w->rate, (old_lon - new_lon) / xtim.frame_time, 1e-2);
        // Dragging to the left brings the higher items to the front.
        EXPECT_EQ(w->lon > before, c.to_x < c.from_x);
        w->click_up(c.to_x, 100, 0);
    }
    EXPECT_EQ(m_sel.begins, 4);
    EXPECT_EQ(m_sel.ends, 4);

    // A frame clock that has not measured a frame yet gives no speed, yet the globe still follows.
    xtim.frame_time = 0.0f;
    const float before = w->lon;
    ASSERT_EQ(w->click_down(200, 100, 0, 1), gui_ate_it);
    EXPECT_EQ(w->click_drag(180, 100, 0), gui_ate_it);
    EXPECT_EQ(w->rate, 0.0f);
    EXPECT_GT(w->lon, before);
    EXPECT_TRUE(std::isfinite(w->lon));
}

TEST_F(carousel, DuringADragTheFrontSlotIsWrittenAndNoSettleMovesTheGlobe)
{
    m_sel.value = 1;
    gui_carousel_widget_HACK* w = make();
    settle();
    // From the right edge to the left one the pointer sweeps about 24 degrees of the globe.
    float x = 395;
    ASSERT_EQ(w->click_down(x, 100, 0, 1), gui_ate_it);
    while (w->lon < 31.0f)
    {
        x -= 10;
        ASSERT_EQ(w->click_drag(x, 100, 0), gui_ate_it);
        ASSERT_GT(x, 0);
    }
    const float dragged = w->lon;
    tick(xtim.elapsed.load() + 0.5f);
    EXPECT_EQ(w->lon, dragged) << "the drag keeps control";
    EXPECT_EQ(m_sel.writes, std::vector<float>{2.0f});
    EXPECT_EQ(m_sel.value, 2.0f);
}

TEST_F(carousel, PressesOffTheGlobeOrWithOtherButtonsArePassedUp)
{
    gui_carousel_widget_HACK* w = make();
    w->set_bounds(0, 0, 100, 1000); // tall: the globe leaves the top and bottom of the box bare
    EXPECT_EQ(w->click_down(50, 500, 1, 1), gui_pass_it_up);
    EXPECT_EQ(w->click_down(50, 990, 0, 1), gui_pass_it_up);
    EXPECT_FALSE(w->dragging);
    EXPECT_EQ(m_sel.begins, 0);

    // A drag that leaves the globe ends the drag; the release still ends the edit and settles on a slot.
    settle();
    ASSERT_EQ(w->click_down(50, 500, 0, 1), gui_ate_it);
    EXPECT_EQ(w->click_drag(40, 990, 0), gui_ate_it);
    EXPECT_FALSE(w->dragging);
    w->click_cancel(0);
    EXPECT_EQ(m_sel.ends, 1);
    run_until(xtim.elapsed.load() + 3.0f);
    EXPECT_NEAR(std::fmod(w->lon - 7.5, 15.0), 0.0, 1e-3);
}

TEST_F(carousel, MatricesMapTheGlobeThroughA45DegreeViewIntoTheBox)
{
    gui_carousel_widget_HACK* w = make();
    w->set_bounds(100, 50, 500, 250);
    w->lon = 30;
    float p[16], mv[16];
    w->get_globe_matrices(p, mv);
    const double eye = 1.4897057, near_z = 0.2897056, far_z = 2.6897056;
    auto project = [&](double x, double y, double z, double out[3])
    {
        double clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = p[r] * x + p[4 + r] * y + p[8 + r] * z + p[12 + r];
        for (int i = 0; i < 3; ++i)
            out[i] = clip[i] / clip[3];
    };
    double at[3];
    // The globe's centre lies on the box's centre, eye + ... away; the eye-space edges of a 45-degree
    // horizontal view land on the box's left and right edges, the vertical half-view of 0.12 / (w / h)
    // over the near distance on its top.
    project(0, 0, 0, at);
    EXPECT_NEAR(at[0], 300, 1e-3);
    EXPECT_NEAR(at[1], 150, 1e-3);
    const double half_w = std::tan(22.5 * M_PI / 180.0);
    for (double d : {0.5, 1.4897057, 2.0})
    {
        project(half_w * d, 0, eye - d, at);
        EXPECT_NEAR(at[0], 500, 1e-2) << d;
        project(-half_w * d, 0.06 / near_z * d, eye - d, at);
        EXPECT_NEAR(at[0], 100, 1e-2) << d;
        EXPECT_NEAR(at[1], 250, 1e-2) << d;
    }
    project(0, 0, eye - near_z, at);
    EXPECT_NEAR(at[2], -1, 1e-4) << "near plane";
    project(0, 0, eye - far_z, at);
    EXPECT_NEAR(at[2], 1, 1e-4) << "far plane";
    // The modelview turns the globe by lon about -y: the point at longitude 30 comes to the front.
    const double rad = 30 * M_PI / 180.0;
    const double front[3] = {std::sin(rad), 0, std::cos(rad)};
    for (int r = 0; r < 3; ++r)
        EXPECT_NEAR(mv[r] * front[0] + mv[8 + r] * front[2] + mv[12 + r], r == 2 ? 1.0 : 0.0, 1e-6) << r;
    // Either pointer may be null.
    float only[16];
    w->get_globe_matrices(nullptr, only);
    w->get_globe_matrices(only, nullptr);
    EXPECT_EQ(only[0], p[0]);
}

TEST_F(carousel, PixelsAndLongitudesRoundTripNearTheFront)
{
    gui_carousel_widget_HACK* w = make();
    w->lon = 40;
    float matrix[16], inverse[16];
    matrix_and_inverse(matrix, inverse);
    float centre_x = 0;
    ASSERT_TRUE(gui_carousel_widget_HACK::ll_to_bx(40, matrix, &centre_x));
    EXPECT_NEAR(centre_x, 200, 1e-3);
    float previous_x = -1e9f;
    for (float lon = 30; lon <= 50; lon += 2.5f)
    {
        float x = 0, back = 0;
        ASSERT_TRUE(gui_carousel_widget_HACK::ll_to_bx(lon, matrix, &x));
        EXPECT_GT(x, previous_x) << "longitude grows to the right";
        previous_x = x;
        ASSERT_TRUE(gui_carousel_widget_HACK::bx_to_ll(x, 100, inverse, &back));
        EXPECT_NEAR(back, lon, 1e-3);
    }
    EXPECT_TRUE(w->ll_on_front(130));
    EXPECT_TRUE(w->ll_on_front(-50));
    EXPECT_FALSE(w->ll_on_front(130.5f));
    EXPECT_FALSE(w->ll_on_front(-50.5f));
}

TEST_F(carousel, OnlyTilesWithAnEdgeInTheBoxThatFaceTheEyeAreInView)
{
    m_sel.max = 23;
    m_sel.value = 6;
    gui_carousel_widget_HACK* w = make();
    w->lon = 97.5; // item 6 in front
    float matrix[16], inverse[16];
    matrix_and_inverse(matrix, inverse);
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(w->tile_in_view(k, matrix), k >= 5 && k <= 7) << "item " << k;
    // Item 18 stands behind the globe, yet its edges project inside the box.
    float x = 0;
    ASSERT_TRUE(gui_carousel_widget_HACK::ll_to_bx(18 * 15, matrix, &x));
    EXPECT_GT(x, 0);
    EXPECT_LT(x, 400);
    EXPECT_FALSE(w->tile_in_view(18, matrix));
}

TEST_F(carousel, TheTileQuadTakesItemZerosAspectAndAnUnknownOneCountsAsSquare)
{
    struct quad_case
    {
        float aspect;
        float half_height;
    };
    const quad_case cases[] = {{2.0f, 0.5f},  {0.5f, 2.0f}, {1.0f, 1.0f},    {0.0f, 1.0f},
                               {-2.0f, 1.0f}, {NAN, 1.0f},  {INFINITY, 1.0f}};
    for (const quad_case& c : cases)
    {
        float quad[20];
        gui_carousel_widget_HACK::tile_quad(c.aspect, quad);
        const float expected[20] = {-1, -c.half_height, 0, 0, 0, -1, c.half_height,  0, 0, 1,
                                    1,  c.half_height,  0, 1, 1, 1,  -c.half_height, 0, 1, 0};
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(quad[i], expected[i]) << "aspect " << c.aspect << " element " << i;
    }
    // A map without item 0 gives it an entry of aspect 1 and no picture; so does a draw of a missing item.
    gui_carousel_widget_HACK* w = make({{1, {2.0f, "b.png"}}});
    ASSERT_EQ(w->items.count(0), 1u);
    EXPECT_EQ(w->items[0].first, 1.0f);
    EXPECT_EQ(w->items[0].second, "");
}

} // namespace

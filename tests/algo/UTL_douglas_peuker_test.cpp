// labels: unit
// The simplification checked by its defining property on random lines, and its special cases.
#include "core/algo/UTL_douglas_peuker.h"
#include "core/algo/UTL_network.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

static std::vector<Point2> simplify(const std::vector<Point2>& line, double tolerance)
{
    std::vector<Point2> kept;
    douglas_peuker(line.begin(), line.end() - 1, std::back_inserter(kept), tolerance, UTL_nothing_locked(),
                   UTL_line_distance());
    return kept;
}

static bool same(const Point2& a, const Point2& b)
{
    return a.x == b.x && a.y == b.y;
}

// Distance of p from the line through a and b, from the cross product.
static double line_distance(const Point2& a, const Point2& b, const Point2& p)
{
    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return std::fabs(cross) / std::hypot(b.x - a.x, b.y - a.y);
}

static std::vector<Point2> random_walk(std::mt19937& gen, int count)
{
    std::normal_distribution<double> step(0.0, 1.0);
    std::vector<Point2> line{{0, 0}};
    for (int n = 1; n < count; ++n)
        line.push_back({line.back().x + 1.0 + step(gen), line.back().y + 2.0 * step(gen)});
    return line;
}

// Kept points are a subsequence starting with the first point, and every dropped point lies within the
// tolerance of the chord of the kept points around it.
TEST(DouglasPeuker, EveryDroppedPointLiesWithinTheToleranceOfItsChord)
{
    std::mt19937 gen(31);
    for (int pass = 0; pass < 200; ++pass)
    {
        const std::vector<Point2> line = random_walk(gen, 2 + static_cast<int>(gen() % 300));
        const double tolerance = 0.25 + (gen() % 1000) / 200.0;
        std::vector<Point2> kept = simplify(line, tolerance);
        ASSERT_FALSE(kept.empty());
        kept.push_back(line.back());
        ASSERT_TRUE(same(kept[0], line[0]));
        size_t k = 0;
        for (size_t i = 1; i < line.size(); ++i)
        {
            if (same(line[i], kept[k + 1]))
            {
                ++k;
                continue;
            }
            const double d = line_distance(kept[k], kept[k + 1], line[i]);
            ASSERT_LT(d, tolerance) << "pass " << pass << " point " << i;
        }
        ASSERT_EQ(k, kept.size() - 1) << "kept points out of order in pass " << pass;
        if (line.size() > 50 && tolerance > 3)
        {
            EXPECT_LT(kept.size(), line.size()) << "pass " << pass;
        }
    }
}

TEST(DouglasPeuker, ATinyToleranceKeepsEveryBend)
{
    std::mt19937 gen(2);
    const std::vector<Point2> line = random_walk(gen, 200);
    const std::vector<Point2> kept = simplify(line, 1e-9);
    ASSERT_EQ(kept.size(), line.size() - 1);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_TRUE(same(kept[i], line[i]));
}

TEST(DouglasPeuker, PointsOnTheChordLeaveOnlyTheStart)
{
    const std::vector<Point2> line{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 7}};
    for (double tolerance : {0.5, 0.0, -1.0})
    {
        const std::vector<Point2> kept = simplify(line, tolerance);
        ASSERT_EQ(kept.size(), 1u) << "tolerance " << tolerance;
        EXPECT_TRUE(same(kept[0], line[0]));
    }
}

// A closed square path: its ends coincide, so it is split at its middle, and the corners remain.
TEST(DouglasPeuker, ALoopIsSplitAtItsMiddle)
{
    const std::vector<Point2> loop{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}, {0, 0}};
    const std::vector<Point2> kept = simplify(loop, 0.5);
    const std::vector<Point2> corners{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    ASSERT_EQ(kept.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        EXPECT_TRUE(same(kept[i], corners[i])) << i;
}

TEST(DouglasPeuker, CoincidentNeighboursWriteNothing)
{
    const std::vector<Point2> twice{{3, 4}, {3, 4}};
    EXPECT_TRUE(simplify(twice, 1.0).empty());
    const std::vector<Point2> one{{3, 4}};
    std::vector<Point2> kept;
    douglas_peuker(one.begin(), one.begin(), std::back_inserter(kept), 1.0, UTL_nothing_locked(),
                   UTL_line_distance());
    EXPECT_TRUE(kept.empty());
}

// A plain pointer as the output: every level of the recursion writes through the same position.
TEST(DouglasPeuker, APlainPointerOutputCollectsEveryLevel)
{
    std::mt19937 gen(17);
    const std::vector<Point2> line = random_walk(gen, 120);
    const std::vector<Point2> expected = simplify(line, 1.5);
    std::vector<Point2> buffer(line.size());
    Point2* end = buffer.data();
    UTL_douglas_peuker_into(line.begin(), line.end() - 1, end, 1.5, UTL_line_distance());
    ASSERT_EQ(static_cast<size_t>(end - buffer.data()), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(same(buffer[i], expected[i])) << i;
}

// The procedure as its definition reads, recursing on both halves: the reference for the flat version.
static void reference_simplify(const std::vector<Point2>& line, size_t first, size_t last, double tolerance,
                               std::vector<Point2>& out)
{
    if (first == last)
        return;
    size_t split;
    if (same(line[first], line[last]))
    {
        if (last == first + 1)
            return;
        split = first + (last - first) / 2;
    }
    else
    {
        const UTL_line2 chord = UTL_line_through(line[first], line[last]);
        split = last;
        double greatest = 0;
        for (size_t p = first + 1; p < last; ++p)
        {
            const double d = UTL_line_distance()(chord, line[p]);
            if (d > greatest)
            {
                greatest = d;
                split = p;
            }
        }
        if (split == last || !(greatest >= tolerance))
        {
            out.push_back(line[first]);
            return;
        }
    }
    reference_simplify(line, first, split, tolerance, out);
    reference_simplify(line, split, last, tolerance, out);
}

// Small lines on a coarse grid, so that equal distances, repeated points and closed stretches are common.
TEST(DouglasPeuker, KeepsWhatTheRecursiveProcedureKeeps)
{
    std::mt19937 gen(5);
    for (int pass = 0; pass < 2000; ++pass)
    {
        std::vector<Point2> line(2 + gen() % 24);
        for (Point2& p : line)
            p = {double(gen() % 5), double(gen() % 5)};
        if (pass % 3 == 0)
            line.back() = line.front();
        const double tolerance = (pass % 4) * 0.5;
        std::vector<Point2> expected;
        reference_simplify(line, 0, line.size() - 1, tolerance, expected);
        const std::vector<Point2> kept = simplify(line, tolerance);
        ASSERT_EQ(kept.size(), expected.size()) << "pass " << pass;
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_TRUE(same(kept[i], expected[i])) << "pass " << pass << " point " << i;
    }
}

// Runs `work` on a thread whose stack is `bytes` long, so that a procedure whose depth grows with its
// input fails here at any build's frame size.
static void run_on_small_stack(size_t bytes, const std::function<void()>& work)
{
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    auto call = [](void* arg) -> void*
    {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, call, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A zigzag whose swing grows along it: every split falls at the far end of its range, so the ranges
// nest as deep as the line is long. A recursive procedure runs out of stack here.
TEST(DouglasPeuker, AZigzagAsDeepAsItIsLongKeepsEveryCorner)
{
    std::vector<Point2> line;
    for (int i = 0; i < 80000; ++i)
        line.push_back({double(i), (i % 2 ? 1.0 : -1.0) * i});
    std::vector<Point2> kept;
    run_on_small_stack(512 * 1024, [&] { kept = simplify(line, 0.5); });
    ASSERT_EQ(kept.size(), line.size() - 1);
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_TRUE(same(kept[i], line[i])) << i;
}

#pragma once

#include <cmath>
#include <iterator>
#include <utility>
#include <vector>

// A line in normal form: a x + b y + c is the signed distance of (x, y) from it.
struct UTL_line2
{
    double a = 0;
    double b = 0;
    double c = 0;
};

// The distance measure of the simplification: the distance of a point from the line.
struct UTL_line_distance
{
    template <class Point> double operator()(const UTL_line2& line, const Point& p) const
    {
        return std::fabs(line.a * p.x + line.b * p.y + line.c);
    }
};

// No point is forced to remain.
struct UTL_nothing_locked
{
    template <class Point> bool operator()(const Point&) const { return false; }
};

// The line through `from` and `to` (which differ) in normal form. When one coefficient is exactly 0 the
// other is exactly +1 or -1, so that axis-parallel chords measure without rounding.
template <class Point> UTL_line2 UTL_line_through(const Point& from, const Point& to)
{
    UTL_line2 line;
    line.a = from.y - to.y;
    line.b = to.x - from.x;
    line.c = (to.y - from.y) * from.x - from.y * (to.x - from.x);
    const double length = std::sqrt(line.a * line.a + line.b * line.b);
    line.a /= length;
    line.b /= length;
    line.c /= length;
    if (line.a == 0)
        line.b = line.b > 0 ? 1 : -1;
    else if (line.b == 0)
        line.a = line.a > 0 ? 1 : -1;
    return line;
}

// The simplification writing through one output iterator. The ranges still to be done wait on a stack of
// their own (in the order they write: a split puts its second half aside and goes on with its first), so
// the call stack stays flat whatever the input.
template <class Iter, class Out, class measure>
void UTL_douglas_peuker_into(Iter first, Iter last, Out& out, double tolerance, const measure& dist)
{
    std::vector<std::pair<Iter, Iter>> pending;
    for (;;)
    {
        bool done = first == last;
        if (!done)
        {
            Iter split;
            if (first->x == last->x && first->y == last->y)
            {
                const auto count = std::distance(first, last);
                done = count == 1;
                split = first + count / 2;
            }
            else
            {
                const UTL_line2 line = UTL_line_through(*first, *last);
                split = last;
                double greatest = 0;
                for (Iter p = std::next(first); p != last; ++p)
                {
                    const double d = dist(line, *p);
                    if (d > greatest)
                    {
                        greatest = d;
                        split = p;
                    }
                }
                if (split == last || !(greatest >= tolerance))
                {
                    *out++ = *first;
                    done = true;
                }
            }
            if (!done)
            {
                pending.emplace_back(split, last);
                last = split;
                continue;
            }
        }
        if (pending.empty())
            return;
        first = pending.back().first;
        last = pending.back().second;
        pending.pop_back();
    }
}

// Douglas-Peucker simplification of the polyline from `first` to `last` (both valid points, the chord's
// ends): writes the kept points from `first` up to but not including `last` to `out`, starting with
// `first`; the caller appends `last`. Every written point starts a stretch whose interior lies within
// `tolerance` of the stretch's chord (distances by `dist`, ties of a greatest distance to the first point).
// When the ends coincide the range is split at its middle; a one-step range with coincident ends writes
// nothing. A stretch is split only at a point strictly inside it, so the procedure ends for any tolerance
// (0 or less keeps every point off the chords). `locked` is not consulted: no point is forced to remain.
// No recursion: the ranges waiting their turn are kept on the heap, one entry per open split.
template <class Iter, class Out, class is_locked, class measure>
void douglas_peuker(Iter first, Iter last, Out out, double tolerance, const is_locked& locked,
                    const measure& dist)
{
    (void)locked;
    UTL_douglas_peuker_into(first, last, out, tolerance, dist);
}

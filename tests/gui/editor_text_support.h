#pragma once
// Reading the editors' texts back from a window: how far a text reads from the panel it stands on (by its
// strongest pixel and by the body of its strokes), and where a row's text starts. `at(x, y)` gives the
// window's RGB pixel at (x, y), y up.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <vector>

using editor_rgb = std::array<int, 3>;
using editor_pixel_reader = std::function<editor_rgb(int, int)>;

// The contrast ratio of two colours by their relative luminance (1 to 21).
inline double editor_contrast(const editor_rgb& a, const editor_rgb& b)
{
    auto luminance = [](const editor_rgb& c)
    {
        double out = 0;
        const double weight[3] = {0.2126, 0.7152, 0.0722};
        for (int i = 0; i < 3; ++i)
        {
            const double v = c[size_t(i)] / 255.0;
            out += weight[i] * (v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return out;
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline bool editor_inked(const editor_rgb& p, const editor_rgb& ground)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[size_t(c)] - ground[size_t(c)]) > 40)
            return true;
    return false;
}

// The leftmost column of x0 .. x1 - 1 where a pixel of rows y0 .. y1 - 1 is text over `ground`; -1 when
// none is.
inline int editor_leftmost_ink(const editor_pixel_reader& at, int x0, int x1, int y0, int y1,
                               const editor_rgb& ground)
{
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (editor_inked(at(x, y), ground))
                return x;
    return -1;
}

// The pixel of the box (left, bottom, right, top) that differs most from `ground`: a text's full colour.
inline editor_rgb editor_strongest_ink(const editor_pixel_reader& at, const int* box,
                                       const editor_rgb& ground)
{
    editor_rgb best = ground;
    double best_contrast = 1;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
        {
            const editor_rgb p = at(x, y);
            const double c = editor_contrast(p, ground);
            if (c > best_contrast)
                best = p, best_contrast = c;
        }
    return best;
}

// The contrast to `ground` that a tenth of the box's text pixels reach (1 when the box shows no text). A
// small font covers few pixels whole, so a text reads by the body of its strokes rather than by its one
// strongest pixel; taking a tenth keeps a few stray pixels from deciding either way.
inline double editor_stroke_contrast(const editor_pixel_reader& at, const int* box, const editor_rgb& ground)
{
    std::vector<double> inked;
    for (int y = box[1]; y < box[3]; ++y)
        for (int x = box[0]; x < box[2]; ++x)
        {
            const editor_rgb p = at(x, y);
            if (editor_inked(p, ground))
                inked.push_back(editor_contrast(p, ground));
        }
    if (inked.empty())
        return 1;
    const auto tenth = inked.begin() + std::ptrdiff_t(inked.size() / 10);
    std::nth_element(inked.begin(), tenth, inked.end(), std::greater<double>());
    return *tenth;
}

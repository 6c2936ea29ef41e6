// labels: unit
// Text and placard leaves: minimum sizes from the font's own metrics (wrapping, justification, padding of an
// underlay offset either way, one line against several), where the text is queued when drawn, the
// provider's change notice marking only the minimum sizes stale, the owned provider's deletion, and the
// placard's measuring rules per fill mode with its caption on the scratch colour.
#include "core/GUI/GUI_text.h"

#include "core/OGL/OGL_draw.h"
#include "core/TEX/colr.h"
#include "tests/gui/content_widgets_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

// Every expected size below is computed from this font's metrics rather than fixed numbers, so the
// tests follow whatever font_from_enum(0) yields.
OGL_font* std_font()
{
    return font_from_enum(0);
}

// The unrounded width of one line; callers apply std::ceil themselves to match the widget's
// rounding.
float measured(const std::string& text)
{
    return std_font()->measure_string(text);
}

// One line's glyph extent (ascent plus descent), rounded up; the height test checks that this
// differs from a whole line height.
int one_line_height()
{
    return int(std::ceil(std_font()->get_line_ascent() + std_font()->get_line_descent()));
}

struct width_case
{
    const char* text;
    bool wrapping;
    just_t just;
};

// Widths independent of the widget: a wrapping text asks for 10 whatever it says; a centred one keeps its
// width even; the others round their measure up.
int expected_width(const width_case& c)
{
    // Wrapping texts ask for 10 whatever they say, so the text is not measured at all.
    if (c.wrapping)
        return 10;
    const float m = measured(c.text);
    // Centred widths round half the measure up and double it. A measure of 20.3 gives 2 *
    // ceil(10.15) = 22, where plain rounding would give 21.
    return c.just == JUST_CENTRE ? 2 * int(std::ceil(m / 2)) : int(std::ceil(m));
}

TEST_F(content_widgets, TextMinimumWidthFollowsWrappingAndJustification)
{
    changing_texts texts;
    // Id 7 ties the widget to texts.texts[7]. The final false leaves the provider with the test.
    gui_text text(7, &texts, gui_font_type(0), 62, nullptr, false);
    // The padding is added on both sides of every expected width.
    const int hpad = text.calc_hpad();
    EXPECT_EQ(hpad, int(std::ceil(std_font()->get_fx_padding_h())));
    const width_case cases[] = {
        {"A much longer sentence than ten pixels", true, JUST_LEFT},
        {"", true, JUST_CENTRE},
        {"Iii", false, JUST_LEFT},
        {"Iii", false, JUST_RIGHT},
        {"Iii", false, JUST_CENTRE},
        {"Wide words", false, JUST_CENTRE},
        {"Wide words!", false, JUST_CENTRE},
        {"", false, JUST_LEFT},
    };
    // Set once a centred case's plain rounded width is odd, so the even-width rule is known to
    // have been exercised.
    bool saw_odd_centre = false;
    for (const width_case& c : cases)
    {
        texts.texts[7] = c.text;
        text.wrapping = c.wrapping;
        text.justification = c.just;
        // Starts at -1 so that an output left unwritten fails the comparison.
        int w = -1;
        text.minimum_width(w);
        EXPECT_EQ(w, expected_width(c) + 2 * hpad) << c.text << " wrap " << c.wrapping << " just " << c.just;
        if (!c.wrapping && c.just == JUST_CENTRE)
        {
            EXPECT_EQ((w - 2 * hpad) % 2, 0) << c.text;
            // An odd rounded measure means the centred rule had to add one pixel to reach an even
            // width.
            saw_odd_centre |= int(std::ceil(measured(c.text))) % 2 == 1;
        }
    }
    EXPECT_TRUE(saw_odd_centre) << "no centred case had an odd rounded width; the evenness went untested";
}

TEST_F(content_widgets, TextHeightIsOneLineExtentOrWholeLineHeights)
{
    changing_texts texts;
    gui_text text(3, &texts, gui_font_type(0), 62, nullptr, false);
    const int vpad = text.calc_vpad();
    const char* long_text = "several words that cannot possibly fit on a single short line";
    struct
    {
        const char* text;
        int width;
    } cases[] = {{"", 100}, {"One", 200}, {long_text, 60}, {long_text, 150}, {"two\nlines", 500}};
    for (const auto& c : cases)
    {
        texts.texts[3] = c.text;
        const std::string s = c.text;
        const auto* b = reinterpret_cast<const unsigned char*>(s.data());
        // The line count comes from the font itself for the given width, so the expectation
        // follows the font's own wrapping.
        const int lines = std_font()->get_line_count(b, b + s.size(), float(c.width));
        // One line uses the glyph extent. Three lines at a line height of 14.5 would give
        // ceil(43.5) = 44.
        const int expected =
            lines == 1 ? one_line_height() : int(std::ceil(float(lines) * std_font()->get_line_height()));
        int h = -1;
        text.minimum_height(c.width, h);
        EXPECT_EQ(h, expected + 2 * vpad) << c.text << " at " << c.width;
        // Without a wrap here, the several-lines branch would go untested.
        if (s == long_text && c.width == 60)
        {
            EXPECT_GE(lines, 2) << "the narrow case must wrap";
        }
    }
    // One line is its glyphs' extent, not a whole line height: the two differ for this font.
    EXPECT_NE(one_line_height(), int(std::ceil(std_font()->get_line_height())));
}

TEST_F(content_widgets, UnderlayOffsetPadsBySizeWhicheverWayItPoints)
{
    changing_texts texts;
    // The offsets are negative, positive, fractional and zero. dy mirrors dx, so both axes see the
    // same magnitude.
    const float offsets[] = {-2.0f, 2.0f, -3.5f, 0.0f};
    for (float dx : offsets)
    {
        gui_text text(1, &texts, gui_font_type(0), 62, nullptr, false);
        // With the underlay also in font 0, the expected pad is the main padding grown by the
        // offset's size.
        text.style.underlay_font = 0;
        text.style.underlay_dx = dx;
        text.style.underlay_dy = -dx;
        const float main_pad = std_font()->get_fx_padding_h();
        // With a main pad of 1.2, dx = -2 gives max(2, ceil(3.2)) = 4, and dx = 0 gives 2.
        const int expected = int(std::max(std::ceil(main_pad), std::ceil(main_pad + std::fabs(dx))));
        EXPECT_EQ(text.calc_hpad(), expected) << dx;
        const float main_vpad = std_font()->get_fx_padding_v();
        EXPECT_EQ(text.calc_vpad(), int(std::max(std::ceil(main_vpad), std::ceil(main_vpad + std::fabs(dx)))))
            << dx;
    }
}

TEST_F(content_widgets, TextIsQueuedAtItsJustifiedAnchorWithTheWidgetsOpacity)
{
    changing_texts texts;
    texts.texts[5] = "Hello";
    gui_widget holder(nullptr, gui_flag_none);
    // The queued alpha is the product of both opacities: 0.5 * 0.8 = 0.4, checked below.
    holder.set_opacity(0.5f);
    gui_text text(5, &texts, gui_font_type(0), 62, &holder, false);
    text.set_opacity(0.8f);
    // Left 101, right 250, so the wrap width expected below is 250 - 101 = 149.
    const int box[4] = {101, 20, 250, 60};
    // The baseline sits below the top edge (60) by the ascent plus vertical padding, rounded up as
    // a whole.
    const float baseline = 60 - std::ceil(std_font()->get_line_ascent() + float(text.calc_vpad()));
    struct
    {
        just_t just;
        float x;
    } cases[] = {{JUST_LEFT, float(101 + text.calc_hpad())},
                 {JUST_RIGHT, float(250 - text.calc_hpad())},
                 {JUST_CENTRE, float((101 + 250) / 2)}};
    for (const auto& c : cases)
    {
        // Never given streams: strings are only queued, and nothing is drawn when it goes.
        OGL_draw_context dc;
        text.justification = c.just;
        text.draw(&dc, box, box);
        // Layer 1 holds the queued text. Each entry pairs a style choice (colour, alpha) with its
        // calls.
        ASSERT_GE(dc.layers().size(), 2u);
        ASSERT_EQ(dc.layers()[1].size(), 1u);
        const auto& choice = *dc.layers()[1].begin();
        ASSERT_EQ(choice.second.size(), 1u);
        const OGL_draw_context::font_call_t& call = choice.second[0];
        EXPECT_EQ(call.text, "Hello");
        EXPECT_FLOAT_EQ(call.x, c.x) << c.just;
        EXPECT_FLOAT_EQ(call.y, baseline);
        // The wrap width is the full box width; the horizontal padding is not taken off.
        EXPECT_FLOAT_EQ(call.wrap_width, 149.0f);
        EXPECT_EQ(call.just, c.just);
        EXPECT_FLOAT_EQ(choice.first.alpha, 0.4f);
    }
    // Once the same widget's text is emptied, nothing is queued, not even an empty layer.
    texts.texts[5] = "";
    OGL_draw_context dc;
    text.draw(&dc, box, box);
    EXPECT_TRUE(dc.layers().empty()) << "an empty text queues nothing";
    EXPECT_EQ(text.debug_name(), "");
}

TEST_F(content_widgets, ChangedTextMarksOnlyMinimumSizesAndIsMeasuredAgain)
{
    changing_texts texts;
    texts.texts[9] = "Short";
    gui_widget root(nullptr, gui_flag_none);
    // Parented to root, so the change notice can be seen propagating upwards.
    gui_text text(9, &texts, gui_font_type(0), 62, &root, false);
    text.wrapping = false;
    // The widget subscribes to its own id only, once.
    ASSERT_EQ(texts.subscribed, std::vector<int>{9});
    int before = 0;
    text.get_minimum_width(before);
    // Both masks are cleared so that only the marks made by the change are seen.
    text.repack_bits = 0;
    root.repack_bits = 0;

    texts.set_text(9, "A good deal longer");
    EXPECT_EQ(text.repack_bits & (gui_repack_min_w | gui_repack_min_h), gui_repack_min_w | gui_repack_min_h);
    // gui_repack_me stays clear: the change makes the minimum sizes stale and nothing else.
    EXPECT_EQ(text.repack_bits & gui_repack_me, 0);
    EXPECT_NE(root.repack_bits, 0) << "the parent learns that it must lay out again";
    int after = 0;
    text.get_minimum_width(after);
    // The difference cancels the padding, leaving only the change in rounded measure.
    EXPECT_EQ(after - before,
              int(std::ceil(measured("A good deal longer"))) - int(std::ceil(measured("Short"))));
}

// Counts destructor runs through a shared int, so deletion by the widget can be observed.
class counted_text : public gui_simple_text_provider
{
public:
    explicit counted_text(int* deaths) : gui_simple_text_provider("fixed"), m_deaths(deaths) {}
    ~counted_text() override { ++*m_deaths; }

private:
    int* m_deaths;
};

TEST_F(content_widgets, OnlyAnOwningTextDeletesItsProvider)
{
    int deaths = 0;
    // kept lives past the block, so the count of 1 checked after it can only come from owner's
    // heap provider.
    counted_text kept(&deaths);
    {
        gui_text borrowed(1, &kept, gui_font_type(0), 62, nullptr, false);
        gui_text owner(2, new counted_text(&deaths), gui_font_type(0), 62, nullptr, true);
        std::string value;
        // Id 42 is not the widget's, yet the fixed text comes back.
        owner.provider->get_text(42, value);
        EXPECT_EQ(value, "fixed") << "the same text whatever the id";
        // set_text reports 1 although the stored text does not change.
        EXPECT_EQ(owner.provider->set_text(2, "other"), 1);
        owner.provider->get_text(2, value);
        EXPECT_EQ(value, "fixed") << "an edit is accepted and dropped";
        EXPECT_FALSE(owner.provider->can_edit(2));
    }
    EXPECT_EQ(deaths, 1);
}

struct placard_case
{
    const char* image;
    bkgnd_mode_t mode;
    const char* caption;
    bool with_provider;
};

TEST_F(content_widgets, PlacardMeasuresImageAndCaptionByFillMode)
{
    // Registers a 30 by 12 image named plate.png, whose size the expectations below use.
    picture("plate.png", 30, 12);
    changing_texts texts;
    const std::string wide = "A caption far wider than the plate";
    const placard_case cases[] = {
        {"plate.png", bkgnd_stretch_h, "", true},
        {"plate.png", bkgnd_stretch_h, "Hi", true},
        {"plate.png", bkgnd_stretch_h, wide.c_str(), true},
        {"plate.png", bkgnd_stretch_v, wide.c_str(), true},
        {"plate.png", bkgnd_scale, "Hi", true},
        {"plate.png", bkgnd_scale, "", true},
        {"", bkgnd_stretch_h, "", false},
        {"plate.png", bkgnd_stretch_both, "x", false},
    };
    for (const placard_case& c : cases)
    {
        texts.texts[4] = c.caption;
        gui_placard placard(4, c.with_provider ? &texts : nullptr, c.image, c.mode, nullptr, std_font());
        // The image counts unless it has no name or the mode is bkgnd_scale.
        const bool image_counts = std::string(c.image) != "" && c.mode != bkgnd_scale;
        const bool caption_counts = c.with_provider && std::string(c.caption) != "";
        float w = image_counts ? 30.0f : 0.0f;
        // In bkgnd_stretch_v the caption adds height only, never width.
        if (caption_counts && c.mode != bkgnd_stretch_v)
            w = std::max(w, measured(c.caption) + 3.0f);
        int h = image_counts ? 12 : 0;
        // A counting caption gives a fixed height of 17, independent of the font's metrics.
        if (caption_counts)
            h = std::max(h, 17);
        int got_w = -1, got_h = -1;
        placard.minimum_width(got_w);
        // The height is asked at the width just obtained.
        placard.minimum_height(got_w, got_h);
        EXPECT_EQ(got_w, int(w)) << c.image << " mode " << c.mode << " '" << c.caption << "'";
        EXPECT_EQ(got_h, h) << c.image << " mode " << c.mode << " '" << c.caption << "'";
        // The id given to the constructor is not what getID reports.
        EXPECT_EQ(placard.getID(), -1);
    }
}

TEST_F(content_widgets, PlacardCaptionIsCentredInPaletteColourThree)
{
    changing_texts texts;
    texts.texts[2] = "Title";
    // No image and bkgnd_scale, so only the caption is drawn.
    gui_placard placard(2, &texts, "", bkgnd_scale, nullptr, std_font());
    placard.set_opacity(0.3f);
    const int box[4] = {10, 40, 111, 57};
    OGL_draw_context dc; // queues only
    placard.draw(&dc, box, box);
    ASSERT_EQ(dc.layers().size(), 2u);
    ASSERT_EQ(dc.layers()[1].size(), 1u);
    const auto& calls = dc.layers()[1].begin()->second;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].text, "Title");
    // The centre of 10 and 111 is kept as the float 60.5, unlike gui_text's integer centre.
    EXPECT_FLOAT_EQ(calls[0].x, 60.5f);
    // The y comes from the font's own box placement between 40 and 57, not gui_text's baseline
    // rule.
    EXPECT_FLOAT_EQ(calls[0].y, std_font()->aligned_y_for_box(40, 57));
    // 98 is the box width of 101 less 3, the same 3 added to measured captions.
    EXPECT_FLOAT_EQ(calls[0].wrap_width, 98.0f);
    EXPECT_EQ(calls[0].just, JUST_CENTRE);
    const auto& choice = dc.layers()[1].begin()->first;
    EXPECT_EQ(choice.colour, 113);
    EXPECT_EQ(choice.colour2, 113);
    EXPECT_FLOAT_EQ(choice.alpha, 1.0f) << "the placard's opacity is not applied";
}

TEST_F(content_widgets, EmptyPlacardStillLoadsPaletteColourThree)
{
    // Palette colour 3, seen through a placard whose only visible effect is the scratch colour.
    colr.col_assign(113, 0.123f, 0.456f, 0.789f);
    gui_set_color(3);
    float palette3[3];
    OGL_index_rgb(113, palette3);
    // Restores the known value, so entry 113 only matches the reference again if the draw loads it
    // itself.
    colr.col_assign(113, 0.123f, 0.456f, 0.789f);

    gui_placard placard(0, nullptr, "", bkgnd_stretch_h, nullptr, std_font());
    int w = -1, h = -1;
    placard.minimum_width(w);
    placard.minimum_height(0, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    const int box[4] = {0, 0, 50, 20};
    placard.draw(&m_dc, box, box);
    // The fixture's context records no draws and no queued text for an empty placard.
    EXPECT_EQ(draw_count(), 0u);
    EXPECT_TRUE(m_dc.layers().empty() || m_dc.layers()[1].empty());
    float now[3];
    OGL_index_rgb(113, now);
    // Equality shows that drawing reloaded colour 3 into entry 113 despite drawing nothing.
    for (int k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(now[k], palette3[k]) << k;
}

} // namespace

namespace
{

TEST_F(content_widgets, PlacardWithoutAFontHasNoCaption)
{
    picture("plate.png", 30, 12);
    changing_texts texts;
    texts.texts[6] = "Unseen";
    for (const char* image : {"", "plate.png"})
    {
        // With a null font the caption is ignored, although the provider has text for id 6.
        gui_placard placard(6, &texts, image, bkgnd_stretch_h, nullptr, nullptr);
        int w = -1, h = -1;
        placard.minimum_width(w);
        placard.minimum_height(w, h);
        // With the caption ignored, only the image's 30 by 12 remains, or zero without one.
        EXPECT_EQ(w, std::string(image).empty() ? 0 : 30) << image;
        EXPECT_EQ(h, std::string(image).empty() ? 0 : 12) << image;
        const int box[4] = {0, 0, 40, 20};
        placard.draw(&m_dc, box, box);
        // No text layer, or an empty one, for either image.
        EXPECT_TRUE(m_dc.layers().size() < 2 || m_dc.layers()[1].empty()) << image;
    }
}

} // namespace

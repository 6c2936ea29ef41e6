// labels: unit
#include "core/OGL/OGL_font.h"

#include "core/OGL/OGL_draw.h"
#include "core/OGL/OGL_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Widths below are whole numbers of advances: A(n) is the width of n code points.
static float A(int n)
{
    return static_cast<float>(n) * OGL_NOMINAL_ADVANCE;
}

struct wrap_case
{
    const char* name;
    std::string text;
    float width;
    std::vector<std::string> lines;
};

class WrapLines : public testing::TestWithParam<wrap_case>
{
};

TEST_P(WrapLines, BreaksBetweenWordsAndCutsLongWords)
{
    const wrap_case& c = GetParam();
    EXPECT_EQ(OGL_wrap_lines(c.text, c.width, 0), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrapLines,
    testing::Values(wrap_case{"empty", "", A(10), {}}, wrap_case{"blanks only", "   ", A(10), {}},
                    wrap_case{"one line", "one two", A(10), {"one two"}},
                    wrap_case{"exact fit", "aaaa bbbb", A(9), {"aaaa bbbb"}},
                    wrap_case{"one too many", "aaaa bbbbb", A(9), {"aaaa", "bbbbb"}},
                    wrap_case{"three lines", "one two three four", A(8), {"one two", "three", "four"}},
                    wrap_case{"runs of blanks", "  a   b  ", A(10), {"a b"}},
                    wrap_case{"long word alone", "abcdefghij", A(4), {"abcd", "efgh", "ij"}},
                    wrap_case{"long word between", "x abcdefghij y", A(4), {"x", "abcd", "efgh", "ij y"}},
                    wrap_case{"code points, not bytes",
                              "\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9",
                              A(5),
                              {"\xc3\xa9\xc3\xa9\xc3\xa9 \xc3\xa9"}},
                    wrap_case{"cut between code points",
                              "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
                              A(3),
                              {"\xc3\xa9\xc3\xa9\xc3\xa9", "\xc3\xa9"}},
                    wrap_case{"narrower than one advance", "abc", A(1) / 2, {"a", "b", "c"}},
                    wrap_case{"no width, no wrapping", "one two three", 0, {"one two three"}}),
    [](const testing::TestParamInfo<wrap_case>& param_info)
    {
        std::string name = param_info.param.name;
        for (char& c : name)
            if (!isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(FontMetrics, WidthIsOneAdvancePerCodePoint)
{
    EXPECT_EQ(OGL_string_width("", 0), 0);
    EXPECT_EQ(OGL_string_width("abc", 0), A(3));
    EXPECT_EQ(OGL_string_width("h\xc3\xa9\xe2\x82\xac", 0), A(3)); // 1-, 2- and 3-byte code points
}

struct string_y_case
{
    std::string text;
    float width;
    int lines;
};

TEST(DrawString, ReturnsThePositionOfTheLastLineDrawn)
{
    const string_y_case cases[] = {
        {"", A(10), 0},
        {"one", A(10), 1},
        {"one two three four", A(8), 3},
        {"abcdefghij", A(4), 3},
    };
    for (const string_y_case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const float y = 110;
        const float expected = c.lines == 0 ? y : y - static_cast<float>(c.lines - 1) * OGL_NOMINAL_LINE_STEP;
        EXPECT_EQ(OGL_string(52, 20, y, c.text, c.width, 0, JUST_LEFT, 1), expected);
    }
}

TEST(DrawString, DrawingReachesTheRecorder)
{
    std::vector<draw_record> drawn;
    OGL_set_draw_recorder([&](const draw_record& record) { drawn.push_back(record); });
    OGL_plot_back_col();
    OGL_string(52, 20, 110, "text", 710, 3, JUST_CENTRE, 0.5f);
    OGL_set_draw_recorder(nullptr);
    OGL_plot_back_col();

    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].kind, DRAW_BACK_FILL);
    const draw_record& text = drawn[1];
    EXPECT_EQ(text.kind, DRAW_STRING);
    EXPECT_EQ(text.colour, 52);
    EXPECT_EQ(text.x, 20);
    EXPECT_EQ(text.y, 110);
    EXPECT_EQ(text.text, "text");
    EXPECT_EQ(text.width, 710);
    EXPECT_EQ(text.charset, 3);
    EXPECT_EQ(text.just, JUST_CENTRE);
    EXPECT_EQ(text.alpha, 0.5f);
}

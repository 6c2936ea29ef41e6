// labels: unit
#include "core/legacy_widgets/OGL_boxed.h"

#include "tests/ui/widget_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The boxed value label as the draw recorder sees it: the frame, the two label texts beside it and the value
// centred in it.
namespace
{
struct boxed_case
{
    const char* name;
    std::string label, text;
    charset_t charset;
    // The texts expected in drawing order: text, x, just.
    struct text_at
    {
        std::string text;
        float x;
        just_t just;
    };
    std::vector<text_at> texts;
};

class BoxedValue : public WidgetFrames, public testing::WithParamInterface<boxed_case>
{
};

TEST_P(BoxedValue, FrameLabelsAndValue)
{
    const boxed_case& c = GetParam();
    OGL_boxed_string(200, 100, 60, c.label, c.text, c.charset, 54);
    std::vector<draw_record> frames;
    for (const draw_record& record : m_drawn)
        if (record.kind == DRAW_FRAME1)
            frames.push_back(record);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].mode, 9);
    EXPECT_EQ(frames[0].x, 200);
    EXPECT_EQ(frames[0].y, 104);
    EXPECT_EQ(frames[0].width, 60);
    EXPECT_EQ(frames[0].colour, 62);
    EXPECT_EQ(frames[0].alpha, 1);
    const std::vector<draw_record> texts = strings();
    ASSERT_EQ(texts.size(), c.texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
    {
        SCOPED_TRACE(c.texts[i].text);
        EXPECT_EQ(texts[i].text, c.texts[i].text);
        EXPECT_EQ(texts[i].x, c.texts[i].x);
        EXPECT_EQ(texts[i].just, c.texts[i].just);
        EXPECT_EQ(texts[i].alpha, 1);
        EXPECT_EQ(texts[i].width, 9999);
    }
    // The value is drawn in its own colour and charset on the baseline; the labels in the label colour.
    if (!c.text.empty())
    {
        EXPECT_EQ(texts.back().colour, 54);
        EXPECT_EQ(texts.back().charset, c.charset);
        EXPECT_EQ(texts.back().y, 100);
    }
    for (size_t i = 0; i + (c.text.empty() ? 0 : 1) < texts.size(); ++i)
        EXPECT_EQ(texts[i].colour, 52);
}

// The frame spans 170..230: the main label ends at 162, the second starts at 238 (labels are drawn one unit
// below their y).
INSTANTIATE_TEST_SUITE_P(
    Labels, BoxedValue,
    testing::Values(
        boxed_case{"both_labels_and_a_value",
                   "Speed | kt { the help text",
                   "120",
                   4,
                   {{"Speed", 162, JUST_RIGHT}, {"kt", 238, JUST_LEFT}, {"120", 200, JUST_CENTRE}}},
        boxed_case{
            "main_label_only", "Gear", "DOWN", 1, {{"Gear", 162, JUST_RIGHT}, {"DOWN", 200, JUST_CENTRE}}},
        boxed_case{"empty_value_draws_only_frame_and_labels",
                   "Flaps | deg",
                   "",
                   0,
                   {{"Flaps", 162, JUST_RIGHT}, {"deg", 238, JUST_LEFT}}},
        boxed_case{"nothing_but_the_frame", "", "", 0, {}}),
    [](const testing::TestParamInfo<boxed_case>& param_info) { return std::string(param_info.param.name); });
} // namespace

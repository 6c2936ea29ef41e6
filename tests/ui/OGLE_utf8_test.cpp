// labels: unit
#include "core/legacy_widgets/OGLE_utf8.h"

#include "core/OGL/OGL_text.h"
#include "core/legacy_widgets/OGLE_measure.h"
#include "core/legacy_widgets/butn_field_look.h"
#include "tests/ui/OGLE_test_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
// A heap copy of exactly the text's bytes, so that the address sanitizer sees any read past its end.
struct exact_text
{
    // An empty text still gets a one-byte allocation, so begin() is not null, and begin() equals
    // end().
    explicit exact_text(const std::string& bytes)
        : size(bytes.size()), data(new char[bytes.empty() ? 1 : bytes.size()])
    {
        std::memcpy(data.get(), bytes.data(), bytes.size());
    }
    const char* begin() const { return data.get(); }
    const char* end() const { return data.get() + size; }

    size_t size;
    std::unique_ptr<char[]> data;
};
} // namespace

struct decode_case
{
    std::string bytes;
    uint32_t code;
    int length;
};

class Utf8Decode : public testing::TestWithParam<decode_case>
{
};

TEST_P(Utf8Decode, CodeAndLength)
{
    const decode_case& c = GetParam();
    const exact_text text(c.bytes);
    uint32_t code = 0;
    EXPECT_EQ(OGLE_utf8_decode(text.begin(), text.end(), &code), c.length);
    EXPECT_EQ(code, c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decode,
    testing::Values(decode_case{"A", 0x41, 1}, decode_case{"\xC3\xA9", 0xE9, 2},
                    decode_case{"\xE2\x82\xAC", 0x20AC, 3}, decode_case{"\xF0\x9D\x84\x9E", 0x1D11E, 4},
                    decode_case{"\xEF\xBF\xBF", 0xFFFF, 3}, decode_case{"\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                    decode_case{"\x80", 0xFFFD, 1},             // stray continuation
                    decode_case{"\xC3", 0xFFFD, 1},             // cut at the end
                    decode_case{"\xE2\x82", 0xFFFD, 1},         // cut at the end
                    decode_case{"\xC3\x28", 0xFFFD, 1},         // no continuation
                    decode_case{"\xC0\xAF", 0xFFFD, 1},         // overlong
                    decode_case{"\xE0\x80\xAF", 0xFFFD, 1},     // overlong
                    decode_case{"\xED\xA0\x80", 0xFFFD, 1},     // surrogate
                    decode_case{"\xF4\x90\x80\x80", 0xFFFD, 1}, // above U+10FFFF
                    decode_case{"\xF5\x80\x80\x80", 0xFFFD, 1}, decode_case{"\xFF", 0xFFFD, 1}));

TEST(Utf8Decode, NothingAtTheEnd)
{
    const exact_text text("a");
    uint32_t code = 7;
    // An empty range decodes nothing, returns 0 and leaves the output untouched, so the 7 must
    // survive.
    EXPECT_EQ(OGLE_utf8_decode(text.end(), text.end(), &code), 0);
    EXPECT_EQ(code, 7u);
}

struct step_case
{
    std::string bytes;
    std::vector<int> starts; // every character start, and the end
};

class Utf8Step : public testing::TestWithParam<step_case>
{
};

TEST_P(Utf8Step, ForwardAndBackAgreeAndStayInside)
{
    const step_case& c = GetParam();
    const exact_text text(c.bytes);
    // The forward walk collects every offset next lands on, starting from 0. The backward walk
    // below must reproduce the same list from the end, so both directions agree on character
    // boundaries.
    std::vector<int> forward{0};
    for (const char* p = text.begin(); p < text.end();)
    {
        p = OGLE_utf8_next(text.begin(), text.end(), p);
        forward.push_back(static_cast<int>(p - text.begin()));
    }
    EXPECT_EQ(forward, c.starts);
    std::vector<int> back{static_cast<int>(text.size)};
    for (const char* p = text.end(); p > text.begin();)
    {
        p = OGLE_utf8_prev(text.begin(), text.end(), p);
        back.insert(back.begin(), static_cast<int>(p - text.begin()));
    }
    EXPECT_EQ(back, c.starts);
    // Stepping past either end of the text is a no-op rather than leaving the range.
    EXPECT_EQ(OGLE_utf8_next(text.begin(), text.end(), text.end()), text.end());
    EXPECT_EQ(OGLE_utf8_prev(text.begin(), text.end(), text.begin()), text.begin());
}

// The split literals keep "a" out of the preceding \x escape, which would otherwise absorb it as a
// hex digit. A cut lead such as E2 82 steps one byte at a time, and a continuation byte after a
// complete character is its own step.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Step,
                         testing::Values(step_case{"", {0}}, step_case{"a\xC3\xA9\xE2\x82\xAC", {0, 1, 3, 6}},
                                         step_case{"\xE2\x82\xAC\x82", {0, 3, 4}},
                                         step_case{"\xE2\x82"
                                                   "a",
                                                   {0, 1, 2, 3}},
                                         step_case{"\xF0\x9D\x84\x9E\xC3", {0, 4, 5}},
                                         step_case{"\x80\x80\x80\x80\x80", {0, 1, 2, 3, 4, 5}}));

TEST(Utf8Step, PositionsOutsideTheRangeComeBackToIt)
{
    // The text is the first three bytes of a larger buffer, so pointers past its end stay valid.
    const char buffer[] = "\xC3\xA9"
                          "ab\xC3\xA9";
    const char* begin = buffer;
    const char* end = buffer + 3;
    // Text = "é" "a" (bytes 0..3). From byte 5, next clamps to the end, and prev lands on "a" at
    // byte 2, the last character inside.
    EXPECT_EQ(OGLE_utf8_next(begin, end, buffer + 5), end);
    EXPECT_EQ(OGLE_utf8_prev(begin, end, buffer + 5), buffer + 2);
    // Here the range starts at byte 2, so a pointer before it is brought up to the range's start.
    EXPECT_EQ(OGLE_utf8_next(buffer + 2, end, buffer), buffer + 2);
    EXPECT_EQ(OGLE_utf8_floor(begin, end, buffer + 5), end);
}

struct floor_case
{
    std::string bytes;
    int pos;
    int want;
};

class Utf8Floor : public testing::TestWithParam<floor_case>
{
};

// The floor moves back to the start of the character containing pos. In "a€b", positions 2 and 3
// fall inside "€" and give 1. A lead byte with no continuation, or a stray continuation, counts as
// a one-byte character, so it stays where it is.
TEST_P(Utf8Floor, NeverSplitsACharacter)
{
    const floor_case& c = GetParam();
    const exact_text text(c.bytes);
    EXPECT_EQ(OGLE_utf8_floor(text.begin(), text.end(), text.begin() + c.pos) - text.begin(), c.want);
}

// "b" is split off for the same reason as above: it is a hex digit that \xAC would swallow.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Floor,
                         testing::Values(floor_case{"a\xE2\x82\xAC"
                                                    "b",
                                                    2, 1},
                                         floor_case{"a\xE2\x82\xAC"
                                                    "b",
                                                    3, 1},
                                         floor_case{"a\xE2\x82\xAC"
                                                    "b",
                                                    4, 4},
                                         floor_case{"a\xE2\x82\xAC"
                                                    "b",
                                                    1, 1},
                                         floor_case{"a\xE2\x82\xAC"
                                                    "b",
                                                    0, 0},
                                         floor_case{"\xC3\xA9", 1, 0}, floor_case{"\xF0\x9D\x84\x9E", 3, 0},
                                         floor_case{"\xC3\x28", 1, 1}, floor_case{"\x82\x82", 1, 1}));

struct encode_case
{
    uint32_t code;
    std::string bytes;
};

class Utf8Encode : public testing::TestWithParam<encode_case>
{
};

TEST_P(Utf8Encode, BytesAndRoundTrip)
{
    const encode_case& c = GetParam();
    // Four bytes hold the longest encoding.
    char out[4];
    const int length = OGLE_utf8_encode(c.code, out);
    EXPECT_EQ(std::string(out, length), c.bytes);
    uint32_t code = 0;
    EXPECT_EQ(OGLE_utf8_decode(out, out + length, &code), length);
    // Surrogates and values above 0x10FFFF encode as the replacement character, so they decode
    // back as 0xFFFD instead of the input.
    EXPECT_EQ(code, c.code > 0x10FFFF || (c.code >= 0xD800 && c.code <= 0xDFFF) ? 0xFFFD : c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Encode,
    testing::Values(encode_case{0x41, "A"}, encode_case{0x7F, "\x7F"}, encode_case{0x80, "\xC2\x80"},
                    encode_case{0xE9, "\xC3\xA9"}, encode_case{0x7FF, "\xDF\xBF"},
                    encode_case{0x800, "\xE0\xA0\x80"}, encode_case{0x20AC, "\xE2\x82\xAC"},
                    encode_case{0x1D11E, "\xF0\x9D\x84\x9E"}, encode_case{0x10FFFF, "\xF4\x8F\xBF\xBF"},
                    encode_case{0xD800, "\xEF\xBF\xBD"}, encode_case{0x110000, "\xEF\xBF\xBD"}));

struct word_case
{
    std::string bytes;
    int from;
    int want;
};

class WordBreak : public testing::TestWithParam<word_case>
{
};

// From the start position, leading white space is skipped, then the word runs to the next white
// space or the end. "  ab cd" from 0 gives 4; "ab\ncd" from the newline at 2 gives 5. From "b" in
// "ab\tcd", the tab stops it at 2.
TEST_P(WordBreak, EndsAtTheNextWhiteSpace)
{
    const word_case& c = GetParam();
    const exact_text text(c.bytes);
    EXPECT_EQ(OGLE_utf8_word_break(text.begin() + c.from, text.end()) - text.begin(), c.want);
}

INSTANTIATE_TEST_SUITE_P(Table, WordBreak,
                         testing::Values(word_case{"  ab cd", 0, 4}, word_case{"ab", 0, 2},
                                         word_case{"   ", 0, 3}, word_case{"ab\ncd", 2, 5},
                                         word_case{"ab\tcd", 1, 2}, word_case{"\xC3\xA9t\xC3\xA9 x", 0, 5},
                                         word_case{"", 0, 0}));

// ---- The measuring interface ----

namespace
{
// A font whose fitting answers are wherever the test puts them.
const unsigned char* s_fit_answer = nullptr;

float zero_width(const unsigned char*, const unsigned char*)
{
    return 0.0f;
}

// Ignores its arguments, so each test decides through s_fit_answer what the font claims fits.
const unsigned char* fixed_answer(const unsigned char*, const unsigned char*, float)
{
    return s_fit_answer;
}

const unsigned char* as_bytes(const char* p)
{
    return reinterpret_cast<const unsigned char*>(p);
}
} // namespace

// "a€b" is 17 wide. A reversed range measures 0. At 11.9 only "a" (5) fits forward, and at 4 not
// even "b" (5) fits in reverse.
TEST(MeasureInterface, FakeFontWidths)
{
    const OGLE_font_calls font = {fake_measure_range, fake_fit_forward, fake_fit_reverse};
    const std::string text = "a\xE2\x82\xAC"
                             "b"; // 5 + 7 + 5
    const char* begin = text.data();
    const char* end = begin + text.size();
    EXPECT_EQ(OGLE_measure_bytes(font, begin, end), 17.0f);
    EXPECT_EQ(OGLE_measure_bytes(font, end, begin), 0.0f);
    EXPECT_EQ(OGLE_fit_bytes_forward(font, begin, end, 12), 4);
    EXPECT_EQ(OGLE_fit_bytes_forward(font, begin, end, 11.9f), 1);
    EXPECT_EQ(OGLE_fit_bytes_reverse(font, begin, end, 12), 4);
    EXPECT_EQ(OGLE_fit_bytes_reverse(font, begin, end, 4), 0);
    EXPECT_EQ(OGLE_fit_bytes_forward(font, end, end, 100), 0);
}

// The text fields' calls on the standard font: what fits lands on the character boundaries the font
// measures, for multi-byte characters too.
TEST(MeasureInterface, StandardFontWidths)
{
    // head is the width of "aé" (3 bytes), and tail is the width of "€b" (4 bytes). Half a unit
    // more fits exactly those bytes, while half a unit less drops back by one whole character, to
    // "a" or "b" alone.
    const OGLE_font_calls& font = BTN_field_font();
    const std::string text = "a\xC3\xA9\xE2\x82\xAC"
                             "b"; // a, e acute, euro sign, b
    const char* begin = text.data();
    const char* end = begin + text.size();
    EXPECT_EQ(OGLE_measure_bytes(font, begin, end), OGL_measure_string(text));
    const float head = OGL_measure_string("a\xC3\xA9"), tail = OGL_measure_string("\xE2\x82\xAC"
                                                                                  "b");
    EXPECT_EQ(OGLE_fit_bytes_forward(font, begin, end, head + 0.5f), 3);
    EXPECT_EQ(OGLE_fit_bytes_forward(font, begin, end, head - 0.5f), 1);
    EXPECT_EQ(OGLE_fit_bytes_reverse(font, begin, end, tail + 0.5f), 4);
    EXPECT_EQ(OGLE_fit_bytes_reverse(font, begin, end, tail - 0.5f), 1);
}

struct fit_answer_case
{
    const char* name;
    int answer; // offset into the buffer; -1: a null answer
    int forward, reverse;
};

class MeasureInterfaceAnswers : public testing::TestWithParam<fit_answer_case>
{
};

TEST_P(MeasureInterfaceAnswers, TakenIntoTheRangeAndOntoCharacters)
{
    const fit_answer_case& c = GetParam();
    // The text is bytes 2 to 7 of the buffer: "a", "€", "b".
    const char buffer[] = "xxa\xE2\x82\xAC"
                          "bxxxxxxxx";
    const char* from = buffer + 2;
    const char* to = buffer + 7;
    // The widths are not consulted here; only the fitting answers matter.
    const OGLE_font_calls font = {zero_width, fixed_answer, fixed_answer};
    // Offsets are into buffer, whose text starts at offset 2. An answer of 3 is the start of "€",
    // at text byte 1.
    s_fit_answer = c.answer < 0 ? nullptr : as_bytes(buffer + c.answer);
    EXPECT_EQ(OGLE_fit_bytes_forward(font, from, to, 10), c.forward);
    EXPECT_EQ(OGLE_fit_bytes_reverse(font, from, to, 10), c.reverse);
}

// Forward counts bytes from the start up to the answer, and reverse counts bytes from the answer
// to the end. An answer inside "€" (offset 4) rounds down to 1 for forward and up to "b" for
// reverse, leaving 1. Answers outside the range are clamped to its ends. A null answer fits
// nothing either way.
INSTANTIATE_TEST_SUITE_P(Table, MeasureInterfaceAnswers,
                         testing::Values(fit_answer_case{"AtACharacterStart", 3, 1, 4},
                                         fit_answer_case{"InsideACharacter", 4, 1, 1},
                                         fit_answer_case{"BeforeTheRange", 0, 0, 5},
                                         fit_answer_case{"PastTheRange", 12, 5, 0},
                                         fit_answer_case{"Null", -1, 0, 0}),
                         [](const testing::TestParamInfo<fit_answer_case>& param_info)
                         { return std::string(param_info.param.name); });

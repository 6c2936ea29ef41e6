#pragma once

#include "core/legacy_widgets/OGLE.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

// A fake standard font with fixed per-character advances: blank 3, "i" 2, "m" 8, line breaks 0, "é" 6,
// "€" 7, everything else 5.
float fake_advance(unsigned code);
float fake_measure_range(const unsigned char* begin, const unsigned char* end);
const unsigned char* fake_fit_forward(const unsigned char* begin, const unsigned char* end, float width);
const unsigned char* fake_fit_reverse(const unsigned char* begin, const unsigned char* end, float width);

// An owner of the editing engine over a std::string: a visible box (visible minus scroll is the logical
// box, whose width is `logical_width`), line height 10, the fake font through the measuring interface, and
// a log of what it was asked to draw. Every byte range the engine hands over is checked to lie inside the
// text.
class edit_box : public OGLE
{
public:
    explicit edit_box(std::string initial, float logical_width = 1000.0f);

    OGLE_Rec* rec() const { return record(); }
    void select(int start, int end, int active_end);

    std::string text;
    float visible[4] = {100, 50, 300, 80};
    float scroll[2] = {0, 0};
    float logical_width;
    float logical_height = -1;
    int scroll_calls = 0;
    std::vector<std::pair<std::string, float>> strings; // drawn lines and their band bottoms
    std::vector<std::array<float, 4>> boxes;            // selection boxes and carets

    void GetVisibleBounds(float* box) override;
    void GetLogicalBounds(float* box) override;
    void SetLogicalHeight(float height) override;
    void ScrollTo(float* xy) override;
    void GetText(const char** begin, const char** end) override;
    void ReplaceText(int start, int end, const char* from, const char* to) override;
    float GetLineHeight() override { return 10.0f; }
    float MeasureString(const char* from, const char* to) override;
    int FitStringFwd(const char* from, const char* to, float width) override;
    int FitStringRev(const char* from, const char* to, float width) override;
    void DrawString(const char* from, const char* to, float x, float y) override;
    void DrawSelection(float* box) override;
    const char* WordBreak(const char* from, const char* to) override;
    const char* MBCS_Next(const char* p) override;
    int MBCS_NextPos(int pos) override;
    int MBCS_PrevPos(int pos) override;

private:
    void check_range(const char* from, const char* to) const;
};

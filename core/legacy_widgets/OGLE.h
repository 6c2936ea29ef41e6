#pragma once

#include <vector>

// The text-editing engine: the editing state of one piece of UTF-8 text (the selection with its caret, the
// table of line starts made by word wrapping, the column kept by Up and Down) and the operations on it
// (click, drag, keys, replacing, wrapping, drawing). It stores no text and draws nothing itself: the owner
// holds the text and answers 16 callbacks. Positions are byte offsets into the owner's text; rectangles are
// four floats left, bottom, right, top (y up).
//
// Two faces over the same state: the record `OGLE_Rec` with the functions `OGLE_...`, and the class `OGLE`
// whose 16 pure virtual operations are the same callbacks.
//
// Calling order: create, re-wrap once (`OGLE_Repaginate`) before drawing or hit-testing, re-wrap again
// whenever the text or the bounds change behind the engine's back, then any mix of the other operations.
// The engine reports no errors: positions outside the text are clamped into it, a range replaced by the
// owner is clamped into the text, and answers of the stepping, word-break and fitting callbacks that lie
// outside their range are taken back into it. Not thread-safe: one record, one thread (the main thread).

struct OGLE_Rec;

// Key codes the engine acts on (`OGLE_Key`). Any other code below 32 (Page Up, Page Down, Tab, Return, ...)
// changes nothing; a code from 32 up is inserted, a lone byte from 0x80 up as U+FFFD.
enum
{
    OGLE_KEY_START = 1, // Home: start of the text
    OGLE_KEY_END = 4,   // End: end of the text
    OGLE_KEY_BACKSPACE = 8,
    OGLE_KEY_LEFT = 28,
    OGLE_KEY_RIGHT = 29,
    OGLE_KEY_UP = 30,
    OGLE_KEY_DOWN = 31,
    OGLE_KEY_DELETE = 127
};

// The callbacks, in slot order; each receives the record first.
typedef void (*OGLE_GetVisibleBounds_f)(OGLE_Rec* rec, float* box);   // the visible box
typedef void (*OGLE_GetLogicalBounds_f)(OGLE_Rec* rec, float* box);   // the box of the whole laid-out text
typedef void (*OGLE_SetLogicalHeight_f)(OGLE_Rec* rec, float height); // lines x line height, after a re-wrap
typedef void (*OGLE_ScrollTo_f)(OGLE_Rec* rec, float* xy);            // visible minus logical left, bottom
typedef void (*OGLE_GetText_f)(OGLE_Rec* rec, const char** begin, const char** end);
// Replace bytes [start, end) with [from, to); from = to = null deletes. The engine passes 0 <= start <= end
// <= length.
typedef void (*OGLE_ReplaceText_f)(OGLE_Rec* rec, int start, int end, const char* from, const char* to);
typedef float (*OGLE_GetLineHeight_f)(OGLE_Rec* rec);
typedef float (*OGLE_MeasureString_f)(OGLE_Rec* rec, const char* from, const char* to);
// How many bytes from the start (Fwd) or the end (Rev) of the range fit in width.
typedef int (*OGLE_FitString_f)(OGLE_Rec* rec, const char* from, const char* to, float width);
// One line's bytes, its left end at x and its band's bottom at y.
typedef void (*OGLE_DrawString_f)(OGLE_Rec* rec, const char* from, const char* to, float x, float y);
typedef void (*OGLE_DrawSelection_f)(OGLE_Rec* rec, float* box); // zero width: the caret
// End of the word that starts at from (after white space); after from when from < to.
typedef const char* (*OGLE_WordBreak_f)(OGLE_Rec* rec, const char* from, const char* to);
typedef const char* (*OGLE_MBCS_Next_f)(OGLE_Rec* rec, const char* p); // the next character's start
typedef int (*OGLE_MBCS_NextPos_f)(OGLE_Rec* rec, int pos);            // the next character's offset
typedef int (*OGLE_MBCS_PrevPos_f)(OGLE_Rec* rec, int pos); // the previous one's; -1 before position 0

struct OGLE_Rec
{
    OGLE_GetVisibleBounds_f GetVisibleBounds;
    OGLE_GetLogicalBounds_f GetLogicalBounds;
    OGLE_SetLogicalHeight_f SetLogicalHeight;
    OGLE_ScrollTo_f ScrollTo;
    OGLE_GetText_f GetText;
    OGLE_ReplaceText_f ReplaceText;
    OGLE_GetLineHeight_f GetLineHeight;
    OGLE_MeasureString_f MeasureString;
    OGLE_FitString_f FitStringFwd;
    OGLE_FitString_f FitStringRev;
    OGLE_DrawString_f DrawString;
    OGLE_DrawSelection_f DrawSelection;
    OGLE_WordBreak_f WordBreak;
    OGLE_MBCS_Next_f MBCS_Next;
    OGLE_MBCS_NextPos_f MBCS_NextPos;
    OGLE_MBCS_PrevPos_f MBCS_PrevPos;

    void* ref = nullptr;          // the owner's pointer given at creation
    std::vector<int> line_starts; // one per line; the first is 0; never empty after the first re-wrap
    int sel_start = 0;            // 0 <= sel_start <= sel_end <= length after every operation
    int sel_end = 0;
    int active_end = 1;   // 1: sel_end is the moving end (the caret); 0: sel_start is
    float column = -1.0f; // distance from the line start kept by Up and Down; -1: none
};

// A new record with the 16 callbacks of `callbacks` (its other fields are not read) and the owner's ref.
// The caller owns the record and frees it with OGLE_Destroy.
OGLE_Rec* OGLE_Create(const OGLE_Rec* callbacks, void* ref);
void OGLE_Destroy(OGLE_Rec* rec); // a null record is ignored
void* OGLE_GetRef(OGLE_Rec* rec);

// Either pointer may be null.
void OGLE_GetSelection(OGLE_Rec* rec, int* start, int* end);
// Sets both ends, then orders them (flipping the active end when they cross) and clamps them into the text.
void OGLE_SetSelection(OGLE_Rec* rec, int start, int end);

// Draws the visible lines, the selection boxes under them and, when show_caret is set and nothing is
// selected, the caret.
void OGLE_Draw(OGLE_Rec* rec, int show_caret);
// A press at (x, y) in the owner's coordinates: places the caret, or with extend moves the nearer end.
void OGLE_Click(OGLE_Rec* rec, float x, float y, int extend);
// The pointer moved to (x, y) with the button held: the active end follows it.
void OGLE_Drag(OGLE_Rec* rec, float x, float y);
// One key (the codes above); extend when Shift is held.
void OGLE_Key(OGLE_Rec* rec, char key, int extend);
// One character of `length` bytes typed over the selection. A length of 1 is OGLE_Key; bytes that are not
// one well-formed UTF-8 character are typed as U+FFFD.
void OGLE_Key_MBCS(OGLE_Rec* rec, int length, const char* bytes, int extend);
// Re-wraps the whole text and reports the logical height.
void OGLE_Repaginate(OGLE_Rec* rec);
// Replaces bytes [start, end) (clamped into the text) with [from, to), keeps the selection on the same
// bytes, and re-wraps. Replacing exactly the selection leaves the new bytes selected; replacing at the caret
// leaves the caret after them. A selection that starts before the range keeps both ends, so its end may lie
// past a shortened text until the next operation clamps it.
void OGLE_ReplaceText(OGLE_Rec* rec, int start, int end, const char* from, const char* to);
// Scrolls (ScrollTo) so that the active end is inside the visible box; no call when nothing moves.
void OGLE_RevealSelection(OGLE_Rec* rec);

// The class face: a subclass answers the 16 callbacks and calls the operations on its own record.
class OGLE
{
public:
    OGLE();
    virtual ~OGLE();
    OGLE(const OGLE&) = delete;
    OGLE& operator=(const OGLE&) = delete;

    void GetSelection(int* start, int* end);
    void SetSelection(int start, int end);
    void RevealSelection();
    void Draw(int show_caret);
    void Click(float x, float y, int extend);
    void Drag(float x, float y);
    void Key(char key, int extend);
    void Key_MBCS(int length, const char* bytes, int extend);
    void Repaginate();
    void DoReplaceText(int start, int end, const char* from, const char* to);

    virtual void GetVisibleBounds(float* box) = 0;
    virtual void GetLogicalBounds(float* box) = 0;
    virtual void SetLogicalHeight(float height) = 0;
    virtual void ScrollTo(float* xy) = 0;
    virtual void GetText(const char** begin, const char** end) = 0;
    virtual void ReplaceText(int start, int end, const char* from, const char* to) = 0;
    virtual float GetLineHeight() = 0;
    virtual float MeasureString(const char* from, const char* to) = 0;
    virtual int FitStringFwd(const char* from, const char* to, float width) = 0;
    virtual int FitStringRev(const char* from, const char* to, float width) = 0;
    virtual void DrawString(const char* from, const char* to, float x, float y) = 0;
    virtual void DrawSelection(float* box) = 0;
    virtual const char* WordBreak(const char* from, const char* to) = 0;
    virtual const char* MBCS_Next(const char* p) = 0;
    virtual int MBCS_NextPos(int pos) = 0;
    virtual int MBCS_PrevPos(int pos) = 0;

protected:
    // The record, for a subclass that reads the engine's state (line starts, selection).
    OGLE_Rec* record() const { return m_rec; }

private:
    static void GetVisibleBoundsCB(OGLE_Rec* rec, float* box);
    static void GetLogicalBoundsCB(OGLE_Rec* rec, float* box);
    static void SetLogicalHeightCB(OGLE_Rec* rec, float height);
    static void ScrollToCB(OGLE_Rec* rec, float* xy);
    static void GetTextCB(OGLE_Rec* rec, const char** begin, const char** end);
    static void ReplaceTextCB(OGLE_Rec* rec, int start, int end, const char* from, const char* to);
    static float GetLineHeightCB(OGLE_Rec* rec);
    static float MeasureStringCB(OGLE_Rec* rec, const char* from, const char* to);
    static int FitStringFwdCB(OGLE_Rec* rec, const char* from, const char* to, float width);
    static int FitStringRevCB(OGLE_Rec* rec, const char* from, const char* to, float width);
    static void DrawStringCB(OGLE_Rec* rec, const char* from, const char* to, float x, float y);
    static void DrawSelectionCB(OGLE_Rec* rec, float* box);
    static const char* WordBreakCB(OGLE_Rec* rec, const char* from, const char* to);
    static const char* MBCS_NextCB(OGLE_Rec* rec, const char* p);
    static int MBCS_NextPosCB(OGLE_Rec* rec, int pos);
    static int MBCS_PrevPosCB(OGLE_Rec* rec, int pos);
    static OGLE* self(OGLE_Rec* rec) { return static_cast<OGLE*>(rec->ref); }

    OGLE_Rec* m_rec;
};

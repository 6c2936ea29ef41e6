#pragma once

#include "core/GUI/GUI_keyboard.h"
#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/UTL_broadcaster.h"
#include "core/legacy_widgets/OGLE.h"

#include <string>

class OGL_font;

// How an edit field lays its text out and where it scrolls.
enum gui_edit_scroll_mode : int
{
    // One line reaching 9999 pixels to the right (no wrapping); the field scrolls the text sideways.
    gui_edit_scroll_horizontal = 0,
    // Wrapped to the visible width; the field's minimum height grows with the text.
    gui_edit_scroll_grow = 1,
    // Wrapped to the field's own width; revealing the caret scrolls the enclosing gui_scroller.
    gui_edit_scroll_in_scroller = 2
};

// The toolkit's editable text field. It keeps its own UTF-8 edit buffer: while it does not hold the keyboard
// focus the buffer follows the provider's text for the widget's id every frame; while it does, keys arrive
// through the legacy focus ring (every key class but other non-printable keys) and edit the buffer through
// the text-editing engine. The edited text goes back through the provider's `set_text`: at every change when
// `live`, else once when the focus ends. Escape drops the edit (the provider's text comes back) and ends the
// focus; Return or Enter ends it in the one-line mode and inserts a line break in the others. Control with
// C, V and X copy, paste and cut through the legacy clipboard calls; a cut deletes the selection only when
// the clipboard took the copy.
//
// Whenever the buffer is replaced from outside the engine (the provider's text re-read, Escape), the text is
// laid out again and the selection clamped to it, so the engine never reaches beyond the buffer.
//
// The provider must not be null and must outlive the field; the font is not owned. Main thread only.
class gui_edit_text : public gui_widget, public gui_keyboard, public OGLE, public UTL_listener
{
public:
    static constexpr int k_inset = 3;
    static constexpr int k_text_colour = 86;
    static constexpr int k_selection_colour = 8;
    static constexpr int k_caret_colour = 54;
    static constexpr int k_logical_reach = 9999;

    // Subscribes to the provider's change notices for `id` (message 0, parameter 0).
    gui_edit_text(int id, gui_text_provider* provider, OGL_font* font, gui_widget* parent, int live,
                  gui_edit_scroll_mode mode, int text_width);
    ~gui_edit_text() override;

    // The provider's text for the id.
    std::string debug_name() override;
    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    // Places the caret (Shift held: extends the selection) and asks for the focus, which arrives at the next
    // draw.
    gui_event_result click_down(float x, float y, int slot, int clicks) override;
    gui_event_result click_drag(float x, float y, int slot) override;
    void click_up(float x, float y, int slot) override;
    void click_cancel(int slot) override;
    gui_event_result cursor_adjust(float x, float y, int* cursor) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;

    void focus_start() override;
    void focus_end() override;
    // `key_flags`: 1 Shift, 4 Control, 16 key released (ignored).
    void handle_key(int code_point, int key, int key_flags) override;

    void GetVisibleBounds(float* box) override;
    void GetLogicalBounds(float* box) override;
    void SetLogicalHeight(float height) override;
    void ScrollTo(float* xy) override;
    void GetText(const char** begin, const char** end) override;
    void ReplaceText(int start, int end, const char* from, const char* to) override;
    float GetLineHeight() override;
    float MeasureString(const char* from, const char* to) override;
    int FitStringFwd(const char* from, const char* to, float width) override;
    int FitStringRev(const char* from, const char* to, float width) override;
    void DrawString(const char* from, const char* to, float x, float y) override;
    void DrawSelection(float* box) override;
    const char* WordBreak(const char* from, const char* to) override;
    const char* MBCS_Next(const char* p) override;
    int MBCS_NextPos(int pos) override;
    int MBCS_PrevPos(int pos) override;

    // A change notice of the provider: the text is laid out again.
    void ReceiveMessage(long message, long parameter) override;

    std::string buffer;
    gui_edit_scroll_mode scroll_mode;
    OGL_font* font;
    gui_text_provider* provider;
    int text_width;
    int logical_height = 18;
    int horizontal_scroll = 0;
    int live;
    int laid_out_width = 0;

private:
    // Replaces the buffer with the provider's text; the layout and the selection follow a changed text.
    void read_provider_text();
    // Takes a buffer changed behind the engine's back: clamps the selection and lays the text out again.
    void buffer_replaced();
    void lay_out_for_draw();
    void draw_text_area(OGL_draw_context* ctx);
    std::string selected_bytes();
    void cut_selection();
    void paste_clipboard();
    void insert_line_break();
    void type_code_point(int code_point, int shift);
    // Control with C, V or X (X only over a selection); false for any other key.
    bool handle_control_key(int key);
    // The keys answered by their virtual key; false for a key typed as its character.
    bool handle_command_key(int key, int key_flags);
};

#pragma once

#include "core/GUI/GUI_providers.h"
#include "core/GUI/GUI_utils.h"
#include "core/GUI/GUI_widget.h"
#include "core/GUI/UTL_broadcaster.h"
#include "core/OGL/OGL_font_table.h"

#include <string>

// Read-only text leaves. Neither widget stores its text: every measure and every draw asks the provider
// again, and the provider's change notice only marks the widget's minimum sizes stale. Main thread only.

// Holds one constant string, handed out for every id; edits are accepted and dropped.
class gui_simple_text_provider : public gui_text_provider
{
public:
    gui_simple_text_provider() = default;
    explicit gui_simple_text_provider(const std::string& value) : text(value) {}

    void get_text(int id, std::string& out) override;
    int set_text(int id, const std::string& new_text) override;
    bool can_edit(int id) override;
    void text_subscribe(int id, UTL_listener* listener, long message, long parameter) override;

    std::string text;
};

// A string read by the widget's own id, in a font style, justified, wrapped to the widget's width or on one
// line. The provider must not be null and must outlive the widget unless the widget owns it (then the
// widget deletes it).
class gui_text : public gui_widget, public UTL_listener
{
public:
    gui_text(int id, gui_text_provider* provider, gui_font_style style, gui_widget* parent,
             bool owns_provider);
    gui_text(int id, gui_text_provider* provider, gui_font_type font, int colour, gui_widget* parent,
             bool owns_provider);
    ~gui_text() override;

    // The current text.
    std::string debug_name() override;
    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long message, long parameter) override;

    // Room the fonts' effects need around the text, the underlay's offset counted either way.
    int calc_vpad();
    int calc_hpad();

    just_t justification = JUST_LEFT;
    gui_font_style_info style;
    bool wrapping = true;
    bool owns_provider = false;
    gui_text_provider* provider = nullptr;

private:
    std::string read_text();
};

// A fixed label: a background image in a fill mode and an optional caption centred in one font. The
// provider may be null (no caption) and is never owned; without a font there is no caption either.
class gui_placard : public gui_widget, public UTL_listener
{
public:
    gui_placard(int text_id, gui_text_provider* provider, const std::string& image, bkgnd_mode_t mode,
                gui_widget* parent, OGL_font* font);

    void draw(OGL_draw_context* ctx, int const* box, int const* visible) override;
    void minimum_width(int& out) override;
    void minimum_height(int width, int& out) override;
    void ReceiveMessage(long message, long parameter) override;

    int text_id = -1;
    gui_text_provider* provider = nullptr;
    std::string image;
    bkgnd_mode_t mode = bkgnd_stretch_h;
    OGL_font* font = nullptr;

private:
    std::string read_caption();
    // A caption counts only when it is not empty; an image only when named and not in the text mode.
    bool uses_image() const;
};

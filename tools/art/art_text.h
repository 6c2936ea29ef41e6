#pragma once
// Text for the built-in pictures: one FreeType face drawn onto a canvas, for the button words and the labels
// of the contact sheet.

#include "tools/art/art_canvas.h"

#include <string>

namespace nim_art
{

class art_font
{
public:
    // Opens the face at `path`; `ok()` tells whether that worked.
    explicit art_font(const std::string& path);
    ~art_font();
    art_font(const art_font&) = delete;
    art_font& operator=(const art_font&) = delete;

    bool ok() const { return m_face != nullptr; }
    // Advance width in pixels of UTF-8 `text` at `pixels` per em.
    int measure(const std::string& text, int pixels);
    // Draws `text` with its baseline at `baseline` (y up) and its pen starting at `x`.
    void draw(canvas& target, int x, int baseline, const std::string& text, int pixels, const rgba& colour);

private:
    void* m_library = nullptr;
    void* m_face = nullptr;
};

} // namespace nim_art

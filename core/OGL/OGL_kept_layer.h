#pragma once

#include <vector>

struct OGL_context;

// A layer of the window that seldom changes but costs much to draw, such as the wizard's background, panels
// and banner under everything else of a frame. The first frame draws it into the window and copies the
// viewport into a texture of its size; later frames copy that texture back onto the window with one
// framebuffer blit, pixel for pixel what the drawing drew, for as long as nothing it depends on changes.
// What it depends on is the caller's key (the sizes, offsets and colours its drawing reads) together with
// the viewport (as the context's cache holds it), the GL context, the texture content count
// (TEX_obj::content_generation: every texture load's end, a texture destroyed) and the "perf/kill_tex"
// setting; any change draws the layer afresh and copies it again. With a software renderer the blit costs a
// fraction of drawing many blended pieces.
//
// Where a copy could not be exact or cannot be made, the layer is drawn every frame and no copy is kept
// (OGL_kept_layer_allowed, or a framebuffer object over the texture that the driver finds incomplete).
//
// Threads: main thread, with the GL context current.

// What decides whether a copy may stand in for the drawing.
struct OGL_kept_layer_conditions
{
    bool blit_avail = false;       // framebuffer objects and blits are offered (glExt.frameblit_avail)
    bool window_fsaa = false;      // the window is multisampled: no copy to or from it is exact
    bool into_framebuffer = false; // a framebuffer object is drawn into, not the window
    bool recording = false;        // a draw recorder is installed: a recorded frame lists every call
    bool scissored = false;        // the scissor test is on: the drawing leaves the rest to what was there
};

// True when a kept copy may be used: blits are offered, the window is drawn into and single-sampled, no
// recorder is installed and the scissor test is off.
bool OGL_kept_layer_allowed(const OGL_kept_layer_conditions& conditions);

// The conditions as the GL layer holds them now.
OGL_kept_layer_conditions OGL_kept_layer_conditions_now();

class OGL_kept_layer
{
public:
    OGL_kept_layer() = default;
    // Keeps the GL objects: a layer outliving its context (a static) must not call GL. forget() deletes them.
    ~OGL_kept_layer() = default;
    OGL_kept_layer(const OGL_kept_layer&) = delete;
    OGL_kept_layer& operator=(const OGL_kept_layer&) = delete;

    // Draws the layer: copies the kept texture onto the window when it was made for an equal `key` and
    // everything else it depends on is as it was; otherwise calls `draw_layer` and, where
    // OGL_kept_layer_allowed, copies the viewport into the texture for the next frames. Returns true when
    // the copy stood in for the drawing.
    bool draw(const std::vector<float>& key, void (*draw_layer)());

    // Deletes the texture and framebuffer object (with the context that made them current); the next draw
    // draws afresh.
    void forget();

    // Whether a copy is kept now.
    bool holds_copy() const { return m_texture != 0; }

private:
    bool still_holds(const std::vector<float>& key, const int viewport[4]) const;
    bool keep(OGL_context& context, const int viewport[4]);

    unsigned m_texture = 0;
    unsigned m_framebuffer = 0;
    OGL_context* m_context = nullptr;
    int m_viewport[4] = {};
    unsigned m_generation = 0;
    float m_kill_tex = 0;
    std::vector<float> m_key;
    bool m_refused = false; // the framebuffer object over the texture was incomplete: always draw
};

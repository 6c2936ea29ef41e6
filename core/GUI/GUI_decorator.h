#pragma once

class OGL_draw_context;

// A drawing hook attached to a widget: `draw_before` paints under the widget (a background) and
// `draw_after` over the widget and its children (a frame on top). A widget owns its decorators from
// `gui_widget::add_decorator` on, calls them from the draw pass in the order they were added, and deletes
// them when it is destroyed.
//
// Both calls get the draw context, the widget's opacity times its ancestors', the widget's box and the
// part of it inside all its ancestors (each left, bottom, right, top in window pixels, y up).
// Main thread only, inside the toolkit's draw pass.
class gui_decorator
{
public:
    virtual void draw_before(OGL_draw_context* ctx, float opacity, int const* bounds,
                             int const* visible_bounds) = 0;
    virtual void draw_after(OGL_draw_context* ctx, float opacity, int const* bounds,
                            int const* visible_bounds) = 0;
    virtual ~gui_decorator() = default;
};

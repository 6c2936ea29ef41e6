#pragma once

#include "core/GUI/GUI_widget_controller.h"

#include <string>
#include <vector>

// The screens of the toolkit's gallery (nim_gui_gallery): each is a controller whose widget tree shows
// some of the toolkit's building blocks at known places, for a person to look at and for the window tests to
// read back. Here: the first screens ("swatches", "decorators", "containers") and the one maker of every
// screen by name; the other screens have files of their own (gallery_<name>_screen.h) and build on the
// shared pieces of gallery_widgets.h. Main thread only.

// The ids and boxes of the "swatches" screen, relative to the window's bottom-left corner.
struct gallery_swatch_layout
{
    int id;
    int box[4];
    float rgb[3];
    float opacity;
};
extern const gallery_swatch_layout gallery_swatches[];
extern const int gallery_swatch_count;

// The "decorators" screen: one widget per entry, relative to the window's bottom-left corner, with the
// decorators of its kind over a black window.
enum gallery_decoration
{
    gallery_solid,       // a solid fill of colour-table entry `colour`
    gallery_rounded,     // the same with corners rounded to 20 pixels
    gallery_centred,     // `image` at its natural size in the middle of the box
    gallery_nine_slice,  // `image` stretched over the box with fixed caps
    gallery_depth_framed // a fill of `colour` held back where `image` is opaque, under a frame of `image`
};
struct gallery_decorated_layout
{
    int id;
    int box[4];
    gallery_decoration kind;
    int colour;
    const char* image;
};
extern const gallery_decorated_layout gallery_decorated[];
extern const int gallery_decorated_count;

// The "containers" screen, 800 x 600: a packer with 10-pixel margins holding a column of three blocks on
// the left, a three-column grid of six blocks along the bottom, and a flexi frame filling the rest whose
// row of three blocks shares its spare width 1:1:2. Ids of the containers, and the blocks' ids and
// colours (the blocks of one container in child order).
enum gallery_container_ids
{
    gallery_containers_packer = 300,
    gallery_containers_column = 301,
    gallery_containers_grid = 302,
    gallery_containers_flexi = 303,
    gallery_containers_row = 304
};
struct gallery_block_layout
{
    int id;
    int container; // a gallery_container_ids value
    int min_w, min_h;
    float rgb[3];
};
extern const gallery_block_layout gallery_container_blocks[];
extern const int gallery_container_block_count;

// A new controller of the named screen, owned by the caller; null for an unknown name.
gui_widget_controller* gallery_make_screen(const std::string& name);
// The names `gallery_make_screen` knows.
std::vector<std::string> gallery_screen_names();

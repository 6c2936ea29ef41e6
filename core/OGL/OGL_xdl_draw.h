#pragma once

#include "core/OGL/OGL_xdl.h"

// Drawing of finalised draw lists: one list at a time through its group's buffers, or the instance mesh
// once per record of a list. GL thread only.

// Drawing, after finalisation. A fraction of 0 draws everything; another draws the first
// trunc(count x fraction) vertices, indices or instances.
void xdl_texmap(unsigned char map1, unsigned char map2, int use_colour);
void xdl_draw(xdl* list, float fraction);
// Draws the list again; valid right after xdl_draw of the same list with no binding or pointer
// change in between.
void xdl_redraw(xdl* list, float fraction);
void xdl_set_instance(unsigned int mode, int mesh_count);
// Draws the current instance mesh (whose arrays the caller has bound) once per 12-float record of the
// list (three rows of a transform). Leaves attributes 3 to 5 at the identity rows on the per-instance path.
void xdl_draw_instanced(xdl* list, float fraction);
// Whether instanced draws of a group with this storage use one instanced call (else one draw per record).
bool xdl_instancing_path(const OGL_extensions& caps, xdl_storage_option storage);

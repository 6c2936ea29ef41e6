#pragma once

#include "core/OGL/OGL_xdl.h"
#include "core/types/UTL_geoid.h"

// Tessellates a latitude/longitude rectangle of the geoid's sphere, raised by `altitude`, into a grid of
// columns x rows cells recorded into a draw list, in the geoid's local flat frame (computed in double
// precision, stored as floats). Vertices carry position, the outward normal, the east-going surface tangent
// packed into 0..1 as the colour, and texture set 0.
//
// `bounds`: longitude 1, latitude 1, longitude 2, latitude 2 in degrees; `texture`: s1, t1, s2, t2. With a
// null `list` a new list is allocated in `group` (triangles: GL triangles, else GL quads; normals, colours,
// set 0, indices); a given list must have that format and the matching primitive. `triangles` makes two
// triangles a cell, else one quad. With `corners`, the normals of the corner vertices (0, 0), (rows, 0),
// (0, columns) and (rows, columns) go to corners[0..2], [3..5], [6..8] and [9..11]; a corner that
// coincides with an earlier one is written only in the earlier place. Returns the list, unfinished
// (xdl_finish is the caller's). GL thread; makes no GL call.
xdl* OGL_make_sphere_section(xdl_group* group, xdl* list, UTL_geoid* geoid, float* bounds, float* texture,
                             int columns, int rows, float altitude, bool triangles, float* corners);

#pragma once

// Helpers on the calling thread's current projection and modelview (OGL_matrix_stack.h). Both work on the
// calling thread's OGL_context, which must exist, and neither checks that the matrix it inverts can be
// inverted.

// Oblique near-plane clipping: makes `plane` (a, b, c, d of ax + by + cz + d = 0, in the object space of
// the current modelview) the near clipping plane of the current projection. When the eye is not on the
// plane's negative side nothing changes; otherwise the projection is replaced and the matrix mode is the
// modelview afterwards.
void OGL_modify_projection_matrix(const float plane[4]);

// The eye-space corners of the far plane of the current projection: bottom-left, bottom-right, top-left,
// top-right; and, for the outputs that are not null, the eye-space z of the near and the far plane.
void OGL_get_frustum_corners(float bottom_left[3], float bottom_right[3], float top_left[3],
                             float top_right[3], float* near_depth, float* far_depth);

#pragma once

// Fixed-function light parameters set so that positions and directions are transformed by the program's
// own modelview (OGL_matrix_stack.h) rather than by whatever GL's matrix holds: each call loads the
// calling thread's current modelview into GL's modelview matrix and then makes the GL call of the same
// name. GL is left in GL_MODELVIEW mode holding that matrix. Main thread, with the GL context current.
void OGL_Lightf(unsigned light, unsigned pname, float param);
void OGL_Lightfv(unsigned light, unsigned pname, const float* params);
void OGL_Lighti(unsigned light, unsigned pname, int param);
void OGL_Lightiv(unsigned light, unsigned pname, const int* params);

namespace detail
{
// The number of straight segments for a full circle of `radius`: `divs` when it is not 0, else enough that
// each chord departs from the circle by about half a unit at most (6 up to a radius of 4, at most 444).
// Any thread.
int calcDivs(int divs, float radius);
} // namespace detail

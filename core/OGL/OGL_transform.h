#pragma once

// Matrix math on 4 x 4 matrices in GL's layout: 16 floats (names ending in f) or 16 doubles (ending in d)
// in column-major order, the element in row r and column c at index 4*c + r, the translation at 12, 13
// and 14. Vectors are columns: M maps p to M*p, and A*B applies B first. Angles are in degrees.
//
// Every array belongs to the caller; no function keeps a pointer after it returns and none allocates,
// except make_affine_matrix. Build functions overwrite all 16 elements of their output; apply functions
// multiply on the right (M <- M*T, so T acts on vertices before M). No build or apply function checks its
// arguments: equal left and right (or bottom and top, near and far) give infinite or undefined elements.
// All functions may be called from any thread.

// out = a*b; out must not overlap a or b.
template <typename T> void multiplyMatrix(T out[16], const T a[16], const T b[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                             a[12 + r] * b[4 * c + 3];
}

void setIdentityMatrixf(float m[16]);
void setIdentityMatrixd(double m[16]);

// The orthographic projection of glOrtho.
void buildOrthoMatrixf(float m[16], float left, float right, float bottom, float top, float near_z,
                       float far_z);
void buildOrthoMatrixd(double m[16], double left, double right, double bottom, double top, double near_z,
                       double far_z);

// The perspective projection of glFrustum.
void buildFrustumMatrixf(float m[16], float left, float right, float bottom, float top, float near_z,
                         float far_z);
void buildFrustumMatrixd(double m[16], double left, double right, double bottom, double top, double near_z,
                         double far_z);

// A symmetric frustum with the vertical field of view `fovy` and `aspect` = width / height. The float
// overload computes in single precision after rounding fovy*pi/360 to float; the double one in double.
void buildPerspectiveMatrixd(float m[16], float fovy, float aspect, float near_z, float far_z);
void buildPerspectiveMatrixd(double m[16], double fovy, double aspect, double near_z, double far_z);

// The view matrix of an eye at (ex, ey, ez) looking at (cx, cy, cz) with `up` upwards. With the eye at
// the centre, rows 0 to 2 are zero and element 15 is 1.
void buildLookAtMatrixf(float m[16], float ex, float ey, float ez, float cx, float cy, float cz, float ux,
                        float uy, float uz);
void buildLookAtMatrixd(double m[16], double ex, double ey, double ez, double cx, double cy, double cz,
                        double ux, double uy, double uz);

// The rotation of glRotate by `angle` about (x, y, z). An axis with exactly one non-zero component turns
// about that coordinate axis, in the direction of its sign, whatever its length; any other axis shorter
// than 1e-4 gives the identity.
void buildRotationf(float m[16], float angle, float x, float y, float z);
void buildRotationd(double m[16], double angle, double x, double y, double z);

// m <- m*T(x, y, z), m <- m*S(x, y, z) and m <- m*R(angle, x, y, z), R as buildRotationf/d builds it.
void applyTranslationf(float m[16], float x, float y, float z);
void applyTranslationd(double m[16], double x, double y, double z);
void applyScalef(float m[16], float x, float y, float z);
void applyScaled(double m[16], double x, double y, double z);
void applyRotationf(float m[16], float angle, float x, float y, float z);
void applyRotationd(double m[16], double angle, double x, double y, double z);

// Turns v (x, y, z) by `angle` about the y axis: x' = x cos a - z sin a, z' = z cos a + x sin a.
void rotate_normal_vector(float v[3], float angle);

// Writes the inverse of `in` to `out` (which may not overlap it) and returns true; returns false, with
// `out` untouched, when `in` is singular (a pivot of the partially pivoted elimination is exactly 0).
bool invertMatrixf(float out[16], const float in[16]);
bool invertMatrixd(double out[16], const double in[16]);

// Projects the object point (ox, oy, oz) through `modelview` and `projection` into the viewport
// (x, y, width, height) and returns true; returns false, outputs untouched, when the clip-space w is 0.
bool gluProjectf(float ox, float oy, float oz, const float modelview[16], const float projection[16],
                 const int viewport[4], float* wx, float* wy, float* wz);
// The reverse of gluProjectf. Returns false, outputs untouched, when projection*modelview is singular or
// the unprojected w is 0.
bool gluUnProjectf(float wx, float wy, float wz, const float modelview[16], const float projection[16],
                   const int viewport[4], float* ox, float* oy, float* oz);

// The pitch and roll, in degrees, of an attitude with `heading` (degrees) whose up vector is `up` (unit
// length expected). The heading is only read.
void correct_euler(float heading, float& pitch, float& roll, const float up[3]);

// The projective transform of the plane that takes the corners (x1, y1), (x1, y2), (x2, y2), (x2, y1) of a
// rectangle to the points (x, y pairs) of `targets` in that order, as a matrix that leaves z alone:
// (x, y, z, 1) maps to (ax + by + c, dx + ey + f, z, gx + hy + 1), negated as a whole when w would be
// negative at (x1, y1). A rectangle of zero width or height, or targets that fix no single transform (the
// linear system is singular), leave the identity in `out`.
void make_affine_matrix(const float targets[8], float x1, float y1, float x2, float y2, double out[16]);

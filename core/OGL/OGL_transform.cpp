/*
 * Implements the matrix helpers on column-major 4 x 4 arrays, each as one template instantiated
 * for float and double by thin wrappers. Builders write a fresh matrix, appliers multiply an
 * existing one on the right, and the projection helpers chain transform with multiplyMatrix and
 * invert. Inversion runs forward elimination with pivoting by swapped row pointers, then back
 * substitution on an augmented [A | I] array. make_affine_matrix instead sets up an 8 x 8 linear
 * system and solves it with lu_solve, the only routine that allocates.
 */
#include "core/OGL/OGL_transform.h"

#include <cmath>
#include <utility>
#include <vector>

// The float and double twins share one template each; a float twin computes in single precision
// except where a comment says otherwise.

static constexpr double DEG_TO_RAD = 0.017453292519943295;
// Single-precision degree-to-radian factor used only by rotate_normal_vector; the rotation
// builders convert with the double DEG_TO_RAD instead.
static constexpr float NORMAL_DEG_TO_RAD = 0.0174532942f;
// Radians-to-degrees factor for correct_euler's float results.
static constexpr float RAD_TO_DEG = 57.2957764f;
static constexpr double PI = 3.14159265358979323846;

template <typename T> static void set_identity(T m[16])
{
    // i % 5 == 0 picks indices 0, 5, 10 and 15, the diagonal, since each step down it adds one
    // column (4) and one row (1).
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? T(1) : T(0);
}

template <typename T> static void set_zero(T m[16])
{
    for (int i = 0; i < 16; ++i)
        m[i] = T(0);
}

// out = m*(x, y, z, w).
template <typename T> static void transform(T out[4], const T m[16], T x, T y, T z, T w)
{
    // Row r of m dotted with the vector; element r of column c sits at 4*c + r.
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r] * w;
}

template <typename T> static void build_ortho(T m[16], T l, T r, T b, T t, T n, T f)
{
    set_zero(m);
    m[0] = T(2) / (r - l);
    m[5] = T(2) / (t - b);
    m[10] = T(-2) / (f - n);
    m[12] = -(r + l) / (r - l);
    m[13] = -(t + b) / (t - b);
    m[14] = -(f + n) / (f - n);
    m[15] = T(1);
}

template <typename T> static void build_frustum(T m[16], T l, T r, T b, T t, T n, T f)
{
    set_zero(m);
    m[0] = T(2) * n / (r - l);
    m[5] = T(2) * n / (t - b);
    m[8] = (r + l) / (r - l);
    m[9] = (t + b) / (t - b);
    m[10] = -(f + n) / (f - n);
    // Element 11 (row 3, column 2) set to -1 makes clip w equal to -z of the eye-space point;
    // element 15 stays 0 from set_zero.
    m[11] = T(-1);
    m[14] = T(-2) * f * n / (f - n);
}

template <typename T> static void cross(T out[3], const T a[3], const T b[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

template <typename T> static T dot(const T a[3], const T b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Divides v by its length unless that is exactly 0.
template <typename T> static void normalise(T v[3])
{
    T len = std::sqrt(dot(v, v));
    if (len == T(0))
        return;
    for (int i = 0; i < 3; ++i)
        v[i] /= len;
}

template <typename T> static void build_look_at(T m[16], const T eye[3], const T centre[3], const T up[3])
{
    // f points from the centre back to the eye, so it becomes the view's +z and the eye looks down
    // -z.
    T f[3] = {eye[0] - centre[0], eye[1] - centre[1], eye[2] - centre[2]};
    normalise(f);
    T s[3];
    // s = up x f is the view's right axis and v = f x s the corrected up. v is taken from the
    // unnormalised s, which changes only its length, and that is fixed by the normalise below.
    cross(s, up, f);
    T v[3];
    cross(v, f, s);
    normalise(s);
    normalise(v);
    // s, v and f become rows 0, 1 and 2 of the rotation part, element 4*i + r holding row r of
    // column i.
    for (int i = 0; i < 3; ++i)
    {
        m[4 * i] = s[i];
        m[4 * i + 1] = v[i];
        m[4 * i + 2] = f[i];
        m[4 * i + 3] = T(0);
    }
    // The translation is -R*eye, so the eye itself maps to the origin.
    m[12] = -dot(s, eye);
    m[13] = -dot(v, eye);
    m[14] = -dot(f, eye);
    m[15] = T(1);
}

// The rotation about one coordinate axis: `a` and `b` are the indices of the two elements that hold +s
// and -s for a positive axis; the cosine goes on the diagonal of the other two axes.
template <typename T>
static void axis_rotation(T m[16], int d0, int d1, int a, int b, T s, T c, bool positive)
{
    m[d0] = c;
    m[d1] = c;
    m[a] = positive ? s : -s;
    m[b] = positive ? -s : s;
}

template <typename T> static void general_rotation(T m[16], T x, T y, T z, T s, T c, T min_length)
{
    // When the axis is no longer than min_length, the identity set by build_rotation stays in m;
    // this also keeps the divisions below off zero.
    T len = std::sqrt(x * x + y * y + z * z);
    if (len <= min_length)
        return;
    x /= len;
    y /= len;
    z /= len;
    // Rodrigues' form, m = c*I + (1 - c)*a*a^T + s*[a]x, written out element by element for the
    // unit axis a.
    T k = T(1) - c;
    m[0] = x * x * k + c;
    m[4] = x * y * k - z * s;
    m[8] = x * z * k + y * s;
    m[1] = x * y * k + z * s;
    m[5] = y * y * k + c;
    m[9] = y * z * k - x * s;
    m[2] = x * z * k - y * s;
    m[6] = y * z * k + x * s;
    m[10] = z * z * k + c;
}

template <typename T> static void build_rotation(T m[16], T angle, T x, T y, T z, T min_length)
{
    // The sine and cosine are always computed in double and then rounded to T, so the float twin
    // gets its trigonometry at double precision.
    double radians = static_cast<double>(angle) * DEG_TO_RAD;
    T s = static_cast<T>(std::sin(radians));
    T c = static_cast<T>(std::cos(radians));
    set_identity(m);
    // The single-axis cases use exact non-zero tests, so (0, 0, 5) and (0, 0, 1e-9) both turn
    // about z exactly like (0, 0, 1). For x, elements 5 and 10 take the cosine, element 6 (row 2,
    // column 1) takes +s and element 9 (row 1, column 2) takes -s, with the signs swapped when x
    // is negative.
    bool on_x = x != T(0), on_y = y != T(0), on_z = z != T(0);
    if (on_x && !on_y && !on_z)
        axis_rotation(m, 5, 10, 6, 9, s, c, x > T(0));
    else if (on_y && !on_x && !on_z)
        axis_rotation(m, 0, 10, 8, 2, s, c, y > T(0));
    else if (on_z && !on_x && !on_y)
        axis_rotation(m, 0, 5, 1, 4, s, c, z > T(0));
    else
        general_rotation(m, x, y, z, s, c, min_length);
}

template <typename T> static void apply_translation(T m[16], T x, T y, T z)
{
    // Column 3 becomes m*(x, y, z, 1) and the other columns are untouched, which is m*T.
    for (int r = 0; r < 4; ++r)
        m[12 + r] = m[r] * x + m[4 + r] * y + m[8 + r] * z + m[12 + r];
}

template <typename T> static void apply_scale(T m[16], T x, T y, T z)
{
    // Scaling on the right multiplies columns 0, 1 and 2 by x, y and z; column 3 keeps the
    // translation.
    for (int r = 0; r < 4; ++r)
    {
        m[r] *= x;
        m[4 + r] *= y;
        m[8 + r] *= z;
    }
}

template <typename T> static void apply_rotation(T m[16], T angle, T x, T y, T z, T min_length)
{
    T rot[16];
    build_rotation(rot, angle, x, y, z, min_length);
    // The product goes to a temporary because multiplyMatrix's output may not overlap its inputs.
    T product[16];
    multiplyMatrix(product, m, rot);
    for (int i = 0; i < 16; ++i)
        m[i] = product[i];
}

// Subtracts factor * `pivot` from `row` over the columns after `column` up to 3 and over the identity
// half, whose columns are skipped where the pivot row holds exactly 0.
template <typename T> static void eliminate(T* row, const T* pivot, int column)
{
    // Only entries right of `column` are updated; row[column] itself is left stale, and no later
    // step reads entries left of a row's diagonal.
    T factor = row[column] / pivot[column];
    for (int c = column + 1; c < 4; ++c)
        row[c] -= factor * pivot[c];
    for (int c = 4; c < 8; ++c)
        if (pivot[c] != T(0))
            row[c] -= factor * pivot[c];
}

// Exchanges the rows when the lower one is strictly larger in magnitude in `column`.
template <typename T> static void pivot_pair(T*& upper, T*& lower, int column)
{
    // Only the row pointers are exchanged, not the data; on a tie the upper row stays.
    if (std::fabs(lower[column]) > std::fabs(upper[column]))
        std::swap(upper, lower);
}

// Row `row`'s identity half becomes (row - sum of row[diagonal + 1 + k] * solved[k]) / row[diagonal], the
// rows below it already solved in `solved`, the lowest subtracted first.
template <typename T> static void back_substitute(T* row, int diagonal, T* const* solved, int count)
{
    // solved[k] is the row for column diagonal + 1 + k, so row[diagonal + 1 + k] is the
    // coefficient that multiplies it.
    for (int k = count - 1; k >= 0; --k)
    {
        T factor = row[diagonal + 1 + k];
        for (int c = 4; c < 8; ++c)
            row[c] -= factor * solved[k][c];
    }
    for (int c = 4; c < 8; ++c)
        row[c] /= row[diagonal];
}

template <typename T> static bool invert(T out[16], const T in[16])
{
    T work[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            // work is row-major: row r of `in` is read from the column-major elements 4*c + r, and
            // an identity is appended as columns 4 to 7.
            work[r][c] = in[4 * c + r];
            work[r][4 + c] = (r == c) ? T(1) : T(0);
        }
    T* rows[4] = {work[0], work[1], work[2], work[3]};
    for (int column = 0; column < 3; ++column)
    {
        // Pairwise swaps from the bottom up bubble the largest magnitude in `column` among rows
        // column to 3 into rows[column].
        for (int lower = 3; lower > column; --lower)
            pivot_pair(rows[lower - 1], rows[lower], column);
        // After pivoting, a zero here means every remaining entry of the column is zero, so the
        // matrix is singular and out is never written.
        if (rows[column][column] == T(0))
            return false;
        for (int r = column + 1; r < 4; ++r)
            eliminate(rows[r], rows[column], column);
    }
    // The last pivot has no rows below it to swap with, so it is only tested.
    if (rows[3][3] == T(0))
        return false;
    T scale = T(1) / rows[3][3];
    for (int c = 4; c < 8; ++c)
        rows[3][c] *= scale;
    // Rows are solved bottom up: row 2 against row 3, row 1 against rows 2 and 3, and row 0
    // against rows 1 to 3. &rows[3] points into the pointer array, so solved[k] is rows[diagonal +
    // 1 + k].
    back_substitute(rows[2], 2, &rows[3], 1);
    back_substitute(rows[1], 1, &rows[2], 2);
    back_substitute(rows[0], 0, &rows[1], 3);
    // The identity half now holds the inverse in row-major form, so it is transposed back to
    // column-major.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = rows[r][4 + c];
    return true;
}

void setIdentityMatrixf(float m[16])
{
    set_identity(m);
}

void setIdentityMatrixd(double m[16])
{
    set_identity(m);
}

void buildOrthoMatrixf(float m[16], float left, float right, float bottom, float top, float near_z,
                       float far_z)
{
    build_ortho(m, left, right, bottom, top, near_z, far_z);
}

void buildOrthoMatrixd(double m[16], double left, double right, double bottom, double top, double near_z,
                       double far_z)
{
    build_ortho(m, left, right, bottom, top, near_z, far_z);
}

void buildFrustumMatrixf(float m[16], float left, float right, float bottom, float top, float near_z,
                         float far_z)
{
    build_frustum(m, left, right, bottom, top, near_z, far_z);
}

void buildFrustumMatrixd(double m[16], double left, double right, double bottom, double top, double near_z,
                         double far_z)
{
    build_frustum(m, left, right, bottom, top, near_z, far_z);
}

void buildPerspectiveMatrixd(float m[16], float fovy, float aspect, float near_z, float far_z)
{
    // fovy * pi / 360 is half the field of view in radians. Example: fovy = 90, near = 1 and
    // aspect = 2 give h = tan(45 degrees) = 1 and the frustum left -2, right 2, bottom -1, top 1.
    float half_angle = static_cast<float>(static_cast<double>(fovy) * PI / 360.0);
    float h = std::tan(half_angle) * near_z;
    build_frustum(m, -h * aspect, h * aspect, -h, h, near_z, far_z);
}

void buildPerspectiveMatrixd(double m[16], double fovy, double aspect, double near_z, double far_z)
{
    // The same construction, computed throughout in double.
    double h = std::tan(fovy * PI / 360.0) * near_z;
    build_frustum(m, -h * aspect, h * aspect, -h, h, near_z, far_z);
}

void buildLookAtMatrixf(float m[16], float ex, float ey, float ez, float cx, float cy, float cz, float ux,
                        float uy, float uz)
{
    const float eye[3] = {ex, ey, ez}, centre[3] = {cx, cy, cz}, up[3] = {ux, uy, uz};
    build_look_at(m, eye, centre, up);
}

void buildLookAtMatrixd(double m[16], double ex, double ey, double ez, double cx, double cy, double cz,
                        double ux, double uy, double uz)
{
    const double eye[3] = {ex, ey, ez}, centre[3] = {cx, cy, cz}, up[3] = {ux, uy, uz};
    build_look_at(m, eye, centre, up);
}

// The float twin compares the axis length with 1e-4 rounded to float (9.99999975e-05).
void buildRotationf(float m[16], float angle, float x, float y, float z)
{
    build_rotation(m, angle, x, y, z, 1e-4f);
}

void buildRotationd(double m[16], double angle, double x, double y, double z)
{
    build_rotation(m, angle, x, y, z, 1e-4);
}

void applyTranslationf(float m[16], float x, float y, float z)
{
    apply_translation(m, x, y, z);
}

void applyTranslationd(double m[16], double x, double y, double z)
{
    apply_translation(m, x, y, z);
}

void applyScalef(float m[16], float x, float y, float z)
{
    apply_scale(m, x, y, z);
}

void applyScaled(double m[16], double x, double y, double z)
{
    apply_scale(m, x, y, z);
}

void applyRotationf(float m[16], float angle, float x, float y, float z)
{
    apply_rotation(m, angle, x, y, z, 1e-4f);
}

void applyRotationd(double m[16], double angle, double x, double y, double z)
{
    apply_rotation(m, angle, x, y, z, 1e-4);
}

void rotate_normal_vector(float v[3], float angle)
{
    // At angle 90 this gives about x' = -z and z' = x; y is left as it is.
    float a = angle * NORMAL_DEG_TO_RAD;
    float s = std::sin(a), c = std::cos(a);
    float x = v[0], z = v[2];
    v[0] = x * c - z * s;
    v[2] = z * c + x * s;
}

bool invertMatrixf(float out[16], const float in[16])
{
    return invert(out, in);
}

bool invertMatrixd(double out[16], const double in[16])
{
    return invert(out, in);
}

bool gluProjectf(float ox, float oy, float oz, const float modelview[16], const float projection[16],
                 const int viewport[4], float* wx, float* wy, float* wz)
{
    float eye[4], clip[4];
    // The point goes through modelview, then projection. w is compared with exactly 0, so a w near
    // zero still divides.
    transform(eye, modelview, ox, oy, oz, 1.0f);
    transform(clip, projection, eye[0], eye[1], eye[2], eye[3]);
    // Example: with viewport (0, 0, 800, 600), NDC x = 0 gives wx = 400 and NDC z = -1 gives wz =
    // 0; window depth always maps to 0..1.
    if (clip[3] == 0.0f)
        return false;
    *wx =
        static_cast<float>(viewport[0]) + (clip[0] / clip[3] + 1.0f) * static_cast<float>(viewport[2]) * 0.5f;
    *wy =
        static_cast<float>(viewport[1]) + (clip[1] / clip[3] + 1.0f) * static_cast<float>(viewport[3]) * 0.5f;
    *wz = (clip[2] / clip[3] + 1.0f) * 0.5f;
    return true;
}

bool gluUnProjectf(float wx, float wy, float wz, const float modelview[16], const float projection[16],
                   const int viewport[4], float* ox, float* oy, float* oz)
{
    float combined[16], inverse[16];
    // projection*modelview maps object to clip space in one step, so its inverse maps clip space
    // back to object space.
    multiplyMatrix(combined, projection, modelview);
    if (!invertMatrixf(inverse, combined))
        return false;
    // Window coordinates return to NDC -1..1; wx = 400 in an 800-wide viewport at x 0 gives nx =
    // 0.
    float nx = (wx - static_cast<float>(viewport[0])) * 2.0f / static_cast<float>(viewport[2]) - 1.0f;
    float ny = (wy - static_cast<float>(viewport[1])) * 2.0f / static_cast<float>(viewport[3]) - 1.0f;
    float object[4];
    transform(object, inverse, nx, ny, 2.0f * wz - 1.0f, 1.0f);
    // The result is homogeneous and is divided by its w below.
    if (object[3] == 0.0f)
        return false;
    *ox = object[0] / object[3];
    *oy = object[1] / object[3];
    *oz = object[2] / object[3];
    return true;
}

void correct_euler(float heading, float& pitch, float& roll, const float up[3])
{
    // The heading gives a right vector in the x-z plane, (cos h, 0, sin h).
    float h = static_cast<float>(static_cast<double>(heading) * PI / 180.0);
    const float right[3] = {std::cos(h), 0.0f, std::sin(h)};
    float b[3], q[3];
    // b = right x up is perpendicular to both, and q = up x b completes the frame; both are
    // normalised before their y components are read.
    cross(b, right, up);
    cross(q, up, b);
    normalise(q);
    normalise(b);
    // With b at unit length, sqrt(1 - b[1]^2) is its horizontal part, so the pitch below is
    // asin(-b[1]) in degrees.
    float w = 1.0f - b[1] * b[1];
    // w is below 0 (rounding with |b[1]| just above 1) or exactly 0 when b is vertical. Pitch is
    // then +90 or -90 degrees, by the sign of -b[1], and roll is 0.
    if (w < 0.0f || std::sqrt(w) == 0.0f)
    {
        pitch = std::atan2(-b[1], 0.0f) * RAD_TO_DEG;
        roll = 0.0f;
        return;
    }
    float p = std::sqrt(w);
    pitch = std::atan2(-b[1], p) * RAD_TO_DEG;
    // Dividing both atan2 arguments by the positive p does not change the angle.
    roll = std::atan2(-q[1] / p, up[1] / p) * RAD_TO_DEG;
}

// LU decomposition with partial pivoting in the left-looking (Crout/Doolittle) order, then the solve of
// a*x = rhs in place of rhs. Returns false when a pivot is exactly 0, leaving rhs undefined.
static bool lu_solve(std::vector<double>& a, std::vector<double>& rhs, int n)
{
    // perm[i] records which original row now sits at position i, so rhs can be permuted the same
    // way afterwards.
    std::vector<int> perm(n);
    for (int i = 0; i < n; ++i)
        perm[i] = i;
    std::vector<double> column(n);
    for (int j = 0; j < n; ++j)
    {
        // Column j is copied out so that each row's update can read the already reduced entries
        // above it.
        for (int i = 0; i < n; ++i)
            column[i] = a[i * n + j];
        for (int i = 0; i < n; ++i)
        {
            // For i <= j this finishes U[i][j]. For i > j it leaves the L entry before its
            // division by the pivot. Both subtract the products over the k < min(i, j) columns
            // already factored.
            int kmax = i < j ? i : j;
            double sum = 0.0;
            for (int k = 0; k < kmax; ++k)
                sum += a[i * n + k] * column[k];
            column[i] -= sum;
            a[i * n + j] = column[i];
        }
        int p = j;
        // The pivot is the largest magnitude on or below the diagonal; ties keep the earlier row.
        for (int i = j + 1; i < n; ++i)
            if (std::fabs(column[i]) > std::fabs(column[p]))
                p = i;
        if (p != j)
        {
            // Whole rows are swapped, including the L entries of earlier columns, so the factors
            // stay consistent with perm.
            for (int k = 0; k < n; ++k)
                std::swap(a[p * n + k], a[j * n + k]);
            std::swap(perm[p], perm[j]);
        }
        // Only an exactly zero pivot fails; a is then partly factored and rhs has not yet been
        // assigned.
        if (a[j * n + j] == 0.0)
            return false;
        for (int i = j + 1; i < n; ++i)
            a[i * n + j] /= a[j * n + j];
    }
    std::vector<double> x(n);
    for (int i = 0; i < n; ++i)
        x[i] = rhs[perm[i]];
    // Forward substitution with the unit lower triangle, column by column.
    for (int k = 0; k < n; ++k)
        for (int i = k + 1; i < n; ++i)
            x[i] -= x[k] * a[i * n + k];
    // Back substitution with U, dividing by each diagonal before removing that unknown from the
    // rows above.
    for (int k = n - 1; k >= 0; --k)
    {
        x[k] /= a[k * n + k];
        for (int i = 0; i < k; ++i)
            x[i] -= x[k] * a[i * n + k];
    }
    // rhs is replaced only here, with the solution; a holds the factors.
    rhs = x;
    return true;
}

void make_affine_matrix(const float targets[8], float x1, float y1, float x2, float y2, double out[16])
{
    // The identity is written first, so each early return leaves it in out.
    set_identity(out);
    if (x1 == x2 || y1 == y2)
        return;
    const float corners[4][2] = {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
    std::vector<double> a(64, 0.0), rhs(8);
    for (int i = 0; i < 4; ++i)
    {
        // Each corner pair comes from u = (ax + by + c) / (gx + hy + 1) and v = (dx + ey + f) /
        // (gx + hy + 1), multiplied out into two equations that are linear in a to h.
        float x = corners[i][0], y = corners[i][1], u = targets[2 * i], v = targets[2 * i + 1];
        // The products are formed in single precision, then widened.
        const double row_u[8] = {x, y, 1.0, 0.0, 0.0, 0.0, -x * u, -y * u};
        const double row_v[8] = {0.0, 0.0, 0.0, x, y, 1.0, -x * v, -y * v};
        for (int k = 0; k < 8; ++k)
        {
            a[(2 * i) * 8 + k] = row_u[k];
            a[(2 * i + 1) * 8 + k] = row_v[k];
        }
        rhs[2 * i] = u;
        rhs[2 * i + 1] = v;
    }
    // On a singular system out keeps the identity.
    if (!lu_solve(a, rhs, 8))
        return;
    // a, b, c go to row 0 (elements 0, 4, 12), d, e, f to row 1 (1, 5, 13) and g, h to row 3 (3,
    // 7), so w = gx + hy + 1. Example: targets equal to the corners solve to a = e = 1 and all the
    // rest 0, which is the identity.
    const int places[8] = {0, 4, 12, 1, 5, 13, 3, 7};
    for (int k = 0; k < 8; ++k)
        out[places[k]] = rhs[k];
    // z passes through unchanged (element 10), and w keeps its constant 1 (element 15).
    out[10] = 1.0;
    out[15] = 1.0;
    // When the first corner would get a negative w, negating the whole matrix keeps the mapping.
    if (rhs[6] * x1 + rhs[7] * y1 + 1.0 < 0.0)
        for (int i = 0; i < 16; ++i)
            out[i] = -out[i];
}

#include "core/algo/UTL_exact_sign.h"

#include <cfloat>
#include <cmath>
#include <vector>

namespace
{

// A value held exactly as a sum of doubles that do not overlap, least significant first; its sign is
// the sign of its last non-zero component.
using expansion = std::vector<double>;

// Half the distance from 1 to the next double: the unit of rounding of one operation.
constexpr double k_epsilon = DBL_EPSILON / 2;
// Bounds on the rounding error of the double evaluations below, relative to the sum of the magnitudes
// of their products (the classic error analysis of these determinants).
constexpr double k_orient3d_bound = (7.0 + 56.0 * k_epsilon) * k_epsilon;
constexpr double k_cross_bound = (3.0 + 16.0 * k_epsilon) * k_epsilon;

// x + y == a + b exactly, x being the rounded sum.
void two_sum(double a, double b, double& x, double& y)
{
    x = a + b;
    const double b_virtual = x - a;
    const double a_virtual = x - b_virtual;
    y = (a - a_virtual) + (b - b_virtual);
}

// x + y == a * b exactly; the fused multiply-add yields the rounding error of the product.
void two_product(double a, double b, double& x, double& y)
{
    x = a * b;
    y = std::fma(a, b, -x);
}

expansion exact_difference(float a, float b)
{
    double x, y;
    two_sum(static_cast<double>(a), -static_cast<double>(b), x, y);
    return {y, x};
}

void drop_zeros(expansion& e)
{
    expansion kept;
    for (const double component : e)
        if (component != 0)
            kept.push_back(component);
    e.swap(kept);
}

// e + b: each component is summed into the running total, whose rounding errors become the result's
// lower components.
expansion grow(const expansion& e, double b)
{
    expansion h;
    double q = b;
    for (const double component : e)
    {
        double error;
        two_sum(q, component, q, error);
        h.push_back(error);
    }
    h.push_back(q);
    return h;
}

expansion add(const expansion& e, const expansion& f)
{
    expansion h = e;
    for (const double component : f)
        h = grow(h, component);
    drop_zeros(h);
    return h;
}

expansion scale(const expansion& e, double b)
{
    expansion h;
    if (e.empty())
        return h;
    double q, low;
    two_product(e[0], b, q, low);
    h.push_back(low);
    for (size_t i = 1; i < e.size(); ++i)
    {
        double product, product_low, sum, sum_low;
        two_product(e[i], b, product, product_low);
        two_sum(q, product_low, sum, sum_low);
        h.push_back(sum_low);
        two_sum(product, sum, q, low);
        h.push_back(low);
    }
    h.push_back(q);
    drop_zeros(h);
    return h;
}

expansion multiply(const expansion& e, const expansion& f)
{
    expansion h;
    for (const double component : f)
        h = add(h, scale(e, component));
    return h;
}

expansion negate(expansion e)
{
    for (double& component : e)
        component = -component;
    return e;
}

int sign_of(const expansion& e)
{
    for (size_t i = e.size(); i-- > 0;)
        if (e[i] != 0)
            return e[i] > 0 ? 1 : -1;
    return 0;
}

int sign_of(double value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// u1 * v2 - u2 * v1 exactly, the four factors being exact differences.
expansion cross_term(const expansion& u1, const expansion& v2, const expansion& u2, const expansion& v1)
{
    return add(multiply(u1, v2), negate(multiply(u2, v1)));
}

int orient3d_exact(const float a[3], const float b[3], const float c[3], const float d[3])
{
    expansion ad[3], bd[3], cd[3];
    for (int k = 0; k < 3; ++k)
    {
        ad[k] = exact_difference(a[k], d[k]);
        bd[k] = exact_difference(b[k], d[k]);
        cd[k] = exact_difference(c[k], d[k]);
    }
    const expansion minor_x = cross_term(bd[1], cd[2], bd[2], cd[1]);
    const expansion minor_y = cross_term(bd[2], cd[0], bd[0], cd[2]);
    const expansion minor_z = cross_term(bd[0], cd[1], bd[1], cd[0]);
    const expansion det =
        add(add(multiply(ad[0], minor_x), multiply(ad[1], minor_y)), multiply(ad[2], minor_z));
    return sign_of(det);
}

// The sign of (u1 - w1)(v2 - w2) - (u2 - w2)(v1 - w1): one component of (u - w) x (v - w).
int cross_component_sign(float u1, float u2, float v1, float v2, float w1, float w2)
{
    const double du1 = static_cast<double>(u1) - w1, du2 = static_cast<double>(u2) - w2;
    const double dv1 = static_cast<double>(v1) - w1, dv2 = static_cast<double>(v2) - w2;
    const double left = du1 * dv2, right = du2 * dv1;
    const double value = left - right;
    if (std::isnan(value))
        return 0;
    if (std::fabs(value) > k_cross_bound * (std::fabs(left) + std::fabs(right)))
        return sign_of(value);
    return sign_of(cross_term(exact_difference(u1, w1), exact_difference(v2, w2), exact_difference(u2, w2),
                              exact_difference(v1, w1)));
}

} // namespace

int UTL_orient3d_sign(const float a[3], const float b[3], const float c[3], const float d[3])
{
    const double adx = static_cast<double>(a[0]) - d[0], ady = static_cast<double>(a[1]) - d[1],
                 adz = static_cast<double>(a[2]) - d[2];
    const double bdx = static_cast<double>(b[0]) - d[0], bdy = static_cast<double>(b[1]) - d[1],
                 bdz = static_cast<double>(b[2]) - d[2];
    const double cdx = static_cast<double>(c[0]) - d[0], cdy = static_cast<double>(c[1]) - d[1],
                 cdz = static_cast<double>(c[2]) - d[2];
    const double bdycdz = bdy * cdz, bdzcdy = bdz * cdy;
    const double bdzcdx = bdz * cdx, bdxcdz = bdx * cdz;
    const double bdxcdy = bdx * cdy, bdycdx = bdy * cdx;
    const double det = adx * (bdycdz - bdzcdy) + ady * (bdzcdx - bdxcdz) + adz * (bdxcdy - bdycdx);
    if (std::isnan(det))
        return 0;
    const double permanent = (std::fabs(bdycdz) + std::fabs(bdzcdy)) * std::fabs(adx) +
                             (std::fabs(bdzcdx) + std::fabs(bdxcdz)) * std::fabs(ady) +
                             (std::fabs(bdxcdy) + std::fabs(bdycdx)) * std::fabs(adz);
    if (std::fabs(det) > k_orient3d_bound * permanent)
        return sign_of(det);
    return orient3d_exact(a, b, c, d);
}

bool UTL_are_collinear_exact(const float a[3], const float b[3], const float c[3])
{
    // The components of (b - a) x (c - a): yz, zx and xy planes.
    return cross_component_sign(b[1], b[2], c[1], c[2], a[1], a[2]) == 0 &&
           cross_component_sign(b[2], b[0], c[2], c[0], a[2], a[0]) == 0 &&
           cross_component_sign(b[0], b[1], c[0], c[1], a[0], a[1]) == 0;
}

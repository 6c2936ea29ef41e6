#pragma once

#include <array>
#include <vector>

// Checks of hulls that share nothing with the hull code: orientation signs in 128-bit integers, so points
// must lie on the grid of 2^-20 within +-2^20 (each coordinate times 2^20 a whole number).

using test_point = std::array<float, 3>;
using test_face = std::array<int, 3>;

// A hull as plain arrays: vertices, and faces as vertex indices whose corners run counter-clockwise seen
// from outside.
struct test_hull
{
    std::vector<test_point> vertices;
    std::vector<test_face> faces;
};

// The points of an x, y, z float buffer.
std::vector<test_point> test_points_of(const std::vector<float>& buffer);

// The sign of det[a - d; b - d; c - d], exactly: -1 when d lies on the side of plane abc into which
// (b - a) x (c - a) points. Adds a failure when a coordinate is off the grid.
int test_orient_sign(const test_point& a, const test_point& b, const test_point& c, const test_point& d);

// Adds failures unless `hull` is the convex hull of `points`: every vertex is one of the points, every
// face has three corners not on one line, every edge is shared by exactly two faces running along it in
// opposite directions, the counts satisfy V - E + F = 2, and no point lies outside any face's plane.
void test_expect_hull_of(const std::vector<test_point>& points, const test_hull& hull);

// The volume enclosed by `hull`, summed in double precision from tetrahedra on the origin.
double test_hull_volume(const test_hull& hull);

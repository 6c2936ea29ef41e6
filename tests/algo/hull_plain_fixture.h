#pragma once

#include "core/algo/UTL_chull3d.h"
#include "tests/algo/hull_oracle_fixture.h"

#include <array>
#include <vector>

// A hull's three lists, element by element and in list order, each element naming the others by their
// positions in their lists (-1 for none).
struct hull_lists
{
    std::vector<test_point> vertices;
    std::vector<std::array<int, 4>> edges; // end 0, end 1, face 0, face 1
    std::vector<std::array<int, 6>> faces; // corners 0, 1, 2, edges 0, 1, 2

    bool operator==(const hull_lists& other) const
    {
        return vertices == other.vertices && edges == other.edges && faces == other.faces;
    }
};

// The lists of `hull` as they stand.
hull_lists chull3d_lists(const Chull3D& hull);

// The lists that the plain incremental procedure leaves for the x, y, z triples of `points`: every face
// tested for every point, every edge and vertex visited by each cleanup, with exact signs; points that
// are not finite are left out, and collinear or empty input leaves empty lists. Its messages go to
// standard output as the hull's do. Quadratic: for sets of a few thousand points.
hull_lists plain_hull_lists(const std::vector<float>& points);

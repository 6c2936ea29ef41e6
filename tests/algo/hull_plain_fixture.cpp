/*
 * Builds a convex hull by the textbook incremental procedure and turns hulls into index lists.
 * plain_hull keeps vertices, edges and faces in three circular doubly linked lists. compute starts
 * from two back-to-back triangles, then adds each unprocessed vertex: it marks the faces that
 * vertex sees, puts a cone face on every horizon edge, and then deletes what the cone covers.
 * lists_of walks the lists of a plain_hull or a Chull3D and writes every pointer as the position
 * of its target in its list.
 */
#include "tests/algo/hull_plain_fixture.h"

#include "core/algo/UTL_exact_sign.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace
{

// ---- The plain procedure, element for element, with nothing kept between steps ----

struct plain_edge;
struct plain_face;

// on_hull and cone_edge are scratch state for one insertion, set and then cleared by clean_up;
// processed stays set once a vertex has been added.
struct plain_vertex
{
    float pos[3];
    plain_edge* cone_edge = nullptr;
    bool on_hull = false;
    bool processed = false;
    plain_vertex* prev = nullptr;
    plain_vertex* next = nullptr;
};

// faces holds the two faces sharing the edge, in no fixed order. cone_face holds the new face
// until clean_up moves it into the visible face's slot.
struct plain_edge
{
    plain_face* faces[2] = {nullptr, nullptr};
    plain_vertex* ends[2] = {nullptr, nullptr};
    plain_face* cone_face = nullptr;
    bool removed = false;
    plain_edge* prev = nullptr;
    plain_edge* next = nullptr;
};

struct plain_face
{
    plain_edge* edges[3] = {nullptr, nullptr, nullptr};
    plain_vertex* vertices[3] = {nullptr, nullptr, nullptr};
    bool visible = false;
    plain_face* prev = nullptr;
    plain_face* next = nullptr;
};

// Inserts before head, which is the tail of the ring; an empty list becomes a one-element ring
// that points to itself.
template <typename T> void append(T*& head, T* element)
{
    if (head == nullptr)
    {
        head = element->next = element->prev = element;
        return;
    }
    element->next = head;
    element->prev = head->prev;
    head->prev->next = element;
    head->prev = element;
}

// Removing the sole element empties the list, and removing the head moves head on, so walks that
// stop on returning to head still end.
template <typename T> void unlink_and_free(T*& head, T* element)
{
    if (element->next == element)
        head = nullptr;
    else
    {
        if (head == element)
            head = element->next;
        element->prev->next = element->next;
        element->next->prev = element->prev;
    }
    delete element;
}

// The elements of a list in order, so that a walk may delete some of them.
template <typename T> std::vector<T*> in_order(T* head)
{
    std::vector<T*> all;
    if (T* at = head)
        do
        {
            all.push_back(at);
            at = at->next;
        } while (at != head);
    return all;
}

bool is_visible(const plain_face* f)
{
    return f != nullptr && f->visible;
}

class plain_hull
{
public:
    plain_vertex* vertices = nullptr;
    plain_edge* edges = nullptr;
    plain_face* faces = nullptr;

    // Points with an infinite or NaN coordinate are skipped and counted.
    explicit plain_hull(const std::vector<float>& points)
    {
        int left_out = 0;
        for (size_t i = 0; i + 2 < points.size(); i += 3)
        {
            if (!(std::isfinite(points[i]) && std::isfinite(points[i + 1]) && std::isfinite(points[i + 2])))
            {
                ++left_out;
                continue;
            }
            plain_vertex* v = new plain_vertex;
            v->pos[0] = points[i];
            v->pos[1] = points[i + 1];
            v->pos[2] = points[i + 2];
            append(vertices, v);
        }
        if (left_out > 0)
            printf("Chull3D: left out %d points with an infinite or NaN coordinate\n", left_out);
    }

    ~plain_hull()
    {
        while (vertices)
            unlink_and_free(vertices, vertices);
        while (edges)
            unlink_and_free(edges, edges);
        while (faces)
            unlink_and_free(faces, faces);
    }

    plain_hull(const plain_hull&) = delete;
    plain_hull& operator=(const plain_hull&) = delete;

    // If double_triangle fails before building faces, the hull is left empty. Otherwise the walk
    // starts at the head that double_triangle chose and skips processed vertices. It takes the
    // successor before add_one, because clean_up may free the current vertex, and stops on
    // reaching the head again.
    void compute()
    {
        if (double_triangle() != 0 && faces == nullptr)
        {
            while (vertices)
                unlink_and_free(vertices, vertices);
            return;
        }
        plain_vertex* v = vertices;
        for (;;)
        {
            plain_vertex* s = v->next;
            if (!v->processed)
            {
                v->processed = true;
                add_one(v);
                s = clean_up(s);
            }
            if (s == vertices)
                return;
            v = s;
        }
    }

private:
    // add_one treats a negative sign as p seeing the face.
    static int volume_sign(const plain_face* f, const plain_vertex* p)
    {
        return UTL_orient3d_sign(f->vertices[0]->pos, f->vertices[1]->pos, f->vertices[2]->pos, p->pos);
    }

    plain_edge* new_edge()
    {
        plain_edge* e = new plain_edge;
        append(edges, e);
        return e;
    }

    // Given reuse, the twin face takes reuse's three edges in reverse order and rewrites their
    // ends and first face, so both triangles share one set of edges.
    plain_face* new_face(plain_vertex* a, plain_vertex* b, plain_vertex* c, plain_face* reuse)
    {
        plain_face* f = new plain_face;
        for (int i = 0; i < 3; ++i)
            f->edges[i] = reuse ? reuse->edges[2 - i] : new_edge();
        plain_vertex* const corners[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
        {
            f->vertices[i] = corners[i];
            f->edges[i]->ends[0] = corners[i];
            f->edges[i]->ends[1] = corners[(i + 1) % 3];
            f->edges[i]->faces[0] = f;
        }
        append(faces, f);
        return f;
    }

    // Builds the triangle from horizon edge e to p. Each end of e makes its edge to p only once
    // per insertion and keeps it in cone_edge, so the cone faces meeting at that end share it.
    plain_face* cone_face(plain_edge* e, plain_vertex* p)
    {
        plain_face* f = new plain_face;
        plain_edge* cone[2];
        for (int i = 0; i < 2; ++i)
        {
            plain_vertex* end = e->ends[i];
            if (end->cone_edge == nullptr)
            {
                end->cone_edge = new_edge();
                end->cone_edge->ends[0] = end;
                end->cone_edge->ends[1] = p;
            }
            cone[i] = end->cone_edge;
        }
        f->edges[0] = e;
        f->edges[1] = cone[0];
        f->edges[2] = cone[1];
        // The new face takes the visible face's place across e, so it runs e in the same direction
        // that face did. The swap keeps edges[i] as the side from vertices[i] to vertices[i + 1].
        const plain_face* seen = e->faces[0]->visible ? e->faces[0] : e->faces[1];
        int i = 0;
        while (seen->vertices[i] != e->ends[0])
            ++i;
        if (seen->vertices[(i + 1) % 3] == e->ends[1])
        {
            f->vertices[0] = e->ends[0];
            f->vertices[1] = e->ends[1];
            std::swap(f->edges[1], f->edges[2]);
        }
        else
        {
            f->vertices[0] = e->ends[1];
            f->vertices[1] = e->ends[0];
        }
        f->vertices[2] = p;
        // Each cone edge is met by two horizon edges, so its two slots fill in turn.
        for (plain_edge* c : cone)
            c->faces[c->faces[0] == nullptr ? 0 : 1] = f;
        append(faces, f);
        return f;
    }

    // Returns 0 once a start is built and 1 otherwise. Three consecutive non-collinear points,
    // searched round the ring, give two opposite triangles; a further point off their plane
    // becomes the head, where compute starts.
    int double_triangle()
    {
        plain_vertex* p0 = vertices;
        if (p0 == nullptr)
            return 1;
        while (UTL_are_collinear_exact(p0->pos, p0->next->pos, p0->next->next->pos))
        {
            p0 = p0->next;
            if (p0 == vertices)
            {
                printf("All the vertices are collinear\n");
                return 1;
            }
        }
        plain_vertex* p1 = p0->next;
        plain_vertex* p2 = p1->next;
        p0->processed = p1->processed = p2->processed = true;
        plain_face* f0 = new_face(p0, p1, p2, nullptr);
        plain_face* f1 = new_face(p2, p1, p0, f0);
        for (plain_edge* e : f0->edges)
            e->faces[1] = f1;
        for (plain_edge* e : f1->edges)
            e->faces[1] = f0;
        plain_vertex* p3 = p2->next;
        while (volume_sign(f0, p3) == 0)
        {
            p3 = p3->next;
            if (p3 == p0)
            {
                printf("All the vertices are coplanar\n");
                return 1;
            }
        }
        vertices = p3;
        return 0;
    }

    // Returns 0 when p sees no face; p then stays off the hull, and clean_up frees it.
    int add_one(plain_vertex* p)
    {
        bool any = false;
        for (plain_face* f : in_order(faces))
            if (volume_sign(f, p) < 0)
                any = f->visible = true;
        if (!any)
        {
            p->on_hull = false;
            return 0;
        }
        // An edge with both faces visible lies inside the removed region, and one with exactly one
        // visible face is on the horizon. Cone edges made during the walk join the tail and are
        // visited too, but their faces are never visible.
        plain_edge* e = edges;
        do
        {
            plain_edge* following = e->next;
            const bool first = is_visible(e->faces[0]), second = is_visible(e->faces[1]);
            if (first && second)
                e->removed = true;
            else if (first || second)
                e->cone_face = cone_face(e, p);
            e = following;
        } while (e != edges);
        return 1;
    }

    // Order matters here. Cone faces move in while the visible flags they test still exist, and
    // on_hull comes only from surviving edges. next is moved past doomed vertices before they are
    // freed. Returns the next vertex to visit.
    plain_vertex* clean_up(plain_vertex* next)
    {
        for (plain_edge* e : in_order(edges))
            if (e->cone_face)
            {
                e->faces[e->faces[0]->visible ? 0 : 1] = e->cone_face;
                e->cone_face = nullptr;
            }
        for (plain_edge* e : in_order(edges))
            if (e->removed)
                unlink_and_free(edges, e);
        for (plain_face* f : in_order(faces))
            if (f->visible)
                unlink_and_free(faces, f);
        for (plain_edge* e : in_order(edges))
            e->ends[0]->on_hull = e->ends[1]->on_hull = true;
        // Stops at the first vertex that is unprocessed or still on the hull, so next never lands
        // on a freed vertex.
        while (next->processed && !next->on_hull)
            next = next->next;
        for (plain_vertex* v : in_order(vertices))
            if (v->processed && !v->on_hull)
                unlink_and_free(vertices, v);
        for (plain_vertex* v : in_order(vertices))
        {
            v->cone_edge = nullptr;
            v->on_hull = false;
        }
        return next;
    }
};

template <typename T> std::map<const T*, int> positions_of(const T* head)
{
    std::map<const T*, int> positions;
    int index = 0;
    if (const T* at = head)
        do
        {
            positions.emplace(at, index++);
            at = at->next;
        } while (at != head);
    return positions;
}

// -1 marks a null pointer or one that is not in the list.
template <typename T> int position(const std::map<const T*, int>& positions, const T* element)
{
    const auto found = positions.find(element);
    return found == positions.end() ? -1 : found->second;
}

// The lists of either kind of hull: both name their heads and fields alike.
template <typename V, typename E, typename F>
hull_lists lists_of(const V* vertices, const E* edges, const F* faces)
{
    // Vertices give their coordinates. Edges give two end indices then two face indices. Faces
    // give three vertex indices then three edge indices, all by list position.
    hull_lists lists;
    const auto vertex_at = positions_of(vertices);
    const auto edge_at = positions_of(edges);
    const auto face_at = positions_of(faces);
    if (const V* v = vertices)
        do
        {
            lists.vertices.push_back({v->pos[0], v->pos[1], v->pos[2]});
            v = v->next;
        } while (v != vertices);
    if (const E* e = edges)
        do
        {
            lists.edges.push_back({position(vertex_at, static_cast<const V*>(e->ends[0])),
                                   position(vertex_at, static_cast<const V*>(e->ends[1])),
                                   position(face_at, static_cast<const F*>(e->faces[0])),
                                   position(face_at, static_cast<const F*>(e->faces[1]))});
            e = e->next;
        } while (e != edges);
    if (const F* f = faces)
        do
        {
            std::array<int, 6> face;
            for (int i = 0; i < 3; ++i)
            {
                face[i] = position(vertex_at, static_cast<const V*>(f->vertices[i]));
                face[3 + i] = position(edge_at, static_cast<const E*>(f->edges[i]));
            }
            lists.faces.push_back(face);
            f = f->next;
        } while (f != faces);
    return lists;
}

} // namespace

hull_lists chull3d_lists(const Chull3D& hull)
{
    return lists_of(hull.vertices, hull.edges, hull.faces);
}

// The plain hull is freed on return; only its index lists outlive it.
hull_lists plain_hull_lists(const std::vector<float>& points)
{
    plain_hull hull(points);
    hull.compute();
    return lists_of(hull.vertices, hull.edges, hull.faces);
}

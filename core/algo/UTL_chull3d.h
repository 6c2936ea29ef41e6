#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The convex hull of a set of 3-D points, built incrementally: a double-sided starting triangle and a
// fourth point off its plane, then every other point in turn; a point outside the current hull removes
// the faces it sees and is joined to their horizon by a cone of new faces, a point inside or on the hull
// is dropped. The result is a closed surface of triangles whose corners are input points, counter-
// clockwise seen from outside.
//
// Every orientation test is exact (see UTL_exact_sign.h), so nearly coplanar inputs (points on a grid,
// several points on one face) still give a valid, closed hull: a point lying on the plane of a face is
// never taken for one outside it. Points with an infinite or NaN coordinate are left out.
//
// Each point not yet added waits on one face that it sees (none once it lies inside the hull), so an
// addition starts from that face and finds the rest of the faces it sees across edges, and the points
// waiting on the faces it deletes move to the new faces they see. The lists come out exactly as when
// every face is tested for every point and each cleanup walks every list: the same points are added in
// the same order, each removing the same faces and appending the same new ones.
//
// Not thread-safe: one thread owns a hull. All elements live in circular doubly-linked lists owned by the
// Chull3D; new elements go to the tail (just before the head).

class Chull3D;
struct Chull3D_edge;
struct Chull3D_face;

struct Chull3D_vertex
{
    // A point at (x, y, z), no cone edge, flags clear, in no list yet.
    Chull3D_vertex(float x, float y, float z);

    float pos[3];
    // While one point is added: the cone edge already made from this vertex to that point.
    Chull3D_edge* cone_edge = nullptr;
    // Set while a cleanup decides which vertices stay; clear between additions.
    int16_t on_hull = 0;
    // The vertex has been added to the hull (or dropped).
    int16_t processed = 0;
    Chull3D_vertex* prev = nullptr;
    Chull3D_vertex* next = nullptr;

    // Once the hull encloses a volume, the point's place among those still to be added then (-1 for the
    // points added before).
    int32_t wait_index = -1;
};

struct Chull3D_edge
{
    // A new edge with no faces, no ends, no cone face, appended to `hull`'s edge list.
    explicit Chull3D_edge(Chull3D* hull);

    Chull3D_face* faces[2] = {nullptr, nullptr};
    Chull3D_vertex* ends[2] = {nullptr, nullptr};
    // The cone face built on this edge during the current addition.
    Chull3D_face* cone_face = nullptr;
    // The edge lies inside the region seen from the point being added and is to be deleted.
    int32_t removed = 0;
    Chull3D_edge* prev = nullptr;
    Chull3D_edge* next = nullptr;
    // The count of edges the hull had made before this one. Edges join the list at its tail and never
    // move, so the list runs in ascending serial from its head.
    uint64_t serial = 0;
};

struct Chull3D_face
{
    // The face (a, b, c), appended to `hull`'s face list. With `reuse` null it makes three new edges;
    // otherwise its edges 0, 1, 2 are `reuse`'s edges 2, 1, 0. Either way the edges get the ends (a, b),
    // (b, c), (c, a) and this face as their first face.
    Chull3D_face(Chull3D* hull, Chull3D_vertex* a, Chull3D_vertex* b, Chull3D_vertex* c, Chull3D_face* reuse);
    // The cone face on the horizon edge `e` with apex `p`: its other two edges are the cone edges of e's
    // ends (made when an end has none yet), it runs along e in the direction of e's visible face, and it
    // takes the first empty face slot of both cone edges.
    Chull3D_face(Chull3D* hull, Chull3D_edge* e, Chull3D_vertex* p);

    // Orients this cone face on `e` with apex `p` like the visible face of `e` that it replaces. Only the
    // cone face's constructor calls it: the hull's table of planes takes the corners after it.
    void make_ccw(Chull3D_edge* e, Chull3D_vertex* p);

    Chull3D_edge* edges[3] = {nullptr, nullptr, nullptr};
    // Counter-clockwise seen from outside: (corner 1 - corner 0) x (corner 2 - corner 0) points outwards.
    Chull3D_vertex* vertices[3] = {nullptr, nullptr, nullptr};
    // Seen from the point being added: to be deleted.
    int32_t visible = 0;
    Chull3D_face* prev = nullptr;
    Chull3D_face* next = nullptr;

    // The face's entry in its hull's table of planes (-1 before it has one).
    int32_t plane_slot = -1;
};

class Chull3D
{
public:
    // One vertex per x, y, z triple of `points`, in order; `count` points (none when 0 or less). The
    // floats are copied. A point with a coordinate that is infinite or NaN gets no vertex; when there are
    // any, a developer message on standard output says how many were left out.
    Chull3D(const float* points, int count);
    // Frees every vertex, then every edge, then every face.
    ~Chull3D();

    Chull3D(const Chull3D&) = delete;
    Chull3D& operator=(const Chull3D&) = delete;

    // Builds the hull; call once. When every point lies on one line (one point, coincident points) it
    // writes "All the vertices are collinear\n" to standard output and leaves an empty hull: no vertices,
    // no faces. An empty point set gives an empty hull silently. When every point lies in one plane it
    // writes "All the vertices are coplanar\n" and ends with the starting triangle as two faces
    // back to back.
    void compute();

    // Hands out the hull as new arrays that the caller releases with free(): 3 floats a vertex (list
    // order) and 3 vertex indices a face (list order, the corners 0, 1, 2). 1 on success. A hull without
    // faces (collinear or empty input, or compute not called) gives 0, both counts 0 and null arrays.
    int get_convex_hull(float** vertices_out, int* vertex_count, int** faces_out, int* face_count);

    // Writes the hull to `path` as Wavefront OBJ text: one "v %f %f %f" line per vertex, then one
    // "f %d %d %d" line per face with 1-based vertex numbers, replacing any old file. True when the whole
    // file was written and closed; false, writing nothing, for a hull without faces; false when the file
    // cannot be created or a write fails.
    bool export_obj(const char* path);

    // List maintenance: append at the tail; unlink and free (the head moves on when it is the element,
    // and becomes null with the last element).
    void add_vertex(Chull3D_vertex* v);
    void add_edge(Chull3D_edge* e);
    void add_face(Chull3D_face* f);
    void delete_vertex(Chull3D_vertex* v);
    void delete_edge(Chull3D_edge* e);
    void delete_face(Chull3D_face* f);

    int get_n_vertices() const;
    int get_n_faces() const;
    // The 0-based position of `v` in the vertex list; -1 when absent.
    int get_vertex_index(const Chull3D_vertex* v) const;

    // Exactly whether a, b and c lie on one line.
    static bool are_collinear(const Chull3D_vertex* a, const Chull3D_vertex* b, const Chull3D_vertex* c);
    // The sign of the volume of the tetrahedron (face corners, p): -1 when p lies outside the face's
    // plane (the face is then visible from p), 1 inside, 0 on it (or with a NaN coordinate). Exact.
    static int volume_sign(const Chull3D_face* f, const Chull3D_vertex* p);

    // Steps of compute: the starting faces (0 success; 1 when the points are collinear or coplanar),
    // the addition of one point (1 when it lay outside the hull), the walk over every point, and the
    // cleanup after each addition, which returns the vertex the walk continues with (`next`, or the first
    // remaining vertex after it when `next` was deleted).
    int double_triangle();
    int add_one(Chull3D_vertex* p);
    void construct_hull();
    void clean_edges();
    void clean_faces();
    Chull3D_vertex* clean_vertices(Chull3D_vertex* next);
    Chull3D_vertex* clean_up(Chull3D_vertex* next);

    Chull3D_vertex* vertices = nullptr;
    Chull3D_edge* edges = nullptr;
    Chull3D_face* faces = nullptr;

private:
    friend struct Chull3D_edge;
    friend struct Chull3D_face;

    void delete_all_vertices();

    // The storage of the vertices made from the input points (they need no destructor); other vertices
    // (add_vertex) are freed one by one.
    struct block_release
    {
        void operator()(Chull3D_vertex* block) const { ::operator delete(block); }
    };
    std::unique_ptr<Chull3D_vertex, block_release> m_vertex_block;
    int m_vertex_block_size = 0;

    // Every face's plane in one array, so that looking for a face that a point sees sweeps contiguous
    // memory rather than following the face list: corner 0, and per component the unnormalised normal
    // (corner 1 - corner 0) x (corner 2 - corner 0) in double with the sum of the magnitudes of its two
    // products, which bounds the rounding error of a test. Slots of deleted faces are reused.
    struct plane_entry
    {
        double normal[3];
        double weight[3];
        float origin[3];
        Chull3D_face* face;
    };
    void keep_plane(Chull3D_face* f);
    // volume_sign through the table: the double evaluation where its error bound decides, else exact.
    static inline int plane_sign(const plane_entry& entry, const float p[3]);
    // The exact test, kept out of line so that the double evaluation inlines where it is called.
    static int exact_sign(const plane_entry& entry, const float p[3]);
    Chull3D_face* first_visible_face(const Chull3D_vertex* p) const;
    // Hands every point not yet added to a face it sees; from then on an addition starts from that face.
    void start_conflicts();
    // Moves the points waiting on the visible faces to the cone faces they see.
    void move_conflicts(const Chull3D_vertex* added);

    std::vector<plane_entry> m_planes;
    std::vector<int32_t> m_free_planes;

    // What one addition touched, so that its cleanup visits those elements only instead of every element
    // of the hull: the point being added and whether it lay inside, the visible faces, the horizon and
    // removed edges (in list order), the ends of the deleted edges and the vertices given a cone edge.
    uint64_t m_edges_made = 0;
    Chull3D_vertex* m_adding = nullptr;
    bool m_adding_inside = false;
    std::vector<Chull3D_face*> m_visible_faces;
    std::vector<Chull3D_edge*> m_horizon_edges;
    std::vector<Chull3D_edge*> m_removed_edges;
    std::vector<Chull3D_vertex*> m_removed_ends;
    std::vector<Chull3D_vertex*> m_cone_ends;
    std::vector<Chull3D_face*> m_cone_faces;
    std::vector<Chull3D_edge*> m_candidates;

    // Every point not yet added waits on a face it sees (the hull has volume from the first addition
    // on): its copy sits in the list of that face's table slot, so that moving the points of deleted
    // faces reads contiguous memory, and m_seen_by names the face by the point's wait_index (null once
    // the point lies inside).
    struct waiting_point
    {
        float pos[3];
        int32_t index;
    };
    bool m_conflicts_ready = false;
    std::vector<std::vector<waiting_point>> m_waiting;
    std::vector<Chull3D_face*> m_seen_by;
    std::vector<plane_entry> m_cone_planes;
};

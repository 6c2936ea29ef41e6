#include "core/algo/UTL_chull3d.h"

#include "core/algo/UTL_exact_sign.h"
#include "core/memory/UTL_memory.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <unordered_map>

namespace
{

template <typename T> void list_append(T*& head, T* element)
{
    if (head == nullptr)
    {
        head = element;
        element->next = element;
        element->prev = element;
        return;
    }
    element->next = head;
    element->prev = head->prev;
    head->prev->next = element;
    head->prev = element;
}

template <typename T> void list_unlink(T*& head, T* element)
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
}

template <typename T> void list_delete(T*& head, T* element)
{
    list_unlink(head, element);
    delete element;
}

template <typename T> int list_length(const T* head)
{
    int count = 0;
    if (const T* element = head)
        do
        {
            ++count;
            element = element->next;
        } while (element != head);
    return count;
}

template <typename T> void list_free(T*& head)
{
    while (head != nullptr)
        list_delete(head, head->prev);
}

bool is_visible(const Chull3D_face* face)
{
    return face != nullptr && face->visible;
}

// Positions of the vertices in list order, for the exports; a lookup per corner would make them
// quadratic in the hull's size.
std::unordered_map<const Chull3D_vertex*, int> vertex_positions(const Chull3D_vertex* head)
{
    std::unordered_map<const Chull3D_vertex*, int> positions;
    int index = 0;
    if (const Chull3D_vertex* v = head)
        do
        {
            positions.emplace(v, index++);
            v = v->next;
        } while (v != head);
    return positions;
}

int position_of(const std::unordered_map<const Chull3D_vertex*, int>& positions, const Chull3D_vertex* v)
{
    const auto found = positions.find(v);
    return found == positions.end() ? -1 : found->second;
}

} // namespace

// ---- Elements ----

Chull3D_vertex::Chull3D_vertex(float x, float y, float z) : pos{x, y, z} {}

Chull3D_edge::Chull3D_edge(Chull3D* hull) : serial(hull->m_edges_made++)
{
    hull->add_edge(this);
}

Chull3D_face::Chull3D_face(Chull3D* hull, Chull3D_vertex* a, Chull3D_vertex* b, Chull3D_vertex* c,
                           Chull3D_face* reuse)
{
    for (int i = 0; i < 3; ++i)
        edges[i] = reuse ? reuse->edges[2 - i] : new Chull3D_edge(hull);
    Chull3D_vertex* const corners[3] = {a, b, c};
    for (int i = 0; i < 3; ++i)
    {
        vertices[i] = corners[i];
        edges[i]->ends[0] = corners[i];
        edges[i]->ends[1] = corners[(i + 1) % 3];
        edges[i]->faces[0] = this;
    }
    hull->keep_plane(this);
    hull->add_face(this);
}

Chull3D_face::Chull3D_face(Chull3D* hull, Chull3D_edge* e, Chull3D_vertex* p)
{
    Chull3D_edge* cone[2];
    for (int i = 0; i < 2; ++i)
    {
        Chull3D_vertex* end = e->ends[i];
        if (end->cone_edge == nullptr)
        {
            Chull3D_edge* made = new Chull3D_edge(hull);
            made->ends[0] = end;
            made->ends[1] = p;
            end->cone_edge = made;
            hull->m_cone_ends.push_back(end);
        }
        cone[i] = end->cone_edge;
    }
    edges[0] = e;
    edges[1] = cone[0];
    edges[2] = cone[1];
    make_ccw(e, p);
    for (Chull3D_edge* edge : cone)
        edge->faces[edge->faces[0] == nullptr ? 0 : 1] = this;
    hull->keep_plane(this);
    hull->add_face(this);
    hull->m_cone_faces.push_back(this);
}

void Chull3D_face::make_ccw(Chull3D_edge* e, Chull3D_vertex* p)
{
    const Chull3D_face* seen = e->faces[0]->visible ? e->faces[0] : e->faces[1];
    int i = 0;
    while (seen->vertices[i] != e->ends[0])
        ++i;
    if (seen->vertices[(i + 1) % 3] != e->ends[1])
    {
        vertices[0] = e->ends[1];
        vertices[1] = e->ends[0];
    }
    else
    {
        vertices[0] = e->ends[0];
        vertices[1] = e->ends[1];
        std::swap(edges[1], edges[2]);
    }
    vertices[2] = p;
}

// ---- Hull: lists ----

Chull3D::Chull3D(const float* points, int count)
{
    // A point at infinity (or NaN) has no place on a hull of finite points, and every orientation test
    // involving it would be meaningless.
    int kept = 0;
    for (int i = 0; i < count; ++i)
    {
        const float* p = points + 3 * static_cast<size_t>(i);
        kept += std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
    }
    const int left_out = std::max(count, 0) - kept;
    // The input's vertices share one block, which goes when the hull does.
    static_assert(std::is_trivially_destructible<Chull3D_vertex>::value,
                  "the block is freed without destructors");
    m_vertex_block.reset(
        static_cast<Chull3D_vertex*>(::operator new(sizeof(Chull3D_vertex) * static_cast<size_t>(kept))));
    m_vertex_block_size = kept;
    Chull3D_vertex* at = m_vertex_block.get();
    for (int i = 0; i < count; ++i)
    {
        const float* p = points + 3 * static_cast<size_t>(i);
        if (std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
            add_vertex(new (at++) Chull3D_vertex(p[0], p[1], p[2]));
    }
    if (left_out > 0)
        printf("Chull3D: left out %d points with an infinite or NaN coordinate\n", left_out);
}

Chull3D::~Chull3D()
{
    delete_all_vertices();
    list_free(edges);
    list_free(faces);
}

void Chull3D::add_vertex(Chull3D_vertex* v)
{
    list_append(vertices, v);
}

void Chull3D::add_edge(Chull3D_edge* e)
{
    list_append(edges, e);
}

void Chull3D::add_face(Chull3D_face* f)
{
    list_append(faces, f);
}

void Chull3D::delete_vertex(Chull3D_vertex* v)
{
    list_unlink(vertices, v);
    const Chull3D_vertex* block = m_vertex_block.get();
    if (!(v >= block && v < block + m_vertex_block_size))
        delete v;
}

void Chull3D::delete_edge(Chull3D_edge* e)
{
    list_delete(edges, e);
}

void Chull3D::delete_face(Chull3D_face* f)
{
    if (f->plane_slot >= 0)
    {
        m_planes[f->plane_slot].face = nullptr;
        m_free_planes.push_back(f->plane_slot);
    }
    list_delete(faces, f);
}

int Chull3D::get_n_vertices() const
{
    return list_length(vertices);
}

int Chull3D::get_n_faces() const
{
    return list_length(faces);
}

int Chull3D::get_vertex_index(const Chull3D_vertex* v) const
{
    int index = 0;
    if (const Chull3D_vertex* at = vertices)
        do
        {
            if (at == v)
                return index;
            ++index;
            at = at->next;
        } while (at != vertices);
    return -1;
}

void Chull3D::delete_all_vertices()
{
    while (vertices != nullptr)
        delete_vertex(vertices->prev);
}

// ---- Hull: predicates ----

bool Chull3D::are_collinear(const Chull3D_vertex* a, const Chull3D_vertex* b, const Chull3D_vertex* c)
{
    return UTL_are_collinear_exact(a->pos, b->pos, c->pos);
}

int Chull3D::volume_sign(const Chull3D_face* f, const Chull3D_vertex* p)
{
    return UTL_orient3d_sign(f->vertices[0]->pos, f->vertices[1]->pos, f->vertices[2]->pos, p->pos);
}

// ---- Hull: the table of planes ----

void Chull3D::keep_plane(Chull3D_face* f)
{
    if (f->plane_slot < 0)
    {
        if (m_free_planes.empty())
        {
            f->plane_slot = static_cast<int32_t>(m_planes.size());
            m_planes.emplace_back();
            m_waiting.emplace_back();
        }
        else
        {
            f->plane_slot = m_free_planes.back();
            m_free_planes.pop_back();
        }
    }
    plane_entry& entry = m_planes[f->plane_slot];
    entry.face = f;
    double u[3], v[3];
    for (int k = 0; k < 3; ++k)
    {
        entry.origin[k] = f->vertices[0]->pos[k];
        u[k] = static_cast<double>(f->vertices[1]->pos[k]) - f->vertices[0]->pos[k];
        v[k] = static_cast<double>(f->vertices[2]->pos[k]) - f->vertices[0]->pos[k];
    }
    for (int i = 0; i < 3; ++i)
    {
        const int j = (i + 1) % 3, k = (i + 2) % 3;
        const double first = u[j] * v[k], second = u[k] * v[j];
        entry.normal[i] = first - second;
        entry.weight[i] = std::fabs(first) + std::fabs(second);
    }
}

// The volume is (corner 0 - p) . normal: in double precision this has the shape of the classic orientation
// determinant, whose rounding error stays below (7 + 56 e) e times its permanent (e = 2^-53). Within that
// bound the exact test decides.
inline int Chull3D::plane_sign(const plane_entry& entry, const float p[3])
{
    const double wx = static_cast<double>(entry.origin[0]) - p[0];
    const double wy = static_cast<double>(entry.origin[1]) - p[1];
    const double wz = static_cast<double>(entry.origin[2]) - p[2];
    const double volume = wx * entry.normal[0] + wy * entry.normal[1] + wz * entry.normal[2];
    const double permanent =
        std::fabs(wx) * entry.weight[0] + std::fabs(wy) * entry.weight[1] + std::fabs(wz) * entry.weight[2];
    constexpr double bound = (7.0 + 56.0 * (DBL_EPSILON / 2)) * (DBL_EPSILON / 2);
    if (volume > bound * permanent)
        return 1;
    if (volume < -bound * permanent)
        return -1;
    return exact_sign(entry, p);
}

int Chull3D::exact_sign(const plane_entry& entry, const float p[3])
{
    const Chull3D_face* f = entry.face;
    return UTL_orient3d_sign(f->vertices[0]->pos, f->vertices[1]->pos, f->vertices[2]->pos, p);
}

Chull3D_face* Chull3D::first_visible_face(const Chull3D_vertex* p) const
{
    for (const plane_entry& entry : m_planes)
        if (entry.face && plane_sign(entry, p->pos) < 0)
            return entry.face;
    return nullptr;
}

// ---- Hull: the points waiting on faces ----

// Called once the hull encloses a volume: from then on a point lies outside the hull exactly when it sees
// one of its faces, and it stays outside until it is added or a face it sees is deleted.
void Chull3D::start_conflicts()
{
    int32_t index = 0;
    Chull3D_vertex* v = vertices;
    do
    {
        if (!v->processed)
        {
            v->wait_index = index++;
            Chull3D_face* seen = first_visible_face(v);
            m_seen_by.push_back(seen);
            if (seen)
                m_waiting[seen->plane_slot].push_back({{v->pos[0], v->pos[1], v->pos[2]}, v->wait_index});
        }
        v = v->next;
    } while (v != vertices);
    m_conflicts_ready = true;
}

// A point that saw a deleted face and lies outside the new hull sees one of the cone faces: the faces it
// sees form one patch, which reaches from the deleted face across the horizon; at a horizon edge both
// faces beside it are seen, and so is the cone face between them, whose outward normal lies between
// theirs. A point that sees no cone face lies inside for good, since the hull only grows.
void Chull3D::move_conflicts(const Chull3D_vertex* added)
{
    m_cone_planes.clear();
    for (const Chull3D_face* f : m_cone_faces)
        m_cone_planes.push_back(m_planes[f->plane_slot]);
    const size_t cones = m_cone_planes.size();
    for (const Chull3D_face* f : m_visible_faces)
    {
        std::vector<waiting_point>& list = m_waiting[f->plane_slot];
        for (const waiting_point& w : list)
        {
            if (w.index == added->wait_index)
                continue;
            Chull3D_face* seen = nullptr;
            for (size_t i = 0; i < cones; ++i)
                if (plane_sign(m_cone_planes[i], w.pos) < 0)
                {
                    seen = m_cone_planes[i].face;
                    m_waiting[seen->plane_slot].push_back(w);
                    break;
                }
            m_seen_by[w.index] = seen;
        }
        // The first faces hold most points; their slots need not keep that room.
        if (list.capacity() > 4096)
            std::vector<waiting_point>().swap(list);
        else
            list.clear();
    }
}

// ---- Hull: construction ----

int Chull3D::double_triangle()
{
    Chull3D_vertex* p0 = vertices;
    if (p0 == nullptr)
        return 1;
    while (are_collinear(p0, p0->next, p0->next->next))
    {
        p0 = p0->next;
        if (p0 == vertices)
        {
            printf("All the vertices are collinear\n");
            return 1;
        }
    }
    Chull3D_vertex* p1 = p0->next;
    Chull3D_vertex* p2 = p1->next;
    p0->processed = p1->processed = p2->processed = 1;

    Chull3D_face* f0 = new Chull3D_face(this, p0, p1, p2, nullptr);
    Chull3D_face* f1 = new Chull3D_face(this, p2, p1, p0, f0);
    // The two faces share their edges, which end with the faces (f1, f0).
    for (Chull3D_edge* e : f0->edges)
        e->faces[1] = f1;
    for (Chull3D_edge* e : f1->edges)
        e->faces[1] = f0;

    Chull3D_vertex* p3 = p2->next;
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

// The faces a point outside a convex hull sees form one connected patch (faces in one plane share their
// verdict): any face of it found in the table of planes leads to the rest across edges.
int Chull3D::add_one(Chull3D_vertex* p)
{
    m_adding = p;
    Chull3D_face* first =
        m_conflicts_ready && p->wait_index >= 0 ? m_seen_by[p->wait_index] : first_visible_face(p);
    m_adding_inside = first == nullptr;
    if (first == nullptr)
    {
        p->on_hull = 0;
        return 0;
    }
    first->visible = 1;
    m_visible_faces.push_back(first);
    for (size_t i = 0; i < m_visible_faces.size(); ++i)
        for (const Chull3D_edge* e : m_visible_faces[i]->edges)
            for (Chull3D_face* neighbour : e->faces)
                if (neighbour && !neighbour->visible &&
                    plane_sign(m_planes[neighbour->plane_slot], p->pos) < 0)
                {
                    neighbour->visible = 1;
                    m_visible_faces.push_back(neighbour);
                }
    // Only edges of visible faces can be removed or on the horizon. Taken in list order (ascending
    // serial), they are handled as a walk over the whole edge list would handle them; the cone edges
    // made meanwhile border no visible face.
    std::vector<Chull3D_edge*>& candidates = m_candidates;
    candidates.clear();
    for (const Chull3D_face* f : m_visible_faces)
        candidates.insert(candidates.end(), f->edges, f->edges + 3);
    std::sort(candidates.begin(), candidates.end(),
              [](const Chull3D_edge* a, const Chull3D_edge* b) { return a->serial < b->serial; });
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    for (Chull3D_edge* e : candidates)
    {
        if (is_visible(e->faces[0]) && is_visible(e->faces[1]))
        {
            e->removed = 1;
            m_removed_edges.push_back(e);
        }
        else
        {
            e->cone_face = new Chull3D_face(this, e, p);
            m_horizon_edges.push_back(e);
        }
    }
    if (m_conflicts_ready)
        move_conflicts(p);
    m_cone_faces.clear();
    return 1;
}

// The horizon and removed edges are exactly the edges with a cone face or the removed flag; deleting
// elements in any order leaves the same list.
void Chull3D::clean_edges()
{
    for (Chull3D_edge* e : m_horizon_edges)
    {
        e->faces[e->faces[0]->visible ? 0 : 1] = e->cone_face;
        e->cone_face = nullptr;
    }
    for (Chull3D_edge* e : m_removed_edges)
    {
        m_removed_ends.insert(m_removed_ends.end(), e->ends, e->ends + 2);
        delete_edge(e);
    }
    m_horizon_edges.clear();
    m_removed_edges.clear();
}

void Chull3D::clean_faces()
{
    for (Chull3D_face* f : m_visible_faces)
        delete_face(f);
    m_visible_faces.clear();
}

// Only the vertices this addition touched can leave the hull: the added point when it lay inside, and
// ends of deleted edges. Such an end stays exactly when it lies on the horizon (it then has a cone edge):
// otherwise every face around it was visible and every edge from it deleted.
Chull3D_vertex* Chull3D::clean_vertices(Chull3D_vertex* next)
{
    std::vector<Chull3D_vertex*> doomed;
    for (Chull3D_vertex* v : m_removed_ends)
        if (v->processed && v->cone_edge == nullptr)
            doomed.push_back(v);
    if (m_adding && m_adding_inside && m_adding->processed)
        doomed.push_back(m_adding);
    std::sort(doomed.begin(), doomed.end());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());

    while (next && std::binary_search(doomed.begin(), doomed.end(), next))
        next = next->next;
    for (Chull3D_vertex* v : doomed)
        delete_vertex(v);
    for (Chull3D_vertex* v : m_cone_ends)
    {
        v->cone_edge = nullptr;
        v->on_hull = 0;
    }
    m_removed_ends.clear();
    m_cone_ends.clear();
    m_adding = nullptr;
    return vertices ? next : nullptr;
}

Chull3D_vertex* Chull3D::clean_up(Chull3D_vertex* next)
{
    clean_edges();
    clean_faces();
    return clean_vertices(next);
}

void Chull3D::construct_hull()
{
    Chull3D_vertex* v = vertices;
    while (v != nullptr)
    {
        Chull3D_vertex* s = v->next;
        if (!v->processed)
        {
            v->processed = 1;
            const bool outside = add_one(v) == 1;
            s = clean_up(s);
            if (outside && !m_conflicts_ready && s != nullptr)
                start_conflicts();
        }
        if (s == nullptr || s == vertices)
            return;
        v = s;
    }
}

void Chull3D::compute()
{
    if (double_triangle() != 0 && faces == nullptr)
    {
        // No starting triangle: a line (or nothing) has no hull, and adding a point needs a face.
        delete_all_vertices();
        return;
    }
    construct_hull();
}

// ---- Hull: results ----

int Chull3D::get_convex_hull(float** vertices_out, int* vertex_count, int** faces_out, int* face_count)
{
    *vertices_out = nullptr;
    *faces_out = nullptr;
    *vertex_count = 0;
    *face_count = 0;
    const int n_vertices = get_n_vertices();
    const int n_faces = get_n_faces();
    if (n_faces == 0)
        return 0;
    float* points = static_cast<float*>(malloc_retry(sizeof(float) * 3 * static_cast<size_t>(n_vertices)));
    int* corners = static_cast<int*>(malloc_retry(sizeof(int) * 3 * static_cast<size_t>(n_faces)));
    float* out = points;
    const Chull3D_vertex* v = vertices;
    do
    {
        out = std::copy(v->pos, v->pos + 3, out);
        v = v->next;
    } while (v != vertices);
    const auto positions = vertex_positions(vertices);
    int* corner = corners;
    const Chull3D_face* f = faces;
    do
    {
        for (const Chull3D_vertex* at : f->vertices)
            *corner++ = position_of(positions, at);
        f = f->next;
    } while (f != faces);
    *vertices_out = points;
    *faces_out = corners;
    *vertex_count = n_vertices;
    *face_count = n_faces;
    return 1;
}

bool Chull3D::export_obj(const char* path)
{
    if (faces == nullptr)
        return false;
    FILE* file = fopen(path, "w");
    if (file == nullptr)
        return false;
    bool written = true;
    const Chull3D_vertex* v = vertices;
    do
    {
        written = fprintf(file, "v %f %f %f\n", v->pos[0], v->pos[1], v->pos[2]) > 0 && written;
        v = v->next;
    } while (v != vertices);
    const auto positions = vertex_positions(vertices);
    const Chull3D_face* f = faces;
    do
    {
        written = fprintf(file, "f %d %d %d\n", position_of(positions, f->vertices[0]) + 1,
                          position_of(positions, f->vertices[1]) + 1,
                          position_of(positions, f->vertices[2]) + 1) > 0 &&
                  written;
        f = f->next;
    } while (f != faces);
    return fclose(file) == 0 && written;
}

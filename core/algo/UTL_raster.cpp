/*
 * Byte-raster utilities: one counting pass of a radix sort, repainting of set cells, and erosion
 * that peels a region down to a thin skeleton. The erosion walks a queue seeded with every border
 * cell. A queued cell is kept when removing it could cut or open the region. Otherwise it is
 * cleared, its surviving eight-neighbours' values rise, and its four-neighbours that just stopped
 * being interior join the queue.
 */
#include "core/algo/UTL_raster.h"

#include <algorithm>
#include <cstdio>

void UTL_radix_sort(const unsigned int* src, unsigned int* dst, int count, int shift)
{
    if (count <= 0)
        return;
    const unsigned int bits = static_cast<unsigned int>(shift) % 32u;
    int start[256] = {};
    // Counts per byte, then an exclusive prefix sum turns counts into first output slots.
    // Placement keeps input order among equal bytes, so the pass is stable. For example, 4660 at
    // shift 8 lands in bucket 18.
    for (int i = 0; i < count; ++i)
        ++start[(src[i] >> bits) & 255u];
    int offset = 0;
    for (int& slot : start)
    {
        const int here = slot;
        slot = offset;
        offset += here;
    }
    for (int i = 0; i < count; ++i)
        dst[start[(src[i] >> bits) & 255u]++] = src[i];
}

void UTL_set_paint_to(int width, int height, unsigned char* raster, unsigned char value)
{
    if (width <= 0 || height <= 0)
        return;
    const long long cells = static_cast<long long>(width) * height;
    // Clear cells stay clear, and a value of 0 clears the raster.
    for (long long i = 0; i < cells; ++i)
        if (raster[i] != 0)
            raster[i] = value;
}

namespace
{
// The raster seen through its edges: cells outside read as clear.
struct eroding_raster
{
    int width;
    int height;
    unsigned char* cells;

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    bool set(int x, int y) const { return inside(x, y) && cells[y * width + x] != 0; }
    // Border means set with at least one clear four-neighbour; cells beyond the edge count as
    // clear.
    bool border(int x, int y) const
    {
        return set(x, y) && !(set(x - 1, y) && set(x + 1, y) && set(x, y - 1) && set(x, y + 1));
    }
    bool interior(int x, int y) const { return set(x, y) && !border(x, y); }
};
} // namespace

// A cell stays when removing it could cut the region or open a corner: a horizontal or vertical
// bridge, or two four-neighbours around a clear diagonal.
static bool holds_together(const eroding_raster& r, int x, int y)
{
    auto s = [&](int dx, int dy) { return r.set(x + dx, y + dy); };
    const bool left = s(-1, 0), right = s(1, 0), below = s(0, -1), above = s(0, 1);
    if (left && right && !(s(-1, 1) && s(0, 1) && s(1, 1)) && !(s(-1, -1) && s(0, -1) && s(1, -1)))
        return true;
    if (below && above && !(s(-1, -1) && s(-1, 0) && s(-1, 1)) && !(s(1, -1) && s(1, 0) && s(1, 1)))
        return true;
    return (left && above && !s(-1, 1)) || (left && below && !s(-1, -1)) || (right && above && !s(1, 1)) ||
           (right && below && !s(1, -1));
}

static void remove_cell(eroding_raster& r, int x, int y, std::vector<int>& queue)
{
    static const int four[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    bool was_interior[4];
    // Interior status is read before clearing, because those neighbours become border now and must
    // be queued.
    for (int d = 0; d < 4; ++d)
        was_interior[d] = r.interior(x + four[d][0], y + four[d][1]);
    unsigned char& cell = r.cells[y * r.width + x];
    const int old_value = cell;
    cell = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (r.set(x + dx, y + dy))
            {
                unsigned char& n = r.cells[(y + dy) * r.width + x + dx];
                // Each set eight-neighbour takes the larger of its own value plus one and the
                // removed value, capped at 255. Removing a 3 next to a 1 gives 3; next to a 5 it
                // gives 6.
                n = static_cast<unsigned char>(std::min(255, std::max(n + 1, old_value)));
            }
    for (int d = 0; d < 4; ++d)
        if (was_interior[d])
            queue.push_back((y + four[d][1]) * r.width + x + four[d][0]);
}

void UTL_erode_buffer(int width, int height, unsigned char* raster, std::vector<int>& kept)
{
    if (width <= 0 || height <= 0)
        return;
    if (static_cast<long long>(width) * height > UTL_raster_max_cells)
    {
        printf("UTL_erode_buffer: refused a raster of %d x %d cells: its cells outnumber an int\n", width,
               height);
        return;
    }
    eroding_raster r{width, height, raster};
    std::vector<int> queue;
    // Cells are only ever cleared, so a cell becomes border once and is queued at most once; the
    // reservation covers the whole queue.
    queue.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (r.border(x, y))
                queue.push_back(y * width + x);
    // The queue grows during the loop, so it is walked by index. A kept cell is never examined
    // again, even if its neighbours go later.
    for (size_t next = 0; next < queue.size(); ++next)
    {
        const int x = queue[next] % width;
        const int y = queue[next] / width;
        if (holds_together(r, x, y))
            kept.push_back(queue[next]);
        else
            remove_cell(r, x, y, queue);
    }
}

/*
 * Packs rows of 32-bit pixels into run-length streams, one chunk at a time, and decodes rectangles
 * of such streams in three ways: a plain copy, an alpha blend over the destination, and a
 * per-channel scaling of one stream by factors taken from a second. rle_reader walks a stream
 * whole packet by whole packet for the skips. rle_packet holds the packet under a reader and hands
 * out its pixels one at a time. Every decoder skips `first_skip` pixels, decodes `width` pixels of
 * each row, then skips `row_skip` before the next row. Skips and loads consume whole packets, so
 * these counts only line up when they fall on chunk boundaries.
 */
#include "core/TEX/TEX_rle.h"

#include "core/memory/UTL_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

// Words are copied through memcpy: streams and pixel buffers may lie at any address.

namespace
{

int32_t word_at(const unsigned char* p)
{
    int32_t w;
    memcpy(&w, p, 4);
    return w;
}

void put_word(unsigned char* p, int32_t w)
{
    memcpy(p, &w, 4);
}

// Emits the pixels of one chunk, from `p` to `end`, as literal and repeat packets.
void pack_chunk(const int32_t* p, const int32_t* end, std::vector<int32_t>& words)
{
    // A literal is emitted only when it holds pixels: first the count word, then the pixels
    // themselves.
    auto literal = [&](const int32_t* from, const int32_t* to)
    {
        if (from >= to)
            return;
        words.push_back(static_cast<int32_t>(to - from));
        words.insert(words.end(), from, to);
    };
    // Only three or more equal pixels in a row become a repeat; pairs stay inside literals.
    // Example: A A B B B C packs as 2 A A, -3 B, 1 C.
    while (p < end)
    {
        if (end - p < 3)
        {
            literal(p, end);
            return;
        }
        const int32_t* q = p;
        while (q < end - 2 && !(q[0] == q[1] && q[1] == q[2]))
            ++q;
        // No triple starts before the last two pixels, so everything that is left goes out as one
        // literal.
        if (q >= end - 2)
        {
            literal(p, end);
            return;
        }
        literal(p, q);
        // The run is known to hold at least three pixels; this extends it for as long as the
        // pixels stay equal.
        const int32_t* run_end = q + 1;
        while (run_end < end && *run_end == *q)
            ++run_end;
        words.push_back(static_cast<int32_t>(-(run_end - q)));
        words.push_back(*q);
        p = run_end;
    }
}

// A read position in a stream, walking whole packets.
struct rle_reader
{
    const unsigned char* p;
    bool ended = false;

    // Packets are taken whole. Skipping 3 pixels at a repeat packet of 5 consumes all 5. At the
    // end word, `p` stays on that word, and later skips and loads stop there.
    void skip(int n)
    {
        while (n > 0 && !ended)
        {
            const int32_t c = word_at(p);
            if (c == 0)
                ended = true;
            else if (c > 0)
            {
                // A literal of c pixels takes c + 1 words (its count plus its pixels); a repeat
                // always takes 2 words.
                p += 4 * (static_cast<size_t>(c) + 1);
                n -= c;
            }
            else
            {
                p += 8;
                n += c;
            }
        }
    }
};

// The packet under a reader: literal (pixels at `lit`) or repeat (`value`), with its pixels left.
struct rle_packet
{
    bool repeat = false;
    int left = 0;
    const unsigned char* lit = nullptr;
    int32_t value = 0;

    // Loads the next packet; false (the reader marked ended) at the end word.
    bool load(rle_reader& r)
    {
        const int32_t c = word_at(r.p);
        if (c == 0)
        {
            r.ended = true;
            return false;
        }
        repeat = c < 0;
        left = repeat ? -c : c;
        if (repeat)
        {
            value = word_at(r.p + 4);
            r.p += 8;
        }
        else
        {
            lit = r.p + 4;
            r.p += 4 * (static_cast<size_t>(c) + 1);
        }
        return true;
    }

    // `i` counts from the packet's current position, which advance() moves only for literals; a
    // repeat keeps returning the same value.
    int32_t pixel(int i) const { return repeat ? value : word_at(lit + 4 * static_cast<size_t>(i)); }

    void advance(int n)
    {
        left -= n;
        if (!repeat)
            lit += 4 * static_cast<size_t>(n);
    }
};

// A count of zero or less writes nothing. This happens when a row was already complete.
void fill_zero(unsigned char* dst, int pixels)
{
    if (pixels > 0)
        memset(dst, 0, 4 * static_cast<size_t>(pixels));
}

void blend_pixel(unsigned char* d, int32_t word, int opacity)
{
    unsigned char s[4];
    memcpy(s, &word, 4);
    // Source alpha of 0 leaves the destination untouched.
    const int a = s[3];
    if (a == 0)
        return;
    // Example: alpha 255 at opacity 256 gives k = 256, so the colour is replaced. Alpha 127 gives
    // k = 128, an even mix. Alpha adds up and saturates at 255.
    const int k = ((a + 1) * opacity) >> 8;
    const int inv = 256 - k;
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<unsigned char>((d[c] * inv + s[c] * k) >> 8);
    d[3] = static_cast<unsigned char>(std::min(d[3] + a, 255));
}

} // namespace

int TEX_pack_image_rle(const TEX_image_desc& desc, const unsigned char* pixels, int row_width, int rows,
                       int chunk_width, unsigned char*& out)
{
    std::vector<int32_t> words;
    // Only whole chunks are packed. `taken` is the number of source pixels read from each row, and
    // the source stride is `taken` plus `pad` / 4 words.
    const int chunks = row_width / chunk_width;
    const int taken = std::min(desc.width, chunks * chunk_width);
    const size_t row_words = static_cast<size_t>(taken) + desc.pad / 4;
    std::vector<int32_t> row(desc.width > 0 ? desc.width : 0);
    for (int y = 0; y < desc.height; ++y)
    {
        memcpy(row.data(), pixels + y * row_words * 4, 4 * static_cast<size_t>(taken));
        for (int k = 0; k < chunks; ++k)
        {
            const int first = k * chunk_width;
            // The pixels of chunk k that lie inside `taken`. Example with chunk_width 64 and taken
            // 100: chunk 0 has 64, chunk 1 has 36 followed by a zero repeat of 28, and chunk 2 has
            // none (-28 is clamped to 0), so it is all one zero repeat.
            const int inside = std::max(0, std::min(taken, first + chunk_width) - first);
            pack_chunk(row.data() + first, row.data() + first + inside, words);
            if (inside < chunk_width)
            {
                // The zero padding is always a single repeat packet, even when it is only 1 or 2
                // pixels long.
                words.push_back(-(chunk_width - inside));
                words.push_back(0);
            }
        }
    }
    // A stream that covers every one of `rows` rows has no end word, so decoders stop by their own
    // row count.
    if (desc.height < rows)
        words.push_back(0);
    // At least one word is allocated, so an empty stream still yields a buffer the caller can
    // free.
    out = static_cast<unsigned char*>(malloc_retry(std::max<size_t>(words.size(), 1) * 4));
    if (!words.empty())
        memcpy(out, words.data(), words.size() * 4);
    return static_cast<int>(words.size());
}

void TEX_unpack_image_rle(const unsigned char* stream, int first_skip, int row_skip, int width, int height,
                          unsigned char* dst)
{
    rle_reader r{stream};
    r.skip(first_skip);
    for (int y = 0; y < height; ++y)
    {
        unsigned char* out = dst + static_cast<size_t>(y) * width * 4;
        int done = 0;
        // Each row starts with a fresh packet. Rows of whole chunks end on packet boundaries.
        rle_packet packet;
        while (done < width && !r.ended && packet.load(r))
        {
            // A packet is consumed whole; only the pixels that fit the row are written.
            const int n = std::min(packet.left, width - done);
            for (int i = 0; i < n; ++i)
                put_word(out + 4 * static_cast<size_t>(done + i), packet.pixel(i));
            // `done` moves by the whole packet. Pixels past the row's width are dropped, because
            // the reader is already past that packet.
            done += packet.left;
        }
        if (done < width)
            fill_zero(out + 4 * static_cast<size_t>(done), width - done);
        // No skip after the last row, so the reader is left just after the decoded rectangle.
        if (y + 1 < height && row_skip > 0)
            r.skip(row_skip);
    }
}

void TEX_unpack_composite_rle(const unsigned char* stream, int first_skip, int row_skip, int width,
                              int height, unsigned char* dst, int opacity)
{
    // Opacity 0 would blend nothing, so the destination is returned untouched.
    if (opacity == 0)
        return;
    rle_reader r{stream};
    r.skip(first_skip);
    for (int y = 0; y < height && !r.ended; ++y)
    {
        unsigned char* out = dst + static_cast<size_t>(y) * width * 4;
        int done = 0;
        rle_packet packet;
        while (done < width && packet.load(r))
        {
            const int n = std::min(packet.left, width - done);
            // A repeat packet whose word is 0 or whose top byte is 0 is passed over as a whole
            // without touching the destination.
            if (!(packet.repeat && (packet.value == 0 || (static_cast<uint32_t>(packet.value) >> 24) == 0)))
                for (int i = 0; i < n; ++i)
                    blend_pixel(out + 4 * static_cast<size_t>(done + i), packet.pixel(i), opacity);
            done += packet.left;
        }
        // After the end word the remaining rows of `dst` keep their contents.
        if (r.ended)
            return;
        if (y + 1 < height && row_skip > 0)
            r.skip(row_skip);
    }
}

namespace
{

// `m[k]` holds the four channel weights for byte k of B's pixel, and `bias` holds one offset per
// channel. Example: 256 on the diagonal and a zero bias give f[c] = b[c].
struct mix_matrix
{
    const int* m[4];
    const int* bias;

    // The four channel factors for B's pixel `word`, each clamped to 0..256.
    void factors(int32_t word, int f[4]) const
    {
        unsigned char b[4];
        memcpy(b, &word, 4);
        for (int c = 0; c < 4; ++c)
        {
            int sum = bias[c];
            for (int k = 0; k < 4; ++k)
                sum += (b[k] * m[k][c]) >> 8;
            f[c] = std::min(std::max(sum, 0), 256);
        }
    }
};

// A factor of 256 keeps A's byte as it is. Example: f = 255 and a = 200 give (255 * 200) >> 8 =
// 199.
void write_scaled(unsigned char* d, int32_t a_word, const int f[4])
{
    unsigned char a[4];
    memcpy(a, &a_word, 4);
    for (int c = 0; c < 4; ++c)
        d[c] = static_cast<unsigned char>((f[c] * a[c]) >> 8);
}

// One segment of a row, `n` pixels within the current packets of A and B.
void mix_segment(rle_packet& pa, rle_packet& pb, const mix_matrix& mix, unsigned char* out, int n)
{
    // A zero repeat in A needs no factors: its output is zero whatever B holds.
    if (pa.repeat && pa.value == 0)
    {
        fill_zero(out, n);
        return;
    }
    int f[4];
    // A repeat in B gives the same factors for every pixel of the segment, so they are computed
    // once.
    if (pb.repeat)
        mix.factors(pb.value, f);
    for (int i = 0; i < n; ++i)
    {
        if (!pb.repeat)
            mix.factors(pb.pixel(i), f);
        write_scaled(out + 4 * static_cast<size_t>(i), pa.pixel(i), f);
    }
}

void mix_row(rle_reader& ra, rle_reader& rb, const mix_matrix& mix, unsigned char* out, int width)
{
    rle_packet pa, pb;
    int done = 0;
    while (done < width)
    {
        // A has no pixels left, so the rest of the row is zero.
        if (pa.left <= 0 && (ra.ended || !pa.load(ra)))
        {
            fill_zero(out + 4 * static_cast<size_t>(done), width - done);
            return;
        }
        // Once B ends, load() sets `ended` and `pb.left` stays at 0 or below, which selects the
        // copy branch.
        if (pb.left <= 0 && !rb.ended)
            pb.load(rb);
        int n = std::min(pa.left, width - done);
        if (rb.ended)
        {
            for (int i = 0; i < n; ++i)
                put_word(out + 4 * static_cast<size_t>(done + i), pa.pixel(i));
        }
        else
        {
            // A segment stops where either packet runs out, so the packet boundaries of A and B
            // need not match. A partly used packet carries over within the row.
            n = std::min(n, pb.left);
            mix_segment(pa, pb, mix, out + 4 * static_cast<size_t>(done), n);
            pb.advance(n);
        }
        pa.advance(n);
        done += n;
    }
}

} // namespace

void TEX_unpack_multi_mix_rle(const unsigned char* stream_a, const unsigned char* stream_b, int first_skip,
                              int row_skip, int width, int height, unsigned char* dst, const int* m0,
                              const int* m1, const int* m2, const int* m3, const int* bias)
{
    const mix_matrix mix{{m0, m1, m2, m3}, bias};
    rle_reader ra{stream_a};
    rle_reader rb{stream_b};
    ra.skip(first_skip);
    // Both streams skip the same counts, so they are expected to share one chunk layout.
    rb.skip(first_skip);
    for (int y = 0; y < height; ++y)
    {
        mix_row(ra, rb, mix, dst + static_cast<size_t>(y) * width * 4, width);
        if (y + 1 < height && row_skip > 0)
        {
            ra.skip(row_skip);
            rb.skip(row_skip);
        }
    }
}

void TEX_pack_rgba(const unsigned char* p0, const unsigned char* p1, const unsigned char* p2,
                   const unsigned char* p3, int count, unsigned char* out)
{
    const unsigned char* planes[4] = {p0, p1, p2, p3};
    for (int i = 0; i < count; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * static_cast<size_t>(i) + j] = planes[j] ? planes[j][i] : 0;
}

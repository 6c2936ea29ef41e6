#include "core/files/UTL_md5.h"

#include <cstring>

// Payloads of many megabytes are hashed whole on the pipeline's worker threads, so the block function
// is written out step by step and whole blocks are hashed straight from the caller's buffer; only the
// bytes of an incomplete block pass through the context's buffer.

static inline uint32_t load_le32(const unsigned char* p)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    uint32_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
#else
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
#endif
}

static inline void store_le32(unsigned char* p, uint32_t word)
{
    p[0] = static_cast<unsigned char>(word);
    p[1] = static_cast<unsigned char>(word >> 8);
    p[2] = static_cast<unsigned char>(word >> 16);
    p[3] = static_cast<unsigned char>(word >> 24);
}

static inline uint32_t rotl(uint32_t x, int s)
{
    return (x << s) | (x >> (32 - s));
}

// Three of the round functions, in forms that need one operation less than the textbook ones (the
// second round's is MD5_STEP_G's).
static inline uint32_t fun_f(uint32_t x, uint32_t y, uint32_t z)
{
    return z ^ (x & (y ^ z));
}
static inline uint32_t fun_h(uint32_t x, uint32_t y, uint32_t z)
{
    return x ^ (y ^ z);
}
static inline uint32_t fun_i(uint32_t x, uint32_t y, uint32_t z)
{
    return y ^ (x | ~z);
}

// The word and the constant are added to `a` first: they do not wait for `b`, the result of the step
// before, so only the round function, one addition, the rotation and the last addition do.
#define MD5_STEP(f, a, b, c, d, x, t, s)                                                                     \
    a += (x) + (t);                                                                                          \
    a += f(b, c, d);                                                                                         \
    a = rotl(a, s) + b

// The second round's function as two terms that never both have a bit set, so their sum is their OR; the
// term without `b` is added before `b` is known.
#define MD5_STEP_G(a, b, c, d, x, t, s)                                                                      \
    a += (x) + (t);                                                                                          \
    a += c & ~d;                                                                                             \
    a += b & d;                                                                                              \
    a = rotl(a, s) + b

// The compression function over one 64-byte block, taken as sixteen little-endian words.
static inline __attribute__((always_inline)) void Transform(uint32_t state[4], const unsigned char* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = load_le32(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

    MD5_STEP(fun_f, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(fun_f, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(fun_f, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(fun_f, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(fun_f, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(fun_f, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(fun_f, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(fun_f, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(fun_f, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(fun_f, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(fun_f, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(fun_f, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(fun_f, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(fun_f, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(fun_f, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(fun_f, b, c, d, a, x[15], 0x49b40821, 22);

    MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    MD5_STEP(fun_h, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(fun_h, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(fun_h, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(fun_h, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(fun_h, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(fun_h, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(fun_h, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(fun_h, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(fun_h, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(fun_h, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(fun_h, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(fun_h, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(fun_h, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(fun_h, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(fun_h, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(fun_h, b, c, d, a, x[2], 0xc4ac5665, 23);

    MD5_STEP(fun_i, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(fun_i, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(fun_i, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(fun_i, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(fun_i, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(fun_i, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(fun_i, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(fun_i, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(fun_i, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(fun_i, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(fun_i, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(fun_i, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(fun_i, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(fun_i, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(fun_i, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(fun_i, b, c, d, a, x[9], 0xeb86d391, 21);

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

#undef MD5_STEP
#undef MD5_STEP_G

void MD5Init(MD5Context* ctx)
{
    std::memset(ctx, 0, sizeof(*ctx));
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
}

static void add_bit_count(MD5Context* ctx, uint32_t bytes)
{
    const uint64_t bits = (uint64_t(ctx->bits[1]) << 32 | ctx->bits[0]) + uint64_t(bytes) * 8;
    ctx->bits[0] = static_cast<uint32_t>(bits);
    ctx->bits[1] = static_cast<uint32_t>(bits >> 32);
}

void MD5Update(MD5Context* ctx, const void* data, uint16_t length)
{
    const unsigned char* in = static_cast<const unsigned char*>(data);
    uint32_t left = length;
    uint32_t used = (ctx->bits[0] >> 3) & 63;
    add_bit_count(ctx, left);

    if (used != 0)
    {
        const uint32_t room = 64 - used;
        if (left < room)
        {
            std::memcpy(ctx->buffer + used, in, left);
            return;
        }
        std::memcpy(ctx->buffer + used, in, room);
        Transform(ctx->state, ctx->buffer);
        in += room;
        left -= room;
    }
    // A local copy of the state, which the input bytes cannot alias, stays in registers from block to block.
    uint32_t state[4] = {ctx->state[0], ctx->state[1], ctx->state[2], ctx->state[3]};
    for (; left >= 64; in += 64, left -= 64)
        Transform(state, in);
    std::memcpy(ctx->state, state, sizeof(state));
    if (left != 0)
        std::memcpy(ctx->buffer, in, left);
}

void MD5UpdateWide(MD5Context* ctx, const char* data, int length)
{
    const uint16_t piece_max = 65535;
    while (length > 0)
    {
        const uint16_t piece = length > piece_max ? piece_max : static_cast<uint16_t>(length);
        MD5Update(ctx, data, piece);
        data += piece;
        length -= piece;
    }
}

void MD5Final(MD5Context* ctx)
{
    const uint32_t saved_bits[2] = {ctx->bits[0], ctx->bits[1]};
    const uint32_t used = (ctx->bits[0] >> 3) & 63;

    ctx->buffer[used] = 0x80;
    if (used + 1 > 56)
    {
        std::memset(ctx->buffer + used + 1, 0, 64 - (used + 1));
        Transform(ctx->state, ctx->buffer);
        std::memset(ctx->buffer, 0, 56);
    }
    else
    {
        std::memset(ctx->buffer + used + 1, 0, 56 - (used + 1));
    }
    store_le32(ctx->buffer + 56, saved_bits[0]);
    store_le32(ctx->buffer + 60, saved_bits[1]);
    Transform(ctx->state, ctx->buffer);

    for (int i = 0; i < 4; ++i)
        store_le32(ctx->digest + 4 * i, ctx->state[i]);
}

std::string md5_sig_text(const MD5Context* ctx)
{
    static const char hex[] = "0123456789abcdef";
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i)
    {
        text[2 * i] = hex[ctx->digest[i] >> 4];
        text[2 * i + 1] = hex[ctx->digest[i] & 15];
    }
    return text;
}

std::string md5_it(const std::string& text)
{
    MD5Context ctx;
    MD5Init(&ctx);
    // Texts of 2 GiB and more are fed in pieces the wide routine accepts.
    const size_t chunk_max = 1u << 30;
    for (size_t done = 0; done < text.size();)
    {
        const size_t piece = text.size() - done < chunk_max ? text.size() - done : chunk_max;
        MD5UpdateWide(&ctx, text.data() + done, static_cast<int>(piece));
        done += piece;
    }
    MD5Final(&ctx);
    return md5_sig_text(&ctx);
}

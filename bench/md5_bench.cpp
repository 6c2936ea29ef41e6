// Measures the MD5 digest's throughput on one core, the way the pipeline uses it: whole buffers fed
// through MD5UpdateWide. Prints MB/s (10^6 bytes per second) per buffer size.
#include "core/files/UTL_md5.h"
#include "core/types/UTL_clock.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

// Digests `buffer` repeatedly for at least `min_seconds`; returns MB/s.
static double measure(const std::vector<char>& buffer, double min_seconds, unsigned* sink)
{
    long long bytes = 0;
    const double start = UTL_monotonic_seconds();
    double elapsed = 0;
    do
    {
        MD5Context ctx;
        MD5Init(&ctx);
        MD5UpdateWide(&ctx, buffer.data(), static_cast<int>(buffer.size()));
        MD5Final(&ctx);
        *sink += ctx.digest[0];
        bytes += static_cast<long long>(buffer.size());
        elapsed = UTL_monotonic_seconds() - start;
    } while (elapsed < min_seconds);
    return bytes / elapsed / 1e6;
}

int main(int argc, char** argv)
{
    const double min_seconds = argc > 1 ? std::atof(argv[1]) : 1.0;
    const size_t sizes[] = {1024, 64 * 1024, 1024 * 1024, 64 * 1024 * 1024};
    unsigned sink = 0;
    std::printf("MD5 throughput, one thread, at least %.1f s per size\n", min_seconds);
    for (size_t size : sizes)
    {
        std::vector<char> buffer(size);
        for (size_t i = 0; i < size; ++i)
            buffer[i] = static_cast<char>(i * 131 + (i >> 9));
        const double rate = measure(buffer, min_seconds, &sink);
        std::printf("%10zu bytes: %8.1f MB/s\n", size, rate);
    }
    return sink == 0xFFFFFFFFu ? 1 : 0;
}

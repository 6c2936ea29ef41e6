// Times the folder listing and the texture-name scan on one folder of many image files, made afresh in a
// temporary folder: for each size, the listing (`opensave_getitems`, which reads, filters and sorts the
// entries) and the texture scan built on it, each the median of `runs` runs, with the growth exponent
// fitted to each series (the least-squares slope of log time over log size). Names come in pairs that
// differ only in letter case, so the sort meets many equal names.
// build/bin/listing_bench [runs] [largest size]
#include "bench/bench_figures.h"
#include "core/GUI/gui_texture_names.h"
#include "core/files/FILE_list.h"
#include "core/types/UTL_clock.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{

// Adds empty image files to `folder` until it holds `count`.
bool fill_folder(const std::string& folder, size_t from, size_t count)
{
    for (size_t i = from; i < count; ++i)
    {
        char name[64];
        snprintf(name, sizeof name, "%s_%07zu.png", i % 2 ? "Tex" : "tex", i / 2);
        const int fd = open((folder + name).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
            return false;
        close(fd);
    }
    return true;
}

void remove_folder(const std::string& folder, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        char name[64];
        snprintf(name, sizeof name, "%s_%07zu.png", i % 2 ? "Tex" : "tex", i / 2);
        unlink((folder + name).c_str());
    }
    rmdir(folder.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const size_t largest = argc > 2 ? static_cast<size_t>(std::max(1000, atoi(argv[2]))) : 200000;
    const char* tmp = getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/listing_bench_XXXXXX";
    if (mkdtemp(&folder[0]) == nullptr)
    {
        perror("mkdtemp");
        return 1;
    }
    folder += "/";

    std::vector<double> sizes, listing, scan;
    size_t made = 0;
    printf("%10s %12s %12s\n", "files", "listing s", "scan s");
    for (size_t count = largest / 8; count <= largest; count *= 2)
    {
        if (!fill_folder(folder, made, count))
        {
            perror("open");
            break;
        }
        made = count;
        std::vector<std::string> names;
        std::vector<file_type_t> kinds;
        const double list_seconds = median_seconds(
            runs, [&] { opensave_getitems(folder, file_type_any, names, kinds, std::string()); });
        std::set<std::string> textures;
        const double scan_seconds = median_seconds(runs,
                                                   [&]
                                                   {
                                                       textures.clear();
                                                       rebuild_textures_recursive(folder, "", textures);
                                                   });
        printf("%10zu %12.3f %12.3f\n", count, list_seconds, scan_seconds);
        sizes.push_back(static_cast<double>(count));
        listing.push_back(list_seconds);
        scan.push_back(scan_seconds);
    }
    if (sizes.size() > 1)
        printf("growth exponent: listing %.2f, scan %.2f\n", fitted_exponent(sizes, listing),
               fitted_exponent(sizes, scan));
    remove_folder(folder, made);
    return 0;
}

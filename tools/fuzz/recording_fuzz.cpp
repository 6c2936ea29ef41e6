// libFuzzer harness: the interaction recorder's playback file over any file contents. What is read is
// written as a recording and read again, twice: the second and third reads agree (the written form reads
// back as itself, numbers within the six decimals that are written), and no interaction holds more
// parameters than the reader's limit.
#include "core/ui/hl_recorder.h"
#include "tools/fuzz/fuzz_support.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

static const size_t MAX_PARAMS = 1024;

static interaction_recorder* recorder()
{
    static interaction_recorder* s_recorder = []
    {
        fuzz_quiet_warnings();
        // The recorder reports every load and write on standard output.
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            std::abort();
        return interaction_recorder::instance();
    }();
    return s_recorder;
}

static std::vector<interaction> load(const std::string& path)
{
    interaction_recorder* r = recorder();
    r->interactions.clear();
    r->start_playback(path);
    std::vector<interaction> loaded(r->interactions.begin(), r->interactions.end());
    r->interactions.clear();
    r->playback_scheduled = false;
    r->playback_end_time = -1.0f;
    return loaded;
}

static void write(const std::vector<interaction>& items, const std::string& path)
{
    interaction_recorder* r = recorder();
    r->interactions.assign(items.begin(), items.end());
    r->start_recording_internal(path);
    r->finish_recording();
    r->interactions.clear();
}

static bool close(float a, float b)
{
    return std::fabs(static_cast<double>(a) - static_cast<double>(b)) <=
           1e-5 + 1e-6 * std::fabs(static_cast<double>(a));
}

static bool same(const std::vector<interaction>& a, const std::vector<interaction>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (a[i].source != b[i].source || a[i].type != b[i].type || !close(a[i].time, b[i].time) ||
            a[i].params.size() != b[i].params.size())
            return false;
        for (size_t p = 0; p < a[i].params.size(); ++p)
            if (!close(a[i].params[p], b[i].params[p]))
                return false;
    }
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    recorder();
    const std::string folder = fuzz_scratch_folder();
    fuzz_write_file(folder + "input.txt", data, size);
    const std::vector<interaction> first = load(folder + "input.txt");
    for (const interaction& item : first)
        if (item.params.size() > MAX_PARAMS)
            std::abort();
    write(first, folder + "once.txt");
    const std::vector<interaction> second = load(folder + "once.txt");
    write(second, folder + "twice.txt");
    if (!same(second, load(folder + "twice.txt")))
        std::abort();
    return 0;
}

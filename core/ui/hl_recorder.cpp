#include "core/ui/hl_recorder.h"

#include "core/files/FILE_header.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_string.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>

interaction_recorder* interaction_recorder::s_instance = nullptr;

// The most parameters one line may give: the window's events have at most four, and a count from a
// damaged file must not decide how much memory a playback takes.
static const int MAX_PARAMS = 1024;

static float running_time()
{
    return xtim.elapsed.load();
}

bool compare_interactions_by_time(const interaction& a, const interaction& b)
{
    return a.time < b.time;
}

void dump_interaction(interaction item, std::string label)
{
    std::printf("%s\n", label.c_str());
    std::printf(" - Time:   %f\n", static_cast<double>(item.time));
    std::printf(" - Source: %d\n", item.source);
    std::printf(" - Type:   %d\n", item.type);
    std::printf(" - Params: (");
    for (size_t i = 0; i < item.params.size(); ++i)
        std::printf(i ? ", %f" : "%f", static_cast<double>(item.params[i]));
    std::printf(")\n");
}

// ---- Sources ----

interaction_recording_source::interaction_recording_source(recording_source_t source_kind) : kind(source_kind)
{
    interaction_recorder::instance()->register_recording_source(this);
}

interaction_recording_source::~interaction_recording_source()
{
    interaction_recorder::instance()->unregister_recording_source(this);
}

void interaction_recording_source::record_interaction(int type, const std::vector<float>& params)
{
    interaction_recorder::instance()->record_interaction(this, type, params);
}

// ---- The recorder ----

interaction_recorder* interaction_recorder::instance()
{
    if (!s_instance)
        s_instance = new interaction_recorder_nonsim;
    return s_instance;
}

void interaction_recorder::register_recording_source(interaction_recording_source* source)
{
    sources.push_back(source);
}

void interaction_recorder::unregister_recording_source(interaction_recording_source* source)
{
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

bool interaction_recorder::is_registered(const interaction_recording_source* source) const
{
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

bool interaction_recorder::recording_in_progress() const
{
    return recording_start_time > -1.0f;
}

bool interaction_recorder::playback_in_progress() const
{
    return playback_end_time >= running_time() || playback_scheduled;
}

void interaction_recorder::start_recording_internal(const std::string& path)
{
    if (recording_in_progress())
        finish_recording();
    recording_path = path;
    recording_start_time = running_time();
}

void interaction_recorder::record_interaction(const interaction_recording_source* source, int type,
                                              const std::vector<float>& params)
{
    interaction item;
    item.time = running_time() - recording_start_time;
    item.type = type;
    item.params = params;
    item.source = source->kind;
    interactions.push_back(item);
}

static void write_line(std::ofstream& out, const std::string& line)
{
    out << line << '\n';
    out.flush();
}

void interaction_recorder::write_recording(std::ofstream& out)
{
    write_line(out, "########### SET START STATE ###########");
    write_start_state(out);
    write_line(out, "########### LIST INTERACTIONS ###########");
    write_line(out, "# FORMAT:");
    write_line(out, "# <interaction source> <time since recording start> <interaction enum value> <number of "
                    "params to follow> (<optional: param 1> <optional: param 2> ...)");
    for (const interaction& item : interactions)
    {
        std::string line = stl_printf("%d %f %d %d", item.source, static_cast<double>(item.time), item.type,
                                      static_cast<int>(item.params.size()));
        line += " (";
        for (float param : item.params)
            line += stl_printf("%f ", static_cast<double>(param));
        write_line(out, line + ")");
    }
}

void interaction_recorder::finish_recording()
{
    std::printf("Writing recording to %s\n", recording_path.c_str());
    std::ofstream out;
    if (ouf_open(&out, recording_path, HEADER_TYPE_TEXT, 1, OUF_NO_COPYRIGHT))
    {
        write_recording(out);
        out.close();
        interactions.clear();
    }
    recording_start_time = -1.0f;
    recording_path.clear();
}

void interaction_recorder::start_playback(std::string path)
{
    static const int versions[] = {1, 0};
    io_file file;
    int opened = file.xmap_io_open(0, path, HEADER_TYPE_TEXT, versions);
    if (!opened && path.find("Output") == std::string::npos)
    {
        path = "Output/interactions/" + path;
        file.xmap_io_close();
        opened = file.xmap_io_open(0, path, HEADER_TYPE_TEXT, versions);
    }
    if (!opened)
    {
        std::printf("\n\nERROR: Failed to open file %s\n", path.c_str());
        return;
    }
    load_start_state_from_file(file);
}

void interaction_recorder::load_start_state_from_file(io_file& file)
{
    interactions.clear();
    playback_end_time = -1.0f;
    read_interactions_from_file(file, interactions);
    std::printf("Read in %lu interactions\n", static_cast<unsigned long>(interactions.size()));
    file.xmap_io_close();
    set_start_state();
    schedule_playback();
}

void interaction_recorder::schedule_playback()
{
    playback_scheduled = true;
    countdown = 5.0f;
}

void interaction_recorder::per_frame()
{
    if (playback_scheduled)
    {
        countdown -= 1.0f;
        if (countdown == 0.0f)
            begin_scheduled_playback();
        return;
    }
    if (playback_end_time >= running_time())
    {
        // A source may go away while another replays; a copy of the list and a check keep the calls safe.
        const std::vector<interaction_recording_source*> snapshot = sources;
        for (interaction_recording_source* source : snapshot)
            if (is_registered(source))
                source->playback_per_frame();
    }
    else if (playback_end_time != -1.0f)
        playback_end_time = -1.0f;
}

void interaction_recorder::begin_scheduled_playback()
{
    const float now = running_time();
    playback_scheduled = false;
    for (interaction& item : interactions)
    {
        item.time += now + 1.0f;
        playback_end_time = std::max(playback_end_time, item.time);
    }
    std::printf("Current time: %f\nLast playback time: %f\n", static_cast<double>(now),
                static_cast<double>(playback_end_time));
    const std::vector<interaction_recording_source*> snapshot = sources;
    for (interaction_recording_source* source : snapshot)
    {
        if (!is_registered(source))
            continue;
        std::list<interaction> items;
        get_interactions_for_subsystem(source->kind, items);
        std::printf("Sending %lu interactions to subsystem %d\n", static_cast<unsigned long>(items.size()),
                    source->kind);
        source->start_playback(items);
    }
    interactions.clear();
}

void interaction_recorder::stop_playback()
{
    if (playback_in_progress())
    {
        const std::vector<interaction_recording_source*> snapshot = sources;
        for (interaction_recording_source* source : snapshot)
            if (is_registered(source))
                source->stop_playback();
    }
    playback_end_time = -1.0f;
}

void interaction_recorder::get_interactions_for_subsystem(recording_source_t kind,
                                                          std::list<interaction>& out)
{
    out.clear();
    for (const interaction& item : interactions)
        if (item.source == kind)
            out.push_back(item);
    out.sort(compare_interactions_by_time); // std::list::sort is stable
}

void interaction_recorder::playback_finished() {}

// ---- Reading a playback file ----

namespace
{
// The read position over the mapped file.
struct line_reader
{
    const char*& at;
    const char* end;

    bool done() const { return at >= end; }
    char peek() const { return at < end ? *at : '\0'; }
    void skip_blanks()
    {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
    }
    bool at_line_end() const { return at >= end || *at == '\n' || *at == '\r' || *at == '\0'; }
    void skip_rest_of_line()
    {
        while (!at_line_end())
            ++at;
    }
    // Every following space, tab, carriage return, line feed and NUL byte.
    void skip_space_and_line_ends()
    {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n' || *at == '\0'))
            ++at;
    }
    void skip_to_word_end()
    {
        while (!at_line_end() && *at != ' ' && *at != '\t')
            ++at;
    }

    // An optional sign and digits with at most one decimal point (`decimals`), ending at a blank or the line
    // end; missing or malformed: 0 (a malformed word is skipped whole).
    double number(bool decimals)
    {
        skip_blanks();
        const char* start = at;
        double value = 0.0, scale = 1.0;
        bool negative = false, point = false, digits = false;
        if (at < end && (*at == '-' || *at == '+'))
            negative = *at++ == '-';
        for (; at < end; ++at)
        {
            if (*at >= '0' && *at <= '9')
            {
                digits = true;
                if (point)
                    value += (*at - '0') * (scale /= 10.0);
                else
                    value = value * 10.0 + (*at - '0');
            }
            else if (*at == '.' && decimals && !point)
                point = true;
            else
                break;
        }
        if (!digits)
        {
            at = start;
            if (peek() != ')')
                skip_to_word_end();
            return 0.0;
        }
        skip_to_word_end();
        return negative ? -value : value;
    }
};
} // namespace

// Numbers beyond what the fields hold take the nearest value they hold (a damaged file must not make a
// conversion that has no result).
static int to_int(double value)
{
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

static float to_float(double value)
{
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

static void read_params(line_reader& in, interaction& item, int count)
{
    while (!in.at_line_end() && in.peek() != '(')
        ++in.at;
    if (in.peek() == '(')
        ++in.at;
    for (int i = 0; i < count; ++i)
        item.params.push_back(in.at_line_end() ? 0.0f : to_float(in.number(true)));
}

static interaction read_interaction_line(line_reader& in)
{
    interaction item;
    item.source = to_int(in.number(false));
    item.time = to_float(in.number(true));
    item.type = to_int(in.number(false));
    const int count = std::clamp(to_int(in.number(false)), 0, MAX_PARAMS);
    read_params(in, item, count);
    in.skip_blanks();
    in.skip_rest_of_line();
    in.skip_space_and_line_ends();
    return item;
}

void interaction_recorder::read_interactions_from_file(io_file& file, std::vector<interaction>& out)
{
    line_reader in{file.reader.cursor, file.reader.end};
    in.skip_space_and_line_ends();
    while (!in.done())
    {
        const char* line_start = in.at;
        in.skip_blanks();
        if (in.peek() == '#' || in.at_line_end())
        {
            in.skip_rest_of_line();
            in.skip_space_and_line_ends();
            continue;
        }
        in.at = line_start;
        if (consume_start_state_line_in_playback_file(file))
            continue;
        out.push_back(read_interaction_line(in));
    }
}

// ---- The recorder of this program ----

void interaction_recorder_nonsim::write_start_state(std::ofstream&) {}

bool interaction_recorder_nonsim::consume_start_state_line_in_playback_file(io_file&)
{
    return false;
}

void interaction_recorder_nonsim::set_start_state() const {}

/*
 * Records interaction events from the registered sources into the shared deque, each stamped
 * against the frame clock, and saves them as one text file built wholly in memory before it
 * replaces the file at the path. Playback opens a file through io_file and parses it line by line
 * with a bounded reader into the same deque. per_frame then counts down five steps, and
 * begin_scheduled_playback moves the times to the present and hands each kind's interactions to
 * its sources. Sources register and unregister themselves, so every loop that calls them works on
 * a copy of the list and checks each entry again before the call.
 */
#include "core/ui/hl_recorder.h"

#include "core/files/FILE_fd.h"
#include "core/files/FILE_header.h"
#include "core/thread/UTL_log.h"
#include "core/thread/qtim.h"
#include "core/types/UTL_string.h"

#include <fcntl.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <map>
#include <sstream>

// Null until instance() first runs; the object made there is never deleted.
interaction_recorder* interaction_recorder::s_instance = nullptr;

// The most parameters one line may give: the window's events have at most four, and a count from a
// damaged file must not decide how much memory a playback takes (missing numbers are zeros that cost
// memory but no bytes of the file).
static const int MAX_PARAMS = 16;

// Every timestamp, start time and playback deadline in this file comes from this one clock.
static float running_time()
{
    return xtim.elapsed.load();
}

bool compare_interactions_by_time(const interaction& a, const interaction& b)
{
    return a.time < b.time;
}

// Parameters print comma-separated, the first without a comma: params {1, 2} print "(1.000000,
// 2.000000)".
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
    // Only the pointer is stored here, so the derived part of the source need not be built yet.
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
    // Lazily made on the first call from any source constructor or user, always as the nonsim
    // recorder.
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
    // Erase-remove drops every copy of the pointer, so a source registered twice is gone after one
    // call; a pointer not in the list leaves it unchanged.
    sources.erase(std::remove(sources.begin(), sources.end(), source), sources.end());
}

bool interaction_recorder::is_registered(const interaction_recording_source* source) const
{
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

bool interaction_recorder::recording_in_progress() const
{
    // -1 is the "not recording" mark; finish_recording puts it back.
    return recording_start_time > -1.0f;
}

bool interaction_recorder::playback_in_progress() const
{
    // Also true during the five-step countdown, before any time has been moved to the present.
    return playback_end_time >= running_time() || playback_scheduled;
}

void interaction_recorder::start_recording_internal(const std::string& path)
{
    // The earlier recording is saved to its own path before the path is replaced.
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
    // Only the source's kind is kept, not its pointer, so playback later matches interactions to
    // whichever sources of that kind are registered.
    item.source = source->kind;
    interactions.push_back(item);
}

static void write_line(std::ostream& out, const std::string& line)
{
    out << line << '\n';
}

void interaction_recorder::write_recording(std::ostream& out)
{
    // The header sections and format lines start with '#', so the reader skips them as comments.
    write_line(out, "########### SET START STATE ###########");
    write_start_state(out);
    write_line(out, "########### LIST INTERACTIONS ###########");
    write_line(out, "# FORMAT:");
    write_line(out, "# <interaction source> <time since recording start> <interaction enum value> <number of "
                    "params to follow> (<optional: param 1> <optional: param 2> ...)");
    for (const interaction& item : interactions)
    {
        // For example, source 3 at 1.5 s, type 0, params {10, 0} gives "3 1.500000 0 2 (10.000000
        // 0.000000 )".
        std::string line = stl_printf("%d %f %d %d", item.source, static_cast<double>(item.time), item.type,
                                      static_cast<int>(item.params.size()));
        line += " (";
        for (float param : item.params)
            line += stl_printf("%f ", static_cast<double>(param));
        write_line(out, line + ")");
    }
}

// The whole file is made in memory first, so that a failure at any point leaves the interactions and
// any earlier file at the path as they were.
bool interaction_recorder::save_recording(const std::string& path)
{
    std::ostringstream text;
    // Fixed notation applies to anything write_start_state streams as a floating value; the
    // interaction lines are already formatted by stl_printf.
    text.setf(std::ios::fixed, std::ios::floatfield);
    text << ouf_text_header(1, OUF_NO_COPYRIGHT);
    write_recording(text);
    const std::string full = ouf_full_path(path), bytes = text.str();
    FILE_replacement file(AT_FDCWD, full);
    // No log line here: the alert shown by ouf_create_replacement is the only report of a file
    // that cannot be made.
    if (!ouf_create_replacement(file, full, 0666))
        return false;
    // commit receives the write's result and returns the code that decides success; on a non-zero
    // code the old file at the path is left as it was.
    const err_code_t code = file.commit(FILE_write_all(file.fd(), bytes.data(), bytes.size()));
    if (code == 0)
        return true;
    nimbrel_log_write(2, "SYS", "The recording %s could not be written (%s); its %zu interactions are kept.",
                      full.c_str(), error_str(code).c_str(), interactions.size());
    ouf_save_failed_alert(full);
    return false;
}

void interaction_recorder::finish_recording()
{
    std::printf("Writing recording to %s\n", recording_path.c_str());
    if (save_recording(recording_path))
        interactions.clear();
    // Reset whether or not the save worked, so the recording always ends here.
    recording_start_time = -1.0f;
    recording_path.clear();
}

void interaction_recorder::start_playback(std::string path)
{
    static const int versions[] = {1, 0};
    io_file file;
    int opened = file.xmap_io_open(0, path, HEADER_TYPE_TEXT, versions);
    // The fallback is tried only when the first open fails and the path holds no "Output":
    // "demo.txt" becomes "Output/interactions/demo.txt", while a failing "Output/x.txt" is not
    // retried.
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
    // The size is checked before any parsing, so a file that is too large costs no interactions.
    const size_t size = static_cast<size_t>(file.reader.end - file.reader.start);
    if (size > RECORDING_FILE_MAX_BYTES)
    {
        std::printf("\n\nERROR: File %s is too large to play back (%zu bytes; at most %zu)\n", path.c_str(),
                    size, RECORDING_FILE_MAX_BYTES);
        nimbrel_log_write(2, "SYS", "Recording %s not played back: %zu bytes, at most %zu.", path.c_str(),
                          size, RECORDING_FILE_MAX_BYTES);
        file.xmap_io_close();
        return;
    }
    // The file is closed inside load_start_state_from_file once it has been read.
    load_start_state_from_file(file);
}

void interaction_recorder::load_start_state_from_file(io_file& file)
{
    // This is the same deque that recording fills, so loading drops any interactions still held
    // from a recording whose save failed.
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
    // Each per_frame subtracts 1 and starts at exactly 0: 5, 4, 3, 2, 1, 0, so playback begins on
    // the fifth call. Whole numbers stay exact in float, so the == test is met.
    countdown = 5.0f;
}

void interaction_recorder::per_frame()
{
    if (playback_scheduled)
    {
        countdown -= 1.0f;
        if (countdown == 0.0f)
            begin_scheduled_playback();
        // While scheduled, no source gets playback_per_frame, even if an earlier playback is still
        // due.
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
        // File times are relative to the recording's start. Example: now = 100 with times 0.5 and
        // 2 gives 101.5 and 103; playback_end_time, -1 after loading, becomes 103.
        item.time += now + 1.0f;
        playback_end_time = std::max(playback_end_time, item.time);
    }
    std::printf("Current time: %f\nLast playback time: %f\n", static_cast<double>(now),
                static_cast<double>(playback_end_time));
    // A source's start_playback may unregister another source, so the loop below runs over a copy.
    const std::vector<interaction_recording_source*> snapshot = sources;
    std::map<recording_source_t, std::deque<interaction>> by_kind = take_interactions_by_kind(snapshot);
    for (size_t i = 0; i < snapshot.size(); ++i)
    {
        interaction_recording_source* source = snapshot[i];
        if (!is_registered(source))
            continue;
        std::deque<interaction>& of_kind = by_kind[source->kind];
        // The last source of a kind takes the interactions themselves; any before it a copy of its own.
        const bool shared = std::any_of(snapshot.begin() + static_cast<std::ptrdiff_t>(i) + 1, snapshot.end(),
                                        [&](const interaction_recording_source* later)
                                        { return later->kind == source->kind && is_registered(later); });
        std::deque<interaction> items = shared ? of_kind : std::move(of_kind);
        std::printf("Sending %lu interactions to subsystem %d\n", static_cast<unsigned long>(items.size()),
                    source->kind);
        source->start_playback(std::move(items));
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

// Sorts by time, equal times keeping their order. Every interaction given has the kind `kind`. A recording
// comes in time order and costs only the check; one out of order is sorted in place, each interaction's
// kind field holding its place in the order meanwhile, so that no second copy of a large recording is made.
static void sort_by_time(std::deque<interaction>& items, recording_source_t kind)
{
    // A strict less-than treats equal times as in order, so a recording with ties costs only this
    // check and keeps its order.
    if (std::is_sorted(items.begin(), items.end(), compare_interactions_by_time))
        return;
    // Places beyond INT32_MAX do not fit the int32 source field, so std::stable_sort is used
    // instead.
    if (items.size() > static_cast<size_t>(INT32_MAX))
    {
        std::stable_sort(items.begin(), items.end(), compare_interactions_by_time);
        return;
    }
    // Example: times 2, 1, 2 get places 0, 1, 2 and sort to (1, p1), (2, p0), (2, p2); the loop
    // after the sort writes the kind back over each place.
    int32_t place = 0;
    for (interaction& item : items)
        item.source = place++;
    std::sort(items.begin(), items.end(),
              [](const interaction& a, const interaction& b)
              { return a.time < b.time || (!(b.time < a.time) && a.source < b.source); });
    for (interaction& item : items)
        item.source = kind;
}

std::map<recording_source_t, std::deque<interaction>>
interaction_recorder::take_interactions_by_kind(const std::vector<interaction_recording_source*>& targets)
{
    std::map<recording_source_t, std::deque<interaction>> by_kind;
    for (const interaction_recording_source* source : targets)
        if (is_registered(source))
            by_kind[source->kind];
    // Taken from the front, so that the loaded blocks are freed as the kinds' lists fill.
    while (!interactions.empty())
    {
        const auto kind = by_kind.find(interactions.front().source);
        if (kind != by_kind.end())
            kind->second.push_back(std::move(interactions.front()));
        // Interactions whose kind has no registered target are popped here and destroyed.
        interactions.pop_front();
    }
    for (auto& [kind, items] : by_kind)
        sort_by_time(items, kind);
    return by_kind;
}

void interaction_recorder::get_interactions_for_subsystem(recording_source_t kind,
                                                          std::deque<interaction>& out)
{
    // Copies rather than moves, so the loaded interactions stay for later calls.
    out.clear();
    for (const interaction& item : interactions)
        if (item.source == kind)
            out.push_back(item);
    sort_by_time(out, kind);
}

void interaction_recorder::playback_finished() {}

// ---- Reading a playback file ----

namespace
{
// The read position over the file's bytes.
struct line_reader
{
    // A reference to the io_file's cursor: advancing here also moves the file's position, which
    // consume_start_state_line_in_playback_file reads.
    const char*& at;
    const char* end;

    bool done() const { return at >= end; }
    char peek() const { return at < end ? *at : '\0'; }
    void skip_blanks()
    {
        while (at < end && (*at == ' ' || *at == '\t'))
            ++at;
    }
    // A NUL byte counts as a line end, like CR and LF.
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
        // Examples: "-12.5x" gives -12.5 and the 'x' is skipped; "3.7" with decimals false gives 3
        // and ".7" is skipped; "abc" or a lone "-" rewinds and skips the word, giving 0.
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
            // A ')' is left in place, so every later number on that line returns 0 without moving;
            // missing parameters therefore read as 0.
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
    // Clamped in double before the cast, because casting an out-of-range or infinite value to int
    // has no defined result; a 400-digit number overflows to infinity and becomes INT_MAX.
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

static float to_float(double value)
{
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

static void read_params(line_reader& in, interaction& item, int count)
{
    // Moves to the '(' on the same line; with none, the reader is at the line end and every
    // parameter is 0.
    while (!in.at_line_end() && in.peek() != '(')
        ++in.at;
    if (in.peek() == '(')
        ++in.at;
    // count is at most MAX_PARAMS, so the reservation stays small whatever the file says.
    item.params.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        item.params.push_back(in.at_line_end() ? 0.0f : to_float(in.number(true)));
}

static interaction read_interaction_line(line_reader& in)
{
    interaction item;
    // Same field order as write_recording: source, time, type, count.
    item.source = to_int(in.number(false));
    item.time = to_float(in.number(true));
    item.type = to_int(in.number(false));
    // Example: a count of -3 reads no parameters and 1000 reads 16; the rest of the line is
    // skipped below.
    const int count = std::clamp(to_int(in.number(false)), 0, MAX_PARAMS);
    read_params(in, item, count);
    in.skip_blanks();
    in.skip_rest_of_line();
    // Blank lines after this one are consumed too, so the caller's next line starts with content
    // or the reader is at the end.
    in.skip_space_and_line_ends();
    return item;
}

// The window's press and release name a slot of the pointer record, which has buttons 0 and 1 only (a
// button left out is read as 0).
static bool names_a_missing_button(const interaction& item)
{
    // Lines with fewer than three parameters pass unchecked; params[2] holds the button.
    if (item.source != RECORDING_SOURCE_WINDOW || (item.type != 0 && item.type != 1) ||
        item.params.size() < 3)
        return false;
    return item.params[2] != 0.0f && item.params[2] != 1.0f;
}

void interaction_recorder::read_interactions_from_file(io_file& file, std::deque<interaction>& out)
{
    line_reader in{file.reader.cursor, file.reader.end};
    size_t refused = 0;
    // Leading blank lines and NULs before the first line are skipped.
    in.skip_space_and_line_ends();
    while (!in.done())
    {
        const char* line_start = in.at;
        in.skip_blanks();
        // Comment and blank lines are skipped whole, before any number is read.
        if (in.peek() == '#' || in.at_line_end())
        {
            in.skip_rest_of_line();
            in.skip_space_and_line_ends();
            continue;
        }
        // Rewound so the start-state hook sees the whole line, leading blanks included, at the
        // file's own cursor.
        in.at = line_start;
        if (consume_start_state_line_in_playback_file(file))
            continue;
        interaction item = read_interaction_line(in);
        if (names_a_missing_button(item))
            ++refused;
        else
            out.push_back(std::move(item));
    }
    if (refused)
        nimbrel_log_write(2, "SYS",
                          "%s: %zu lines refused: a press or release of a button other than 0 or 1.",
                          file.reader.path.c_str(), refused);
}

// ---- The recorder of this program ----

void interaction_recorder_nonsim::write_start_state(std::ostream&) {}

// Returning false means every line that is not a comment is read as an interaction.
bool interaction_recorder_nonsim::consume_start_state_line_in_playback_file(io_file&)
{
    return false;
}

void interaction_recorder_nonsim::set_start_state() const {}

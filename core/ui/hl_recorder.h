#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

struct io_file;

// The interaction recorder: records what the user does (pointer and key events with their times) into a
// text file, and plays such a file back by handing each recording source the interactions of its kind,
// moved to the present, which the source then replays frame by frame. The frame clock's running time
// (`xtim.elapsed`) is the clock of every step. Main thread only; nothing here blocks.
//
// The file: the common text header (kind 10001, version 1), the line "########### SET START STATE
// ###########", the start-state lines, "########### LIST INTERACTIONS ###########", two "#" lines that
// describe the format, then one line per interaction: source kind, seconds since the recording began, type
// and parameter count ("%d %f %d %d"), " (", each parameter as "%f ", and ")". Lines whose first non-blank
// character is "#" are comments; blank lines and CR LF line ends are accepted on reading.

// A kind of recording source; the GL windows' delegates are kind 3.
typedef int32_t recording_source_t;

constexpr recording_source_t RECORDING_SOURCE_WINDOW = 3;

// The largest playback file read, in bytes; a larger one is refused. A loaded recording takes memory in
// proportion to its file: at most RECORDING_BYTES_PER_FILE_BYTE bytes of interactions and parameters for
// each byte of the file (a line of two bytes is a whole interaction), and far less for the lines the
// recorder writes, while it is read and while its playback begins: the interactions are moved to their
// sources, never copied, unless two sources share a kind (each then holds its own).
constexpr size_t RECORDING_FILE_MAX_BYTES = 16u << 20;
constexpr size_t RECORDING_BYTES_PER_FILE_BYTE = 24;

struct interaction
{
    float time = 0.0f; // while recording: seconds since it began; once played back: when to replay it
    int type = 0;      // the source's own event code
    std::vector<float> params;
    recording_source_t source = 0;
};

// True when `a` comes before `b` in time.
bool compare_interactions_by_time(const interaction& a, const interaction& b);

// Prints one interaction on standard output, after `label`.
void dump_interaction(interaction item, std::string label);

// The base of every source. Constructing one registers it with the recorder (made on first use);
// destroying it takes it off the recorder's list, so the recorder never calls a source that is gone.
class interaction_recording_source
{
public:
    explicit interaction_recording_source(recording_source_t kind);
    virtual ~interaction_recording_source();
    interaction_recording_source(const interaction_recording_source&) = delete;
    interaction_recording_source& operator=(const interaction_recording_source&) = delete;

    // The source's own interactions, sorted by time, at the start of a playback.
    virtual void start_playback(std::deque<interaction> items) = 0;
    virtual void stop_playback() = 0;
    // Replays what is due; called once a frame while a playback runs.
    virtual void playback_per_frame() = 0;

    // Hands one event to the recorder; the caller checks that a recording is in progress.
    void record_interaction(int type, const std::vector<float>& params);

    recording_source_t kind;
};

class interaction_recorder
{
public:
    // The one recorder, an interaction_recorder_nonsim made on the first call; it lives until the process
    // ends.
    static interaction_recorder* instance();

    void register_recording_source(interaction_recording_source* source);
    // Takes `source` off the list; nothing when it is not there.
    void unregister_recording_source(interaction_recording_source* source);

    bool recording_in_progress() const;
    // A playback runs (its last interaction is not yet due) or is scheduled.
    bool playback_in_progress() const;

    // Begins a recording into `path` (relative to the application folder), finishing one in progress first.
    void start_recording_internal(const std::string& path);
    void record_interaction(const interaction_recording_source* source, int type,
                            const std::vector<float>& params);
    // Writes the recording's file and ends the recording. The file is written whole under a temporary name
    // in its folder and renamed over the path, never through a link found there. When it cannot be made or
    // written (a full disk), the file layer's warning alert is shown (and a write failure logged), nothing
    // is left at the path (an earlier file there stays as it was), and the interactions stay in memory to
    // go out with the next recording that finishes.
    void finish_recording();

    // Loads the file at `path` (else "Output/interactions/" + `path` when `path` holds no "Output") and
    // schedules its playback; a file that cannot be opened, has another header or is larger than
    // RECORDING_FILE_MAX_BYTES is reported on standard output (the size also in the log) and changes
    // nothing.
    void start_playback(std::string path);
    // The playback of the loaded interactions begins in the fifth frame step from now.
    void schedule_playback();
    // The frame step, once a frame (the pre-event procedure).
    void per_frame();
    // Hands the loaded interactions, moved to one second from now, to the sources by kind; kinds without a
    // source are dropped, and nothing stays loaded.
    void begin_scheduled_playback();
    // Tells every source to stop when a playback runs or is scheduled; a scheduled one still begins.
    void stop_playback();
    // Replaces `out` by the loaded interactions of `kind`, sorted by time (equal times keep file order).
    void get_interactions_for_subsystem(recording_source_t kind, std::deque<interaction>& out);
    // Appends the interactions of `file`, read from its cursor to its end. A press or release of the
    // window's source (types 0 and 1) whose button is not 0 or 1 is refused, and one log line counts the
    // lines refused: the pointer record has those two buttons only. A line gives at most 16 parameters.
    void read_interactions_from_file(io_file& file, std::deque<interaction>& out);

    virtual void write_start_state(std::ostream& out) = 0;
    // True when the line at the cursor was start state (the cursor then stands past it).
    virtual bool consume_start_state_line_in_playback_file(io_file& file) = 0;
    virtual void set_start_state() const = 0;
    virtual void playback_finished();
    virtual void load_start_state_from_file(io_file& file);

    std::vector<interaction_recording_source*> sources; // registration order; not owned
    float recording_start_time = -1.0f;
    std::string recording_path;
    // Blocks of interactions rather than one array: a growing array would hold its old and new room at
    // once, and one draining to the sources could free nothing before it is empty.
    std::deque<interaction> interactions;
    bool playback_scheduled = false;
    float countdown = 0.0f;
    float playback_end_time = -1.0f;

    static interaction_recorder* s_instance;

protected:
    interaction_recorder() = default;
    ~interaction_recorder() = default;

private:
    bool is_registered(const interaction_recording_source* source) const;
    // Moves the loaded interactions into one list per kind of the registered `targets`, each sorted by time
    // (equal times in loaded order), and drops the others; nothing stays loaded.
    std::map<recording_source_t, std::deque<interaction>>
    take_interactions_by_kind(const std::vector<interaction_recording_source*>& targets);
    void write_recording(std::ostream& out);
    bool save_recording(const std::string& path);
};

// The recorder of this program: its start state is empty.
class interaction_recorder_nonsim final : public interaction_recorder
{
public:
    void write_start_state(std::ostream& out) override;
    bool consume_start_state_line_in_playback_file(io_file& file) override;
    void set_start_state() const override;
};

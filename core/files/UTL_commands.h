#pragma once

#include <map>
#include <string>
#include <vector>

// The command table: actions that keys (and later menus) trigger by number. A command's number is its
// index in the table; its name is a slash-separated path such as "sim/operation/quit" and its
// description is English text, translated only where it is shown. The table starts with the default
// commands and only grows. Presses, holds and releases are counted per command and reach the command's
// handler, if it has one; a held command repeats faster the longer it is held (`hold_step`).
//
// Main thread only; the start-up listing reads it before any other thread exists. Command numbers passed
// in must exist (0 to count() - 1): the table holds only numbers it handed out.

// Receives the commands it is the handler of. The table never owns or deletes a handler.
class cmnd_handler
{
public:
    virtual void handle_press(int command);
    // `held`: seconds since the press; `frame_time`: the frame clock's frame time.
    virtual void handle_hold(int command, float held, float frame_time);
    virtual void handle_release(int command);

protected:
    ~cmnd_handler() = default;
};

// A solo owner; 0 means none.
enum solo_id : int
{
    solo_none = 0
};

// One row of the built-in table: constant name, command name, description, kind, default key (a virtual
// key, 0 none) and default modifiers (bit 1 Shift). The keys are read by the key bindings only.
struct default_command
{
    const char* enum_name;
    const char* name;
    const char* description;
    int kind;
    int key;
    int modifiers;
};
constexpr int DEFAULT_COMMAND_COUNT = 3;
extern const default_command default_commands[DEFAULT_COMMAND_COUNT];

// "DYNAMIC": the constant name of commands added at run time.
extern const std::string s_dynamic_cmnd_enum;

class cmnd_class
{
public:
    // The default commands, in table order.
    cmnd_class();

    // Appends a command and returns its number. Repeated names are allowed.
    int add_cmd(const std::string& name, const std::string& description);
    // Maps `name` to `command`, replacing an earlier mapping of that name; aliases are looked up first.
    void alias_cmd(const std::string& name, int command);
    // The number of the command called `name` (an alias first, then the first command of that name, byte
    // for byte); 0, the do-nothing command, for a name the table does not hold.
    int get_cmnd_by_name(const std::string& name) const;

    int count() const { return static_cast<int>(names.size()); }

    // Name and description of an existing command; `command` must be 0 to count() - 1.
    const std::string& name(int command) const { return names.at(static_cast<size_t>(command)); }
    const std::string& description(int command) const { return descs.at(static_cast<size_t>(command)); }
    int press_count(int command) const { return press_counts.at(static_cast<size_t>(command)); }
    float press_time(int command) const { return press_times.at(static_cast<size_t>(command)); }

    // A press: the first press of a run sets the press time to the frame clock's time; the count grows.
    void send_press(int command, solo_id solo = solo_none);
    // A hold, once a frame while pressed: sets `hold_step` to the repeat factor (1 up to one second held,
    // rising to 4 at two seconds) times the frame time.
    void send_hold(int command, solo_id solo = solo_none);
    // A release: the count shrinks, never below 0; the handler hears of it either way.
    void send_release(int command, solo_id solo = solo_none);
    // A press, a hold and a release.
    void single_press(int command, solo_id solo = solo_none);
    // Null removes the handler.
    void set_cmnd_handler(int command, cmnd_handler* handler);

    // The numbers of the commands added at run time, ascending.
    std::vector<int> get_dynamically_created_commands() const;
    // Every command name, in table order, that holds every blank-separated word of `filter` (letters
    // compared without regard to case).
    void get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out) const;
    // Extends `text` to the longest beginning shared by every command name that begins with it; 0 and
    // `text` unchanged when no name does.
    int tab_complete_cmnd(std::string& text) const;
    // Empties `out`, then fills it without repeats, in the order of first appearance in the table (not
    // sorted), with the next path component of every command name that is longer than `prefix` and begins
    // with it: the text after the prefix up to and including the next "/", or the rest of the name when no
    // "/" follows.
    void get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const;
    // Looks up the translation of every description, so that a run that records missing translations
    // records theirs.
    void try_all_desc_translations() const;

    float hold_step = 0; // the latest hold's repeat factor times the frame time

private:
    void append(const std::string& enum_name, const std::string& name, const std::string& description,
                int kind);
    void hold(int command);

    std::vector<std::string> enum_names;
    std::vector<std::string> names;
    std::vector<std::string> descs;
    std::vector<int> kinds;
    std::vector<cmnd_handler*> handlers;
    std::vector<int> press_counts;
    std::vector<float> press_times;
    std::vector<float> spare_values;
    std::map<std::string, int> aliases;
};

extern cmnd_class cmnd;

// The solo state: a global solo and per-command overrides that exist only where they differ from it.
extern solo_id s_global_solo;
extern std::map<int, solo_id> s_solo_table;
void solo_all_cmnds(solo_id solo);
void unsolo_all_cmnds(solo_id solo);
void solo_one_cmnd(int command, solo_id solo);
void unsolo_one_cmnd(int command, solo_id solo);
// Always 0: nothing reads the solo state.
int is_cmnd_soloed(int command, solo_id solo);

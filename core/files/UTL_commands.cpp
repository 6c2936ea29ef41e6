/*
 * Keeps the command table as parallel vectors indexed by command number, so `append` is the one
 * place that grows them. The global `cmnd` starts with the default rows, and `add_cmd` adds to it
 * at run time. Press, hold and release update per-command counts and times from the frame clock
 * `xtim`, then forward to the command's handler. Lookups, filters, completion and path listing all
 * scan `names` in table order. The solo functions keep a global owner plus a sparse override map.
 */
#include "core/files/UTL_commands.h"

#include "core/files/UTL_translate.h"
#include "core/thread/qtim.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

const std::string s_dynamic_cmnd_enum = "DYNAMIC";

const default_command default_commands[DEFAULT_COMMAND_COUNT] = {
    {"cmnd_nothing", "sim/none/none", "Do nothing at all!", 3, 0, 0},
    {"cmnd_quit", "sim/operation/quit", "Quit the simulation.", 2, 0, 0},
    {"cmnd_scrshot", "sim/operation/screenshot", "Take a screenshot.", 2, 32, 1},
};

static const int ADDED_KIND = 2;
// Holding a key repeats up to this many times faster.
static const float MAX_HOLD_FACTOR = 4;

cmnd_class cmnd;
solo_id s_global_solo = solo_none;
std::map<int, solo_id> s_solo_table;

void cmnd_handler::handle_press(int) {}
void cmnd_handler::handle_hold(int, float, float) {}
void cmnd_handler::handle_release(int) {}

cmnd_class::cmnd_class()
{
    // Only the constant name, name, description and kind of each row are copied; key and modifiers
    // stay in `default_commands`, and numbers 0 to 2 follow the row order.
    for (const default_command& row : default_commands)
        append(row.enum_name, row.name, row.description, row.kind);
}

void cmnd_class::append(const std::string& enum_name, const std::string& name, const std::string& description,
                        int kind)
{
    // Each vector gains exactly one element, so they stay the same length and one index reaches a
    // command in all of them; a new command has no handler, no presses and spare value -1.
    enum_names.push_back(enum_name);
    names.push_back(name);
    descs.push_back(description);
    kinds.push_back(kind);
    handlers.push_back(nullptr);
    press_counts.push_back(0);
    press_times.push_back(0);
    spare_values.push_back(-1);
}

int cmnd_class::add_cmd(const std::string& name, const std::string& description)
{
    append(s_dynamic_cmnd_enum, name, description, ADDED_KIND);
    return count() - 1;
}

void cmnd_class::alias_cmd(const std::string& name, int command)
{
    aliases[name] = command;
}

int cmnd_class::get_cmnd_by_name(const std::string& name) const
{
    const auto alias = aliases.find(name);
    if (alias != aliases.end())
        return alias->second;
    const auto found = std::find(names.begin(), names.end(), name);
    // std::find stops at the first match, so with repeated names the oldest command wins; a miss
    // gives 0, so an unknown name runs the do-nothing command.
    return found == names.end() ? 0 : static_cast<int>(found - names.begin());
}

void cmnd_class::send_press(int command, solo_id)
{
    const size_t i = static_cast<size_t>(command);
    // at() throws std::out_of_range before anything changes, which covers the unchecked [] below;
    // the time is taken only at count 0, so a second press while down keeps the first start.
    if (press_counts.at(i) == 0)
        press_times[i] = xtim.elapsed.load();
    ++press_counts[i];
    if (handlers[i])
        handlers[i]->handle_press(command);
}

void cmnd_class::hold(int command)
{
    const size_t i = static_cast<size_t>(command);
    const float held = xtim.elapsed.load() - press_times.at(i);
    // The factor is clamp((held - 1) * 3 + 1, 1, 4): held 0.5 s gives 1, 1.5 s gives 2.5, 2 s or
    // more gives 4; at a 0.02 s frame time, 1.5 s makes hold_step 0.05.
    const float factor = std::min(std::max((held - 1) * 3 + 1, 1.0f), MAX_HOLD_FACTOR);
    hold_step = factor * xtim.frame_time;
    if (handlers[i])
        handlers[i]->handle_hold(command, held, xtim.frame_time);
}

void cmnd_class::send_hold(int command, solo_id)
{
    hold(command);
}

void cmnd_class::send_release(int command, solo_id)
{
    const size_t i = static_cast<size_t>(command);
    // A release with no press leaves the count at 0 and the press time untouched; the next press
    // overwrites that time because the count is 0.
    if (press_counts.at(i) > 0)
        --press_counts[i];
    if (handlers[i])
        handlers[i]->handle_release(command);
}

void cmnd_class::single_press(int command, solo_id solo)
{
    send_press(command, solo);
    send_hold(command, solo);
    send_release(command, solo);
}

void cmnd_class::set_cmnd_handler(int command, cmnd_handler* handler)
{
    handlers.at(static_cast<size_t>(command)) = handler;
}

std::vector<int> cmnd_class::get_dynamically_created_commands() const
{
    std::vector<int> added;
    for (int command = DEFAULT_COMMAND_COUNT; command < count(); ++command)
        if (enum_names[static_cast<size_t>(command)] == s_dynamic_cmnd_enum)
            added.push_back(command);
    return added;
}

static std::string lower_case(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

void cmnd_class::get_cmnds_by_filter(const std::string& filter, std::vector<std::string>& out) const
{
    std::vector<std::string> words;
    // operator>> splits at any run of white space; a blank filter yields no words, and all_of over
    // no words is true, so every name is returned.
    std::istringstream split(lower_case(filter));
    for (std::string word; split >> word;)
        words.push_back(word);
    out.clear();
    for (const std::string& full : names)
    {
        const std::string lower = lower_case(full);
        const bool all =
            std::all_of(words.begin(), words.end(),
                        [&](const std::string& word) { return lower.find(word) != std::string::npos; });
        if (all)
            out.push_back(full);
    }
}

static bool begins_with(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0 && text.size() >= prefix.size();
}

int cmnd_class::tab_complete_cmnd(std::string& text) const
{
    // Example: "sim/op" matches "sim/operation/quit" (common 18), then "sim/operation/screenshot"
    // stops at 'q' against 's', leaving 14, so text becomes "sim/operation/"; 1 is returned even
    // when text does not grow.
    const std::string* candidate = nullptr;
    size_t common = 0;
    for (const std::string& full : names)
    {
        if (!begins_with(full, text))
            continue;
        if (!candidate)
        {
            candidate = &full;
            common = full.size();
            continue;
        }
        size_t same = 0;
        while (same < common && same < full.size() && full[same] == (*candidate)[same])
            ++same;
        common = same;
    }
    if (!candidate)
        return 0;
    text = candidate->substr(0, common);
    return 1;
}

void cmnd_class::get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const
{
    out.clear();
    std::set<std::string> seen;
    for (const std::string& full : names)
    {
        if (full.size() <= prefix.size() || full.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t slash = full.find('/', prefix.size());
        // The slash stays on a folder component: prefix "sim/" gives "none/" and "operation/",
        // prefix "sim/operation/" gives "quit" and "screenshot".
        const size_t end = slash == std::string::npos ? full.size() : slash + 1;
        std::string component = full.substr(prefix.size(), end - prefix.size());
        if (seen.insert(component).second)
            out.push_back(std::move(component));
    }
}

void cmnd_class::try_all_desc_translations() const
{
    for (const std::string& description : descs)
        if (!description.empty())
            UTL_translate_string(description, TRANSLATE_ROW_NOMINATIVE);
}

void solo_all_cmnds(solo_id solo)
{
    s_global_solo = solo;
    s_solo_table.clear();
}

void unsolo_all_cmnds(solo_id)
{
    s_global_solo = solo_none;
    s_solo_table.clear();
}

void solo_one_cmnd(int command, solo_id solo)
{
    // An override equal to the global solo is erased rather than stored, keeping the table to
    // differences only.
    if (solo != s_global_solo)
        s_solo_table[command] = solo;
    else
        s_solo_table.erase(command);
}

void unsolo_one_cmnd(int command, solo_id)
{
    // Under a global solo, unsoloing one command needs an explicit solo_none override; with none,
    // the command already matches, so its override is dropped.
    if (s_global_solo != solo_none)
        s_solo_table[command] = solo_none;
    else
        s_solo_table.erase(command);
}

int is_cmnd_soloed(int, solo_id)
{
    return 0;
}

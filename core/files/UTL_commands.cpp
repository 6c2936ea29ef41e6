#include "core/files/UTL_commands.h"

#include <set>

cmnd_class cmnd;

struct default_command
{
    const char* name;
    const char* description;
};

static const default_command s_default_commands[] = {
    {"sim/none/none", "Do nothing at all!"},
    {"sim/operation/quit", "Quit the simulation."},
    {"sim/operation/screenshot", "Take a screenshot."},
};

cmnd_class::cmnd_class()
{
    for (const default_command& row : s_default_commands)
        add_cmd(row.name, row.description);
}

int cmnd_class::add_cmd(const std::string& name, const std::string& description)
{
    names.push_back(name);
    descs.push_back(description);
    return count() - 1;
}

void cmnd_class::get_cmds_in_path(const std::string& prefix, std::vector<std::string>& out) const
{
    out.clear();
    std::set<std::string> components;
    for (const std::string& full : names)
    {
        if (full.size() <= prefix.size() || full.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t slash = full.find('/', prefix.size());
        const size_t end = slash == std::string::npos ? full.size() : slash + 1;
        components.insert(full.substr(prefix.size(), end - prefix.size()));
    }
    out.assign(components.begin(), components.end());
}

/*
 * Holds the installer's shared globals, the step and wizard constructors, and the wizard's Back
 * and Next lookups over its step list. The wizard owns its steps and deletes them when it is
 * destroyed.
 */
#include "app/Installer-f/ins_wizard.h"

#include <algorithm>

wizard_func* g_wizard = nullptr;
std::vector<std::string> all_nimbrelsystems;
std::string cmd_line_path;
int go_scenery = 0;

wizard_func::wizard_func(wizard_collection* owner_wizard, const std::string& english_title)
    : owner(owner_wizard), title(english_title)
{
}

wizard_collection::wizard_collection(wizard_func* parent_step) : parent(parent_step) {}

wizard_collection::~wizard_collection()
{
    for (wizard_func* step : steps)
        delete step;
}

wizard_func* wizard_collection::prev_for_step(wizard_func* step)
{
    const auto found = std::find(steps.begin(), steps.end(), step);
    if (found == steps.end())
        return nullptr;
    // Walks backward from the step's position and decrements before reading, so the step itself is
    // never tested. Example: with steps A, B, C where B's skip_back() is non-zero, C's Back is A.
    for (auto earlier = found; earlier != steps.begin();)
    {
        --earlier;
        if ((*earlier)->skip_back() == 0)
            return *earlier;
    }
    return parent;
}

wizard_func* wizard_collection::next_for_step(wizard_func* step)
{
    const auto found = std::find(steps.begin(), steps.end(), step);
    if (found == steps.end())
        return WIZARD_NONE;
    const auto after = found + 1;
    return after == steps.end() ? WIZARD_QUIT : *after;
}

#include "core/files/UTL_label.h"

// One pass over the label: drops a blank directly before (or after) each `separator`. Walking on
// past the separator after a removal means a second blank on the same side stays.
static void drop_blank_beside(std::string& label, char separator, bool before)
{
    if (label.size() <= 1)
        return;
    for (size_t i = 0; i + 1 < label.size(); ++i)
    {
        if (before && label[i] == ' ' && label[i + 1] == separator)
            label.erase(i, 1);
        else if (!before && label[i] == separator && label[i + 1] == ' ')
            label.erase(i + 1, 1);
    }
}

void BTN_expand_label(std::string label, std::string* text, std::string* tip, std::string* help)
{
    drop_blank_beside(label, '|', true);
    drop_blank_beside(label, '|', false);
    drop_blank_beside(label, '{', true);
    drop_blank_beside(label, '{', false);

    const size_t bar = label.rfind('|');
    const size_t brace = label.rfind('{');
    const size_t help_start = brace == std::string::npos ? label.size() : brace;
    const size_t text_end = bar == std::string::npos ? help_start : bar;

    *text = label.substr(0, text_end);
    *tip = (bar == std::string::npos || bar > help_start) ? std::string()
                                                          : label.substr(bar + 1, help_start - bar - 1);
    *help = brace == std::string::npos ? std::string() : label.substr(brace + 1);
}

/*
 * Formats an alert record as framed log lines: a 79-dash rule, the four texts, then the source
 * file name without its directory and the line number, each after "| ", and a closing rule.
 */
#include "core/types/UTL_alert_record.h"

#include "core/types/UTL_string.h"

static std::string location_text(const alert_record& record)
{
    std::string file = record.source;
    const size_t slash = file.rfind('/');
    // A source with no slash is kept whole, and an empty one gives "(:12)".
    if (slash != std::string::npos)
        file.erase(0, slash + 1);
    return stl_printf("(%s:%d)", file.c_str(), record.line);
}

std::vector<std::string> MACIBM_alert_box_lines(const alert_record& record)
{
    const std::string rule = "+" + std::string(79, '-');
    const std::string location = location_text(record);
    std::vector<std::string> lines{rule};
    for (const std::string* text : {&record.line1, &record.line2, &record.line3, &record.line4, &location})
        lines.push_back("| " + *text);
    lines.push_back(rule);
    return lines;
}

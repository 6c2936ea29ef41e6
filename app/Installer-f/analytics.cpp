#include "app/Installer-f/analytics.h"

#include "core/types/UTL_string.h"

#include <cstdio>

google_analytics_desktop* g_analytics = nullptr;

static const char* or_empty(const char* text)
{
    return text != nullptr ? text : "";
}

std::string analytics_exception_text(const std::string& kind, const std::string& message, const char* name,
                                     const char* source, int line)
{
    std::string text = kind + ": " + stl_printf("%s (%s:%d)", or_empty(name), or_empty(source), line);
    if (!message.empty())
        text += " --- " + message;
    return text;
}

google_analytics_desktop::google_analytics_desktop(const std::string& tracking_id, bool debug)
    : m_tracking_id(tracking_id), m_debug(debug)
{
}

void google_analytics_desktop::log_runtime_exception(const std::string& kind, const std::string& message,
                                                     const char* name, const char* source, int line,
                                                     bool fatal)
{
    analytics_hit hit;
    hit.hit_type = "exception";
    hit.description = analytics_exception_text(kind, message, name, source, line);
    hit.fatal = fatal;
    if (m_debug)
        printf("Queued exception hit: %s (fatal %s)\n", hit.description.c_str(), fatal ? "true" : "false");
    m_queue.push_back(std::move(hit));
}

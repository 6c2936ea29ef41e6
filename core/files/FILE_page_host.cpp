/*
 * Decides whether an address may go to the browser: page_host reduces it to the lower-cased host
 * of an http or https address, with any port, and FILE_page_on_configured_host compares that with
 * the two configured host settings, logging each refusal.
 */
#include "core/files/FILE_page_host.h"

#include "core/thread/UTL_log.h"
#include "core/types/UTL_settings.h"

#include <algorithm>
#include <cctype>
#include <iterator>

static std::string lower_case(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The host (with its port, if any) of an http or https address, lower-cased; empty for anything else.
static std::string page_host(const std::string& url)
{
    // Any control byte, space or DEL refuses the whole address before the scheme is looked at.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return std::string();
    const std::string lowered = lower_case(url);
    size_t begin = 0;
    if (lowered.compare(0, 7, "http://") == 0)
        begin = 7;
    else if (lowered.compare(0, 8, "https://") == 0)
        begin = 8;
    else
        return std::string();
    const size_t end = std::min(lowered.find_first_of("/?#", begin), lowered.size());
    const std::string host = lowered.substr(begin, end - begin);
    // A host part holding "@" carries a user part and is refused.
    return host.find('@') == std::string::npos ? host : std::string();
}

bool FILE_page_on_configured_host(const std::string& url)
{
    const std::string host = page_host(url);
    const std::string allowed[] = {lower_case(UTL_setting_text("_lookup_host")),
                                   lower_case(UTL_setting_text("_analytics_host"))};
    // An empty host is rejected before the comparison, so an empty setting matches nothing.
    if (!host.empty() && std::find(std::begin(allowed), std::end(allowed), host) != std::end(allowed))
        return true;
    nimbrel_log_write(3, "INS", "Refused to open a page that is not on the configured hosts: %s",
                      url.c_str());
    return false;
}

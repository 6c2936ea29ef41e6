#pragma once

#include <string>

// Whether `url` may be handed to the desktop's browser: an http or https address holding no blank, control
// character or user part, whose host (with its port, if any; letters compared without regard to case) is
// one of the configured hosts, the settings "_lookup_host" and "_analytics_host". A refused address is
// written to the log. Pages come from alerts, steps and files that the network fills, so nothing else
// may reach the browser. Any thread.
bool FILE_page_on_configured_host(const std::string& url);

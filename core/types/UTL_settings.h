#pragma once

#include <cstdint>
#include <string>

// Installer settings that name outside services. Until the preference files exist these live in one
// process-wide table, filled with the defaults below; tests set them, and "--pref:<key>=<value>" on the
// command line overrides a key for the run. Any thread may read or set them (a lock guards the table).
//
// Keys and defaults:
//   "_lookup_host"    "lookup.nimbrel.example"   host or host:port of the lookup endpoint (also the web site)
//   "_analytics_host" "collect.nimbrel.example"  analytics collection host
//   "_analytics_tid"  "UA-00000000-1"            analytics tracking id
//   "_support_email"  "support@nimbrel.example"  support address
//   "_list_size_limit" "67108864"                 the most bytes a server list or an unpacked manifest may
//                                                 hold (64 MiB)
//   "_transfers_per_server" "32"                  the most payload transfers one download server may have
//                                                 in flight at once

// The value of a setting: the command line's "--pref:<key>" when given, else the stored value; the empty
// string for a key that is neither.
std::string UTL_setting_text(const std::string& key);

// Stores a value for the rest of the run (a command-line "--pref:" for the key still wins).
void UTL_set_setting_text(const std::string& key, const std::string& value);

// Puts every stored setting back to its default; for tests.
void UTL_settings_reset();

// The lookup endpoint's host, "_lookup_host".
std::string UTL_lookup_host();

// The list size limit, "_list_size_limit", in bytes: its value when that is a whole number above 0,
// else the default of 64 MiB.
uint64_t UTL_list_size_limit();

// The default of "_transfers_per_server".
constexpr int UTL_TRANSFERS_PER_SERVER_DEFAULT = 32;

// "_transfers_per_server": its value when that is a whole number above 0 (a value too large for an int
// reads as INT_MAX), else UTL_TRANSFERS_PER_SERVER_DEFAULT. The install engine clamps it to its own limit.
int UTL_transfers_per_server();

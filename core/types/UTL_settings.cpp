/*
 * Keeps installer settings in a mutex-guarded map built on first use and seeded with defaults. A
 * command-line "--pref:" override is read ahead of the map. The two numeric settings are parsed
 * with fallbacks.
 */
#include "core/types/UTL_settings.h"

#include "core/types/UTL_mutex.h"
#include "core/types/UTL_options.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>

namespace
{
// 64 × 1024 × 1024 = 67108864 bytes, also returned when the stored limit does not parse.
const uint64_t s_default_list_size_limit = 64u * 1024u * 1024u;

typedef std::map<std::string, std::string> settings_map;

settings_map default_settings()
{
    return settings_map{
        {"_lookup_host", "lookup.nimbrel.example"},
        {"_analytics_host", "collect.nimbrel.example"},
        {"_analytics_tid", "UA-00000000-1"},
        {"_support_email", "support@nimbrel.example"},
        {"_list_size_limit", std::to_string(s_default_list_size_limit)},
        {"_transfers_per_server", std::to_string(UTL_TRANSFERS_PER_SERVER_DEFAULT)},
    };
}

struct settings_table
{
    UTL_mutex lock;
    settings_map values NIM_GUARDED_BY(lock) = default_settings();
};

// A function-local static, so the table is built on first use and can be reached from other static
// initialisers whatever their order.
settings_table& table()
{
    static settings_table s_table;
    return s_table;
}
} // namespace

std::string UTL_setting_text(const std::string& key)
{
    // For key "_lookup_host" the option looked up is "--pref:_lookup_host"; the override is
    // checked before the lock is taken.
    const std::string option = "--pref:" + key;
    if (UTL_has_option(option))
        return UTL_get_option(option);
    settings_table& t = table();
    UTL_lock_guard guard(t.lock);
    const auto found = t.values.find(key);
    // find, unlike operator[], does not insert an unknown key; such a key reads as the empty
    // string.
    return found == t.values.end() ? std::string() : found->second;
}

void UTL_set_setting_text(const std::string& key, const std::string& value)
{
    settings_table& t = table();
    UTL_lock_guard guard(t.lock);
    t.values[key] = value;
}

void UTL_settings_reset()
{
    settings_table& t = table();
    UTL_lock_guard guard(t.lock);
    t.values = default_settings();
}

std::string UTL_lookup_host()
{
    return UTL_setting_text("_lookup_host");
}

uint64_t UTL_list_size_limit()
{
    const std::string text = UTL_setting_text("_list_size_limit");
    // Signs, spaces and empty text are rejected up front, since strtoull would accept a leading
    // minus and wrap it to a huge value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return s_default_list_size_limit;
    errno = 0;
    const unsigned long long value = strtoull(text.c_str(), nullptr, 10);
    // An overflow sets errno to ERANGE; it falls back to the default, as "0" does.
    return errno != 0 || value == 0 ? s_default_list_size_limit : value;
}

int UTL_transfers_per_server()
{
    const std::string text = UTL_setting_text("_transfers_per_server");
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return UTL_TRANSFERS_PER_SERVER_DEFAULT;
    errno = 0;
    const unsigned long long value = strtoull(text.c_str(), nullptr, 10);
    if (value == 0)
        return UTL_TRANSFERS_PER_SERVER_DEFAULT;
    // "5000000000" is above INT_MAX and gives INT_MAX; digits past unsigned long long set errno
    // and also give INT_MAX.
    return errno != 0 || value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

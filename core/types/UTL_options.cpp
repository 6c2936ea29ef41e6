/*
 * Keeps the installed option source in an atomic pointer and answers option queries through it;
 * with none installed, every option reads as absent with an empty value.
 */
#include "core/types/UTL_options.h"

#include <atomic>

static std::atomic<const UTL_option_source*> s_source{nullptr};

void UTL_set_option_source(const UTL_option_source* source)
{
    s_source.store(source);
}

bool UTL_has_option(const std::string& key)
{
    const UTL_option_source* source = s_source.load();
    return source != nullptr && source->has_option(key);
}

std::string UTL_get_option(const std::string& key)
{
    const UTL_option_source* source = s_source.load();
    return source != nullptr ? source->get_option(key) : std::string();
}

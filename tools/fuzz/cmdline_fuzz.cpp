// libFuzzer harness: the command-line option table over any arguments (the input cut at each NUL) and
// over any Windows-style command text (the whole input). Every key the table holds answers its value.
#include "core/files/UTL_cmdline.h"
#include "tools/fuzz/fuzz_support.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

static void check_table(const UTL_cmdline& table)
{
    std::map<std::string, std::string> options;
    table.get_options(options);
    for (const auto& option : options)
        if (option.first.empty() || !table.has_option(option.first) ||
            table.get_option(option.first) != option.second)
            abort();
    table.exit_options();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> arguments = fuzz_split_at_nul(data, size);
    std::vector<const char*> argv{"nimbrel"};
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    UTL_cmdline unix_table;
    unix_table.parse_unix(static_cast<int>(argv.size()), argv.data());
    check_table(unix_table);

    UTL_cmdline windows_table;
    windows_table.parse_win(std::string(reinterpret_cast<const char*>(data), size));
    check_table(windows_table);
    return 0;
}

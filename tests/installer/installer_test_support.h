#pragma once

// Helpers shared by the tests of the install engine's readers.

#include "core/files/UTL_cmdline.h"
#include "tests/files/xmap_test_support.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// The folder of the committed fixtures, tests/installer/fixtures/<kind>/.
inline std::string installer_fixture_dir(const std::string& kind)
{
    const char* source = getenv("NIM_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/installer/fixtures/" + kind + "/";
}

// Replaces the process's command line with `args` (program name not included) for the lifetime of the
// object; the command line is empty again afterwards.
class cmdline_override
{
public:
    explicit cmdline_override(const std::vector<std::string>& args)
    {
        std::vector<const char*> argv{"installer"};
        for (const std::string& arg : args)
            argv.push_back(arg.c_str());
        cmdline = UTL_cmdline();
        cmdline.parse_unix(static_cast<int>(argv.size()), argv.data());
    }
    ~cmdline_override() { cmdline = UTL_cmdline(); }
};

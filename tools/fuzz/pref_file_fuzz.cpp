// libFuzzer harness: the installer's preference file over any file contents, in a private home folder. The
// file is read, written back and read again: the second read gives what the first gave, except that a value
// holding a control character is not written (its setting is then read as unset); the written file holds no
// control character but its line ends.
#include "core/sockets/UTL_http.h"
#include "core/types/UTL_analytics_consent.h"
#include "core/types/hl_globals.h"
#include "core/ui/hl_prefs.h"
#include "tools/fuzz/fuzz_support.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// The betas-wanted slot of the settings array, which the file holds as "_get_beta".
static const int STG_GET_BETA = 1298;

// What the installer's preference file sets.
struct installer_settings
{
    std::string messages[4];
    int get_beta = 0;
    std::string proxy;
    int analytics_choice = UTL_ANALYTICS_NO_CHOICE;

    bool operator==(const installer_settings& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (messages[i] != other.messages[i])
                return false;
        return get_beta == other.get_beta && proxy == other.proxy && analytics_choice == other.analytics_choice;
    }
};

static std::string* message_slots[4] = {&mnw.message_1, &mnw.message_2, &mnw.message_3, &mnw.message_4};

static bool has_control_character(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f)
            return true;
    return false;
}

static void clear_settings()
{
    for (std::string* message : message_slots)
        message->clear();
    stg[STG_GET_BETA] = 0;
    UTL_set_proxy_host("");
    UTL_clear_analytics_choice();
}

static installer_settings read_settings()
{
    clear_settings();
    pref.IO_set(pref_installer, 0, false, false);
    installer_settings out;
    for (int i = 0; i < 4; ++i)
        out.messages[i] = *message_slots[i];
    out.get_beta = stg[STG_GET_BETA];
    UTL_get_proxy_host(out.proxy);
    out.analytics_choice = UTL_analytics_choice();
    return out;
}

// What a second read must give after `first` was written: a text that cannot be written is unset.
static installer_settings as_written(installer_settings first)
{
    for (std::string& message : first.messages)
        if (has_control_character(message))
            message.clear();
    if (has_control_character(first.proxy))
        first.proxy.clear();
    return first;
}

static const std::string& preference_file()
{
    static const std::string path = []
    {
        fuzz_quiet_warnings();
        const std::string home = fuzz_scratch_folder() + "home";
        if (mkdir(home.c_str(), 0700) != 0 || setenv("HOME", home.c_str(), 1) != 0)
            abort();
        std::string file;
        pref.get_path_for_main_settings(file); // makes the per-user folder
        return file;
    }();
    return path;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = preference_file();
    fuzz_write_file(path, data, size);
    const installer_settings first = read_settings();
    pref.IO_set(pref_installer, 1, true, false);
    std::ifstream in(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (unsigned char c : written)
        if ((c < 0x20 && c != '\n') || c == 0x7f)
            abort();
    const installer_settings second = read_settings();
    if (!(second == as_written(first)))
        abort();
    clear_settings();
    remove(path.c_str());
    return 0;
}

/*
 * Finds the running executable's path by reading the process's /proc exe link with readlink. When
 * the link cannot be read, or fills the whole 499-byte read and may be cut off, a warning is
 * printed on standard output and "./" is used instead. MACIBM_set_app_path then sets
 * case_sensitive and, for the folder form, keeps the path up to its last "/".
 */
#include "core/files/FILE_app_path.h"

#include "core/types/UTL_settings.h"
#include "core/types/hl_globals.h"

#include <cstdio>
#include <unistd.h>

static void print_too_deep_warning()
{
    printf("WARNING: Nimbrel is stored too deeply in the file system, so I\n"
           "could not find the path with a simple readlink! I will assume\n"
           "that you are running Nimbrel from the directory in which it is\n"
           "stored; if you're not, then there will be errors. To get rid of\n"
           "this message, move Nimbrel someplace where a readlink with a buflen\n"
           "of strDIM-1 can find it. If you don't know what's causing this, email\n"
           "%s.\n",
           UTL_setting_text("_support_email").c_str());
}

static void print_no_link_warning()
{
    printf("WARNING: I could not find myself with a readlink! This might be\n"
           "because /proc isn't mounted. Avoiding entirely the issue of the\n"
           "stupidity of running something like Nimbrel without /proc mounted,\n"
           "I'll just say that that won't work. I will assume that you are\n"
           "running Nimbrel from the directory in which it is stored; if\n"
           "you're not, then there will be errors. Of course, it might've been\n"
           "something else, so I'll let perror do some talking for me. If\n"
           "you don't know what's causing this, email %s.\n",
           UTL_setting_text("_support_email").c_str());
    // The warning goes to buffered standard output while perror writes to standard error, so the
    // flush keeps the warning first.
    fflush(stdout);
    perror("readlink");
}

// The executable's path from the /proc link, or "./" when the link cannot be read whole.
static std::string read_exe_link()
{
    char link[64];
    snprintf(link, sizeof(link), "/proc/%d/exe", static_cast<int>(getpid()));
    char target[500];
    // readlink adds no terminating NUL, so the returned length builds the string; exactly 499
    // counts as cut off.
    const ssize_t length = readlink(link, target, 499);
    if (length == 499)
    {
        print_too_deep_warning();
        return "./";
    }
    if (length < 0)
    {
        print_no_link_warning();
        return "./";
    }
    return std::string(target, static_cast<size_t>(length));
}

void MACIBM_set_app_path(std::string* out, app_path_type form)
{
    std::string path = read_exe_link();
    case_sensitive = 1;
    // Example: "/opt/app/bin" becomes "/opt/app/"; the fallback "./" stays as it is.
    if (form == app_path_folder)
        path.erase(path.rfind('/') + 1);
    *out = path;
}

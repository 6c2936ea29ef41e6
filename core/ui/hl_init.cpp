#include "core/ui/hl_init.h"

#include "core/sockets/PCSBSocket.h"
#include "core/thread/THREAD_layer.h"

#include "core/files/FILE_paths.h"
#include "core/files/UTL_settings.h"
#include "core/thread/UTL_log.h"
#include "core/thread/UTL_thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

static mnw_class make_start_mnw()
{
    mnw_class record;
    const int pointer_bits = static_cast<int>(sizeof(void*) * 8);
    snprintf(record.platform_tag, sizeof(record.platform_tag), "LIN_%dbit", pointer_bits);
    record.is_64bit = pointer_bits == 64 ? 1 : 0;
    record.page_size = static_cast<int>(sysconf(_SC_PAGESIZE));
    return record;
}

std::ofstream xer;
std::string app_path;
int case_sensitive = 1;
mnw_class mnw = make_start_mnw();
stg_class stg;

static std::atomic<bool> s_quit_requested{false};

// ---- Application path ----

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
    fflush(stdout);
    perror("readlink");
}

// The executable's path from the /proc link, or "./" when the link cannot be read whole.
static std::string read_exe_link()
{
    char link[64];
    snprintf(link, sizeof(link), "/proc/%d/exe", static_cast<int>(getpid()));
    char target[500];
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
    if (form == app_path_folder)
        path.erase(path.rfind('/') + 1);
    *out = path;
}

// ---- Shutdown ----

void MACIBM_finishup(int save_prefs)
{
    // Preferences are saved here once they exist; a scripted run never saves them.
    if (save_prefs)
        THREAD_shutdown();
    PCSBSocket::ShutdownNetworking();
    nimbrel_dump_log_to_disk();
    remove_os_temp_dir();
    UTL_log_lock lock;
    xer.close();
}

// ---- Other programs ----

// Runs in the forked child of a possibly multi-threaded parent: only calls that are safe there, and
// _exit, so that the parent's buffered output and open log stream are not written a second time.
[[noreturn]] static void exec_child(const char* path, char* const* argv)
{
    execv(path, argv);
    const int err = errno;
    char message[64];
    const int length = snprintf(message, sizeof(message), "Execv error: %d\n", err);
    if (length > 0)
    {
        const ssize_t written = write(STDOUT_FILENO, message, static_cast<size_t>(length));
        (void)written;
    }
    _exit(err);
}

bool WIN_launch_app(const char* path, char* const* args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path));
    for (char* const* arg = args; arg && *arg; ++arg)
        argv.push_back(*arg);
    argv.push_back(nullptr);

    fflush(stdout);
    const pid_t child = fork();
    if (child == 0)
        exec_child(path, argv.data());
    if (child < 0)
    {
        printf("Fork fail: %d\n", errno);
        return false;
    }
    printf("Launched PID: %d\n", static_cast<int>(child));
    return true;
}

void WIN_quit_app()
{
    s_quit_requested.store(true);
}

bool WIN_quit_requested()
{
    return s_quit_requested.load();
}

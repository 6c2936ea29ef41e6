/*
 * Runs the installer programs and drives the X server in window tests. program_run forks and execs
 * a program, with the toolkit stubs first on its library path and its output captured in its own
 * folder; it kills and reaps the program if it is still running when the object goes. x_checker
 * opens its own display connection. It finds viewable top-level windows by name, asks them to
 * close, copies their pixels into an x_picture, and sends clicks and keys with pauses between
 * events. x_input sends input relative to a window set by aim_at, with y counted from the bottom
 * and offset by wins.
 */
#include "tests/support/x_program.h"

#include "core/types/hl_wins.h"
#include "tests/support/gtk_stub.h"
#include "tests/support/server_process.h"
#include "tests/support/test_wait.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Every synthetic event is followed by this pause, so one click takes 360 ms.
static const auto k_hold = std::chrono::milliseconds(120);

std::string program_path(const std::string& name)
{
    // When NIM_BINARY_DIR is unset, paths are relative to the current folder.
    const char* dir = std::getenv("NIM_BINARY_DIR");
    return std::string(dir ? dir : ".") + "/bin/" + name;
}

std::string program_log_path(const std::string& home)
{
    return (home.empty() ? test_home_dir() : home) + "/Nimbrel Installer Log.txt";
}

// The library path of a program run: the toolkit's stand-ins first, then the test's own path.
static std::string gtk_stubs_first()
{
    const char* dir = std::getenv("NIM_BINARY_DIR");
    std::string path = std::string(dir ? dir : ".") + "/lib/" NIM_GTK_STUB_FOLDER_NAME;
    const char* before = std::getenv("LD_LIBRARY_PATH");
    // The old path is appended only when it is set and not empty; an empty entry would add the
    // current folder to the search.
    if (before != nullptr && *before != 0)
        path += std::string(":") + before;
    return path;
}

program_run::program_run(const std::vector<std::string>& arguments,
                         const std::map<std::string, std::string>& env, const std::string& program)
    : m_folder("program_run")
{
    std::vector<std::string> text{program};
    text.insert(text.end(), arguments.begin(), arguments.end());
    bool analytics_named = false;
    for (const std::string& argument : arguments)
        analytics_named = analytics_named || argument.rfind("--pref:_analytics_host=", 0) == 0;
    if (!analytics_named)
        text.push_back("--pref:_analytics_host=127.0.0.1:" + std::to_string(test_pick_free_port()));
    std::vector<char*> argv;
    // argv points into text, which lives until the constructor ends, past the fork and the child's
    // execv.
    for (std::string& argument : text)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string stubs_first = gtk_stubs_first();
    // O_CLOEXEC closes these descriptors at exec; the dup2 copies on 1 and 2 do not carry the
    // flag, so the program keeps its redirected output.
    const int out = open((m_folder + "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = open((m_folder + "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    m_pid = fork();
    if (m_pid == 0)
    {
        setenv("LD_LIBRARY_PATH", stubs_first.c_str(), 1);
        for (const auto& [name, value] : env)
            value.empty() ? unsetenv(name.c_str()) : setenv(name.c_str(), value.c_str(), 1);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails; wait() then returns 127.
        _exit(127);
    }
    close(out);
    close(err);
}

program_run::~program_run()
{
    if (m_pid > 0 && !m_ended)
    {
        // SIGKILL, then waitpid, so no running program or zombie outlives the test.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

int program_run::wait()
{
    int status = 0;
    if (!m_ended)
        m_ended = test_eventually([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; });
    if (!m_ended)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool program_run::running()
{
    // With WNOHANG, waitpid returns 0 while the child is still running.
    return !m_ended && waitpid(m_pid, nullptr, WNOHANG) == 0;
}

void program_run::send_signal(int signal_number)
{
    kill(m_pid, signal_number);
}

unsigned x_picture::pixel(int x, int y) const
{
    // Coordinates outside the picture give 0.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    // Rows are width * 3 bytes of red, green and blue; (2, 1) in a 4-wide picture starts at byte
    // (1 * 4 + 2) * 3 = 18.
    const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | unsigned(p[2]);
}

int x_picture::count(int left, int top, int right, int bottom, unsigned colour, int tolerance) const
{
    int found = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            const unsigned p = pixel(x, y);
            // Pixels past the right or bottom edge never count, even when looking for black.
            bool near = x < width && y < height;
            for (int shift = 0; shift <= 16 && near; shift += 8)
                near = std::abs(int((p >> shift) & 0xff) - int((colour >> shift) & 0xff)) <= tolerance;
            found += near ? 1 : 0;
        }
    return found;
}

bool x_picture::save_ppm(const std::string& path) const
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // A binary PPM header followed by the rows exactly as stored in rgb.
    std::fprintf(file, "P6 %d %d 255\n", width, height);
    const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
    // fclose is checked too, since buffered bytes may fail to write only when flushed.
    return std::fclose(file) == 0 && written;
}

x_checker::x_checker(const char* display_name)
{
    // XOpenDisplay is retried for up to TEST_WAIT_MS; after that m_display stays null.
    test_eventually([&] { return (m_display = XOpenDisplay(display_name)) != nullptr; });
}

x_checker::~x_checker()
{
    if (m_display != nullptr)
        XCloseDisplay(m_display);
}

Window x_checker::find_window(const std::string& wanted)
{
    Window root_return, parent, *children = nullptr;
    unsigned count = 0;
    Window found = None;
    // Only direct children of the root are searched; the first viewable one whose name matches
    // exactly is returned.
    XQueryTree(m_display, DefaultRootWindow(m_display), &root_return, &parent, &children, &count);
    for (unsigned i = 0; i < count && found == None; ++i)
    {
        char* name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(m_display, children[i], &name) && name != nullptr && wanted == name &&
            XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            found = children[i];
        if (name != nullptr)
            XFree(name);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

Window x_checker::wait_for_window(const std::string& name)
{
    Window found = None;
    // None when no such window appears within TEST_WAIT_MS.
    test_eventually([&] { return (found = find_window(name)) != None; });
    return found;
}

void x_checker::request_close(Window window)
{
    XEvent close;
    std::memset(&close, 0, sizeof(close));
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    // A WM_DELETE_WINDOW client message, as a window manager sends one, asks the program to close
    // the window itself.
    close.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &close);
    XFlush(m_display);
}

// A window that is gone raises BadWindow or BadMatch; the picture is then empty.
static int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

x_picture x_checker::grab(Window window)
{
    x_picture picture;
    // The first sync sends earlier errors to the previous handler; the second collects this
    // function's errors while they are ignored.
    XSync(m_display, False);
    XErrorHandler previous = XSetErrorHandler(ignore_x_error);
    XWindowAttributes attributes;
    XImage* image = nullptr;
    // Only viewable windows are read, since XGetImage on an unmapped window raises BadMatch.
    if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable)
        image = XGetImage(m_display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                          AllPlanes, ZPixmap);
    XSync(m_display, False);
    XSetErrorHandler(previous);
    if (image == nullptr)
        return picture;
    picture.width = image->width;
    picture.height = image->height;
    picture.rgb.resize(size_t(image->width) * size_t(image->height) * 3);
    unsigned char* out = picture.rgb.data();
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x)
        {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned long r = image->red_mask, g = image->green_mask, b = image->blue_mask;
            // The mask is shifted down to its low bits and the value scaled to 0-255: a red mask
            // of 0xF800 becomes shift 11, mask 0x1F, and a value of 16 gives 16 * 255 / 31 = 131.
            const auto channel = [p](unsigned long mask)
            {
                int shift = 0;
                while (mask != 0 && (mask & 1) == 0)
                {
                    mask >>= 1;
                    ++shift;
                }
                return static_cast<unsigned char>(((p >> shift) & mask) * 255 / (mask ? mask : 1));
            };
            *out++ = channel(r);
            *out++ = channel(g);
            *out++ = channel(b);
        }
    XDestroyImage(image);
    return picture;
}

void x_checker::click(Window window, int x, int y)
{
    int left = 0, top = 0;
    Window child;
    // XTest motion takes root coordinates, so the point is translated from the window first.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &left, &top, &child);
    XTestFakeMotionEvent(m_display, DefaultScreen(m_display), left, top, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(k_hold);
    XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(k_hold);
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(k_hold);
}

void x_checker::press_key(unsigned long keysym)
{
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    XTestFakeKeyEvent(m_display, code, True, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(k_hold);
    XTestFakeKeyEvent(m_display, code, False, CurrentTime);
    XFlush(m_display);
    std::this_thread::sleep_for(k_hold);
}

x_input::x_input()
{
    test_eventually([&] { return (m_display = XOpenDisplay(nullptr)) != nullptr; });
}

x_input::~x_input()
{
    if (m_display == nullptr)
        return;
    // Button 1 is released in case a test left it pressed, so later input does not start with it
    // down.
    XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
    XCloseDisplay(m_display);
}

void x_input::aim_at(unsigned long window)
{
    Window child;
    // The window's top-left corner in root coordinates, plus its height, which move() uses to flip
    // y.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &m_left, &m_top, &child);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_display, window, &attributes))
        m_height = attributes.height;
    // Focus is set on the window so that the fake key events reach it.
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XFlush(m_display);
}

void x_input::move(float x, float y)
{
    x += wins.win_x;
    y += wins.win_y;
    // y counts up from the bottom row: with height 600 and no offsets, y 0 goes to m_top + 599.
    // The floats are truncated by int().
    XTestFakeMotionEvent(m_display, -1, m_left + int(x), m_top + (m_height - 1 - int(y)), CurrentTime);
    XFlush(m_display);
}

void x_input::button(bool down)
{
    XTestFakeButtonEvent(m_display, 1, down ? True : False, CurrentTime);
    XFlush(m_display);
}

void x_input::key(unsigned long keysym, bool down)
{
    XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, keysym), down ? True : False, CurrentTime);
    XFlush(m_display);
}

#pragma once
// The real program under a real X server, seen from outside as a user sees it: one run of a built program
// with its own arguments and environment, and the test's own X connection that finds the program's
// window, reads its pixels and sends it input through the XTest extension (each press held 120 ms, longer
// than a frame of the program's 30-frame loop).
#include "tests/support/test_support.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The path of a program of the build: <binary dir>/bin/<name>.
std::string program_path(const std::string& name = "nimbrel-installer");

// The program's log in `home` (the test's HOME when empty).
std::string program_log_path(const std::string& home = std::string());

// One run of a program with its own environment changes (an empty value unsets the variable); standard
// output and error go to files of the run. Unless the arguments name an analytics host, the program's
// hits go to a port on 127.0.0.1 where nothing listens, never to the default host. The desktop toolkit's
// stand-ins (tests/support/gtk_stub.h) come first on the program's library path, so its folder chooser is
// always the legacy browser, never a toolkit dialog; a test's own LD_LIBRARY_PATH in `env` replaces that
// path. The program is killed when the run is destroyed while it still runs.
class program_run
{
public:
    program_run(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env,
                const std::string& program = program_path());
    ~program_run();
    program_run(const program_run&) = delete;
    program_run& operator=(const program_run&) = delete;

    // The exit status once the program ended within the test's wait; -1 when it did not or when a signal
    // ended it.
    int wait();
    bool running();
    void send_signal(int signal_number);
    pid_t pid() const { return m_pid; }

    std::string out() const { return test_read_file(m_folder + "out.txt"); }
    std::string err() const { return test_read_file(m_folder + "err.txt"); }

private:
    test_temp_dir m_folder;
    pid_t m_pid = -1;
    bool m_ended = false;
};

// An RGB copy of a window's pixels, rows top first.
struct x_picture
{
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    // The pixel at (x, y) from the top left, as 0xRRGGBB; 0 outside.
    unsigned pixel(int x, int y) const;
    // How many pixels of the rectangle [left, right) x [top, bottom) are `colour` give or take `tolerance`
    // in each channel.
    int count(int left, int top, int right, int bottom, unsigned colour, int tolerance = 8) const;
    // A binary PPM of the picture, to look at when a test fails.
    bool save_ppm(const std::string& path) const;
};

// A connection of the test's own to the X server of `display_name` (the environment's when null).
class x_checker
{
public:
    // The server may refuse a connection for a moment while other programs of the suite come and go.
    explicit x_checker(const char* display_name = nullptr);
    ~x_checker();
    x_checker(const x_checker&) = delete;
    x_checker& operator=(const x_checker&) = delete;
    Display* display() const { return m_display; }

    // The viewable top-level window named `name`; None when there is none (yet).
    Window find_window(const std::string& name = "Nimbrel-System");
    Window wait_for_window(const std::string& name = "Nimbrel-System");
    Window find_program_window() { return find_window(); }
    Window wait_for_program_window() { return wait_for_window(); }

    // What the window manager sends when the user closes the window.
    void request_close(Window window);

    // The window's pixels; an empty picture when the window is gone.
    x_picture grab(Window window);

    // A click of the primary button at (x, y) of `window` from its top left, held 120 ms.
    void click(Window window, int x, int y);
    // A press of the key `keysym`, held 120 ms.
    void press_key(unsigned long keysym);

private:
    Display* m_display = nullptr;
};

// Synthetic input (XTest) for a legacy window of the test's own process: the test's frames then take it,
// so nothing here waits. The mouse button is let go when the input is destroyed.
class x_input
{
public:
    x_input();
    ~x_input();
    x_input(const x_input&) = delete;
    x_input& operator=(const x_input&) = delete;
    bool ok() const { return m_display != nullptr; }

    // The window's top-left corner and height on the screen, and the keyboard focus on it.
    void aim_at(unsigned long window);
    // Moves the pointer to UI point (x, y) of the current legacy window (y up; one unit is one pixel).
    void move(float x, float y);
    void button(bool down);
    void key(unsigned long keysym, bool down);

private:
    Display* m_display = nullptr;
    int m_left = 0, m_top = 0, m_height = 0;
};

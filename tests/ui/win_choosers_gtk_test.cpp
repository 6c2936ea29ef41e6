// labels: xvfb
// The folder chooser with the desktop toolkit installed (Debian's GTK 2) under a real X server, driven
// with XTest from a thread of the test while the dialog runs its own loop on the main thread: a folder
// whose name is not ASCII, typed into the dialog and confirmed with Return, comes back in UTF-8; Escape
// gives null; a second chooser neither loads nor starts the toolkit again; and the process locale stays
// what it was although the toolkit sets it from the environment. Once a chooser has returned, the window
// layer handles X errors again: the shell's window destroyed by another client ends the loop as by its
// close box, not the process with the toolkit's error.
#include "core/OGL/OGL_window_set.h"
#include "core/ui/hl_window.h"
#include "core/ui/win_choosers.h"
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_window.h"

#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"
#include "tests/support/x_program.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

extern Display* dpy;

// The toolkit and the libraries under it keep their start-up allocations for the life of the process.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libgtk-x11-2.0.so\nleak:libgdk-x11-2.0.so\nleak:libglib-2.0.so\nleak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\nleak:libpango\nleak:libfontconfig.so\nleak:libcairo.so\nleak:libX11.so\n"
           "leak:libgdk_pixbuf\nleak:libatk\nleak:libharfbuzz\nleak:libfreetype\n";
}

namespace
{
const auto k_hold = std::chrono::milliseconds(110);

// The test's own X connection that finds the dialog and types into it.
class typist
{
public:
    typist() : m_display(XOpenDisplay(nullptr)) {}
    ~typist()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    // Waits for the viewable top-level window titled `title` and gives it the keyboard focus.
    bool focus_window(const std::string& title)
    {
        Window found = 0;
        const bool seen = test_eventually(
            [&]
            {
                found = find(title);
                return found != 0;
            });
        if (!seen)
            return false;
        XSetInputFocus(m_display, found, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        // The dialog takes the focus and lists its folder in its own loop; typing into its location field
        // before the list is there confuses its completion.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return true;
    }

    // Types `text` (UTF-8) key by key, each held `k_hold`.
    void type(const std::string& text)
    {
        for (size_t at = 0; at < text.size();)
            press(keysym_of(next_code_point(text, &at)));
    }

    void press(KeySym keysym)
    {
        KeyCode code = XKeysymToKeycode(m_display, keysym);
        bool shift = false;
        if (code != 0 && XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym)
            shift = XkbKeycodeToKeysym(m_display, code, 0, 1) == keysym;
        if (code == 0 || (!shift && XkbKeycodeToKeysym(m_display, code, 0, 0) != keysym))
            code = spare_code(keysym);
        const KeyCode shift_code = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(m_display, shift_code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(k_hold);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(m_display, shift_code, False, CurrentTime);
        XSync(m_display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

private:
    Window find(const std::string& title)
    {
        Window root = DefaultRootWindow(m_display), parent = 0, *children = nullptr;
        unsigned count = 0;
        Window found = 0;
        if (XQueryTree(m_display, root, &root, &parent, &children, &count) == 0)
            return 0;
        for (unsigned i = 0; i < count && found == 0; ++i)
        {
            char* name = nullptr;
            XWindowAttributes attributes;
            if (XFetchName(m_display, children[i], &name) != 0 && name != nullptr && title == name &&
                XGetWindowAttributes(m_display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable)
                found = children[i];
            if (name != nullptr)
                XFree(name);
        }
        if (children != nullptr)
            XFree(children);
        return found;
    }

    static unsigned next_code_point(const std::string& text, size_t* at)
    {
        const unsigned char first = static_cast<unsigned char>(text[*at]);
        const int length = first < 0x80 ? 1 : first < 0xe0 ? 2 : first < 0xf0 ? 3 : 4;
        unsigned code = length == 1 ? first : first & (0x7f >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[*at + k]) & 0x3f);
        *at += static_cast<size_t>(length);
        return code;
    }

    static KeySym keysym_of(unsigned code_point)
    {
        return code_point < 0x100 ? code_point : 0x01000000 | code_point;
    }

    // A key code without symbols, given `keysym` in both columns (the server tells every client).
    KeyCode spare_code(KeySym keysym)
    {
        int min_code = 0, max_code = 0, per_code = 0;
        XDisplayKeycodes(m_display, &min_code, &max_code);
        KeySym* map = XGetKeyboardMapping(m_display, static_cast<KeyCode>(min_code), max_code - min_code + 1,
                                          &per_code);
        int spare = 0;
        for (int code = max_code; code >= min_code && spare == 0; --code)
        {
            bool empty = true;
            for (int k = 0; k < per_code; ++k)
                empty = empty && map[(code - min_code) * per_code + k] == NoSymbol;
            if (empty)
                spare = code;
        }
        XFree(map);
        KeySym both[2] = {keysym, keysym};
        XChangeKeyboardMapping(m_display, spare, 2, both, 1);
        XSync(m_display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return static_cast<KeyCode>(spare);
    }

    Display* m_display;
};

class ToolkitChooser : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        char folder_template[] = "/tmp/nim_gtkXXXXXX";
        ASSERT_NE(mkdtemp(folder_template), nullptr);
        m_root = folder_template;
        // The toolkit notes recently used folders there.
        std::filesystem::create_directories(test_home_dir() + "/.local/share");
        setlocale(LC_ALL, "C");
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    void TearDown() override
    {
        if (!m_root.empty())
            std::filesystem::remove_all(m_root);
    }

    // Runs the folder chooser while `drive` acts on its dialog from another thread.
    template <typename F> char* pick_with(F drive, std::string* out)
    {
        std::thread driver(drive);
        testing::internal::CaptureStdout();
        char* chosen =
            WIN_pick_folder("Nimbrel Test Folder", "Where it goes.", "Choose", (m_root + "/").c_str());
        *out = testing::internal::GetCapturedStdout();
        driver.join();
        return chosen;
    }

    std::string m_root;
};

TEST_F(ToolkitChooser, ATypedFolderComesBackInUtf8AndEscapeCancels)
{
    const std::string folder = m_root + "/Caf\xc3\xa9 \xc3\xbc";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    std::string out;
    bool typed = false;
    char* chosen = pick_with(
        [&]
        {
            typist keys;
            if (!keys.ok() || !keys.focus_window("Nimbrel Test Folder"))
                return;
            keys.type(folder);
            keys.press(XK_Return);
            typed = true;
        },
        &out);
    ASSERT_TRUE(typed) << "the dialog was found";
    ASSERT_NE(chosen, nullptr) << out;
    EXPECT_EQ(std::string(chosen), folder);
    free(chosen);
    EXPECT_NE(out.find("Trying '"), std::string::npos) << out;
    EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C") << "the toolkit's start leaves the locale as it was";

    chosen = pick_with(
        [&]
        {
            typist keys;
            if (keys.ok() && keys.focus_window("Nimbrel Test Folder"))
                keys.press(XK_Escape);
        },
        &out);
    EXPECT_EQ(chosen, nullptr);
    free(chosen);
    EXPECT_EQ(out, "") << "nothing is loaded again";
}

// Opens the shell's window, runs the folder chooser and cancels it, then has a second connection destroy
// the window and makes a request on it, whose error is how the loss shows. Prints what it saw and ends the
// process: 0 when the window layer's handler was back in place and the error ended the loop.
[[noreturn]] void lose_the_window_after_a_chooser()
{
    MACIBM_open_display();
    if (!MACIBM_make_first_window())
        _exit(10);
    const XErrorHandler layer_handler = XSetErrorHandler(nullptr);
    XSetErrorHandler(layer_handler);
    std::thread driver(
        []
        {
            typist keys;
            if (keys.ok() && keys.focus_window("Nimbrel Test Folder"))
                keys.press(XK_Escape);
        });
    std::free(WIN_pick_folder("Nimbrel Test Folder", "Where it goes.", "Choose", "/"));
    driver.join();
    const XErrorHandler after = XSetErrorHandler(layer_handler);
    XSetErrorHandler(after);
    bool ok = true;
    if (after != layer_handler)
    {
        std::fprintf(stderr, "another handler of X errors is in place\n");
        ok = false;
    }
    WIN_ogl_window* window = cons.windows[0];
    {
        x_checker other;
        if (other.display() == nullptr)
            _exit(11);
        XDestroyWindow(other.display(), WIN_ogl_window_get_native_handle(window));
        XSync(other.display(), False);
    }
    WIN_ogl_window_set_size(window, 700, 500);
    XSync(dpy, False);
    if (!WIN_is_app_done())
    {
        std::fprintf(stderr, "the error did not end the loop\n");
        ok = false;
    }
    MACIBM_close_windows();
    std::fprintf(stderr, ok ? "ended as closed\n" : "did not end as closed\n");
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

TEST(ToolkitChooserAndWindow, AWindowDestroyedAfterAChooserEndsTheLoopAsItsCloseBox)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X server";
    // A process of its own, started afresh: the toolkit starts there, with a window of its own.
    testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_EXIT(lose_the_window_after_a_chooser(), testing::ExitedWithCode(0), "ended as closed");
}
} // namespace

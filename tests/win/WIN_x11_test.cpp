// labels: xvfb
// The X11/GLX window layer under a real X server: a window opens with its size, title, class and
// properties; synthetic key presses and clicks (XTest, each held 100 ms) reach its delegate translated;
// the window manager's close request ends the main loop. A second connection of the test's own checks what
// the server holds.
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_keys.h"
#include "external/WIN/WIN_window.h"
#include "tests/support/test_wait.h"

// Before the X11 headers, whose macros (None, Bool) would clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
// One delegate callback as recorded: the slot that fired and its three integers in the slot's
// order (x, y, right button for clicks; x, y, delta for the wheel; character, key code, flags for
// keys).
struct recorded_call
{
    std::string slot;
    int a, b, c;
    bool operator==(const recorded_call& o) const
    {
        return slot == o.slot && a == o.a && b == o.b && c == o.c;
    }
};

// Lets a failed EXPECT_EQ on vectors of calls print readable rows.
std::ostream& operator<<(std::ostream& out, const recorded_call& call)
{
    return out << call.slot << "(" << call.a << ", " << call.b << ", " << call.c << ")";
}

// Every callback of the table appends to calls through the user pointer, which holds this object's
// address; the object must therefore stay in place while the table is installed.
struct recording_delegate
{
    WIN_ogl_window_delegate table;
    std::vector<recorded_call> calls;

    recording_delegate()
    {
        table.user = this;
        table.mouse_down = [](void* u, int x, int y, int right) { add(u, "down", x, y, right); };
        table.mouse_up = [](void* u, int x, int y, int right) { add(u, "up", x, y, right); };
        // The wheel callback's third argument is dropped; only x, y and the delta are kept.
        table.mouse_wheel = [](void* u, int x, int y, int, int delta) { add(u, "wheel", x, y, delta); };
        table.key_press_down = [](void* u, int ch, int vk, int flags) { add(u, "key_down", ch, vk, flags); };
        table.key_press_up = [](void* u, int ch, int vk, int flags) { add(u, "key_up", ch, vk, flags); };
    }

    static void add(void* user, const char* slot, int a, int b, int c)
    {
        static_cast<recording_delegate*>(user)->calls.push_back({slot, a, b, c});
    }
};

// Used both as the window's size and as its minimum size, so the style 0 hints can be checked
// against one pair.
const int WIDTH = 640, HEIGHT = 480;

class X11Window : public testing::Test
{
protected:
    // One window and one checker connection serve every test of the suite; without DISPLAY nothing
    // opens and SetUp skips each test.
    static void SetUpTestSuite()
    {
        if (std::getenv("DISPLAY") == nullptr)
            return;
        s_checker = XOpenDisplay(nullptr);
        ASSERT_TRUE(WIN_initialize(0));
        // Set only around the first creation, so this window carries _NET_STARTUP_ID and the
        // second window of a later test does not.
        setenv("DESKTOP_STARTUP_ID", "startup-1234", 1);
        s_window = WIN_ogl_window_create(20, 30, WIDTH, HEIGHT, WIDTH, HEIGHT, 0, nullptr);
        unsetenv("DESKTOP_STARTUP_ID");
    }

    // Also runs when SetUpTestSuite returned early, hence the null checks.
    static void TearDownTestSuite()
    {
        if (s_window != nullptr)
            WIN_ogl_window_destroy(s_window);
        if (s_checker != nullptr)
            XCloseDisplay(s_checker);
    }

    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        ASSERT_NE(s_window, nullptr);
        ASSERT_NE(s_checker, nullptr);
        // Each test installs its own fixture's delegate, replacing the one of the previous test,
        // whose fixture object no longer exists.
        WIN_ogl_window_set_delegate(s_window, &m_delegate.table);
    }

    Window window() const { return WIN_ogl_window_get_native_handle(s_window); }

    Atom atom(const char* name) { return XInternAtom(s_checker, name, False); }

    // The property's items as longs (format 32) or bytes (format 8); empty when it is absent.
    std::vector<unsigned long> property(const char* name, Atom* type, int* format)
    {
        Atom actual = None;
        int actual_format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> items;
        // Reads up to 1024 items from offset 0 without deleting the property, accepting any type;
        // the actual type and format come back through the pointers.
        if (XGetWindowProperty(s_checker, window(), atom(name), 0, 1024, False, AnyPropertyType, &actual,
                               &actual_format, &count, &after, &data) == Success &&
            data != nullptr)
        {
            // Xlib hands format 32 data back as an array of long, so it is read as unsigned long;
            // other formats are read byte by byte.
            for (unsigned long i = 0; i < count; ++i)
                items.push_back(actual_format == 32 ? reinterpret_cast<unsigned long*>(data)[i] : data[i]);
            XFree(data);
        }
        *type = actual;
        *format = actual_format;
        return items;
    }

    std::string text_property(const char* name, Atom* type)
    {
        int format = 0;
        std::string text;
        // Each byte item becomes one char, as for format 8 text such as UTF8_STRING properties.
        for (unsigned long c : property(name, type, &format))
            text += static_cast<char>(c);
        return text;
    }

    // Runs event passes until the delegate has `count` calls.
    bool pump_until(size_t count)
    {
        // Each poll runs one event pass with argument 0 before checking, so events are dispatched
        // on this thread between checks; false when test_eventually's wait runs out.
        return test_eventually(
            [&]
            {
                WIN_event_loop(0);
                return m_delegate.calls.size() >= count;
            });
    }

    // Presses and releases each key in order, the later ones while the earlier are held; each press is
    // held 100 ms.
    void type_keys(std::vector<KeySym> keys)
    {
        // Focus is moved to the window so the synthetic key events reach it.
        XSetInputFocus(s_checker, window(), RevertToParent, CurrentTime);
        for (KeySym key : keys)
            press(XKeysymToKeycode(s_checker, key), true);
        // Released in reverse order: for Shift then a, the a goes up while Shift is still held.
        for (auto key = keys.rbegin(); key != keys.rend(); ++key)
            press(XKeysymToKeycode(s_checker, *key), false);
    }

    void press(KeyCode code, bool down)
    {
        // Flushed at once so the server sees each event, then each state lasts 100 ms.
        XTestFakeKeyEvent(s_checker, code, down ? True : False, CurrentTime);
        XFlush(s_checker);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    void click(int x, int y, unsigned button)
    {
        int left = 0, top = 0;
        Window child;
        // XTest moves the pointer in root coordinates, so the window pixel is translated first.
        XTranslateCoordinates(s_checker, window(), DefaultRootWindow(s_checker), x, y, &left, &top, &child);
        XTestFakeMotionEvent(s_checker, DefaultScreen(s_checker), left, top, CurrentTime);
        // Press, a 100 ms hold, then release; buttons 4 and 5 show up as wheel steps.
        XTestFakeButtonEvent(s_checker, button, True, CurrentTime);
        XFlush(s_checker);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(s_checker, button, False, CurrentTime);
        XFlush(s_checker);
    }

    // Keeps the calls whose slot is one of the given ones, in recording order.
    std::vector<recorded_call> calls_of(std::initializer_list<const char*> slots) const
    {
        std::vector<recorded_call> kept;
        for (const recorded_call& call : m_delegate.calls)
            for (const char* slot : slots)
                if (call.slot == slot)
                    kept.push_back(call);
        return kept;
    }

    recording_delegate m_delegate;
    static Display* s_checker;
    static WIN_ogl_window* s_window;
};

// Shared by all tests of the suite; set in SetUpTestSuite, released in TearDownTestSuite.
Display* X11Window::s_checker = nullptr;
WIN_ogl_window* X11Window::s_window = nullptr;
} // namespace

TEST_F(X11Window, OpensMappedWithItsSizeNameClassAndHints)
{
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(s_checker, window(), &attributes));
    EXPECT_EQ(attributes.width, WIDTH);
    EXPECT_EQ(attributes.height, HEIGHT);
    EXPECT_EQ(attributes.map_state, IsViewable) << "creation waits until the window is mapped";
    EXPECT_EQ(attributes.all_event_masks, 0xB204F) << "the window layer is the only client selecting events";

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(s_checker, window(), &name));
    EXPECT_STREQ(name, "Nimbrel-System");
    XFree(name);
    XClassHint class_hint;
    ASSERT_TRUE(XGetClassHint(s_checker, window(), &class_hint));
    EXPECT_STREQ(class_hint.res_name, "main_window");
    EXPECT_STREQ(class_hint.res_class, "Nimbrel");
    XFree(class_hint.res_name);
    XFree(class_hint.res_class);

    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(s_checker, window(), &hints, &supplied));
    // Only these three flags are required; any other flag the layer sets is ignored.
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize | PWinGravity), PMinSize | PMaxSize | PWinGravity);
    EXPECT_EQ(hints.min_width, WIDTH);
    EXPECT_EQ(hints.min_height, HEIGHT);
    EXPECT_EQ(hints.max_width, WIDTH) << "style 0 fixes the size";
    EXPECT_EQ(hints.max_height, HEIGHT);
    EXPECT_EQ(hints.win_gravity, CenterGravity);
}

TEST_F(X11Window, CarriesTheDesktopProperties)
{
    Atom type = None;
    int format = 0;
    EXPECT_EQ(text_property("_NET_WM_NAME", &type), "Nimbrel-System");
    // Both text properties must carry the UTF8_STRING type, not only the right bytes.
    EXPECT_EQ(type, atom("UTF8_STRING"));
    EXPECT_EQ(text_property("_NET_STARTUP_ID", &type), "startup-1234");
    EXPECT_EQ(type, atom("UTF8_STRING"));

    EXPECT_EQ(property("_NET_WM_WINDOW_TYPE", &type, &format),
              std::vector<unsigned long>{atom("_NET_WM_WINDOW_TYPE_NORMAL")});
    EXPECT_EQ(type, XA_ATOM);
    EXPECT_EQ(format, 32);
    // The vector comparison requires exactly these six atoms in exactly this order.
    const std::vector<unsigned long> actions{
        atom("_NET_WM_ACTION_CLOSE"),         atom("_NET_WM_ACTION_MOVE"),
        atom("_NET_WM_ACTION_FULLSCREEN"),    atom("_NET_WM_ACTION_RESIZE"),
        atom("_NET_WM_ACTION_MAXIMIZE_VERT"), atom("_NET_WM_ACTION_MAXIMIZE_HORZ")};
    EXPECT_EQ(property("_NET_WM_ALLOWED_ACTIONS", &type, &format), actions);

    Atom* protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(s_checker, window(), &protocols, &count));
    // WM_DELETE_WINDOW must be the only protocol.
    ASSERT_EQ(count, 1);
    EXPECT_EQ(protocols[0], atom("WM_DELETE_WINDOW"));
    XFree(protocols);
}

TEST_F(X11Window, SecondWindowHasNoStartupIdAndAResizableStyle)
{
    // Placed at 0,0 with size 200x100, minimum 150x80 and style 1, with the suite's window as the
    // last argument.
    WIN_ogl_window* second = WIN_ogl_window_create(0, 0, 200, 100, 150, 80, 1, s_window);
    ASSERT_NE(second, nullptr);
    const Window id = WIN_ogl_window_get_native_handle(second);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Read directly, since the property helper only reads the suite's window.
    XGetWindowProperty(s_checker, id, atom("_NET_STARTUP_ID"), 0, 64, False, AnyPropertyType, &type, &format,
                       &count, &after, &data);
    EXPECT_EQ(type, static_cast<Atom>(None)) << "no DESKTOP_STARTUP_ID, no property";
    if (data != nullptr)
        XFree(data);
    XSizeHints hints;
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(s_checker, id, &hints, &supplied));
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize) << "style 1 sets only the minimum";
    EXPECT_EQ(hints.min_width, 150);
    // The native handle maps back to its wrapper until destroy, and to null afterwards.
    EXPECT_EQ(WIN_find_window(id), second);
    WIN_ogl_window_destroy(second);
    EXPECT_EQ(WIN_find_window(id), nullptr);
    // Makes the suite's window current again for the tests that follow.
    WIN_ogl_window_set_current(s_window);
}

TEST_F(X11Window, KeyPressesReachTheDelegateTranslated)
{
    struct key_case
    {
        std::vector<KeySym> keys; // pressed in order, released in reverse
        std::vector<recorded_call> expected;
    };
    // Each case presses its keys in order and expects one key_down and one key_up; Shift and
    // Control change the character of a (to 'A' and to 1), keys without a character give 0, and
    // the Shift row's flags are one above the plain row's.
    const key_case cases[] = {
        {{XK_a}, {{"key_down", 'a', 0x41, 8}, {"key_up", 'a', 0x41, 16}}},
        // Shift reaches no delegate; the release reports the character of the press.
        {{XK_Shift_L, XK_a}, {{"key_down", 'A', 0x41, 9}, {"key_up", 'A', 0x41, 17}}},
        {{XK_Control_L, XK_a}, {{"key_down", 1, 0x41, 12}, {"key_up", 1, 0x41, 20}}},
        {{XK_Left}, {{"key_down", 28, 0x25, 8}, {"key_up", 28, 0x25, 16}}},
        {{XK_Return}, {{"key_down", 13, 0x0D, 8}, {"key_up", 13, 0x0D, 16}}},
        {{XK_F5}, {{"key_down", 0, 0x74, 8}, {"key_up", 0, 0x74, 16}}},
        {{XK_bracketright}, {{"key_down", ']', 0xB2, 8}, {"key_up", ']', 0xB2, 16}}},
    };
    for (const key_case& c : cases)
    {
        SCOPED_TRACE(XKeysymToString(c.keys.back()));
        // Cleared per case so pump_until counts only this case's calls; calls_of then drops any
        // other slot.
        m_delegate.calls.clear();
        type_keys(c.keys);
        ASSERT_TRUE(pump_until(c.expected.size()));
        EXPECT_EQ(calls_of({"key_down", "key_up"}), c.expected);
    }
    EXPECT_FALSE(WIN_has_shiftkey()) << "Shift was released";
}

TEST_F(X11Window, HeldShiftIsTracked)
{
    // Only Shift is pressed here, so no key reaches the delegate and the shift state alone is
    // observed.
    XSetInputFocus(s_checker, window(), RevertToParent, CurrentTime);
    press(XKeysymToKeycode(s_checker, XK_Shift_L), true);
    EXPECT_TRUE(test_eventually(
        [&]
        {
            WIN_event_loop(0);
            return WIN_has_shiftkey();
        }));
    press(XKeysymToKeycode(s_checker, XK_Shift_L), false);
    EXPECT_TRUE(test_eventually(
        [&]
        {
            WIN_event_loop(0);
            return !WIN_has_shiftkey();
        }));
    EXPECT_TRUE(m_delegate.calls.empty()) << "modifier keys reach no delegate";
}

TEST_F(X11Window, ClicksAndWheelStepsReachTheDelegateInWindowPixels)
{
    // Buttons 1 and 3 record a down and an up, so the count rises by two; buttons 4 and 5 record
    // one wheel call each.
    click(100, 50, 1);
    ASSERT_TRUE(pump_until(2));
    click(300, 200, 3);
    ASSERT_TRUE(pump_until(4));
    click(10, 20, 4);
    ASSERT_TRUE(pump_until(5));
    click(10, 20, 5);
    ASSERT_TRUE(pump_until(6));
    // Button 3 reports right as 1; button 4 gives delta 1 and button 5 gives -1, all at the
    // clicked window pixel.
    const std::vector<recorded_call> expected{{"down", 100, 50, 0},  {"up", 100, 50, 0},
                                              {"down", 300, 200, 1}, {"up", 300, 200, 1},
                                              {"wheel", 10, 20, 1},  {"wheel", 10, 20, -1}};
    EXPECT_EQ(m_delegate.calls, expected);
}

TEST_F(X11Window, TheGlContextIsCurrentAndTheLayerFindsEntryPoints)
{
    EXPECT_NE(WIN_gl_get_proc("glGetString"), nullptr);
    EXPECT_NE(std::string(WIN_gl_client_extensions()).find("GLX_"), std::string::npos);
    EXPECT_EQ(WIN_ogl_window_get_actual_fsaa(), 0) << "FSAA level 0 was requested";
    using get_string = const unsigned char* (*)(unsigned);
    // Called through a plain function pointer; a non-null vendor string can only come from a
    // current context.
    auto gl_get_string = reinterpret_cast<get_string>(WIN_gl_get_proc("glGetString"));
    const unsigned char* vendor = gl_get_string(0x1F00 /* GL_VENDOR */);
    ASSERT_NE(vendor, nullptr) << "the window's context is current";
}

TEST_F(X11Window, WorkerThreadGetsASharedContextOnAnOffscreenSurface)
{
    // The context is made from the window and attached on a worker thread, where GL is queried.
    WIN_ogl_context* context = WIN_ogl_context_create_with_window(s_window);
    ASSERT_NE(context, nullptr);
    bool attached = false;
    const unsigned char* renderer = nullptr;
    std::thread worker(
        [&]
        {
            attached = WIN_ogl_context_attach_to_thread(context);
            using get_string = const unsigned char* (*)(unsigned);
            if (attached)
                renderer =
                    reinterpret_cast<get_string>(WIN_gl_get_proc("glGetString"))(0x1F01 /* GL_RENDERER */);
        });
    // Joined before attached and renderer are read, so the worker's writes are complete.
    worker.join();
    EXPECT_TRUE(attached);
    EXPECT_NE(renderer, nullptr) << "GL answers on the worker thread";
}

// Last: the quit flag stays set for the rest of the process.
TEST_F(X11Window, CloseRequestEndsTheMainLoopAfterTheFrame)
{
    // Static so the captureless lambdas given to WIN_run_app can reach them.
    static int s_frames = 0;
    static int s_posts_after_quit = 0;
    XEvent close;
    // Zeroed so the client message's unused fields are 0.
    std::memset(&close, 0, sizeof(close));
    close.xclient.type = ClientMessage;
    close.xclient.window = window();
    close.xclient.message_type = atom("WM_PROTOCOLS");
    close.xclient.format = 32;
    // A WM_PROTOCOLS message carries the protocol atom in l[0] and a timestamp in l[1].
    close.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    close.xclient.data.l[1] = CurrentTime;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TEST_WAIT_MS);
    static auto s_deadline = deadline;
    // Sent to the window with an empty event mask, so the X server delivers it to the client that
    // created the window.
    ASSERT_TRUE(XSendEvent(s_checker, window(), False, NoEventMask, &close));
    XFlush(s_checker);
    // The frame callback counts frames and returns 0; the second counts calls once the quit flag
    // is set, and past the deadline records a failure and quits so the loop cannot hang.
    WIN_run_app([] { return ++s_frames, 0; },
                []
                {
                    if (WIN_is_app_done())
                        ++s_posts_after_quit;
                    else if (std::chrono::steady_clock::now() > s_deadline)
                        ADD_FAILURE() << "the close request never arrived", WIN_quit_app();
                });
    EXPECT_TRUE(WIN_is_app_done());
    // Exactly one call after quitting: the one that saw the close.
    EXPECT_EQ(s_posts_after_quit, 1) << "the frame that saw the close completes, and no other starts";
    EXPECT_GE(s_frames, 1);
}

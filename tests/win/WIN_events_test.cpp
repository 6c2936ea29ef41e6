// labels: unit
// The window layer on its null platform: the window tables, and window events posted as plain values
// reaching the delegate, the modifier state and the quit request through the event pass.
#include "external/WIN/WIN_app.h"
#include "external/WIN/WIN_events.h"
#include "external/WIN/WIN_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct recorded_call
{
    // Name of the delegate slot called. The ints hold its arguments in order, and unused ones stay
    // 0.
    std::string slot;
    int a = 0, b = 0, c = 0, d = 0;
    // == and << let gtest compare whole call lists and print the calls that differ.
    bool operator==(const recorded_call& o) const
    {
        return slot == o.slot && a == o.a && b == o.b && c == o.c && d == o.d;
    }
};

std::ostream& operator<<(std::ostream& out, const recorded_call& call)
{
    return out << call.slot << "(" << call.a << ", " << call.b << ", " << call.c << ", " << call.d << ")";
}

std::vector<recorded_call> g_calls;
WIN_event g_nested; // posted again from inside `resized` when its type is configure

WIN_ogl_window_delegate recording_delegate()
{
    WIN_ogl_window_delegate d;
    d.mouse_down = [](void*, int x, int y, int right) { g_calls.push_back({"down", x, y, right}); };
    d.mouse_up = [](void*, int x, int y, int right) { g_calls.push_back({"up", x, y, right}); };
    d.mouse_move = [](void*, int x, int y) { g_calls.push_back({"move", x, y}); };
    d.mouse_wheel = [](void*, int x, int y, int axis, int delta) {
        g_calls.push_back({"wheel", x, y, axis, delta});
    };
    d.repaint = [](void*) { g_calls.push_back({"repaint"}); };
    // Dispatching g_nested from inside the notice re-enters the dispatcher, which
    // ResizeNoticeIsNotReentered uses.
    d.resized = [](void*, int w, int h)
    {
        g_calls.push_back({"resized", w, h});
        if (g_nested.type == WIN_event_type::configure)
            WIN_dispatch_event(g_nested);
    };
    d.key_press_down = [](void*, int ch, int vk, int flags) {
        g_calls.push_back({"key_down", ch, vk, flags});
    };
    d.key_press_up = [](void*, int ch, int vk, int flags) { g_calls.push_back({"key_up", ch, vk, flags}); };
    return d;
}

class NullWindow : public testing::Test
{
protected:
    // The null platform is set up once for the suite. Each test still gets its own window.
    static void SetUpTestSuite()
    {
        WIN_use_null_platform();
        ASSERT_TRUE(WIN_initialize(0));
    }

    void SetUp() override
    {
        // A fresh 800 by 600 window for each test, with the recording delegate and cleared
        // globals, so calls from one test never show in another.
        m_window = WIN_ogl_window_create(0, 0, 800, 600, 800, 600, 0, nullptr);
        ASSERT_NE(m_window, nullptr);
        WIN_ogl_window_set_delegate(m_window, &m_delegate);
        g_calls.clear();
        g_nested = WIN_event();
    }

    void TearDown() override { WIN_ogl_window_destroy(m_window); }

    // Dispatch finds the window by this native handle. A handle of a destroyed window reaches no
    // delegate.
    WIN_event event(WIN_event_type type) const
    {
        WIN_event e;
        e.type = type;
        e.window = WIN_ogl_window_get_native_handle(m_window);
        return e;
    }

    WIN_event key(WIN_event_type type, uint32_t keysym0, uint32_t keysym1, uint32_t state,
                  const char* text = nullptr) const
    {
        WIN_event e = event(type);
        e.keysym0 = keysym0;
        e.keysym1 = keysym1;
        e.state = state;
        // Given text, the event also carries an input-method result of that many characters.
        if (text != nullptr)
        {
            e.im.result = WIN_im_result::chars;
            e.im.text = text;
            e.im.text_size = std::char_traits<char>::length(text);
        }
        return e;
    }

    WIN_event pointer(WIN_event_type type, unsigned button, int x, int y) const
    {
        WIN_event e = event(type);
        e.button = button;
        e.x = x;
        e.y = y;
        return e;
    }

    // Posts the events and runs one event pass.
    std::vector<recorded_call> deliver(const std::vector<WIN_event>& events)
    {
        // Cleared so the list holds only this pass's calls.
        g_calls.clear();
        for (const WIN_event& e : events)
            WIN_null_post_event(e);
        WIN_event_loop(0);
        return g_calls;
    }

    WIN_ogl_window* m_window = nullptr;
    WIN_ogl_window_delegate m_delegate = recording_delegate();
};
} // namespace

TEST_F(NullWindow, WindowsAreFoundByTheirIdUntilDestroyed)
{
    // A second window of style 1 with m_window as its parent gets its own id, found until it is
    // destroyed.
    WIN_ogl_window* second = WIN_ogl_window_create(0, 0, 10, 10, 10, 10, 1, m_window);
    ASSERT_NE(second, nullptr);
    const unsigned long id = WIN_ogl_window_get_native_handle(second);
    EXPECT_NE(id, WIN_ogl_window_get_native_handle(m_window));
    EXPECT_EQ(WIN_find_window(id), second);
    EXPECT_EQ(second->style, 1);
    EXPECT_EQ(second->min_width, 10);
    WIN_ogl_window_destroy(second);
    EXPECT_EQ(WIN_find_window(id), nullptr);

    WIN_event press = pointer(WIN_event_type::button_press, 1, 5, 5);
    press.window = id;
    EXPECT_TRUE(deliver({press}).empty()) << "an event of a destroyed window reaches no delegate";
}

TEST_F(NullWindow, PointerEventsCallTheMouseSlots)
{
    using T = WIN_event_type;
    // From the expected list: buttons 1 and 3 give down and up, with right 0 and 1. Button 2 gives
    // down with right 0. Presses of 4 and 5 give wheel steps of +1 and -1 on axis 0. The release
    // of 4 and presses of 6 and 7 give nothing. Motion gives move, and visibility gives repaint.
    const std::vector<recorded_call> calls = deliver({
        pointer(T::button_press, 1, 10, 20),
        pointer(T::button_release, 1, 11, 21),
        pointer(T::button_press, 2, 1, 2),
        pointer(T::button_press, 3, 3, 4),
        pointer(T::button_release, 3, 5, 6),
        pointer(T::button_press, 4, 7, 8),
        pointer(T::button_press, 5, 7, 8),
        pointer(T::button_release, 4, 7, 8),
        pointer(T::button_press, 6, 7, 8),
        pointer(T::button_press, 7, 7, 8),
        pointer(T::motion, 0, 300, 400),
        event(T::visibility),
    });
    const std::vector<recorded_call> expected{
        {"down", 10, 20, 0},   {"up", 11, 21, 0},      {"down", 1, 2, 0},  {"down", 3, 4, 1}, {"up", 5, 6, 1},
        {"wheel", 7, 8, 0, 1}, {"wheel", 7, 8, 0, -1}, {"move", 300, 400}, {"repaint"},
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(NullWindow, KeyEventsAreTranslatedForTheDelegate)
{
    using T = WIN_event_type;
    // The Shift bit of the state carried by key events.
    const uint32_t shift = WIN_X_SHIFT_MASK;
    struct key_case
    {
        const char* label;
        std::vector<WIN_event> events;
        std::vector<recorded_call> expected;
    };
    // The key flags seen are 8 for a press and 16 for a release, and 9 and 17 with Shift held. A
    // lone Shift press gives no call. A release without text still carries the character from the
    // earlier press.
    const key_case cases[] = {
        {"a",
         {key(T::key_press, 'a', 'A', 0, "a"), key(T::key_release, 'a', 'A', 0)},
         {{"key_down", 'a', 0x41, 8}, {"key_up", 'a', 0x41, 16}}},
        {"shift a",
         {key(T::key_press, 0xFFE1, 0xFFE1, 0), key(T::key_press, 'a', 'A', shift, "A"),
          key(T::key_release, 'a', 'A', shift), key(T::key_release, 0xFFE1, 0xFFE1, shift)},
         {{"key_down", 'A', 0x41, 9}, {"key_up", 'A', 0x41, 17}}},
        {"keypad 7 without num lock", {key(T::key_press, 0xFF95, 0xFFB7, 0)}, {{"key_down", '7', 0x67, 8}}},
        {"left arrow", {key(T::key_press, 0xFF51, 0xFF51, 0)}, {{"key_down", 28, 0x25, 8}}},
        {"super: press dropped, release dropped by the translation",
         {key(T::key_press, 0xFFEB, 0xFFEB, 0), key(T::key_release, 0xFFEB, 0xFFEB, 0)},
         {}},
        {"menu: press dropped, release delivered",
         {key(T::key_press, 0xFF67, 0xFF67, 0), key(T::key_release, 0xFF67, 0xFF67, 0)},
         // The ASCII fallback reads the low seven bits of 0xFF67: "g".
         {{"key_up", 0, 0x47, 16}}},
    };
    for (const key_case& c : cases)
    {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(deliver(c.events), c.expected);
    }
}

TEST_F(NullWindow, ProcessKeyForDelegateTranslatesAndCallsTheKeySlots)
{
    WIN_key_event down;
    down.keysym0 = 'q';
    down.keysym1 = 'Q';
    down.is_down = true;
    WIN_key_event up = down;
    up.is_down = false;
    WIN_key_event lock; // Caps Lock reaches no delegate
    lock.keysym0 = lock.keysym1 = 0xFFE5;
    lock.is_down = true;
    // Calls the translation directly, without an event pass. Caps Lock between the down and the up
    // gives no call and leaves both of them alone.
    for (const WIN_key_event& key : {down, lock, up})
        process_key_for_delegate(key, m_delegate);
    EXPECT_EQ(g_calls, (std::vector<recorded_call>{{"key_down", 'q', 0x51, 8}, {"key_up", 'q', 0x51, 16}}));
}

TEST_F(NullWindow, ModifierKeysAreTrackedEvenWithoutADelegate)
{
    using T = WIN_event_type;
    // With no delegate set, the two presses must still set the Control and option flags.
    WIN_ogl_window_set_delegate(m_window, nullptr);
    deliver({key(T::key_press, 0xFFE3, 0xFFE3, 0), key(T::key_press, 0xFFE9, 0xFFE9, 0)});
    EXPECT_TRUE(WIN_has_controlkey());
    EXPECT_TRUE(WIN_has_optionkey());
    EXPECT_FALSE(WIN_has_shiftkey());
    // The releases use keysyms other than those pressed, yet both flags clear.
    deliver({key(T::key_release, 0xFFE4, 0xFFE4, 0), key(T::key_release, 0xFFEA, 0xFFEA, 0)});
    EXPECT_FALSE(WIN_has_controlkey()) << "either Control key's release clears the flag";
    EXPECT_FALSE(WIN_has_optionkey());
}

TEST_F(NullWindow, KeyWithoutANameWarnsAndReachesNoDelegate)
{
    // A keysym marked as having no name gets no delegate call. Instead it prints exactly what
    // WIN_key_warning(true) returns.
    WIN_event nameless = key(WIN_event_type::key_press, 0x12345, 0, 0, "x");
    nameless.keysym_has_name = false;
    testing::internal::CaptureStdout();
    const std::vector<recorded_call> calls = deliver({nameless});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(out, WIN_key_warning(true));
}

TEST_F(NullWindow, ResizeNoticeIsNotReentered)
{
    WIN_event configure = event(WIN_event_type::configure);
    configure.width = 640;
    configure.height = 480;
    // The nested configure differs in width, so a nested notice would show up as a second resized
    // call.
    g_nested = configure;
    g_nested.width = 1;
    const std::vector<recorded_call> expected{{"resized", 640, 480}};
    EXPECT_EQ(deliver({configure}), expected) << "the configure raised inside the notice is not passed on";
    // With nothing nested, a later configure is delivered, which shows the guard is released once
    // the notice returns.
    g_nested = WIN_event();
    const std::vector<recorded_call> later{{"resized", 320, 200}};
    configure.width = 320;
    configure.height = 200;
    EXPECT_EQ(deliver({configure}), later);
}

TEST_F(NullWindow, UnknownEventIsReportedWithItsType)
{
    WIN_event odd = event(WIN_event_type::unknown);
    // The native type is printed after the message, so an unknown event can be identified from the
    // output.
    odd.native_type = 42;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(deliver({odd}).empty());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("LINUX: X11 threw me something different", 0), 0u) << out;
    EXPECT_NE(out.find("Event ---> 42\n"), std::string::npos) << out;
}

TEST_F(NullWindow, NoWorkerContextWithoutGl)
{
    // The null platform has no GL, so no worker context is created, and attaching a null context
    // fails.
    EXPECT_EQ(WIN_ogl_context_create_with_window(m_window), nullptr);
    EXPECT_FALSE(WIN_ogl_context_attach_to_thread(nullptr));
}

TEST_F(NullWindow, CursorHideCountAnswersVisibility)
{
    // The cursor is visible only while the hide count is back at zero. Setting the arrow changes
    // the shape, not the count.
    EXPECT_TRUE(WIN_cursor_is_visible());
    WIN_hide_cursor();
    WIN_hide_cursor();
    WIN_show_cursor();
    EXPECT_FALSE(WIN_cursor_is_visible()) << "two hides need two shows";
    WIN_set_cursor_to_arrow();
    EXPECT_FALSE(WIN_cursor_is_visible()) << "the arrow leaves the count alone";
    WIN_show_cursor();
    EXPECT_TRUE(WIN_cursor_is_visible());
}

TEST_F(NullWindow, StyleIsStoredAfterTheFullScreenRequest)
{
    testing::internal::CaptureStdout();
    // The request is printed and the style is stored on the window.
    WIN_ogl_window_set_style(m_window, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting draggable to: 2\n");
    EXPECT_EQ(m_window->style, 2);
}

// Last: the quit flag stays set for the rest of the process.
TEST_F(NullWindow, CloseRequestQuitsAndLaterResizesAreIgnored)
{
    // The close request sets the quit flag. The configure queued after it in the same pass then
    // reaches no delegate.
    WIN_event configure = event(WIN_event_type::configure);
    configure.width = 10;
    configure.height = 10;
    EXPECT_TRUE(deliver({event(WIN_event_type::close_request), configure}).empty());
    EXPECT_TRUE(WIN_is_app_done());
}

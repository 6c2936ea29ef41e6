// labels: unit
// The keyboard focus mixin on the legacy focus ring, frame by frame: focus gained and lost exactly once,
// keys handed over in the order typed, at most ten a frame, and the focus given up on destruction.
#include "core/GUI/GUI_keyboard.h"

#include "core/legacy_widgets/butn_focus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Records what the mixin tells it, as text.
class recording_field : public gui_keyboard
{
public:
    // The mask defaults to letters and digits and is handed to gui_keyboard.
    explicit recording_field(std::vector<std::string>* log, const std::string& name,
                             int mask = FOCUS_KEY_LETTER | FOCUS_KEY_DIGIT)
        : gui_keyboard(mask), m_log(log), m_name(name)
    {
    }
    void focus_start() override { m_log->push_back(m_name + " start"); }
    void focus_end() override { m_log->push_back(m_name + " end"); }
    void handle_key(int code_point, int key, int) override
    {
        // Logs the character followed by the key code, so 'a' typed shows as "a key a65".
        m_log->push_back(m_name + " key " + std::string(1, char(code_point)) + std::to_string(key));
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

class keyboard_focus : public testing::Test
{
protected:
    // The focus state is global (the BTN_ functions and focus_id), so every test starts and ends
    // with no focus and a fresh ring.
    void SetUp() override
    {
        BTN_unfocus_any();
        BTN_begin_focus_ring();
    }
    void TearDown() override
    {
        BTN_unfocus_any();
        BTN_begin_focus_ring();
    }
    // One frame: the ring starts empty and the given fields draw in order.
    void frame(std::initializer_list<gui_keyboard*> fields)
    {
        // Each frame restarts the ring before the fields register through key_per_draw, so the
        // order of the list is the draw order.
        BTN_begin_focus_ring();
        for (gui_keyboard* field : fields)
            field->key_per_draw();
    }
    void type(const std::string& text)
    {
        for (char c : text)
            BTN_dispatch_to_focus(c, c >= 'a' && c <= 'z' ? c - 32 : c, KEY_FLAG_DOWN);
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        // Swapping hands back the log and leaves it empty for the next check.
        out.swap(m_log);
        return out;
    }
    std::vector<std::string> m_log;
};

using lines = std::vector<std::string>;

TEST_F(keyboard_focus, TakingTheFocusStartsItOnceAndAnotherFieldEndsIt)
{
    recording_field a(&m_log, "a"), b(&m_log, "b");
    frame({&a, &b});
    EXPECT_EQ(take(), lines{});
    a.take_focus();
    frame({&a, &b});
    EXPECT_EQ(take(), lines{"a start"});
    EXPECT_TRUE(a.has_focus());
    frame({&a, &b});
    EXPECT_EQ(take(), lines{}) << "a second draw reports nothing";
    b.take_focus();
    frame({&a, &b});
    EXPECT_EQ(take(), lines{"b start"}) << "a drew before b took the focus in this frame";
    // a learns it lost the focus only at its next draw, one frame after b took it.
    frame({&a, &b});
    EXPECT_EQ(take(), lines{"a end"});
    frame({&a, &b});
    EXPECT_EQ(take(), lines{});
}

TEST_F(keyboard_focus, DroppingTheFocusEndsItAtOnceAndOnlyOnce)
{
    recording_field a(&m_log, "a");
    a.take_focus();
    frame({&a});
    take();
    // Unlike losing it to another field, dropping reports the end at once, without waiting for a
    // frame.
    a.drop_focus();
    EXPECT_EQ(take(), lines{"a end"});
    EXPECT_EQ(focus_id, 0);
    frame({&a});
    EXPECT_EQ(take(), lines{});
    a.drop_focus();
    EXPECT_EQ(take(), lines{}) << "without the focus there is nothing to end";
}

TEST_F(keyboard_focus, KeysArriveInTheOrderTypedAtMostTenAFrame)
{
    recording_field a(&m_log, "a"), b(&m_log, "b");
    a.take_focus();
    frame({&a, &b});
    take();
    type("ab1");
    frame({&a, &b});
    EXPECT_EQ(take(), (lines{"a key a65", "a key b66", "a key 149"}));
    frame({&a, &b});
    EXPECT_EQ(take(), lines{}) << "the queue was emptied";

    // Twelve letters are typed but only the first ten, a through j, reach the field in this frame.
    type("abcdefghijkl");
    frame({&a, &b});
    const lines handled = take();
    ASSERT_EQ(handled.size(), 10u) << "the ring keeps no more than the field registered";
    EXPECT_EQ(handled.front(), "a key a65");
    EXPECT_EQ(handled.back(), "a key j74");

    type("+");
    frame({&a, &b});
    EXPECT_EQ(take(), lines{}) << "the mask takes letters and digits only";
}

TEST_F(keyboard_focus, AFieldNotDrawnLosesTheFocusAtTheNextKey)
{
    recording_field a(&m_log, "a"), b(&m_log, "b");
    a.take_focus();
    frame({&a, &b});
    take();
    // a is left out of this frame's ring, so the key typed next does not reach it and the frame
    // after reports its end.
    frame({&b});
    type("x");
    frame({&a, &b});
    EXPECT_EQ(take(), lines{"a end"}) << "the key was not queued for a";
}

TEST_F(keyboard_focus, DestroyingTheFieldClearsTheFocusItHeld)
{
    recording_field b(&m_log, "b");
    auto a = std::make_unique<recording_field>(&m_log, "a");
    a->take_focus();
    frame({a.get(), &b});
    ASSERT_NE(focus_id, 0);
    a.reset();
    EXPECT_EQ(focus_id, 0);

    b.take_focus();
    frame({&b});
    // c never took the focus, so destroying it leaves b's focus in place.
    auto c = std::make_unique<recording_field>(&m_log, "c");
    c.reset();
    EXPECT_NE(focus_id, 0) << "a field that did not hold the focus leaves it alone";
}

} // namespace

// labels: unit
#include "core/legacy_widgets/butn_focus.h"

#include "core/types/hl_wins.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Short names for the key-down and key-up flags, which the tables below combine with other bits.
const int DOWN = KEY_FLAG_DOWN, UP = KEY_FLAG_UP;
// The accept masks passed to BTN_register_focus for each field kind. The AcceptedKeys test shows
// which key classes each one lets through.
const int TEXT_MASK = 1012, CHARS_MASK = 496, NUMBER_MASK = 208;

// A field of the test: its own small queue, registered like a widget kind's.
struct test_field
{
    // Each buffer has 8 slots, but the ring is told only `capacity` of them, 4 by default. The
    // slots past the capacity show whether anything is written beyond it.
    explicit test_field(int64_t field_id, int field_mask = TEXT_MASK, int field_capacity = 4)
        : id(field_id), mask(field_mask), capacity(field_capacity), chars(8), vkeys(8), flags(8), ids(8)
    {
    }
    // Registers the field in the current frame's ring, with its own buffers and count. A nonzero
    // `take` asks for the focus. The return is 1 for a field that took the focus and 0 for one
    // that did not.
    int draw(int take = 0)
    {
        return BTN_register_focus(id, chars.data(), vkeys.data(), flags.data(), ids.data(), &count, capacity,
                                  mask, take);
    }
    int64_t id;
    int mask;
    int capacity;
    std::vector<int> chars, vkeys, flags;
    std::vector<int64_t> ids;
    // The queue's fill level. The ring updates it through the pointer passed at registration.
    int count = 0;
};

class FocusRing : public testing::Test
{
protected:
    // focus_id, the open window and the ring are all global. The ring is rebuilt empty around each
    // test, so no registration of a previous test's stack fields carries over.
    void SetUp() override
    {
        focus_id = 0;
        wins.open_win = WIN_MAIN;
        BTN_begin_focus_ring();
    }
    void TearDown() override
    {
        focus_id = 0;
        wins.open_win = WIN_MAIN;
        BTN_begin_focus_ring();
    }
    // One frame: the ring is rebuilt from `fields`, in order.
    static void frame(std::vector<test_field*> fields)
    {
        BTN_begin_focus_ring();
        for (test_field* field : fields)
            field->draw();
    }
};

struct class_case
{
    const char* name;
    int ch, vkey, flags, bit;
};

// The virtual key decides first: Enter codes 187 and 188 classify like Return, and PageUp with
// character 0 is a move. Otherwise the character decides. Character 22 is clipboard only with flag
// bit 4 and control without it. The accented 0xE9 with key 0 is printable.
const class_case s_class_cases[] = {
    {"Backspace", 8, 8, DOWN, FOCUS_KEY_DELETE},
    {"Delete", 127, 46, DOWN, FOCUS_KEY_DELETE},
    {"Tab", 9, 9, DOWN, FOCUS_KEY_TAB},
    {"Return", 13, 13, DOWN, FOCUS_KEY_RETURN},
    {"Enter", 13, 187, DOWN, FOCUS_KEY_RETURN},
    {"Numpad-Enter", 13, 188, DOWN, FOCUS_KEY_RETURN},
    {"Escape", 27, 27, DOWN, FOCUS_KEY_ESCAPE},
    {"PageUp", 0, 33, DOWN, FOCUS_KEY_MOVE},
    {"Down arrow", 31, 40, DOWN, FOCUS_KEY_MOVE},
    {"plus", '+', 176, DOWN | 1, FOCUS_KEY_SIGN},
    {"minus", '-', 177, DOWN, FOCUS_KEY_SIGN},
    {"digit", '7', 55, DOWN, FOCUS_KEY_DIGIT},
    {"lower-case letter", 'q', 81, DOWN, FOCUS_KEY_LETTER},
    {"upper-case letter", 'Q', 81, DOWN | 1, FOCUS_KEY_LETTER},
    {"blank", ' ', 32, DOWN, FOCUS_KEY_PRINTABLE},
    {"full stop", '.', 185, DOWN, FOCUS_KEY_PRINTABLE},
    {"accented letter", 0xE9, 0, DOWN, FOCUS_KEY_PRINTABLE},
    {"Ctrl+V", 22, 86, DOWN | 4, FOCUS_KEY_CLIPBOARD},
    {"Ctrl+C", 3, 67, DOWN | 4, FOCUS_KEY_CLIPBOARD},
    {"Ctrl+A", 1, 65, DOWN | 4, FOCUS_KEY_CONTROL},
    {"control V without Control", 22, 86, DOWN, FOCUS_KEY_CONTROL},
    {"F1", 0, 112, DOWN, FOCUS_KEY_CONTROL},
};

// Each row's class must come out exactly, so a key falls into just one class.
TEST(FocusKeyClass, ClassifiesByVirtualKeyThenByCharacter)
{
    for (const class_case& c : s_class_cases)
        EXPECT_EQ(BTN_key_class(c.ch, c.vkey, c.flags), c.bit) << c.name;
}

// The id mixes the kind with the anchor, which is truncated toward zero. Swapped coordinates give
// different ids, and no id is zero, since 0 means no focus.
TEST(FocusFieldId, IsNeverZeroAndKeepsKindsApart)
{
    EXPECT_NE(BTN_field_id(BTN_FIELD_TEXT, 0, 0), 0);
    EXPECT_NE(BTN_field_id(BTN_FIELD_TEXT, 0, 0), BTN_field_id(BTN_FIELD_NUMBER, 0, 0));
    EXPECT_EQ(BTN_field_id(BTN_FIELD_TEXT, 10.9f, 20.2f), BTN_field_id(BTN_FIELD_TEXT, 10, 20));
    EXPECT_NE(BTN_field_id(BTN_FIELD_TEXT, 10, 20), BTN_field_id(BTN_FIELD_TEXT, 20, 10));
    // Truncation toward zero: -1.5 is -1, so (-1.5, 0) and (-1, 0) are one anchor and (0, -8192) is too.
    EXPECT_EQ(BTN_field_id(BTN_FIELD_CHARS, -1.5f, 0), BTN_field_id(BTN_FIELD_CHARS, -1, 0));
    EXPECT_EQ(BTN_field_id(BTN_FIELD_CHARS, -1, 0), BTN_field_id(BTN_FIELD_CHARS, 0, -8192));
    // A large negative y still yields a nonzero id.
    EXPECT_NE(BTN_field_id(BTN_FIELD_CHARS, -1, -5000), 0);
}

TEST_F(FocusRing, AnEmptyRingTakesNoKey)
{
    // Even Tab is refused when nothing has been registered, and the focus stays empty.
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, DOWN), 0);
    EXPECT_EQ(BTN_dispatch_to_focus('a', 65, DOWN), 0);
    EXPECT_EQ(focus_id, 0);
}

// With no focus, Tab goes to the first field registered. Tab key-down steps forward and wraps from
// 13 to 11, and bit 1 steps backward. A Tab whose flags carry both DOWN and UP is refused and
// leaves the focus where it was.
TEST_F(FocusRing, TabMovesAroundTheRingBothWaysAndWraps)
{
    test_field a(11), b(12), c(13);
    frame({&a, &b, &c});
    ASSERT_EQ(BTN_dispatch_to_focus(9, 9, DOWN), 1) << "Tab with no focus";
    EXPECT_EQ(focus_id, a.id);
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, UP), 0) << "a Tab key-up never moves the focus";
    EXPECT_EQ(focus_id, a.id);
    const struct
    {
        int flags;
        int consumed;
        int64_t then;
    } steps[] = {{DOWN, 1, 12},     {DOWN, 1, 13},     {DOWN, 1, 11},
                 {DOWN | 1, 1, 13}, {DOWN | 1, 1, 12}, {DOWN | UP, 0, 12}};
    for (const auto& step : steps)
    {
        EXPECT_EQ(BTN_dispatch_to_focus(9, 9, step.flags), step.consumed);
        EXPECT_EQ(focus_id, step.then);
    }
    // The ring is rebuilt with `b` alone, which tests the one-field wrap.
    frame({&b});
    focus_id = b.id;
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, DOWN), 1);
    EXPECT_EQ(focus_id, b.id) << "a ring of one keeps its field";
}

// A mask that includes FOCUS_KEY_TAB makes Tab an ordinary key for that field. Both its key-down
// and its key-up are queued with the field's id, and the focus stays put.
TEST_F(FocusRing, AFieldThatAcceptsTabQueuesItAndKeepsTheFocus)
{
    test_field tabbing(21, TEXT_MASK | FOCUS_KEY_TAB), other(22);
    frame({&tabbing, &other});
    focus_id = tabbing.id;
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, DOWN), 1);
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, UP), 1);
    EXPECT_EQ(focus_id, tabbing.id);
    ASSERT_EQ(tabbing.count, 2);
    EXPECT_EQ(tabbing.vkeys[0], 9);
    EXPECT_EQ(tabbing.flags[1], UP);
    EXPECT_EQ(tabbing.ids[1], tabbing.id);

    focus_id = other.id;
    // A field that does not accept Tab also refuses the Tab key-up, which is returned as not
    // consumed.
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, UP), 0) << "Tab key-up for a field without Tab";
}

// Each row focuses one field and sends one key. The results show, for example, that the text mask
// takes clipboard and delete but not Return, Enter or Escape. The chars mask takes an accented
// letter but not clipboard or delete. The number mask takes digits, minus and a left arrow, but
// not letters.
TEST_F(FocusRing, AcceptedKeysGoToTheFocusedFieldsQueueByItsMask)
{
    test_field text(31, TEXT_MASK), chars(32, CHARS_MASK), number(33, NUMBER_MASK);
    frame({&text, &chars, &number});
    const struct
    {
        test_field* field;
        int ch, vkey, flags;
        int consumed;
    } cases[] = {
        {&text, 22, 86, DOWN | 4, 1}, {&chars, 22, 86, DOWN | 4, 0}, {&text, 13, 13, DOWN, 0},
        {&text, 27, 27, DOWN, 0},     {&chars, 0xE9, 0, DOWN, 1},    {&number, 'a', 65, DOWN, 0},
        {&number, '5', 53, DOWN, 1},  {&number, '-', 177, DOWN, 1},  {&number, 0, 37, DOWN, 1},
        {&text, 13, 188, DOWN, 0},    {&chars, 8, 8, DOWN, 0},       {&text, 8, 8, DOWN, 1},
    };
    for (const auto& c : cases)
    {
        // The count is reset, so an accepted key always lands in slot 0.
        c.field->count = 0;
        focus_id = c.field->id;
        // A taken key is stored as given: character, virtual key, flags, and the focused field's
        // id.
        EXPECT_EQ(BTN_dispatch_to_focus(c.ch, c.vkey, c.flags), c.consumed) << c.ch << "/" << c.vkey;
        ASSERT_EQ(c.field->count, c.consumed);
        if (c.consumed)
        {
            EXPECT_EQ(c.field->chars[0], c.ch);
            EXPECT_EQ(c.field->vkeys[0], c.vkey);
            EXPECT_EQ(c.field->flags[0], c.flags);
            EXPECT_EQ(c.field->ids[0], c.field->id);
        }
    }
}

// The focus points at a field that was not registered this frame. A letter is then refused and the
// focus is cleared. A Tab is taken instead, and moves the focus to the first registered field.
TEST_F(FocusRing, AFocusWhoseFieldWasNotDrawnIsDroppedAtTheNextKey)
{
    test_field gone(41), first(42), second(43);
    focus_id = gone.id;
    frame({&first, &second});
    EXPECT_EQ(BTN_dispatch_to_focus('a', 65, DOWN), 0);
    EXPECT_EQ(focus_id, 0);

    focus_id = gone.id;
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, DOWN), 1);
    EXPECT_EQ(focus_id, first.id);
}

TEST_F(FocusRing, NothingReachesAFieldWhileTheAlertBoxIsOpen)
{
    test_field field(51);
    frame({&field});
    // The focus is set before the alert opens, and it must survive the refused keys.
    focus_id = field.id;
    wins.open_win = WIN_ALERT;
    // While WIN_ALERT is open, no key is taken, not even Tab, nothing is queued, and the focus is
    // left as it was.
    EXPECT_EQ(BTN_dispatch_to_focus('a', 65, DOWN), 0);
    EXPECT_EQ(BTN_dispatch_to_focus(9, 9, DOWN), 0);
    EXPECT_EQ(field.count, 0);
    EXPECT_EQ(focus_id, field.id);
}

// Every key is reported as consumed. Only the first four, 'a' to 'd', are stored, and slot 4 of
// the 8-slot buffer stays at its zero start value.
TEST_F(FocusRing, AFullQueueDropsTheKeyAndIsNeverOverrun)
{
    test_field field(61, TEXT_MASK, 4);
    frame({&field});
    focus_id = field.id;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(BTN_dispatch_to_focus('a' + i, 65 + i, DOWN), 1) << "key " << i;
    EXPECT_EQ(field.count, 4);
    EXPECT_EQ(field.chars[3], 'd');
    EXPECT_EQ(field.chars[4], 0) << "nothing written past the capacity";

    // A count above the capacity is brought back within the queue before the next key is stored.
    field.count = 99; // a count gone bad is taken back into the queue
    EXPECT_EQ(BTN_dispatch_to_focus('z', 90, DOWN), 1);
    EXPECT_LE(field.count, 4);
}

// Fields 71 and 72 share one queue and one count. In the next frame only 72 is registered. Its
// remaining entries have to make room for 'd', 'e' and 'f'.
TEST_F(FocusRing, EntriesOfFieldsNoLongerDrawnAreDroppedBeforeQueueing)
{
    // Two fields of one kind share a queue; the first stops being drawn with two keys still queued.
    std::vector<int> chars(4), vkeys(4), flags(4);
    std::vector<int64_t> ids(4);
    int count = 0;
    auto draw = [&](int64_t id) {
        BTN_register_focus(id, chars.data(), vkeys.data(), flags.data(), ids.data(), &count, 4, TEXT_MASK, 0);
    };
    BTN_begin_focus_ring();
    draw(71);
    draw(72);
    // Two keys are queued for 71 and one for 72, so the shared queue holds 'a', 'b', 'c' before
    // the next frame.
    focus_id = 71;
    BTN_dispatch_to_focus('a', 65, DOWN);
    BTN_dispatch_to_focus('b', 66, DOWN);
    focus_id = 72;
    BTN_dispatch_to_focus('c', 67, DOWN);

    BTN_begin_focus_ring();
    draw(72);
    for (char ch : {'d', 'e', 'f'})
        EXPECT_EQ(BTN_dispatch_to_focus(ch, ch - 32, DOWN), 1);
    // 71's two entries were dropped, leaving 'c'. Then 'd', 'e' and 'f' fill the queue to exactly
    // its capacity of 4.
    ASSERT_EQ(count, 4);
    const int expected[] = {'c', 'd', 'e', 'f'};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(chars[static_cast<size_t>(i)], expected[i]);
        EXPECT_EQ(ids[static_cast<size_t>(i)], 72);
    }
}

// A fresh ring has no focus yet. Registering with take = 1 gives the focus to `b`. Only the holder
// can drop the focus with BTN_unfocus_me.
TEST_F(FocusRing, RegisteringTakingAndDroppingTheFocus)
{
    test_field a(81), b(82);
    BTN_begin_focus_ring();
    EXPECT_EQ(BTN_no_focus_yet(), 1);
    EXPECT_EQ(a.draw(), 0);
    EXPECT_EQ(b.draw(1), 1);
    EXPECT_EQ(focus_id, b.id);
    EXPECT_EQ(BTN_no_focus_yet(), 0);
    EXPECT_EQ(BTN_unfocus_me(a.id), 0);
    EXPECT_EQ(BTN_unfocus_me(b.id), 1);
    EXPECT_EQ(focus_id, 0);
    // BTN_window_has_focus makes BTN_no_focus_yet report 0 even though focus_id is 0. Rebuilding
    // the ring resets wind_focus.
    BTN_window_has_focus();
    EXPECT_EQ(BTN_no_focus_yet(), 0);
    // BTN_focus_any picks the first registered field, `a`.
    BTN_focus_any();
    EXPECT_EQ(focus_id, a.id);
    BTN_unfocus_any();
    EXPECT_EQ(focus_id, 0);
    BTN_begin_focus_ring();
    EXPECT_EQ(wind_focus, 0);
    BTN_focus_any();
    EXPECT_EQ(focus_id, 0) << "an empty ring clears the focus";
    EXPECT_TRUE(BTN_focus_ring().empty());

    int kinds[] = {4, 7, 9};
    // With index 1 and kinds {4, 7, 9}, the result is 7.
    EXPECT_EQ(BTN_type_from_vector(1, kinds), 7);
}

// Consuming for id 5 applies only its key-down entries with a character: 'a' and 'b'. Its key-up
// and its zero entry are not applied. Consumed slots get id 0, and the count stays at 5 while id
// 6's entry is left in slot 1.
TEST(FocusQueue, AFieldConsumesOnlyItsOwnEntriesAndSkipsKeyUps)
{
    BTN_key_queue queue;
    const struct
    {
        int64_t id;
        int ch, vkey, flags;
    } entries[] = {
        {5, 'a', 65, DOWN}, {6, 'x', 88, DOWN}, {5, 'a', 65, UP}, {5, 'b', 66, DOWN}, {5, 0, 0, DOWN}};
    for (const auto& e : entries)
    {
        // The queue is filled by hand, with the count advancing one slot per entry.
        const int i = queue.ctr_slot++;
        queue.id_slot[i] = e.id, queue.char_slot[i] = e.ch, queue.vkey_slot[i] = e.vkey;
        queue.flag_slot[i] = e.flags;
    }
    std::vector<int> applied;
    BTN_consume_queue(queue, 5, [&](int ch, int, int) { applied.push_back(ch); });
    EXPECT_EQ(applied, (std::vector<int>{'a', 'b'}));
    EXPECT_EQ(queue.ctr_slot, 5) << "the other field's entry is still waiting";
    EXPECT_EQ(queue.id_slot[1], 6);
    EXPECT_EQ(queue.id_slot[0], 0);

    // Once id 6 takes its entry, no slot is left in use and the count falls to 0.
    BTN_consume_queue(queue, 6, [&](int ch, int, int) { applied.push_back(ch); });
    EXPECT_EQ(applied.back(), 'x');
    EXPECT_EQ(queue.ctr_slot, 0) << "every entry clear";
}

} // namespace

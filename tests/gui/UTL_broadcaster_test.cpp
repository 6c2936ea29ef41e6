// labels: unit
// Synchronous observers: delivery order by address, registration kept on both sides, either side
// destroyed first, postcards that die with their listener, and the notifiable list.
#include "core/GUI/UTL_broadcaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// One delivered message as a listener logs it: who received it and the two values, compared field
// by field so whole logs can be checked with EXPECT_EQ.
struct heard
{
    const void* who;
    long message;
    long parameter;
    bool operator==(const heard& o) const
    {
        return who == o.who && message == o.message && parameter == o.parameter;
    }
};

// Appends every message it receives to a shared log and only then runs m_on_message, so a hook
// that destroys listeners acts after this listener's own entry is recorded.
class recording_listener : public UTL_listener
{
public:
    explicit recording_listener(std::vector<heard>* log) : m_log(log) {}
    void ReceiveMessage(long message, long parameter) override
    {
        m_log->push_back({this, message, parameter});
        if (m_on_message)
            m_on_message();
    }
    std::vector<heard>* m_log;
    std::function<void()> m_on_message;
};

// Three listeners in one array, so their addresses are known to ascend with the index.
struct three_listeners
{
    std::vector<heard> log;
    std::vector<std::unique_ptr<recording_listener>> owned;
    three_listeners()
    {
        for (int i = 0; i < 3; ++i)
            owned.emplace_back(new recording_listener(&log));
        // The three listeners are allocated one by one, so their addresses come in no set order;
        // sorting by address makes at(0) < at(1) < at(2), which the delivery-order expectations
        // rely on.
        std::sort(owned.begin(), owned.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
    }
    recording_listener* at(int i) { return owned[size_t(i)].get(); }
};

// Each of the three registration orders must give the same log, index order, which after the sort
// is ascending address order.
TEST(Broadcaster, DeliversOnceToEachInAddressOrderWhateverTheRegistrationOrder)
{
    const int orders[][3] = {{0, 1, 2}, {2, 1, 0}, {1, 2, 0}};
    for (const auto& order : orders)
    {
        three_listeners t;
        UTL_broadcaster b;
        for (int i : order)
            b.AddListener(t.at(i));
        // Registering the first listener again adds no second entry: the log still holds exactly
        // three deliveries.
        b.AddListener(t.at(order[0]));
        b.BroadcastMessage(-5, 1L << 40);
        EXPECT_EQ(t.log, (std::vector<heard>{
                             {t.at(0), -5, 1L << 40}, {t.at(1), -5, 1L << 40}, {t.at(2), -5, 1L << 40}}));
        // One removal undoes a double registration.
        b.RemoveListener(t.at(order[0]));
        // Registration is kept on both sides, so one removal must clear the broadcaster's set and
        // the listener's set of broadcasters alike.
        EXPECT_EQ(b.listeners().count(t.at(order[0])), 0u);
        EXPECT_EQ(t.at(order[0])->broadcasters().count(&b), 0u);
        EXPECT_EQ(b.listeners().size(), 2u);
    }
}

TEST(Broadcaster, NoListenersDeliversNothingAndRemovingAStrangerIsHarmless)
{
    std::vector<heard> log;
    recording_listener stranger(&log);
    UTL_broadcaster b;
    b.BroadcastMessage(1, 2);
    b.RemoveListener(&stranger);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(b.listeners().empty());
}

// Destroying a broadcaster takes it out of every listener's set; destroying a listener takes it
// out of every broadcaster's set, so the later broadcast reaches only the two left.
TEST(Broadcaster, EitherSideMayDieFirst)
{
    three_listeners t;
    auto first = std::make_unique<UTL_broadcaster>();
    UTL_broadcaster second;
    for (int i = 0; i < 3; ++i)
    {
        first->AddListener(t.at(i));
        second.AddListener(t.at(i));
    }
    first.reset();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.at(i)->broadcasters(), (std::set<UTL_broadcaster*>{&second}));

    t.owned[1].reset();
    EXPECT_EQ(second.listeners().size(), 2u);
    second.BroadcastMessage(3, 4);
    EXPECT_EQ(t.log.size(), 2u);
}

// In case 0 the middle listener dies inside its own delivery and the last one is still reached; in
// case 1 the first destroys the last before its turn, so the last never hears and only two entries
// are logged.
TEST(Broadcaster, AListenerMayDestroyItselfOrAnotherDuringDelivery)
{
    // Case 0: the middle one destroys itself; case 1: the first destroys the last one.
    for (int c = 0; c < 2; ++c)
    {
        three_listeners t;
        UTL_broadcaster b;
        for (int i = 0; i < 3; ++i)
            b.AddListener(t.at(i));
        recording_listener* survivor_first = t.at(0);
        recording_listener* middle = t.at(1);
        recording_listener* last = t.at(2);
        if (c == 0)
            middle->m_on_message = [&] { t.owned[1].reset(); };
        else
            survivor_first->m_on_message = [&] { t.owned[2].reset(); };
        b.BroadcastMessage(9, 9);
        if (c == 0)
        {
            EXPECT_EQ(t.log, (std::vector<heard>{{survivor_first, 9, 9}, {middle, 9, 9}, {last, 9, 9}}));
            EXPECT_EQ(b.listeners(), (std::set<UTL_listener*>{survivor_first, last}));
        }
        else
        {
            EXPECT_EQ(t.log, (std::vector<heard>{{survivor_first, 9, 9}, {middle, 9, 9}}));
            EXPECT_EQ(b.listeners(), (std::set<UTL_listener*>{survivor_first, middle}));
        }
    }
}

// A postcard is a broadcaster bound to one listener with a stored message and parameter; send
// delivers exactly those. A copy registers itself as a second broadcaster and unregisters when it
// ends.
TEST(Postcard, SendsItsStoredMessageAndDiesWithItsListener)
{
    std::vector<heard> log;
    auto listener = std::make_unique<recording_listener>(&log);
    UTL_postcard card(listener.get(), 31, -7);
    EXPECT_FALSE(card.dead());
    card.send();
    EXPECT_EQ(log, (std::vector<heard>{{listener.get(), 31, -7}}));

    {
        UTL_postcard copy(card);
        EXPECT_EQ(listener->broadcasters(), (std::set<UTL_broadcaster*>{&card, &copy}));
        EXPECT_EQ(copy.message(), 31);
        EXPECT_EQ(copy.parameter(), -7);
    }
    // The copy's end leaves the first card registered.
    EXPECT_EQ(listener->broadcasters(), (std::set<UTL_broadcaster*>{&card}));

    // Once its listener is gone the card reports dead and send delivers nothing; a card made for
    // no listener, and any copy of it, is dead from the start.
    listener.reset();
    EXPECT_TRUE(card.dead());
    card.send();
    EXPECT_EQ(log.size(), 1u);

    UTL_postcard nobody(nullptr, 1, 1);
    EXPECT_TRUE(nobody.dead());
    UTL_postcard copy_of_dead(nobody);
    EXPECT_TRUE(copy_of_dead.dead());
}

// Logs itself on each notification and checks the values passed along; with m_spawn set it creates
// a new notifiable in the middle of a pass, replacing the one it made before.
class counting_notifiable : public UTL_notifiable
{
public:
    counting_notifiable(std::vector<const void*>* log) : m_log(log) {}
    void ReceiveNotification(long a, long, void* data) override
    {
        m_log->push_back(this);
        EXPECT_EQ(a, 77);
        EXPECT_EQ(data, m_log);
        if (m_spawn)
            m_spawned.reset(new counting_notifiable(m_log));
    }
    std::vector<const void*>* m_log;
    bool m_spawn = false;
    std::unique_ptr<counting_notifiable> m_spawned;
};

// SendNotification reaches every live notifiable, newest first; destroyed ones are unlinked
// wherever they sit, and one created during a pass is only reached from the next pass on, where it
// comes first.
TEST(Notifiable, NewestFirstUnlinkedOnDestructionAndNewcomersWaitForTheNextPass)
{
    std::vector<const void*> log;
    counting_notifiable a(&log);
    auto b = std::make_unique<counting_notifiable>(&log);
    counting_notifiable c(&log);
    UTL_notifiable::SendNotification(77, 0, &log);
    EXPECT_EQ(log, (std::vector<const void*>{&c, b.get(), &a}));

    // The middle one and the head leave.
    b.reset();
    {
        counting_notifiable head(&log);
    }
    log.clear();
    a.m_spawn = true;
    UTL_notifiable::SendNotification(77, 0, &log);
    EXPECT_EQ(log, (std::vector<const void*>{&c, &a}));
    a.m_spawn = false;
    log.clear();
    const void* spawned = a.m_spawned.get();
    UTL_notifiable::SendNotification(77, 0, &log);
    EXPECT_EQ(log, (std::vector<const void*>{spawned, &c, &a}));
}

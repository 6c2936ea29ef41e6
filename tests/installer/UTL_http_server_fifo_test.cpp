// labels: unit tsan
// The download-server stage: tickets pass its worker in order, and destroying the stage hands on every
// ticket queued before, without hanging, whatever its worker was doing at the time.
#include "core/installer/UTL_http_server_fifo.h"
#include "tests/support/test_wait.h"
#include "tests/support/test_watchdog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// The stage never looks inside a ticket; here a ticket carries its serial number so that order shows.
struct dl_ticket
{
    int serial;
};

namespace
{

using ticket_fifo = UTL_atomic_fifo<dl_ticket*>;

struct ticket_set
{
    explicit ticket_set(int count) : tickets(static_cast<size_t>(count))
    {
        for (int i = 0; i < count; ++i)
            tickets[static_cast<size_t>(i)].serial = i;
    }
    dl_ticket* at(int i) { return &tickets[static_cast<size_t>(i)]; }
    std::vector<dl_ticket> tickets;
};

// Takes `count` tickets from `fifo`, each waiting up to `timeout_ms`; fewer when one does not come.
std::vector<dl_ticket*> take(ticket_fifo& fifo, int count, int timeout_ms)
{
    std::vector<dl_ticket*> taken;
    dl_ticket* ticket = nullptr;
    while (static_cast<int>(taken.size()) < count && fifo.read(ticket, timeout_ms))
        taken.push_back(ticket);
    return taken;
}

// Every ticket of `set`, in order, as the very pointers that went in.
testing::AssertionResult whole_set_in_order(const std::vector<dl_ticket*>& got, ticket_set& set)
{
    if (got.size() != set.tickets.size())
        return testing::AssertionFailure() << got.size() << " tickets, not " << set.tickets.size();
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != set.at(static_cast<int>(i)))
            return testing::AssertionFailure()
                   << "place " << i << " holds " << (got[i] ? std::to_string(got[i]->serial) : "null");
    return testing::AssertionSuccess();
}

TEST(UTL_http_server_fifo, TicketsPassInOrderThroughSmallQueues)
{
    // Queues of three slots make the worker wait on both sides again and again.
    const int count = 3000;
    ticket_set set(count);
    ticket_fifo in(3);
    ticket_fifo out(3);
    auto stage = std::make_unique<UTL_http_server_fifo>(&in, &out);
    std::thread producer(
        [&]
        {
            for (int i = 0; i < count; ++i)
                in.write(set.at(i), -1);
        });
    const std::vector<dl_ticket*> got = take(out, count, TEST_WAIT_MS);
    producer.join();
    test_must_end("destroying an idle stage", [&stage] { stage.reset(); });

    EXPECT_TRUE(whole_set_in_order(got, set));
    EXPECT_TRUE(take(in, 1, 0).empty()) << "the halt was taken, not left behind";
    EXPECT_TRUE(take(out, 1, 0).empty()) << "no null ticket is handed on";
}

struct DestroyCase
{
    const char* name;
    int in_capacity;
    int out_capacity;
    int tickets;
    bool stray_null_first; // a null ticket queued ahead of the tickets, before the stage is built
    bool drain;            // a consumer takes the tickets from the output queue while the stage goes
};

void PrintTo(const DestroyCase& c, std::ostream* out)
{
    *out << c.name;
}

class UTL_http_server_fifo_destroy : public testing::TestWithParam<DestroyCase>
{
};

// The tickets are queued before the stage exists and the stage is destroyed at once, so the destructor
// meets them in flight: in the input queue, in the worker's hands, or on their way out.
TEST_P(UTL_http_server_fifo_destroy, HandsOnEveryQueuedTicketAndEnds)
{
    const DestroyCase& c = GetParam();
    ticket_set set(c.tickets);
    ticket_fifo in(c.in_capacity);
    ticket_fifo out(c.out_capacity);
    if (c.stray_null_first)
    {
        ASSERT_TRUE(in.write(nullptr, 0));
    }
    for (int i = 0; i < c.tickets; ++i)
    {
        ASSERT_TRUE(in.write(set.at(i), 0));
    }

    std::vector<dl_ticket*> got;
    std::thread consumer;
    if (c.drain)
        consumer = std::thread([&] { got = take(out, c.tickets, TEST_WAIT_MS); });
    test_must_end(
        c.name, [&] { UTL_http_server_fifo stage(&in, &out); }, TEST_WAIT_MS);
    if (consumer.joinable())
        consumer.join();
    else
        got = take(out, c.tickets, 0);

    EXPECT_TRUE(whole_set_in_order(got, set));
    EXPECT_TRUE(take(out, 1, 0).empty()) << "nothing but the tickets is handed on";
    EXPECT_TRUE(take(in, 1, 0).empty()) << "no ticket and no halt is left in the input queue";
}

const DestroyCase kDestroyCases[] = {
    {"nothing_queued", 1, 1, 0, false, false},
    {"input_full_so_the_halt_waits_for_room", 16, 32, 16, false, false},
    {"output_smaller_than_the_tickets_and_drained", 64, 2, 64, false, true},
    {"stray_null_ahead_of_the_tickets_does_not_stop_the_worker", 9, 8, 8, true, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, UTL_http_server_fifo_destroy, testing::ValuesIn(kDestroyCases),
                         [](const testing::TestParamInfo<DestroyCase>& param) { return param.param.name; });

} // namespace

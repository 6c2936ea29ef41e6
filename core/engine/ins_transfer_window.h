#pragma once

// How many transfers one download server may have in flight, decided from how it answers. The network
// reader (core/engine/ins_net_reader.h) tells it of every answer and every network failure and
// starts no transfer beyond allowed().
//
// A server earns transfers while its rate rises and gives them back when it falls. With one more request
// in flight the rate rises as long as each answer comes as quickly as before; when the server or the link
// starts to queue the requests, the answers take longer and more in flight buys nothing. So the window
// compares each answer's time with the best of the recent answers:
//   - an answer within twice the best time (plus 20 ms, so that the jitter of a near server earns no
//     loss) earns one transfer more, up to the cap: a server that keeps up doubles its transfers each
//     round trip;
//   - an answer slower than three times the best (plus 50 ms) gives a quarter of the transfers back (at
//     least one), and the answers of the transfers that were in flight then count for nothing, since
//     they waited in the same queue;
//   - an answer in between leaves the count as it is.
// The best time is that of the last 64 to 128 answers, so a server that becomes slower for good settles
// at its new pace instead of being held to its old one.
//
// A network failure takes the server back to one transfer and makes it suspect: it keeps one until it
// answers again, however many failures of transfers already in flight follow. An answer is any reply
// with an HTTP status, an error status too; the caller leaves out cancelled transfers.
//
// Pure and single-threaded: the owner's thread only.
class ins_transfer_window
{
public:
    // `cap`: the most transfers the server may ever have (at least 1 is used).
    explicit ins_transfer_window(int cap);

    int allowed() const { return m_allowed; }
    bool suspect() const { return m_suspect; }
    int cap() const { return m_cap; }

    // An answer that took `seconds` from the request sent to its first byte.
    void answered(double seconds);
    void failed();

private:
    double best_time() const;
    void note_time(double seconds);

    int m_cap;
    int m_allowed = 1;
    bool m_suspect = false;
    int m_ignore = 0;           // answers still due from transfers that shared the queue of a slow one
    double m_span_best = -1;    // best time of the answers of the current span; -1: none yet
    double m_earlier_best = -1; // best time of the span before
    int m_span_answers = 0;
};

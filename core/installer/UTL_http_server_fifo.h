#pragma once

#include "core/installer/UTL_fifo.h"

#include <atomic>

// A download ticket: this stage only passes pointers to it along and never looks inside, so its contents
// belong to whoever makes the tickets.
struct dl_ticket;

// The skeleton of a download-server stage: one worker thread that takes tickets from the input queue and
// hands each on to the output queue, in the order in which it took them.
//
// Ownership follows the queues (UTL_fifo.h): a ticket belongs to the stage from the moment its worker reads
// it until it is in the output queue. The stage never frees a ticket and never keeps one: when its worker
// ends, every ticket it took is in the output queue. Neither queue is owned; both must outlive the stage.
//
// The null ticket is the halt item, which the destructor queues last: the worker ends when it reads a null
// ticket with nothing queued behind it once the stop flag is set, and never hands one on. Any other null
// ticket is passed over and the worker goes on. Nobody writes to the input queue once the destructor has
// begun (a ticket queued then may be left there, and so may the halt, for the owner).
//
// Threads: the constructor and destructor belong to the owner's thread; any thread may feed the input queue
// and drain the output queue meanwhile.
class UTL_http_server_fifo
{
public:
    // Keeps both queues, clears the stop flag and starts the worker. Does not wait for it to run.
    UTL_http_server_fifo(UTL_atomic_fifo<dl_ticket*>* in, UTL_atomic_fifo<dl_ticket*>* out);

    // Sets the stop flag, queues the halt behind every ticket already in the input queue (waiting as long
    // as the queue is full) and joins the worker. So it returns only after the worker has handed on every
    // ticket queued before the call; it blocks for as long as the output queue has no room for them, so the
    // owner keeps draining the output queue (on another thread) or gives it room enough.
    ~UTL_http_server_fifo();

    UTL_http_server_fifo(const UTL_http_server_fifo&) = delete;
    UTL_http_server_fifo& operator=(const UTL_http_server_fifo&) = delete;

    // The worker; `arg` is the stage. Returns null.
    static void* fifo_processor_worker(void* arg);

private:
    void run();

    unsigned long m_thread = 0;
    unsigned long m_thread_id = 0;
    std::atomic<int> m_stop{0}; // set once, by the destructor
    UTL_atomic_fifo<dl_ticket*>* m_in;
    UTL_atomic_fifo<dl_ticket*>* m_out;
};

#include "core/installer/UTL_http_server_fifo.h"

#include "core/thread/UTL_thread.h"

UTL_http_server_fifo::UTL_http_server_fifo(UTL_atomic_fifo<dl_ticket*>* in, UTL_atomic_fifo<dl_ticket*>* out)
    : m_in(in), m_out(out)
{
    unsigned long unused = 0;
    UTL_thread_create(fifo_processor_worker, this, &m_thread, &m_thread_id, &unused);
}

// The halt goes in behind the tickets already queued, so none of them is stranded in the input queue with
// nobody left to read it; the worker may need room in the output queue to reach it.
UTL_http_server_fifo::~UTL_http_server_fifo()
{
    int running = 0;
    m_stop.compare_exchange_strong(running, 1);
    m_in->write(nullptr, -1);
    UTL_thread_join(&m_thread, &m_thread_id);
}

void* UTL_http_server_fifo::fifo_processor_worker(void* arg)
{
    static_cast<UTL_http_server_fifo*>(arg)->run();
    return nullptr;
}

// The worker waits for room in the output queue rather than give up on a ticket: it may not free one, and
// one dropped here would be lost to its owner. The destructor's halt is the last item of the input queue and
// comes after the stop flag; any other null ticket is passed over, since ending there would strand the
// tickets behind it, and then the destructor's halt, in a queue that nobody reads.
void UTL_http_server_fifo::run()
{
    for (;;)
    {
        dl_ticket* ticket = nullptr;
        m_in->read(ticket, -1);
        if (ticket != nullptr)
            m_out->write(ticket, -1);
        else if (m_stop.load() != 0 && !m_in->has_waiting())
            return;
    }
}

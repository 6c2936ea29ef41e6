/*
 * Implements the body sink and stall check declared in UTL_http_body.h. begin or begin_file arms
 * the sink with a vector or file and a limit. Each write callback then goes through receive_from,
 * which asks libcurl for the announced length, then receive, which turns exceptions into a
 * refusal, then append, which checks the limit and stores the bytes.
 */
#include "core/sockets/UTL_http_body.h"

#include "core/files/FILE_fd.h"

#include <exception>

void UTL_http_body_sink::begin(std::vector<char>& target, uint64_t limit)
{
    target.clear();
    m_target = &target;
    m_fd = -1;
    m_limit = limit;
    m_received = 0;
    m_refusal = UTL_HTTP_BODY_TAKEN;
    m_write_error = 0;
}

void UTL_http_body_sink::begin_file(int fd, uint64_t limit)
{
    m_target = nullptr;
    m_fd = fd;
    m_limit = limit;
    m_received = 0;
    m_refusal = UTL_HTTP_BODY_TAKEN;
    m_write_error = 0;
}

size_t UTL_http_body_sink::receive(const char* data, size_t bytes, int64_t announced)
{
    if (m_target == nullptr && m_fd < 0)
        return 0;
    // No exception may cross libcurl's frames: memory that cannot be had refuses the body instead.
    try
    {
        return append(data, bytes, announced);
    }
    catch (const std::exception&)
    {
        m_refusal = UTL_HTTP_BODY_NO_MEMORY;
        return 0;
    }
}

size_t UTL_http_body_sink::append(const char* data, size_t bytes, int64_t announced)
{
    // An announced length lowers the limit only when it fits within it: with limit 100, an
    // announcement of 50 gives 50, while 200 leaves 100.
    const bool known = announced >= 0 && static_cast<uint64_t>(announced) <= m_limit;
    const uint64_t limit = known ? static_cast<uint64_t>(announced) : m_limit;
    // Subtracting instead of adding avoids overflow: with limit 100 and 90 received, 20 more bytes
    // exceed the remaining 10 and are refused.
    if (m_received > limit || bytes > limit - m_received)
    {
        m_refusal = UTL_HTTP_BODY_TOO_LARGE;
        return 0;
    }
    if (m_target == nullptr)
    {
        m_write_error = FILE_write_all(m_fd, data, bytes);
        if (m_write_error != 0)
        {
            m_refusal = UTL_HTTP_BODY_WRITE_FAILED;
            return 0;
        }
    }
    else
    {
        if (known && m_target->capacity() < limit)
            m_target->reserve(static_cast<size_t>(limit));
        m_target->insert(m_target->end(), data, data + bytes);
    }
    m_received += bytes;
    return bytes;
}

size_t UTL_http_body_sink::receive_from(CURL* curl, const char* data, size_t bytes)
{
    curl_off_t announced = -1;
    // A failed query counts as no announcement, so only m_limit applies.
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
        announced = -1;
    return receive(data, bytes, static_cast<int64_t>(announced));
}

void UTL_http_stall_check::start(int64_t now_us, int64_t timeout_us)
{
    m_last_data_us = now_us;
    m_timeout_us = timeout_us;
}

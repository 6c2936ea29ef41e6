// libFuzzer harness: the HTTP client's handling of whatever a server answers (status line, headers, a
// sized, chunked or unsized body, redirects, the body limits, storing and unpacking the body). A server
// thread of this harness on 127.0.0.1 answers every request with the input and closes the connection; it
// is also every request's proxy, so a redirect to any other host comes back to it and nothing leaves the
// machine. The first byte of the input picks what the request does with the body: keep it in memory
// under a small limit, write it to a file, or unpack it as a zip archive into a private folder, which is
// emptied after each input.
#include "core/sockets/UTL_http.h"
#include "core/sockets/UTL_http_timing.h"
#include "tools/fuzz/fuzz_support.h"

#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

static const size_t s_memory_limit = 4096;

static std::mutex s_answer_lock;
static std::string s_answer;

// Reads the request up to the blank line that ends its head (or until the client stops sending).
static void read_request(int fd)
{
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536)
    {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return;
        head.append(buffer, static_cast<size_t>(got));
    }
}

static void answer_forever(int listener)
{
    for (;;)
    {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        read_request(fd);
        std::string answer;
        {
            std::lock_guard<std::mutex> hold(s_answer_lock);
            answer = s_answer;
        }
        for (size_t sent = 0; sent < answer.size();)
        {
            const ssize_t put = send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            sent += static_cast<size_t>(put);
        }
        shutdown(fd, SHUT_RDWR);
        close(fd);
    }
}

// Starts the server once; its "127.0.0.1:<port>".
static const std::string& server_address()
{
    static const std::string address = []
    {
        const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof where;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
            listen(listener, 16) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&where), &length) != 0)
            abort();
        std::thread(answer_forever, listener).detach();
        unsetenv("no_proxy");
        unsetenv("NO_PROXY");
        curl_global_init(CURL_GLOBAL_ALL);
        UTL_http_init();
        const std::string own = "127.0.0.1:" + std::to_string(ntohs(where.sin_port));
        UTL_set_proxy_host(own);
        g_http_timing.connect_timeout_ms = 2000;
        g_http_timing.http_stall_timeout_ms = 2000;
        return own;
    }();
    return address;
}

// Runs one request to its end; its body when it kept the body in memory.
static void run_request(int mode)
{
    const std::string url = "http://" + server_address() + "/payload.zip";
    const std::string folder = fuzz_scratch_folder() + "body/";
    if (mkdir(folder.c_str(), 0700) != 0)
        abort();
    std::vector<char> body;
    {
        UTL_http_get_file request(url, mode == 0 ? std::string() : folder + "payload.zip", mode == 2,
                                  std::string(), nullptr, s_memory_limit);
        request.block_until_done(-1);
        if (!request.is_done() || request.is_ok() != (request.get_error() == 0))
            abort();
        if (mode == 0)
            request.swap_data(body);
    }
    if (body.size() > s_memory_limit)
        abort();
    fuzz_remove_all(folder, false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    server_address();
    const int mode = size > 0 ? data[0] % 3 : 0;
    {
        std::lock_guard<std::mutex> hold(s_answer_lock);
        s_answer.assign(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), size > 0 ? size - 1 : 0);
    }
    run_request(mode);
    return 0;
}

#pragma once

#include "tests/support/test_support.h"

#include <sys/types.h>

#include <string>

// One nginx instance serving a folder on 127.0.0.1, as a download server does: plain files with their
// length, keep-alive, 404 for anything else. Its configuration comes from
// tools/testservers/nginx.conf.in; its pid file, logs and temporary files live in a private folder under
// the test home, so it needs no root rights and two instances never collide.
//
// Owned by one test thread: start() and stop() are not to be called concurrently. The destructor stops
// the server and removes its private folder. Nothing here throws, but for the constructor when the
// private folder cannot be made.
class NginxServer
{
public:
    // `root_dir` is the folder to serve; it must exist when start() runs.
    explicit NginxServer(std::string root_dir);
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // Makes the server speak HTTPS, offering HTTP/2 over it, from the next start(): a throwaway
    // self-signed certificate for 127.0.0.1 and its key are made in the private folder (openssl). False,
    // with error() telling why, when they could not be made.
    bool use_tls();
    // The PEM file of that certificate, for a client to trust; empty while the server speaks plain HTTP.
    const std::string& certificate() const { return m_certificate; }

    // Sends each response at most `bytes_per_second` fast from the next start() (0, the default: as fast as
    // it can), so that requests sent together are still open together.
    void limit_rate(int bytes_per_second) { m_rate_limit = bytes_per_second; }

    // Picks a free port, starts nginx and waits (up to 10 s) until it accepts connections. False, with
    // error() telling why, when it could not be started.
    bool start();

    // Stops the server (fast shutdown) and waits for it; nothing when it is not running.
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" ("https://" with TLS) followed by `path` (which should begin with "/").
    std::string url(const std::string& path) const;
    const std::string& error() const { return m_error; }
    // The private folder holding nginx.conf, logs/ and temp/, ending in "/".
    const std::string& prefix() const { return m_prefix.path(); }
    // The access log as written so far (nginx's "combined" format, one line per request).
    std::string access_log() const;
    // One line per request as written so far: the serial number of the connection that carried it, the
    // request's place among that connection's requests, the protocol and the request line in quotes, as
    // in `7 3 HTTP/2.0 "GET /a.zip HTTP/2.0"`.
    std::string connection_log() const;

private:
    bool start_on_port(int port, bool* port_taken);
    bool write_config(int port);
    bool wait_until_ready(bool* port_taken);

    std::string m_root;
    test_temp_dir m_prefix{"nginx"};
    std::string m_error;
    std::string m_certificate;
    std::string m_key;
    int m_rate_limit = 0;
    pid_t m_pid = -1;
    int m_port = 0;
};

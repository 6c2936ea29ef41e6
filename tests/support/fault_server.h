#pragma once

#include "tests/support/test_support.h"

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

// The fault-injecting HTTP server tools/testservers/faultserver.py, run on 127.0.0.1 for one test.
// The path of a request picks its behaviour ("/status/503", "/truncate/10/bytes/100", "/stall/2/...",
// "/redirect/3/...", "/close", ...; the script's header lists them all); rules set with set_rule() make
// an ordinary path misbehave, hit by hit. Every request is logged and can be read back with requests().
//
// Owned by one test thread; the destructor stops the server and removes its private folder. Nothing here
// throws, but for the constructor when the private folder cannot be made.

// One logged request, fields as they arrived (the target is the raw request target, query included).
struct FaultRequest
{
    int connection = 0; // numbered from 1 per accepted connection: equal numbers shared a connection
    std::string method;
    std::string target;
    std::string user_agent;   // empty when the header was absent
    std::string content_type; // empty when the header was absent
    std::string body;
};

class FaultServer
{
public:
    // `root_dir`, when not empty, is the folder whose files answer the paths that name no behaviour.
    explicit FaultServer(std::string root_dir = "");
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    // Starts the server and waits (up to 10 s) until it has reported its port. False, with error()
    // telling why, when it could not be started. A server started again after stop() listens on the port
    // it had, with the rules set so far and its hit counts from 0, as a server that restarts would.
    bool start();
    // Stops the server (SIGTERM: its open connections close where they are) and waits for it; nothing
    // when it is not running.
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by `path` (which should begin with "/").
    std::string url(const std::string& path) const;
    const std::string& error() const { return m_error; }

    // From now on the n-th request for `path` (the raw path, without query) is answered as if it had
    // asked for replies[n - 1]; the last reply repeats. An empty list removes the rule. Hit counts survive
    // rule changes. Takes effect for the next request, also while the server runs.
    bool set_rule(const std::string& path, const std::vector<std::string>& replies);

    // Every request received so far, in order of arrival.
    std::vector<FaultRequest> requests() const;

private:
    bool read_port_line(int read_fd);
    bool write_rules();

    std::string m_root;
    test_temp_dir m_dir{"faultserver"};
    std::string m_error;
    std::map<std::string, std::vector<std::string>> m_rules;
    pid_t m_pid = -1;
    int m_stdout_fd = -1;
    int m_port = 0;
};

// The bytes that "/bytes/<count>" answers with: byte i is (i * 31 + 7) % 251.
std::string fault_server_pattern(size_t count);

// A port on 127.0.0.1 where every connection is refused: the port is bound, so nobody else takes it,
// but never listened on. Released by the destructor.
class RefusedPort
{
public:
    RefusedPort();
    ~RefusedPort();
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    // 0 when no port could be bound.
    int port() const { return m_port; }
    std::string url(const std::string& path) const;

private:
    int m_fd = -1;
    int m_port = 0;
};

/*
 * Runs the faultserver.py script as a child process and talks to it only through files in a
 * private temporary folder: rules.txt carries the per-path replies, requests.log is read back by
 * requests(), and server.log collects the script's stderr. start() writes the rules first, spawns
 * the script with its stdout on a pipe, and reads one "PORT n" line to learn the port. That port
 * is kept in m_port and passed back with --port on later starts; the first start passes 0.
 * set_rule() changes the in-memory map and rewrites the file, so it works whether or not the
 * server is running. RefusedPort binds a loopback port and never listens on it.
 */
#include "tests/support/fault_server.h"

#include "tests/support/server_process.h"
#include "tests/support/test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>

// READY_TIMEOUT_MS bounds the wait for the PORT line; STOP_GRACE_MS is how long test_stop_process
// waits after SIGTERM before it sends SIGKILL.
static const int READY_TIMEOUT_MS = 10000;
static const int STOP_GRACE_MS = 5000;

// Returns 0 to 15 for a hex digit of either case and -1 for anything else, so callers can check
// for >= 0 before they use the value.
static int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Undoes the log's escapes: \\ \t \n \r and \xHH.
static std::string unescape_field(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i)
    {
        // A backslash that ends the field has nothing after it to escape, so it is copied as it
        // is.
        if (field[i] != '\\' || i + 1 == field.size())
        {
            out += field[i];
            continue;
        }
        // Advancing i here consumes the escape letter. Any letter not handled below, including an
        // \x without two valid hex digits, is copied without its backslash.
        const char code = field[++i];
        if (code == 't')
            out += '\t';
        else if (code == 'n')
            out += '\n';
        else if (code == 'r')
            out += '\r';
        else if (code == 'x' && i + 2 < field.size() && hex_digit(field[i + 1]) >= 0 &&
                 hex_digit(field[i + 2]) >= 0)
        {
            // For example, "\x4a" gives 4 * 16 + 10 = 74. Adding 2 to i skips the two digits, and
            // the loop's ++i then moves past them.
            out += static_cast<char>(hex_digit(field[i + 1]) * 16 + hex_digit(field[i + 2]));
            i += 2;
        }
        else
            out += code;
    }
    return out;
}

// Empty fields are kept: "a\t\tb" gives {"a", "", "b"}, and an empty line gives one empty field,
// so n tabs always give n + 1 fields.
static std::vector<std::string> split_tabs(const std::string& line)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start))
    {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    return fields;
}

std::string fault_server_pattern(size_t count)
{
    std::string bytes(count, '\0');
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

FaultServer::FaultServer(std::string root_dir) : m_root(std::move(root_dir)) {}

FaultServer::~FaultServer()
{
    stop();
}

std::string FaultServer::url(const std::string& path) const
{
    // Before the first successful start() this gives port 0.
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

bool FaultServer::start()
{
    // Stopping first means a second start() never leaves the earlier child or its pipe behind.
    stop();
    m_error.clear();
    // The rules file exists before the script starts, so the script can read it at launch.
    if (!write_rules())
        return false;
    int fds[2];
    // O_CLOEXEC keeps both pipe ends out of the child. test_spawn dup2's the write end onto the
    // child's stdout, and that copy does not keep the flag.
    if (pipe2(fds, O_CLOEXEC) != 0)
    {
        m_error = "pipe failed";
        return false;
    }
    std::vector<std::string> argv = {test_python(), test_source_dir() + "/tools/testservers/faultserver.py",
                                     "--port",      std::to_string(m_port),
                                     "--log",       m_dir + "requests.log",
                                     "--rules",     m_dir + "rules.txt"};
    if (!m_root.empty())
        argv.insert(argv.end(), {"--root", m_root});
    m_pid = test_spawn(argv, fds[1], m_dir + "server.log", &m_error);
    // Once the parent's write end is closed, read() returns 0 when the child exits, so a crashed
    // script fails at once instead of at the deadline.
    close(fds[1]);
    m_stdout_fd = fds[0];
    if (m_pid < 0 || !read_port_line(m_stdout_fd))
    {
        // stop() also kills a child that started but never reported a port.
        stop();
        return false;
    }
    return true;
}

bool FaultServer::read_port_line(int read_fd)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(READY_TIMEOUT_MS);
    // The line can arrive split across several reads, so bytes are gathered until a newline shows
    // up.
    while (text.find('\n') == std::string::npos)
    {
        // The time left is recomputed on each pass, so all the reads together stay within
        // READY_TIMEOUT_MS.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd waiting = {read_fd, POLLIN, 0};
        char buffer[256];
        ssize_t got = 0;
        // A timeout, a poll error, end of file and a read error all end up here, with server.log
        // attached to m_error.
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0 ||
            (got = read(read_fd, buffer, sizeof(buffer))) <= 0)
        {
            m_error = "faultserver did not report its port:\n" + test_read_file(m_dir + "server.log");
            return false;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    // "PORT 8080\n" sets m_port to 8080. Text that does not parse, or a value of zero or below, is
    // rejected, but m_port keeps whatever sscanf stored.
    if (sscanf(text.c_str(), "PORT %d", &m_port) != 1 || m_port <= 0)
    {
        m_error = "faultserver said: " + text;
        return false;
    }
    return true;
}

void FaultServer::stop()
{
    if (m_pid > 0)
        test_stop_process(m_pid, STOP_GRACE_MS);
    // Both fields are reset, so stop() can be called again harmlessly from start() and from the
    // destructor.
    m_pid = -1;
    if (m_stdout_fd >= 0)
        close(m_stdout_fd);
    m_stdout_fd = -1;
}

bool FaultServer::set_rule(const std::string& path, const std::vector<std::string>& replies)
{
    if (replies.empty())
        m_rules.erase(path);
    else
        m_rules[path] = replies;
    // The file is rewritten even while the server is stopped; start() rewrites it anyway.
    return write_rules();
}

// The server re-reads the rules whenever the file changes; a rename makes each change whole and new.
bool FaultServer::write_rules()
{
    std::string text;
    // Because m_rules is a std::map, lines come out sorted by path. Path "/a" with replies
    // {"/status/503", "/close"} gives the line "/a /status/503 /close".
    for (const auto& [path, replies] : m_rules)
    {
        text += path;
        for (const std::string& reply : replies)
            text += " " + reply;
        text += "\n";
    }
    const std::string final_path = m_dir + "rules.txt";
    // The temporary file sits next to the target, so rename() stays on one filesystem.
    const std::string temp_path = final_path + ".new";
    if (!test_write_file(temp_path, text) || rename(temp_path.c_str(), final_path.c_str()) != 0)
    {
        m_error = "cannot write " + final_path;
        return false;
    }
    return true;
}

std::vector<FaultRequest> FaultServer::requests() const
{
    std::vector<FaultRequest> requests;
    std::istringstream log(test_read_file(m_dir + "requests.log"));
    std::string line;
    while (std::getline(log, line))
    {
        const std::vector<std::string> fields = split_tabs(line);
        // Raw tabs only separate fields, since tabs inside fields are escaped. Any line without
        // exactly six fields is skipped.
        if (fields.size() != 6)
            continue;
        FaultRequest request;
        // atoi yields 0 for a field that is not a number.
        request.connection = atoi(fields[0].c_str());
        request.method = unescape_field(fields[1]);
        request.target = unescape_field(fields[2]);
        request.user_agent = unescape_field(fields[3]);
        request.content_type = unescape_field(fields[4]);
        request.body = unescape_field(fields[5]);
        requests.push_back(request);
    }
    return requests;
}

RefusedPort::RefusedPort()
{
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0)
        return;
    // The port is left at 0 so the kernel picks one; getsockname then reads that port back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

RefusedPort::~RefusedPort()
{
    if (m_fd >= 0)
        close(m_fd);
}

std::string RefusedPort::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

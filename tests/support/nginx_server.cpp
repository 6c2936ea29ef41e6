/*
 * Runs one nginx master as a child, configured from a template that is filled in again on every
 * start. start() creates logs/ and temp/ and then tries up to START_ATTEMPTS ports. Each attempt
 * writes nginx.conf for its port, removes any old pid file, spawns nginx in the foreground and
 * waits until the pid file holds the spawned pid and the port accepts a connection. Only an exit
 * that logged "Address already in use" moves on to another port; any other failure returns at
 * once. use_tls() and limit_rate() only change fields that write_config reads, so they take effect
 * from the next start.
 */
#include "tests/support/nginx_server.h"

#include "tests/support/server_process.h"
#include "tests/support/test_support.h"
#include "tests/support/test_wait.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <filesystem>

// START_ATTEMPTS limits the port retries; the other two are the readiness wait and the grace
// period after SIGTERM.
static const int START_ATTEMPTS = 5;
static const int READY_TIMEOUT_MS = 10000;
static const int STOP_GRACE_MS = 5000;

static void replace_all(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes after the inserted text, so a replacement that contains `from` is never
    // scanned again and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A master process started as root hands its workers to "nobody", who cannot read a private test folder;
// the workers keep the starting user instead.
static std::string user_line()
{
    // When not running as root the placeholder becomes empty, and nginx keeps its default user
    // handling.
    if (geteuid() != 0)
        return "";
    const passwd* user = getpwuid(geteuid());
    const group* user_group = getgrgid(getegid());
    if (user == nullptr || user_group == nullptr)
        return "";
    // Produces "user <name> <group>;" from the effective user and group.
    return std::string("user ") + user->pw_name + " " + user_group->gr_name + ";";
}

static std::string nginx_program()
{
    // The first executable of the two fixed paths wins; otherwise posix_spawnp looks up the bare
    // name in PATH.
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx"})
        if (access(candidate, X_OK) == 0)
            return candidate;
    return "nginx";
}

NginxServer::NginxServer(std::string root_dir) : m_root(std::move(root_dir))
{
    // Trailing slashes are trimmed, so "/srv/files//" becomes "/srv/files" while "/" stays "/".
    while (m_root.size() > 1 && m_root.back() == '/')
        m_root.pop_back();
}

NginxServer::~NginxServer()
{
    stop();
}

std::string NginxServer::url(const std::string& path) const
{
    return (m_certificate.empty() ? "http://127.0.0.1:" : "https://127.0.0.1:") + std::to_string(m_port) +
           path;
}

bool NginxServer::use_tls()
{
    const std::string certificate = m_prefix + "cert.pem";
    const std::string key = m_prefix + "key.pem";
    std::string output;
    // -nodes leaves the key unencrypted so nginx can load it without a passphrase, and the IP
    // subjectAltName lets clients that check the address accept 127.0.0.1.
    const int status =
        test_run_program({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                          "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                          "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", certificate},
                         &output);
    if (status != 0)
    {
        m_error = "openssl could not make a certificate:\n" + output;
        return false;
    }
    // The fields are set only on success, so a failed use_tls() leaves the server on plain HTTP.
    m_certificate = certificate;
    m_key = key;
    return true;
}

std::string NginxServer::access_log() const
{
    return test_read_file(m_prefix + "logs/access.log");
}

std::string NginxServer::connection_log() const
{
    return test_read_file(m_prefix + "logs/connections.log");
}

bool NginxServer::start()
{
    stop();
    m_error.clear();
    std::error_code ignored;
    // Errors are ignored here; a missing folder shows up later as an nginx start failure.
    std::filesystem::create_directories(m_prefix + "logs", ignored);
    std::filesystem::create_directories(m_prefix + "temp", ignored);
    for (int attempt = 0; attempt < START_ATTEMPTS; ++attempt)
    {
        bool port_taken = false;
        // test_pick_free_port releases its socket, so another process can take the port before
        // nginx binds it; that race is what the retries cover.
        if (start_on_port(test_pick_free_port(), &port_taken))
            return true;
        if (!port_taken)
            return false;
    }
    // The reason from the last attempt is kept after this prefix.
    m_error = "no free port after several attempts: " + m_error;
    return false;
}

bool NginxServer::start_on_port(int port, bool* port_taken)
{
    if (port == 0)
    {
        m_error = "no free port";
        return false;
    }
    if (!write_config(port))
        return false;
    std::error_code ignored;
    // With the old pid file gone, any pid file seen during the wait can only come from this
    // launch.
    std::filesystem::remove(m_prefix + "nginx.pid", ignored);
    // "daemon off;" keeps the master in the foreground, so m_pid is the master itself and can be
    // waited on.
    const std::vector<std::string> argv = {nginx_program(),
                                           "-p",
                                           m_prefix,
                                           "-c",
                                           m_prefix + "nginx.conf",
                                           "-e",
                                           m_prefix + "logs/error.log",
                                           "-g",
                                           "daemon off;"};
    // With -1 as stdout_fd, both stdout and stderr go to output.log.
    m_pid = test_spawn(argv, -1, m_prefix + "logs/output.log", &m_error);
    if (m_pid < 0)
        return false;
    // m_port is set before the wait because the readiness check connects to it.
    m_port = port;
    return wait_until_ready(port_taken);
}

bool NginxServer::write_config(int port)
{
    std::string config = test_read_file(test_source_dir() + "/tools/testservers/nginx.conf.in");
    if (config.empty())
    {
        m_error = "cannot read tools/testservers/nginx.conf.in under " + test_source_dir();
        return false;
    }
    replace_all(config, "@USER_LINE@", user_line());
    // The prefix path ends in "/", and the template gets it without that last character.
    replace_all(config, "@PREFIX@", m_prefix.path().substr(0, m_prefix.path().size() - 1));
    replace_all(config, "@ROOT@", m_root);
    replace_all(config, "@PORT@", std::to_string(port));
    // This becomes " ssl http2" only when use_tls() has made a certificate.
    replace_all(config, "@LISTEN_TLS@", m_certificate.empty() ? "" : " ssl http2");
    std::string server_lines;
    if (!m_certificate.empty())
        server_lines = "ssl_certificate \"" + m_certificate + "\"; ssl_certificate_key \"" + m_key + "\";";
    if (m_rate_limit > 0)
        server_lines += " limit_rate " + std::to_string(m_rate_limit) + ";";
    replace_all(config, "@SERVER_LINES@", server_lines);
    if (!test_write_file(m_prefix + "nginx.conf", config))
    {
        m_error = "cannot write " + m_prefix + "nginx.conf";
        return false;
    }
    return true;
}

// Ready means our own master wrote its pid file (it does so after binding its port) and the port answers;
// a port that answers without our pid file may belong to whoever took it first.
bool NginxServer::wait_until_ready(bool* port_taken)
{
    // The pid file's first line is compared with this text.
    const std::string own_pid = std::to_string(m_pid);
    bool ended = false;
    const bool ready = test_eventually(
        [&]
        {
            ended = !test_process_running(m_pid);
            const std::string pid_text = test_read_file(m_prefix + "nginx.pid");
            // An ended process also makes the check true, which stops the wait early.
            return ended || (pid_text.substr(0, pid_text.find('\n')) == own_pid && test_port_answers(m_port));
        },
        READY_TIMEOUT_MS);
    // Ending is checked before readiness, since the wait also returns true when the process has
    // ended.
    if (ended)
    {
        // test_process_running has already reaped the child, so m_pid is only cleared and no stop
        // is attempted.
        m_pid = -1;
        const std::string log = test_read_file(m_prefix + "logs/error.log");
        *port_taken = log.find("Address already in use") != std::string::npos;
        m_error = "nginx ended at start:\n" + log + test_read_file(m_prefix + "logs/output.log");
        return false;
    }
    if (ready)
        return true;
    m_error = "nginx did not answer within 10 s";
    // A process that is still running but not answering is stopped here.
    stop();
    return false;
}

void NginxServer::stop()
{
    if (m_pid > 0)
        test_stop_process(m_pid, STOP_GRACE_MS);
    m_pid = -1;
}

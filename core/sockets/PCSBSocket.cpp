/*
 * Wraps POSIX sockets in a non-blocking IPv4 TCP socket and an IPv6 UDP socket that also carries
 * IPv4 peers through mapped addresses. The TCP socket keeps its state in m_status, and only
 * GetStatus's polls advance the connecting and listening states. A client calls Connect and then
 * GetStatus until the status leaves 2. A listener calls GetStatus until 2 shows a waiting
 * connection, then Accept, which returns a new socket that the caller owns. ReadData and
 * http_WriteData return byte counts and pass failures to transfer_failed, which sorts them into
 * try-again, lost connection and error; the UDP socket is opened by udp_init, which binds, may
 * join a multicast group and sizes the buffers.
 */
#include "core/sockets/PCSBSocket.h"

#include "core/types/UTL_alert.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

// Requested UDP buffer sizes; size_buffer reads back what the kernel gave but checks only that
// each call succeeded.
static const int udp_buffer_size_snd = 65536;
static const int udp_buffer_size_rcv = 65536;

// Source names reported with the alerts that the UDP code raises.
static const char* const udp_source_lin = "source_code/core/sockets/PCSBSocketUDP.lin";
static const char* const udp_source = "source_code/core/sockets/PCSBSocketUDP";

// Errors that mean the connection is gone rather than that something is wrong with this socket.
static bool is_connection_loss(int err)
{
    // Refused and timed-out connections count as losses too, so they end as status 4 rather than
    // 5.
    switch (err)
    {
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ETIMEDOUT:
    case ECONNREFUSED:
    case EHOSTUNREACH:
        return true;
    default:
        return false;
    }
}

static int set_nonblocking_ioctl(int fd)
{
    // FIONBIO with a non-zero value turns non-blocking mode on; callers ignore the result.
    int on = 1;
    return ioctl(fd, FIONBIO, &on);
}

// ---------------------------------------------------------------------------------------------------
// PCSBSocket

bool PCSBSocket::StartupNetworking()
{
    signal(SIGPIPE, SIG_IGN);
    return true;
}

// A process-wide hook with no lock, set and run on the main thread only.
static void (*s_shutdown_hook)() = nullptr;

void PCSBSocket::ShutdownNetworking()
{
    if (s_shutdown_hook != nullptr)
        s_shutdown_hook();
}

void PCSBSocket::SetShutdownHook(void (*hook)())
{
    s_shutdown_hook = hook;
}

unsigned long PCSBSocket::LookupAddress(const char* name)
{
    const in_addr_t dotted = inet_addr(name);
    if (dotted != INADDR_NONE)
        return dotted;
    // getaddrinfo rather than gethostbyname: the latter returns a shared static record, which two
    // threads looking names up at once would overwrite.
    addrinfo hints = {};
    // Only AF_INET is asked for, so the first result holds a sockaddr_in and the cast below
    // matches it.
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr)
        return 0;
    // The address is copied out before freeaddrinfo releases the list that holds it.
    const unsigned long address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return address;
}

PCSBSocket::PCSBSocket(unsigned short port, bool listen)
{
    // SOCK_CLOEXEC keeps the descriptor from being inherited across exec.
    m_socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0)
    {
        m_os_error = errno;
        m_status = status_error;
        fprintf(stderr, "LINUX: NET: I could not even create the socket! Uh-oh!\n");
        return;
    }
    int on = 1;
    // TCP_NODELAY sends small writes at once instead of holding them back to combine them; a
    // failure here is printed but not fatal.
    if (setsockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
        printf("-----------------------Could not set TCP_NODELAY on port %d-------------\n", port);

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0)
    {
        m_os_error = errno;
        m_status = status_error;
        fprintf(stderr, "LINUX: NET: I could not even bind the socket! Uh-oh!\n");
        return;
    }
    // Non-blocking mode is set after bind and before listen, so Accept and later reads never wait.
    set_nonblocking_ioctl(m_socket);
    if (listen)
    {
        m_listening = true;
        // The parameter `listen` hides the system call in this scope, hence the "::". The backlog
        // is 128 pending connections.
        if (::listen(m_socket, 128) != 0)
        {
            m_os_error = errno;
            m_status = status_error;
            fprintf(stderr, "LINUX: NET: I could not start listening! Uh-oh!\n");
        }
    }
}

PCSBSocket::PCSBSocket(int fd) : m_socket(fd), m_status(status_connected)
{
    set_nonblocking_ioctl(m_socket);
}

PCSBSocket::~PCSBSocket()
{
    // A socket whose creation failed holds a negative value and has nothing to close.
    if (m_socket < 0)
        return;
    shutdown(m_socket, SHUT_RDWR);
    close(m_socket);
}

void PCSBSocket::Connect(unsigned long address, unsigned short port)
{
    // The status is set before the call so that it reads 2 while the attempt is in flight.
    m_status = status_connecting;
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = static_cast<in_addr_t>(address);
    if (connect(m_socket, reinterpret_cast<sockaddr*>(&remote), sizeof(remote)) == 0)
    {
        m_status = status_connected;
        return;
    }
    const int err = errno;
    // A non-blocking connect reports EINPROGRESS while the handshake goes on; the status stays 2
    // and poll_connecting settles it later.
    if (err == EINPROGRESS || err == EAGAIN)
        return;
    fprintf(stderr, "LINUX: NET: Some sort of connect error! %d\n", err);
    m_status = status_error;
    m_os_error = err;
}

PCSBSocket* PCSBSocket::Accept()
{
    const int fd = accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
    // The status returns to 1 even when accept fails, so the next GetStatus polls the listener
    // again.
    m_status = status_idle;
    if (fd < 0)
        return nullptr;
    return new PCSBSocket(fd);
}

int PCSBSocket::GetStatus()
{
    // Only a listener in state 1 and a socket in state 2 are polled; every other state is returned
    // as stored.
    if (m_status == status_idle && m_listening)
        return poll_listener();
    if (m_status == status_connecting)
        return poll_connecting();
    return m_status;
}

// poll rather than select: select cannot watch a descriptor numbered FD_SETSIZE or above and would
// write past its set.
int PCSBSocket::poll_listener()
{
    pollfd watch = {m_socket, POLLIN, 0};
    // A timeout of 0 makes poll return at once; when it returns 0 nothing is ready and the status
    // stays unchanged.
    const int ready = poll(&watch, 1, 0);
    if (ready > 0)
        m_status = (watch.revents & POLLIN) ? status_connecting : status_closed;
    else if (ready < 0 && errno != EINTR)
    {
        m_os_error = errno;
        m_status = status_error;
        fprintf(stderr, "LINUX: NET: Some sort of socket error! %d\n", ready);
    }
    return m_status;
}

int PCSBSocket::poll_connecting()
{
    pollfd watch = {m_socket, POLLOUT | POLLPRI, 0};
    const int ready = poll(&watch, 1, 0);
    if (ready > 0)
    {
        // A refused or unreachable connection also turns writable; its pending error tells it apart
        // from a connection that was made.
        int pending = 0;
        socklen_t length = sizeof(pending);
        getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &pending, &length);
        const bool trouble = (watch.revents & (POLLPRI | POLLERR | POLLHUP)) != 0 || pending != 0;
        // A refused attempt, for example, reports POLLOUT along with POLLERR and a pending
        // ECONNREFUSED, so it ends as 4 rather than 3.
        m_status = ((watch.revents & POLLOUT) && !trouble) ? status_connected : status_closed;
    }
    else if (ready < 0 && errno != EINTR)
    {
        const int err = errno;
        m_os_error = err;
        m_status = status_error;
        fprintf(stderr, "LINUX: NET: Some sort of socket error while connecting! %d (errno=%d sock=%d)\n",
                ready, err, m_socket);
    }
    return m_status;
}

long PCSBSocket::ReadData(void* buf, long size)
{
    // recv returns 0 only at the peer's end of stream.
    const long received = recv(m_socket, buf, static_cast<size_t>(size), 0);
    if (received > 0)
        return received;
    if (received == 0)
    {
        // The peer's release is recorded. While this side's sending direction is still open, the
        // read returns 0 so the caller can finish writing; only after Release does end of stream
        // count as closed.
        m_release_received = true;
        if (!m_released)
            return 0;
        m_status = status_closed;
        return -1;
    }
    return transfer_failed("LINUX: NET: Some sort of error while recving! %d\n");
}

long PCSBSocket::http_WriteData(const void* data, long size)
{
    const long sent = send(m_socket, data, static_cast<size_t>(size), 0);
    if (sent >= 0)
        return sent;
    return transfer_failed("LINUX: NET: Some sort of error while sending! %d\n");
}

long PCSBSocket::transfer_failed(const char* message)
{
    // errno is saved first, before fprintf can overwrite it.
    const int err = errno;
    // EAGAIN and EWOULDBLOCK mean the call would block: the result is 0 and the status is
    // unchanged.
    if (err == EAGAIN || err == EWOULDBLOCK)
        return 0;
    if (is_connection_loss(err))
    {
        m_status = status_closed;
        return -1;
    }
    // The message takes the errno as its one %d.
    fprintf(stderr, message, err);
    m_status = status_error;
    m_os_error = err;
    return -1;
}

void PCSBSocket::Release()
{
    // Only the sending side is shut, so this side can still read what the peer sends. m_released
    // is set even when shutdown fails.
    if (shutdown(m_socket, SHUT_WR) != 0)
    {
        m_os_error = errno;
        m_status = status_error;
    }
    m_released = true;
}

int PCSBSocket::Disconnect()
{
    const int result = shutdown(m_socket, SHUT_RDWR);
    // The status becomes 4 whatever shutdown returns.
    m_status = status_closed;
    return result;
}

void PCSBSocket::GetAddresses(ConnectionData* out)
{
    *out = ConnectionData();
    sockaddr_in end = {};
    socklen_t length = sizeof(end);
    if (getpeername(m_socket, reinterpret_cast<sockaddr*>(&end), &length) == 0)
    {
        // The remote address is kept in network order, while the local one below goes through
        // ntohl, as the field notes in ConnectionData say.
        out->remote_address = end.sin_addr.s_addr;
        out->remote_port = ntohs(end.sin_port);
    }
    end = {};
    length = sizeof(end);
    if (getsockname(m_socket, reinterpret_cast<sockaddr*>(&end), &length) == 0)
    {
        out->local_address = ntohl(end.sin_addr.s_addr);
        out->local_port = ntohs(end.sin_port);
    }
}

// ---------------------------------------------------------------------------------------------------
// PCSBSocketUDP

static bool is_all_zero(const unsigned char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

static void to_mapped(const IPAddress& address, in6_addr* out)
{
    *out = in6_addr();
    if (address.family == AF_INET)
    {
        out->s6_addr[10] = 0xff;
        out->s6_addr[11] = 0xff;
        memcpy(out->s6_addr + 12, address.addr, 4);
    }
    else
        memcpy(out->s6_addr, address.addr, 16);
}

static void from_mapped(const in6_addr& address, IPAddress* out)
{
    *out = IPAddress();
    // A mapped address comes back as family AF_INET with its four bytes at the front of addr,
    // which reverses to_mapped.
    if (IN6_IS_ADDR_V4MAPPED(&address))
    {
        out->family = AF_INET;
        memcpy(out->addr, address.s6_addr + 12, 4);
    }
    else
    {
        out->family = AF_INET6;
        memcpy(out->addr, address.s6_addr, 16);
    }
}

PCSBSocketUDP::PCSBSocketUDP() = default;

PCSBSocketUDP::~PCSBSocketUDP()
{
    Cleanup();
}

void PCSBSocketUDP::Cleanup()
{
    if (m_socket != -1)
        close(m_socket);
    // The reset to -1 lets Cleanup run more than once, for example from the destructor after an
    // explicit call.
    m_socket = -1;
}

bool PCSBSocketUDP::udp_init(unsigned short port, int mode, IPAddress group)
{
    // Calling udp_init again closes any earlier socket first.
    Cleanup();
    m_local = sockaddr_in6();
    m_local.sin6_family = AF_INET6;
    m_local.sin6_port = htons(port);
    m_local.sin6_addr = in6addr_any;

    m_socket = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (m_socket < 0)
    {
        m_socket = -1;
        return false;
    }
    int off = 0;
    // With IPV6_V6ONLY off, the one IPv6 socket also receives IPv4 datagrams under mapped
    // addresses; the result is not checked.
    setsockopt(m_socket, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof(off));

    const bool unicast = is_all_zero(group.addr, 16);
    if (!unicast)
    {
        int on = 1;
        // SO_REUSEADDR is set only for multicast, so several sockets can bind the same group port.
        setsockopt(m_socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    }
    bool ok = bind(m_socket, reinterpret_cast<sockaddr*>(&m_local), sizeof(m_local)) == 0;
    if (ok && !unicast)
        ok = join_group(group);
    // Mode 2 adds O_NONBLOCK to the flags already set, which F_GETFL reads back.
    if (ok && mode == 2 && fcntl(m_socket, F_SETFL, fcntl(m_socket, F_GETFL) | O_NONBLOCK) != 0)
    {
        __MACIBM_alert(0, "Could not set net to non-blocking!", "", "", "", alert_mode_warning,
                       udp_source_lin, __LINE__);
        ok = false;
    }
    if (!ok)
    {
        // Every failure after the socket is created closes it, so false never leaves a socket
        // open.
        Cleanup();
        return false;
    }
    fcntl(m_socket, F_SETFD, FD_CLOEXEC);
    size_buffer();
    return true;
}

bool PCSBSocketUDP::join_group(const IPAddress& group)
{
    ipv6_mreq request6 = {};
    memcpy(request6.ipv6mr_multiaddr.s6_addr, group.addr, 16);
    request6.ipv6mr_interface = 0;
    if (setsockopt(m_socket, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request6, sizeof(request6)) == 0)
        return true;
    if (!IN6_IS_ADDR_V4MAPPED(&request6.ipv6mr_multiaddr))
        return true;
    ip_mreq request4 = {};
    memcpy(&request4.imr_multiaddr.s_addr, group.addr + 12, 4);
    request4.imr_interface.s_addr = htonl(INADDR_ANY);
    if (setsockopt(m_socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request4, sizeof(request4)) == 0)
        return true;
    printf("%s\n", strerror(errno));
    return false;
}

long PCSBSocketUDP::ReadData(void* buf, long size, IPAddress* from, unsigned short* port)
{
    if (m_socket == -1)
    {
        __MACIBM_alert(0, "Bad mWinSocket!", "", "", "", alert_mode_assert, udp_source_lin, __LINE__);
        return -1;
    }
    sockaddr_in6 sender = {};
    socklen_t length = sizeof(sender);
    const long received =
        recvfrom(m_socket, buf, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (received >= 0)
    {
        // The sender's address and port are written only when something was received, so on -1 the
        // caller's values stay as they were.
        from_mapped(sender.sin6_addr, from);
        *port = ntohs(sender.sin6_port);
    }
    return received;
}

long PCSBSocketUDP::udp_WriteData(const void* data, long size, const IPAddress& to, unsigned short port)
{
    sockaddr_in6 destination = {};
    destination.sin6_family = AF_INET6;
    destination.sin6_port = htons(port);
    to_mapped(to, &destination.sin6_addr);
    return sendto(m_socket, data, static_cast<size_t>(size), 0, reinterpret_cast<sockaddr*>(&destination),
                  sizeof(destination));
}

void PCSBSocketUDP::size_buffer()
{
    const int want_send = udp_buffer_size_snd;
    const int want_receive = udp_buffer_size_rcv;
    int got_send = 0;
    int got_receive = 0;
    socklen_t length_send = sizeof(got_send);
    socklen_t length_receive = sizeof(got_receive);
    // Both sizes are set first, then both are read back.
    const int set_send = setsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &want_send, sizeof(want_send));
    const int set_receive = setsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &want_receive, sizeof(want_receive));
    const int read_send = getsockopt(m_socket, SOL_SOCKET, SO_SNDBUF, &got_send, &length_send);
    const int read_receive = getsockopt(m_socket, SOL_SOCKET, SO_RCVBUF, &got_receive, &length_receive);
    const int results[4] = {set_send, read_send, set_receive, read_receive};
    // Each of the four results raises its own alert when it fails.
    for (int result : results)
        if (result != 0)
            __MACIBM_alert(0, "Could not set socket size!", "", "", "", alert_mode_assert, udp_source,
                           __LINE__);
}

int printf_null(const char*, ...)
{
    return 0;
}

#pragma once

#include <netinet/in.h>

// The raw socket layer: a polled, non-blocking IPv4 TCP socket and a dual-stack IPv6 UDP socket.
// Neither class locks: each socket object belongs to the one thread that uses it. Nothing throws;
// TCP failures show as status 5 with the OS error, UDP failures as false or -1 results (or alerts
// where noted).

// An IP address of either family. An IPv4 address fills the first 4 bytes, in network byte order.
struct IPAddress
{
    int family = AF_INET; // AF_INET (2) or AF_INET6 (10)
    unsigned char addr[16] = {};
};

class PCSBSocket
{
public:
    enum
    {
        status_idle = 1,       // idle, or listening with nothing waiting
        status_connecting = 2, // connecting; on a listener: a connection waits for Accept
        status_connected = 3,
        status_closed = 4,
        status_error = 5 // GetOSError() holds the errno
    };

    struct ConnectionData
    {
        unsigned long local_address = 0;  // host byte order
        unsigned short local_port = 0;    // host byte order
        unsigned long remote_address = 0; // network byte order, as LookupAddress returns it
        unsigned short remote_port = 0;   // host byte order
    };

    // Process-wide set-up, called once by the shell at start-up before any thread writes to a socket:
    // SIGPIPE is ignored, so a write to a closed connection fails with EPIPE instead of ending the
    // process. Always true.
    static bool StartupNetworking();
    // Counterpart called at shutdown: runs the shutdown hook, if one is set; there is nothing else to
    // undo. Main thread.
    static void ShutdownNetworking();
    // Sets the function that ShutdownNetworking runs first, while requests can still finish: a higher
    // layer's bounded wait for work in flight. Null removes it. Main thread.
    static void SetShutdownHook(void (*hook)());

    // A dotted IPv4 text, else the first IPv4 address the name resolves to (may block on the
    // resolver); 0 when neither gives one. Network byte order.
    static unsigned long LookupAddress(const char* name);

    // A new non-blocking socket bound to `port` (0: any free port) on all interfaces, listening when
    // `listen` is true. Failure leaves status 5; the reason is printed to stderr.
    PCSBSocket(unsigned short port, bool listen);
    // Takes ownership of an accepted, connected descriptor and makes it non-blocking.
    explicit PCSBSocket(int fd);
    // Shuts down both directions and closes the descriptor.
    ~PCSBSocket();

    PCSBSocket(const PCSBSocket&) = delete;
    PCSBSocket& operator=(const PCSBSocket&) = delete;

    // Starts connecting to `address` (network order) and `port`; never blocks. Poll GetStatus for
    // the outcome.
    void Connect(unsigned long address, unsigned short port);
    // One waiting connection as a new socket owned by the caller, or null when none waits. The
    // listener goes back to status 1.
    PCSBSocket* Accept();
    // Polls (never blocks) and returns the updated status.
    int GetStatus();

    // Bytes received; 0 when nothing is there now (or the peer released while this side has not);
    // -1 when the connection is closed or failed.
    long ReadData(void* buf, long size);
    // Bytes sent; 0 when nothing could be sent now; -1 when the connection is closed or failed.
    long http_WriteData(const void* data, long size);

    // Shuts down the sending side; the peer then reads end-of-stream.
    void Release();
    // Shuts down both directions; status 4. Returns shutdown's result.
    int Disconnect();
    // Fills both ends of the connection; an end that cannot be read stays zero.
    void GetAddresses(ConnectionData* out);

    int GetOSError() const { return m_os_error; }
    bool ReceivedRelease() const { return m_release_received; }

private:
    int poll_listener();
    int poll_connecting();
    long transfer_failed(const char* message);

    int m_socket = -1;
    int m_status = status_idle;
    int m_os_error = 0;
    bool m_release_received = false; // the peer shut down its sending side
    bool m_released = false;         // this side shut down its sending side
    bool m_listening = false;
};

class PCSBSocketUDP
{
public:
    PCSBSocketUDP();
    ~PCSBSocketUDP();

    PCSBSocketUDP(const PCSBSocketUDP&) = delete;
    PCSBSocketUDP& operator=(const PCSBSocketUDP&) = delete;

    // Opens a dual-stack socket bound to `port` (IPv4 peers appear as family 2). A `group` of all
    // zero bytes means plain unicast; anything else is a multicast group to join (an IPv4 group as
    // its IPv4-mapped address). Mode 2 makes the socket non-blocking. False on failure, with no
    // socket left open.
    bool udp_init(unsigned short port, int mode, IPAddress group);

    // One datagram; fills the sender's address and port (host order). recvfrom's result: -1 on
    // failure or, when non-blocking, when nothing waits. Calling it without a socket is a fatal
    // programming error (assertion alert).
    long ReadData(void* buf, long size, IPAddress* from, unsigned short* port);
    // One datagram to `to`:`port`; an IPv4 address goes to its IPv4-mapped form. sendto's result.
    long udp_WriteData(const void* data, long size, const IPAddress& to, unsigned short port);

    // Closes the socket if one is open.
    void Cleanup();
    // Sets both buffer sizes and reads them back; a failing call raises an assertion alert.
    void size_buffer();

private:
    bool join_group(const IPAddress& group);

    int m_socket = -1;
    sockaddr_in6 m_local = {};
};

// A printf stand-in that prints nothing and returns 0.
int printf_null(const char* format, ...);

// labels: net
#include "core/sockets/PCSBSocket.h"

#include "core/ui/alrt.h"
#include "tests/support/test_wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// Kept in network byte order. LookupAddress results and remote addresses are compared against it,
// while local addresses are compared in host order.
static const unsigned long loopback = htonl(INADDR_LOOPBACK);

// Reads back the port a socket is bound to, which is how sockets created with port 0 learn the
// port the OS chose.
static unsigned short local_port(PCSBSocket& socket)
{
    PCSBSocket::ConnectionData ends;
    socket.GetAddresses(&ends);
    return ends.local_port;
}

// Collects exactly count bytes from a socket whose ReadData never blocks, retrying through
// test_eventually. It returns fewer bytes if the wait runs out or a read fails, so callers compare
// the result with what they expect.
static std::string read_exactly(PCSBSocket& socket, size_t count)
{
    std::string text;
    char buf[64 * 1024];
    test_eventually(
        [&]
        {
            long got = 0;
            // Each read asks for at most the bytes still missing, so nothing past count is used
            // up: with count 5 the first read asks for 5, not 65536. A read of 0 means nothing has
            // arrived yet, which ends this pass so test_eventually can try again.
            while (text.size() < count &&
                   (got = socket.ReadData(buf,
                                          static_cast<long>(std::min(sizeof(buf), count - text.size())))) > 0)
                text.append(buf, static_cast<size_t>(got));
            // A negative read ends the wait early, since the connection will give no more.
            return text.size() == count || got < 0;
        });
    return text;
}

// A listener on a free loopback port with one accepted connection.
class TcpPair : public testing::Test
{
protected:
    // Builds a connected loopback pair in a fixed order. Accept is called only once the listener
    // reports status_connecting, which these tests treat as the sign that a connection is waiting
    // to be taken.
    void SetUp() override
    {
        PCSBSocket::StartupNetworking();
        // Port 0 lets the OS pick a free port, which local_port then reads back.
        listener = std::make_unique<PCSBSocket>(0, true);
        ASSERT_EQ(listener->GetStatus(), PCSBSocket::status_idle);
        port = local_port(*listener);
        ASSERT_NE(port, 0);
        client = std::make_unique<PCSBSocket>(0, false);
        client->Connect(loopback, port);
        ASSERT_TRUE(test_eventually([&] { return client->GetStatus() == PCSBSocket::status_connected; }));
        ASSERT_TRUE(test_eventually([&] { return listener->GetStatus() == PCSBSocket::status_connecting; }));
        server.reset(listener->Accept());
        ASSERT_NE(server, nullptr);
    }

    std::unique_ptr<PCSBSocket> listener, client, server;
    unsigned short port = 0;
};

// Dotted text is parsed as it stands, a host name is resolved, and an empty name yields 0.
TEST(SocketLookup, DottedTextAndNames)
{
    EXPECT_EQ(PCSBSocket::LookupAddress("127.0.0.1"), loopback);
    EXPECT_EQ(PCSBSocket::LookupAddress("10.1.2.3"), inet_addr("10.1.2.3"));
    EXPECT_EQ(PCSBSocket::LookupAddress("localhost"), loopback);
    EXPECT_EQ(PCSBSocket::LookupAddress(""), 0u);
}

// Accept leaves the listener idle again. With no connection waiting, a second Accept returns
// nullptr and the listener stays in status_idle.
TEST_F(TcpPair, AcceptHandsOverOneConnectionAndResetsTheListener)
{
    EXPECT_EQ(server->GetStatus(), PCSBSocket::status_connected);
    EXPECT_EQ(listener->GetStatus(), PCSBSocket::status_idle);
    EXPECT_EQ(listener->Accept(), nullptr);
    EXPECT_EQ(listener->GetStatus(), PCSBSocket::status_idle);
}

// Ports come back as host-order numbers that compare directly with local_port. The remote address
// is in network order and the local address in host order.
TEST_F(TcpPair, AddressesUseTheirByteOrders)
{
    PCSBSocket::ConnectionData client_ends, server_ends;
    client->GetAddresses(&client_ends);
    server->GetAddresses(&server_ends);
    EXPECT_EQ(client_ends.remote_address, loopback);
    EXPECT_EQ(client_ends.remote_port, port);
    EXPECT_EQ(client_ends.local_address, static_cast<unsigned long>(INADDR_LOOPBACK));
    // Client ports come from the ephemeral range, which lies above 32767 on Linux.
    EXPECT_EQ(server_ends.remote_port, client_ends.local_port);
    EXPECT_EQ(server_ends.local_port, port);
}

// ReadData returns 0 at once when nothing is waiting, both before and after the exchange.
// http_WriteData reports the bytes it handed over.
TEST_F(TcpPair, DataTravelsBothWaysAndReadsNeverBlock)
{
    char buf[16];
    EXPECT_EQ(server->ReadData(buf, sizeof(buf)), 0);
    EXPECT_EQ(client->http_WriteData("hello", 5), 5);
    EXPECT_EQ(read_exactly(*server, 5), "hello");
    EXPECT_EQ(server->http_WriteData("back", 4), 4);
    EXPECT_EQ(read_exactly(*client, 4), "back");
    EXPECT_EQ(client->ReadData(buf, sizeof(buf)), 0);
    EXPECT_FALSE(client->ReceivedRelease());
}

// Release is a half-close: the side that calls it stays status_connected, and the peer sees a read
// of 0 with ReceivedRelease true. Reads return -1 and the status becomes status_closed only after
// both sides have released.
TEST_F(TcpPair, ReleaseOnBothSidesEndsTheConnection)
{
    char buf[16];
    client->Release();
    EXPECT_EQ(client->GetStatus(), PCSBSocket::status_connected);
    ASSERT_TRUE(test_eventually(
        [&] { return server->ReadData(buf, sizeof(buf)) == 0 && server->ReceivedRelease(); }));
    EXPECT_EQ(server->GetStatus(), PCSBSocket::status_connected);

    // The half-closed side may still send.
    EXPECT_EQ(server->http_WriteData("tail", 4), 4);
    EXPECT_EQ(read_exactly(*client, 4), "tail");

    server->Release();
    // The server has already seen the client's release, so its own Release ends the connection and
    // its next read gives -1 at once.
    EXPECT_EQ(server->ReadData(buf, sizeof(buf)), -1);
    EXPECT_EQ(server->GetStatus(), PCSBSocket::status_closed);
    ASSERT_TRUE(test_eventually([&] { return client->ReadData(buf, sizeof(buf)) == -1; }));
    EXPECT_TRUE(client->ReceivedRelease());
    EXPECT_EQ(client->GetStatus(), PCSBSocket::status_closed);
}

// Writing to a peer that never reads fills the kernel buffers. http_WriteData then returns 0, not
// an error, and the socket stays connected.
TEST_F(TcpPair, FullSendBufferReturnsZeroAndKeepsTheStatus)
{
    const std::string block(64 * 1024, 'x');
    long sent = 0;
    long last = 0;
    // sent adds up only what was accepted, so a partial last block is counted and the server must
    // read exactly that many bytes.
    while ((last = client->http_WriteData(block.data(), static_cast<long>(block.size()))) > 0)
        sent += last;
    EXPECT_EQ(last, 0);
    EXPECT_EQ(client->GetStatus(), PCSBSocket::status_connected);

    // Draining the receiver makes room again.
    EXPECT_EQ(read_exactly(*server, static_cast<size_t>(sent)).size(), static_cast<size_t>(sent));
    EXPECT_TRUE(test_eventually([&] { return client->http_WriteData("y", 1) == 1; }));
}

// Disconnect returns 0 and closes the local side at once, while the peer sees an orderly release
// rather than an error.
TEST_F(TcpPair, DisconnectClosesBothDirections)
{
    EXPECT_EQ(client->Disconnect(), 0);
    EXPECT_EQ(client->GetStatus(), PCSBSocket::status_closed);
    char buf[16];
    EXPECT_TRUE(test_eventually(
        [&] { return server->ReadData(buf, sizeof(buf)) == 0 && server->ReceivedRelease(); }));
}

// The second socket asks for the port the first one holds. It ends in status_error, and GetOSError
// gives the errno of the failed bind.
TEST(SocketErrors, BindingABusyPortFailsWithItsOSError)
{
    PCSBSocket first(0, true);
    PCSBSocket second(local_port(first), true);
    EXPECT_EQ(second.GetStatus(), PCSBSocket::status_error);
    EXPECT_EQ(second.GetOSError(), EADDRINUSE);
}

// The peer is a raw socket so that it can be closed with a reset. After that a read reports -1 and
// status_closed, and a later write returns -1 with status_error and EPIPE.
TEST(SocketErrors, ResetByPeerClosesAndLaterWritesFailWithoutSignal)
{
    PCSBSocket::StartupNetworking();
    const int raw_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = loopback;
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(raw_listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(listen(raw_listener, 1), 0);
    // Binding to port 0 leaves sin_port zero, so getsockname fills in the port the kernel
    // assigned.
    getsockname(raw_listener, reinterpret_cast<sockaddr*>(&address), &length);

    PCSBSocket client(0, false);
    client.Connect(loopback, ntohs(address.sin_port));
    const int peer = accept(raw_listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(test_eventually([&] { return client.GetStatus() == PCSBSocket::status_connected; }));
    // A zero linger time makes close() reset the connection instead of ending it.
    const linger abort_on_close = {1, 0};
    setsockopt(peer, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof(abort_on_close));
    close(peer);
    close(raw_listener);

    char buf[16];
    ASSERT_TRUE(test_eventually([&] { return client.ReadData(buf, sizeof(buf)) == -1; }));
    EXPECT_EQ(client.GetStatus(), PCSBSocket::status_closed);
    // SIGPIPE is ignored, so writing into the dead connection only fails.
    EXPECT_EQ(client.http_WriteData("more", 4), -1);
    EXPECT_EQ(client.GetStatus(), PCSBSocket::status_error);
    EXPECT_EQ(client.GetOSError(), EPIPE);
}

// The wait ends on any status other than status_connecting, so the check passes on error or
// closed, as long as the socket never shows as connected.
TEST(SocketErrors, RefusedConnectionNeverShowsAsConnected)
{
    // A bound socket that does not listen holds the port and answers with a reset.
    PCSBSocket holder(0, false);
    PCSBSocket client(0, false);
    client.Connect(loopback, local_port(holder));
    ASSERT_TRUE(test_eventually([&] { return client.GetStatus() != PCSBSocket::status_connecting; }));
    EXPECT_NE(client.GetStatus(), PCSBSocket::status_connected);
}

// ---------------------------------------------------------------------------------------------------
// UDP

static IPAddress ipv4(const char* dotted)
{
    // Fills family and the first four bytes of addr from dotted IPv4 text.
    IPAddress address;
    address.family = AF_INET;
    inet_pton(AF_INET, dotted, address.addr);
    return address;
}

static IPAddress ipv6(const char* text)
{
    IPAddress address;
    address.family = AF_INET6;
    inet_pton(AF_INET6, text, address.addr);
    return address;
}

// The unspecified IPv6 address, passed to udp_init by every test that joins no multicast group.
static const IPAddress no_group = ipv6("::");

// A UDP port that is free now; the kernel hands out ports in turn, so it stays free for the test.
static unsigned short free_udp_port()
{
    // Binds an IPv6 datagram socket to port 0, reads back the assigned port and closes the socket,
    // so the port is free again when it is returned.
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 any = {};
    any.sin6_family = AF_INET6;
    bind(fd, reinterpret_cast<sockaddr*>(&any), sizeof(any));
    socklen_t length = sizeof(any);
    getsockname(fd, reinterpret_cast<sockaddr*>(&any), &length);
    close(fd);
    return ntohs(any.sin6_port);
}

// ReadData fails while no datagram is waiting, so the read is retried until it yields 0 or more
// bytes. If nothing arrives in time the result is -1 and text is left as it was.
static long read_datagram(PCSBSocketUDP& socket, std::string* text, IPAddress* from, unsigned short* port)
{
    char buf[256];
    long got = -1;
    test_eventually([&] { return (got = socket.ReadData(buf, sizeof(buf), from, port)) >= 0; });
    if (got >= 0)
        text->assign(buf, static_cast<size_t>(got));
    return got;
}

// Socket a sends to an IPv4 and then an IPv6 loopback address. Each time b must report the sender
// in the family it was reached by, together with a's port.
TEST(SocketUdp, DatagramsCarryTheSenderInItsOwnFamily)
{
    const unsigned short port_a = free_udp_port();
    const unsigned short port_b = free_udp_port();
    PCSBSocketUDP a, b;
    ASSERT_TRUE(a.udp_init(port_a, 2, no_group));
    ASSERT_TRUE(b.udp_init(port_b, 2, no_group));

    const struct
    {
        IPAddress to;
        int family;
    } cases[] = {{ipv4("127.0.0.1"), AF_INET}, {ipv6("::1"), AF_INET6}};
    for (const auto& c : cases)
    {
        ASSERT_EQ(a.udp_WriteData("ping", 4, c.to, port_b), 4);
        std::string text;
        IPAddress from;
        unsigned short from_port = 0;
        ASSERT_EQ(read_datagram(b, &text, &from, &from_port), 4);
        EXPECT_EQ(text, "ping");
        EXPECT_EQ(from.family, c.family);
        // Only the address length of the family is compared: 4 bytes for IPv4, 16 for IPv6.
        EXPECT_EQ(memcmp(from.addr, c.to.addr, c.family == AF_INET ? 4 : 16), 0);
        EXPECT_EQ(from_port, port_a);
    }
}

// With nothing waiting, ReadData returns -1 at once and leaves EAGAIN in errno, so the read does
// not block.
TEST(SocketUdp, NonBlockingReadWithNothingWaitingFails)
{
    PCSBSocketUDP socket;
    ASSERT_TRUE(socket.udp_init(free_udp_port(), 2, no_group));
    char buf[8];
    IPAddress from;
    unsigned short port = 0;
    EXPECT_EQ(socket.ReadData(buf, sizeof(buf), &from, &port), -1);
    EXPECT_EQ(errno, EAGAIN);
}

// Without a group only one socket can hold the port: the second udp_init fails while the first is
// open, and succeeds once Cleanup releases the port.
TEST(SocketUdp, UnicastPortIsExclusive)
{
    const unsigned short port = free_udp_port();
    PCSBSocketUDP first, second;
    ASSERT_TRUE(first.udp_init(port, 2, no_group));
    EXPECT_FALSE(second.udp_init(port, 2, no_group));
    first.Cleanup();
    EXPECT_TRUE(second.udp_init(port, 2, no_group));
}

// An IPv4-mapped unicast address is not a multicast group, so udp_init refuses it.
TEST(SocketUdp, GroupThatIsNotMulticastIsRefused)
{
    PCSBSocketUDP socket;
    EXPECT_FALSE(socket.udp_init(free_udp_port(), 2, ipv6("::ffff:127.0.0.1")));
}

// Joining a group needs a route for multicast traffic, which a host without any network lacks.
static bool host_can_join_ipv4_multicast(const char* group)
{
    // Tries to join the group on an unbound socket with the interface left zero, so the kernel
    // picks one. Success means the multicast test can run.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ip_mreq request = {};
    inet_pton(AF_INET, group, &request.imr_multiaddr);
    const bool joined = setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) == 0;
    close(fd);
    return joined;
}

// The group is given in IPv4-mapped IPv6 form. Once a group is given, two sockets may bind the
// same port, unlike the unicast case.
TEST(SocketUdp, MappedIPv4GroupIsJoinedAndSharesItsPort)
{
    if (!host_can_join_ipv4_multicast("239.255.42.99"))
        GTEST_SKIP() << "no multicast route on this host";
    const unsigned short port = free_udp_port();
    PCSBSocketUDP first, second;
    ASSERT_TRUE(first.udp_init(port, 2, ipv6("::ffff:239.255.42.99")));
    EXPECT_TRUE(second.udp_init(port, 2, ipv6("::ffff:239.255.42.99")));
}

// EXPECT_EXIT runs the block in a child process. The recorder prints each alert's text, mode and
// source to stderr, where the matcher looks for the alert raised by ReadData on a socket udp_init
// never set up. The child must then exit with code 1.
TEST(SocketUdpDeathTest, ReadingWithoutASocketIsAnAssertion)
{
    EXPECT_EXIT(
        {
            MACIBM_alert_set_recorder(
                [](const alert_record& record)
                {
                    fprintf(stderr, "alert [%s] mode %d at %s\n", record.line1.c_str(),
                            static_cast<int>(record.mode), record.source.c_str());
                });
            PCSBSocketUDP socket;
            char buf[8];
            IPAddress from;
            unsigned short port = 0;
            socket.ReadData(buf, sizeof(buf), &from, &port);
        },
        testing::ExitedWithCode(1),
        "alert \\[Bad mWinSocket!\\] mode 3 at source_code/core/sockets/PCSBSocketUDP.lin\n");
}

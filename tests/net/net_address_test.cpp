// Peer addresses in their one sixteen-byte form: what each family's socket
// address becomes, which of them are this machine, and how they are written.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstring>
#include <string>

#include "net/net_address.h"

namespace {

NetAddress fromText(const char* text) {
    sockaddr_storage s{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&s);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&s);
    if (inet_pton(AF_INET, text, &v4->sin_addr) == 1)
        s.ss_family = AF_INET;
    else if (inet_pton(AF_INET6, text, &v6->sin6_addr) == 1)
        s.ss_family = AF_INET6;
    return netAddressOf(s);
}

struct Peer {
    const char* text;
    bool ipv4, loopback, localHost;
    const char* written;
};

class PeerAddresses : public ::testing::TestWithParam<Peer> {};

TEST_P(PeerAddresses, AreOneFormForBothFamilies) {
    const Peer& p = GetParam();
    NetAddress a = fromText(p.text);
    ASSERT_TRUE(netAddressKnown(a)) << p.text;
    EXPECT_EQ(isMappedIpv4(a), p.ipv4) << p.text;
    EXPECT_EQ(isLoopbackNetAddress(a), p.loopback) << p.text;
    EXPECT_EQ(isLocalHostNetAddress(a), p.localHost) << p.text;
    char out[64];
    formatNetAddress(a, out, (int32_t)sizeof out);
    EXPECT_STREQ(out, p.written);
}

// Another loopback address than 127.0.0.1 is this machine, but not where its
// programs connect from by themselves; an IPv4 address that came mapped over
// IPv6 is the same as the one that came over IPv4.
INSTANTIATE_TEST_SUITE_P(Cases, PeerAddresses,
                         ::testing::Values(Peer{"127.0.0.1", true, true, true, "127.0.0.1"},
                                           Peer{"127.0.0.2", true, true, false, "127.0.0.2"},
                                           Peer{"::1", false, true, true, "::1"},
                                           Peer{"::ffff:127.0.0.1", true, true, true, "127.0.0.1"},
                                           Peer{"10.1.2.3", true, false, false, "10.1.2.3"},
                                           Peer{"128.0.0.1", true, false, false, "128.0.0.1"},
                                           Peer{"::2", false, false, false, "::2"},
                                           Peer{"2001:db8::7f00:1", false, false, false, "2001:db8::7f00:1"}));

TEST(PeerAddress, OfAnotherFamilyIsUnknown) {
    sockaddr_storage s{};
    s.ss_family = AF_UNIX;
    EXPECT_FALSE(netAddressKnown(netAddressOf(s)));
    EXPECT_TRUE(sameNetAddress(fromText("::ffff:10.0.0.1"), netAddressFromIpv4(htonl(0x0A000001u))));
}

}  // namespace

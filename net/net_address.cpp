/*
 * Brings socket addresses into one sixteen-byte form and compares, classifies and prints them
 * there. netAddressOf does the conversion, and the tests then work by comparing bytes, with the
 * mapped prefix telling IPv4 from IPv6. Mapped bytes stay in network order throughout, so the
 * first IPv4 number sits at bytes[12].
 */
#include "net/net_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
constexpr uint8_t ipv6Loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

}  // namespace

bool isMappedIpv4(const NetAddress& a) { return memcmp(a.bytes, mappedPrefix, 12) == 0; }

NetAddress netAddressFromIpv4(uint32_t ipv4) {
    NetAddress a{};
    memcpy(a.bytes, mappedPrefix, 12);
    memcpy(a.bytes + 12, &ipv4, 4);
    return a;
}

NetAddress netAddressOf(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET)
        return netAddressFromIpv4(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
    NetAddress a{};
    if (address.ss_family == AF_INET6) memcpy(a.bytes, &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, 16);
    return a;
}

bool netAddressKnown(const NetAddress& a) {
    static const NetAddress unknown{};
    return memcmp(a.bytes, unknown.bytes, 16) != 0;
}

bool sameNetAddress(const NetAddress& a, const NetAddress& b) { return memcmp(a.bytes, b.bytes, 16) == 0; }

bool isLoopbackNetAddress(const NetAddress& a) {
    if (isMappedIpv4(a)) return a.bytes[12] == 127;
    return memcmp(a.bytes, ipv6Loopback, 16) == 0;
}

bool isLocalHostNetAddress(const NetAddress& a) {
    return sameNetAddress(a, netAddressFromIpv4(htonl(INADDR_LOOPBACK))) || memcmp(a.bytes, ipv6Loopback, 16) == 0;
}

void formatNetAddress(const NetAddress& a, char* out, int32_t size) {
    const char* done = isMappedIpv4(a) ? inet_ntop(AF_INET, a.bytes + 12, out, (socklen_t)size)
                                   : inet_ntop(AF_INET6, a.bytes, out, (socklen_t)size);
    // inet_ntop returns null when out is too small for the text.
    if (!done && size > 0) snprintf(out, (size_t)size, "?");
}

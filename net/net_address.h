#pragma once
// A peer's address in one form for IPv4 and IPv6: the sixteen bytes of an
// IPv6 address, an IPv4 one mapped (::ffff:a.b.c.d), so that every rule
// about addresses (bans and their prefixes, the automatic ban, the limit of
// waiting connections per address, loopback) is written once for both.
#include <sys/socket.h>

#include <cstdint>

struct NetAddress {
    uint8_t bytes[16];  // all zero: unknown
};

// From a socket address of either family; unknown for any other.
NetAddress netAddressOf(const sockaddr_storage& address);
// An IPv4 address (network byte order in memory), mapped.
NetAddress netAddressFromIpv4(uint32_t ipv4);
bool netAddressKnown(const NetAddress& a);
// An IPv4 address, mapped: its last four bytes are the IPv4 one.
bool isMappedIpv4(const NetAddress& a);
bool sameNetAddress(const NetAddress& a, const NetAddress& b);
// 127.0.0.0/8 or ::1: this machine.
bool isLoopbackNetAddress(const NetAddress& a);
// 127.0.0.1 or ::1: where a program of this machine connects from unless it
// picks another loopback address.
bool isLocalHostNetAddress(const NetAddress& a);
// An IPv4 address (mapped) is written dotted, any other as IPv6 text.
void formatNetAddress(const NetAddress& a, char* out, int32_t size);

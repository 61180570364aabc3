#pragma once
// The host's address bans: single addresses and prefixes (CIDR), IPv4 and
// IPv6, kept in addressbans.txt in the working directory and written anew,
// whole, at every change, so that a ban outlives a crash. Every address is
// held in the IPv6 form, an IPv4 one mapped (::ffff:a.b.c.d), so that one
// rule serves both families.
#include <cstdint>

#include "net/net_address.h"

constexpr int32_t addressBansMax = 256;
constexpr int32_t addressBanReasonMax = 23;

struct AddressBan {
    NetAddress address;   // the bits after the prefix zero
    int32_t prefix;       // leading bits that must match, 0..128 (an IPv4 /24 is 120)
    char reason[addressBanReasonMax + 1];  // "operator", or the automatic ban's reason
};

extern AddressBan addressBans[addressBansMax];  // oldest first
extern int32_t addressBanCount;
// The file the list is kept in: "addressbans.txt" once a host starts,
// empty (kept in memory only) until then.
extern char addressBanFile[256];

// A ban of the one address, for the reason given (cut to fit).
AddressBan singleAddressBan(const NetAddress& address, const char* reason);
// "1.2.3.4", "10.0.0.0/8", "2001:db8::1", "2001:db8::/32": false when the
// text is none of these (or a prefix is out of range).
bool parseAddressBan(const char* text, AddressBan* out);
// The ban as the file and the console write it: "10.0.0.0/8", a single
// address without its prefix.
void formatAddressBan(const AddressBan& ban, char* out, int32_t size);
// Whether address lies within any ban.
bool addressBanned(const NetAddress& address);
// Adds a ban (one that covers the same addresses replaces the old one's
// reason); false when the list is full. Written to the file at once.
bool addAddressBan(const AddressBan& ban);
// Takes out the ban with exactly these address and prefix; false when none is.
// Written to the file at once.
bool removeAddressBan(const AddressBan& ban);
// The newest ban taken out (a bare "unban"); false when there is none.
bool removeNewestAddressBan(AddressBan* removed);
// Reads the file: one ban a line, "ADDRESS[/PREFIX] [REASON]", '#' starting
// a comment, blank lines skipped. A missing file (or none named) is an empty list. A line
// that is no ban keeps the list as it was and names the line in why (at
// most whySize bytes): false.
bool loadAddressBans(char* why, int32_t whySize);
// Writes the list with an atomic replace; false (and the reason on stderr) when it cannot.
bool saveAddressBans();

/*
 * Holds the banned addresses in a fixed array in memory and mirrors them to a text file.
 * parseAddressBan brings a ban's text to one form with its spare bits cleared, so adding and
 * removing can compare address and prefix exactly, while addressBanned asks whether an address
 * falls inside a prefix. A change to the list ends in saveAddressBans, and loadAddressBans reads
 * the same format back. addressBanFile has to be set before loading: with an empty name the load
 * clears the list and the save does nothing.
 */
#include "net/address_bans.h"

#include <arpa/inet.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/file_replace.h"
#include "common/text_file.h"

AddressBan addressBans[addressBansMax];
int32_t addressBanCount = 0;
char addressBanFile[256] = "";

namespace {

// Clears the bits after the prefix, so that equal bans compare equal.
void keepPrefix(NetAddress& address, int32_t prefix) {
    // Bit 0 is the top bit of byte 0. For prefix 108 the loop starts at byte 13 with mask 0x08, so
    // that byte keeps its upper four bits and bytes 14 and 15 become zero.
    for (int32_t bit = prefix; bit < 128; bit++) address.bytes[bit / 8] &= (uint8_t)~(0x80u >> (bit % 8));
}

// Whole bytes are compared first, then the bits left over. An IPv4 /12 is held as 108: 13 whole
// bytes, 4 bits over, mask 0xF0. With nothing left over it must return early, since at prefix 128
// the next byte would be bytes[16], past the end.
bool within(const NetAddress& address, const AddressBan& ban) {
    int32_t whole = ban.prefix / 8;
    if (memcmp(address.bytes, ban.address.bytes, (size_t)whole) != 0) return false;
    int32_t rest = ban.prefix % 8;
    if (rest == 0) return true;
    uint8_t mask = (uint8_t)(0xFFu << (8 - rest));
    return (address.bytes[whole] & mask) == (ban.address.bytes[whole] & mask);
}

// A load collects its bans here and copies them to addressBans only after the last line has
// parsed, so a bad line halfway leaves the list in force untouched.
AddressBan loading[addressBansMax];
char fileText[textFileMax + 1];

}  // namespace

AddressBan singleAddressBan(const NetAddress& address, const char* reason) {
    AddressBan ban{};
    ban.address = address;
    // 128 serves an IPv4 address too, because it is held in the mapped IPv6 form.
    ban.prefix = 128;
    snprintf(ban.reason, sizeof ban.reason, "%s", reason);
    return ban;
}

// Writes *out only on success. The part before the slash is copied out because inet_pton needs a
// terminated string without the prefix.
bool parseAddressBan(const char* text, AddressBan* out) {
    char address[64];
    const char* slash = strchr(text, '/');
    size_t length = slash ? (size_t)(slash - text) : strlen(text);
    if (length == 0 || length >= sizeof address) return false;
    memcpy(address, text, length);
    address[length] = '\0';
    AddressBan ban{};
    int32_t most;
    in_addr v4;
    if (inet_pton(AF_INET, address, &v4) == 1) {
        ban.address = netAddressFromIpv4(v4.s_addr);
        most = 32;
    } else if (inet_pton(AF_INET6, address, ban.address.bytes) == 1) {
        most = 128;
    } else {
        return false;
    }
    int32_t prefix = most;
    if (slash) {
        char* end = nullptr;
        errno = 0;
        long n = strtol(slash + 1, &end, 10);
        if (!slash[1] || *end != '\0' || errno != 0 || n < 0 || n > most) return false;
        prefix = (int32_t)n;
    }
    // An IPv4 prefix counts from the end of the 96 mapping bits, so /8 is stored as 104.
    ban.prefix = most == 32 ? prefix + 96 : prefix;
    keepPrefix(ban.address, ban.prefix);
    snprintf(ban.reason, sizeof ban.reason, "operator");
    *out = ban;
    return true;
}

void formatAddressBan(const AddressBan& ban, char* out, int32_t size) {
    char text[INET6_ADDRSTRLEN] = "?";
    // Turns the stored form back: prefix 104 on a mapped address is shown as /8.
    bool v4 = isMappedIpv4(ban.address) && ban.prefix >= 96;
    if (v4)
        inet_ntop(AF_INET, ban.address.bytes + 12, text, sizeof text);
    else
        inet_ntop(AF_INET6, ban.address.bytes, text, sizeof text);
    int32_t bits = v4 ? ban.prefix - 96 : ban.prefix;
    if (bits == (v4 ? 32 : 128))
        snprintf(out, (size_t)size, "%s", text);
    else
        snprintf(out, (size_t)size, "%s/%d", text, (int)bits);
}

bool addressBanned(const NetAddress& address) {
    for (int32_t i = 0; i < addressBanCount && i < addressBansMax; i++)
        if (within(address, addressBans[i])) return true;
    return false;
}

// The result speaks of the list in memory; a failed write is reported by saveAddressBans on
// stderr. A known ban takes its new reason even when the list is full, as the search comes before
// the check for room.
bool addAddressBan(const AddressBan& ban) {
    for (int32_t i = 0; i < addressBanCount; i++) {
        AddressBan& b = addressBans[i];
        if (b.prefix == ban.prefix && sameNetAddress(b.address, ban.address)) {
            memcpy(b.reason, ban.reason, sizeof b.reason);
            saveAddressBans();
            return true;
        }
    }
    if (addressBanCount >= addressBansMax) return false;
    addressBans[addressBanCount++] = ban;
    saveAddressBans();
    return true;
}

bool removeAddressBan(const AddressBan& ban) {
    int32_t kept = 0;
    for (int32_t i = 0; i < addressBanCount; i++) {
        const AddressBan& b = addressBans[i];
        if (b.prefix == ban.prefix && sameNetAddress(b.address, ban.address)) continue;
        addressBans[kept++] = b;
    }
    bool removed = kept != addressBanCount;
    addressBanCount = kept;
    if (removed) saveAddressBans();
    return removed;
}

bool removeNewestAddressBan(AddressBan* removed) {
    if (addressBanCount <= 0) return false;
    *removed = addressBans[--addressBanCount];
    saveAddressBans();
    return true;
}

bool loadAddressBans(char* why, int32_t whySize) {
    struct stat there;
    // Only a file that does not exist counts as an empty list. Another stat failure goes on to
    // readTextFile, and if that fails too the old list stays.
    if (!addressBanFile[0] || (stat(addressBanFile, &there) != 0 && errno == ENOENT)) {
        addressBanCount = 0;
        return true;
    }
    char reason[600];
    int32_t length = readTextFile(addressBanFile, fileText, reason, (int32_t)sizeof reason);
    if (length < 0) {
        snprintf(why, (size_t)whySize, "%s", reason);
        return false;
    }
    int32_t count = 0;
    int32_t number = 0;
    int32_t at = 0;
    TextLine read;
    while (nextTextLine(fileText, length, &at, &read)) {
        number++;
        // A ban's line is short: what lies past its first 255 bytes is none of it.
        char line[256];
        int32_t kept = read.length < (int32_t)sizeof line - 1 ? read.length : (int32_t)sizeof line - 1;
        memcpy(line, read.start, (size_t)kept);
        line[kept] = '\0';
        char* hash = strchr(line, '#');
        // Cut before the words are split, so a '#' ends the line even inside a reason.
        if (hash) *hash = '\0';
        char* word = line + strspn(line, " \t\r");
        size_t n = strcspn(word, " \t\r");
        char* rest = word + n;
        if (n > 0) {
            if (*rest) *rest++ = '\0';
            rest += strspn(rest, " \t\r");
            rest[strcspn(rest, "\r")] = '\0';
            AddressBan ban;
            if (!parseAddressBan(word, &ban)) {
                snprintf(why, (size_t)whySize, "%s:%d: %.60s is no address or prefix", addressBanFile, (int)number,
                         word);
                return false;
            }
            if (count >= addressBansMax) {
                snprintf(why, (size_t)whySize, "%s:%d: more than %d bans", addressBanFile, (int)number,
                         (int)addressBansMax);
                return false;
            }
            // A hand-written reason is kept as one word.
            size_t r = strcspn(rest, " \t");
            // Without a reason on the line the ban keeps "operator" from parseAddressBan.
            if (r > 0) {
                if (r > (size_t)addressBanReasonMax) r = (size_t)addressBanReasonMax;
                memcpy(ban.reason, rest, r);
                ban.reason[r] = '\0';
            }
            loading[count++] = ban;
        }
    }
    memcpy(addressBans, loading, sizeof(AddressBan) * (size_t)count);
    addressBanCount = count;
    return true;
}

bool saveAddressBans() {
    if (!addressBanFile[0]) return true;
    // 80 bytes a ban are enough: at most 53 for the address with its prefix, a space, 23 for the
    // reason and the line end make 78. The heading fits in the extra 128, so n stays inside the
    // buffer.
    static char text[addressBansMax * 80 + 128];
    int32_t n = snprintf(text, sizeof text, "# address bans, one a line: ADDRESS[/PREFIX] REASON\n");
    for (int32_t i = 0; i < addressBanCount && i < addressBansMax; i++) {
        char shown[INET6_ADDRSTRLEN + 8];
        formatAddressBan(addressBans[i], shown, (int32_t)sizeof shown);
        n += snprintf(text + n, sizeof text - (size_t)n, "%s %s\n", shown,
                      addressBans[i].reason[0] ? addressBans[i].reason : "operator");
    }
    if (!replaceFile(addressBanFile, text, (size_t)n)) {
        fprintf(stderr, "net: cannot replace %s: %s\n", addressBanFile, strerror(errno));
        return false;
    }
    return true;
}

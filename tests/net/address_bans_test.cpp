// Address bans: the forms an operator writes, which addresses each covers,
// and addressbans.txt written at every change and read back by hand.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "net/address_bans.h"

namespace {

// Checks address bans from text to list to file and back. Each test parses operator text into a
// ban, adds it to the global list and asks whether sample addresses are covered; the fixture
// points the global file path into a fresh temporary directory, so adding, removing and loading
// work on a real file there. The list and path are shared globals, so the fixture resets them
// around each test. This helper tries IPv4 first and then IPv6, and returns through a parameter
// because ASSERT needs a void function.
void ipv6(const char* text, NetAddress& out) {
    in_addr v4;
    if (inet_pton(AF_INET, text, &v4) == 1) {
        out = netAddressFromIpv4(v4.s_addr);
        return;
    }
    ASSERT_EQ(inet_pton(AF_INET6, text, out.bytes), 1) << text;
}

class AddressBans : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // A writable array, since mkdtemp puts the chosen name in place of the X characters.
        char pattern[] = "/tmp/korvane-addressbans-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        snprintf(addressBanFile, sizeof addressBanFile, "%s/addressbans.txt", dir.c_str());
        addressBanCount = 0;
    }
    // The file goes first because rmdir removes only an empty directory.
    void TearDown() override {
        remove(addressBanFile);
        rmdir(dir.c_str());
        addressBanFile[0] = '\0';
        addressBanCount = 0;
    }
    std::string fileText() {
        std::ifstream in(addressBanFile);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Replaces the whole file; the stream closes on return, so the text is on disk before a load
    // reads it.
    void writeFile(const std::string& text) {
        std::ofstream out(addressBanFile);
        out << text;
    }
    bool banned(const char* address) {
        // Zeroed first: a failed ASSERT in ipv6 leaves only that helper, and the lookup below
        // still runs.
        NetAddress a{};
        ipv6(address, a);
        return addressBanned(a);
    }
};

TEST_F(AddressBans, EachFormCoversItsAddressesAndNoOthers) {
    const struct {
        const char* ban;
        const char* shown;
        const char* inside[2];
        const char* outside[2];
    } cases[] = {
        {"203.0.113.7", "203.0.113.7", {"203.0.113.7", "203.0.113.7"}, {"203.0.113.8", "::203.0.113.7"}},
        {"10.0.0.0/8", "10.0.0.0/8", {"10.0.0.1", "10.255.255.255"}, {"11.0.0.0", "9.255.255.255"}},
        {"192.168.77.99/20", "192.168.64.0/20", {"192.168.64.0", "192.168.79.255"}, {"192.168.80.0", "192.168.63.255"}},
        {"2001:db8::/32", "2001:db8::/32", {"2001:db8::1", "2001:db8:ffff::9"}, {"2001:db9::1", "10.0.0.1"}},
        {"2001:DB8::42", "2001:db8::42", {"2001:db8::42", "2001:db8:0::42"}, {"2001:db8::43", "::1"}},
        {"0.0.0.0/0", "0.0.0.0/0", {"1.2.3.4", "255.255.255.255"}, {"::1", "2001:db8::1"}},
    };
    for (const auto& c : cases) {
        addressBanCount = 0;
        AddressBan ban;
        ASSERT_TRUE(parseAddressBan(c.ban, &ban)) << c.ban;
        char shown[64];
        formatAddressBan(ban, shown, sizeof shown);
        EXPECT_STREQ(shown, c.shown);
        ASSERT_TRUE(addAddressBan(ban));
        for (const char* a : c.inside) EXPECT_TRUE(banned(a)) << c.ban << " should cover " << a;
        for (const char* a : c.outside) EXPECT_FALSE(banned(a)) << c.ban << " should not cover " << a;
    }
    for (const char* bad : {"", "10.0.0.0/33", "10.0.0.0/", "10.0.0/8", "2001:db8::/129", "host.example", "1.2.3.4/8x",
                            "/8", "10.0.0.0/-1"}) {
        AddressBan ban;
        EXPECT_FALSE(parseAddressBan(bad, &ban)) << bad;
    }
}

TEST_F(AddressBans, EveryChangeIsWrittenAtOnceAndTheFileReadsBack) {
    AddressBan a, b, c;
    ASSERT_TRUE(parseAddressBan("198.51.100.4", &a));
    ASSERT_TRUE(parseAddressBan("10.1.0.0/16", &b));
    ASSERT_TRUE(parseAddressBan("2001:db8::/48", &c));
    // Set after parsing; the other two bans get no reason here and are written as "operator".
    snprintf(b.reason, sizeof b.reason, "auto-speed");
    for (const AddressBan* ban : {&a, &b, &c}) ASSERT_TRUE(addAddressBan(*ban));
    // The same addresses again: one ban, not two.
    ASSERT_TRUE(addAddressBan(a));
    EXPECT_EQ(addressBanCount, 3);
    EXPECT_EQ(fileText(),
              "# address bans, one a line: ADDRESS[/PREFIX] REASON\n"
              "198.51.100.4 operator\n10.1.0.0/16 auto-speed\n2001:db8::/48 operator\n");
    ASSERT_TRUE(removeAddressBan(b));
    // The ban is already gone, so a second removal reports false.
    EXPECT_FALSE(removeAddressBan(b));
    EXPECT_EQ(fileText(), "# address bans, one a line: ADDRESS[/PREFIX] REASON\n198.51.100.4 operator\n2001:db8::/48 operator\n");
    AddressBan newest;
    ASSERT_TRUE(removeNewestAddressBan(&newest));
    char shown[64];
    formatAddressBan(newest, shown, sizeof shown);
    EXPECT_STREQ(shown, "2001:db8::/48");

    // Read back as written, and as an operator writes it by hand.
    char why[200];
    // Covers indentation, a trailing comment, a blank line, a CRLF ending, a missing reason and a
    // reason of several words, of which the first is kept.
    writeFile("# the office\n  172.16.0.0/12   office  # whole\n\n2001:db8::1\r\n203.0.113.9 abuse report 17\n");
    ASSERT_TRUE(loadAddressBans(why, sizeof why)) << why;
    ASSERT_EQ(addressBanCount, 3);
    // A /12 fixes the top four bits of the second byte, so 16 to 31 are covered.
    EXPECT_TRUE(banned("172.31.255.1"));
    EXPECT_TRUE(banned("2001:db8::1"));
    // Still in the list before the load, so this shows that loading replaces the list instead of
    // adding to it.
    EXPECT_FALSE(banned("198.51.100.4"));
    EXPECT_STREQ(addressBans[0].reason, "office");
    EXPECT_STREQ(addressBans[1].reason, "operator");
    EXPECT_STREQ(addressBans[2].reason, "abuse");
    // A line that is no ban keeps the list as it was and says which.
    writeFile("10.0.0.1\nten.0.0.2\n");
    EXPECT_FALSE(loadAddressBans(why, sizeof why));
    EXPECT_NE(strstr(why, "addressbans.txt:2: ten.0.0.2 is no address or prefix"), nullptr) << why;
    // Still 3, not 1: the valid first line is not taken over either.
    EXPECT_EQ(addressBanCount, 3);
    // No file: no bans.
    remove(addressBanFile);
    ASSERT_TRUE(loadAddressBans(why, sizeof why));
    EXPECT_EQ(addressBanCount, 0);
}

TEST_F(AddressBans, AFullListRefusesTheNextBan) {
    for (int i = 0; i < addressBansMax; i++) {
        AddressBan ban;
        std::string text = "10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256);
        ASSERT_TRUE(parseAddressBan(text.c_str(), &ban));
        ASSERT_TRUE(addAddressBan(ban)) << i;
    }
    AddressBan one;
    ASSERT_TRUE(parseAddressBan("192.0.2.1", &one));
    EXPECT_FALSE(addAddressBan(one));
    EXPECT_EQ(addressBanCount, addressBansMax);
    char why[200];
    // A file holding exactly the maximum still loads in full.
    ASSERT_TRUE(loadAddressBans(why, sizeof why)) << why;
    EXPECT_EQ(addressBanCount, addressBansMax);
}

}  // namespace

// The session table's entries as the HUD and the log name them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/session_table.h"

namespace {

TEST(SessionName, IsTheEntrysNameWholeAndNothingOutsideTheTable) {
    snprintf(sessionTable[0].name, sizeof sessionTable[0].name, "RED ONE");
    // A name that fills its field to the last byte, as a bad table may hold.
    memset(sessionTable[11].name, 'x', sizeof sessionTable[11].name);
    EXPECT_STREQ(sessionName(0), "RED ONE");
    EXPECT_EQ(std::string(sessionName(11)), std::string(sizeof sessionTable[11].name, 'x'));
    for (int32_t outside : {-1, sessionCount, 1000})
        EXPECT_STREQ(sessionName(outside), "") << outside;
}

}  // namespace

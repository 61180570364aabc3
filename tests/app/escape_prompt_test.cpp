// Escape asks before it quits, stops the server or ends the match.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/escape_prompt.h"
#include "chat/message_log.h"
#include "common/game_state.h"

namespace {

std::string newestLogLine() { return logLines[(logWritePos + logLineCount - 1) % logLineCount].text; }

class EscapePrompt : public ::testing::Test {
protected:
    void SetUp() override {
        clearLog();
        forgetEscapeQuestion();
        netRole = 1;
        gameState = Playing;
    }
};

struct Situation {
    int32_t role;
    int32_t state;
    const char* question;
};

class EscapeQuestion : public EscapePrompt, public ::testing::WithParamInterface<Situation> {};

TEST_P(EscapeQuestion, FirstPressAsksSecondWithinThreeSecondsConfirms) {
    netRole = GetParam().role;
    gameState = GetParam().state;
    EXPECT_FALSE(escapeConfirmed(500));
    EXPECT_EQ(newestLogLine(), GetParam().question);
    EXPECT_TRUE(escapeConfirmed(500 + escapeConfirmTicks));
    // Confirmed: the next press asks again.
    EXPECT_FALSE(escapeConfirmed(500 + escapeConfirmTicks + 1));
}

INSTANTIATE_TEST_SUITE_P(
    Roles, EscapeQuestion,
    ::testing::Values(Situation{1, Playing, "press Escape again to quit"},
                      Situation{1, MissionSelect, "press Escape again to quit"},
                      Situation{1, Waiting, "press Escape again to quit"},
                      Situation{0, Playing, "press Escape again to end the match"},
                      Situation{0, MissionSelect, "press Escape again to stop the server"},
                      Situation{0, Waiting, "press Escape again to stop the server"}));

TEST_F(EscapePrompt, ASecondPressTooLateOnlyAsksAgain) {
    EXPECT_FALSE(escapeConfirmed(10));
    EXPECT_FALSE(escapeConfirmed(10 + escapeConfirmTicks + 1));
    EXPECT_TRUE(escapeConfirmed(10 + escapeConfirmTicks + 2));
}

TEST_F(EscapePrompt, TheAnswerCountsOnlyForTheQuestionAsked) {
    // The host is asked about the match; the match ends by itself before the
    // second press, which must not stop the server unasked.
    netRole = 0;
    gameState = Playing;
    EXPECT_FALSE(escapeConfirmed(100));
    gameState = MissionSelect;
    EXPECT_FALSE(escapeConfirmed(120));
    EXPECT_EQ(newestLogLine(), "press Escape again to stop the server");
    EXPECT_TRUE(escapeConfirmed(130));
}

}  // namespace

#include "app/escape_prompt.h"

#include "common/game_state.h"
#include "common/message_log.h"

namespace {

int32_t askedAt = 0;
const char* askedWhat = nullptr;  // the question asked, null when none is pending

}  // namespace

const char* escapeQuestion() {
    if (netRole == RoleHost) {
        if (gameState == Playing || gameState == Briefing) return "press Escape again to end the match";
        return "press Escape again to stop the server";
    }
    return "press Escape again to quit";
}

bool escapeConfirmed(int32_t now) {
    const char* question = escapeQuestion();
    // A second press counts only for the question it answers: when the match
    // ended by itself in between, the host's next Escape would stop the
    // server instead, and that needs a question of its own.
    if (askedWhat == question && now - askedAt <= escapeConfirmTicks) {
        askedWhat = nullptr;
        return true;
    }
    askedWhat = question;
    askedAt = now;
    logLine(question, 0xFFFFFF00u);
    return false;
}

void forgetEscapeQuestion() { askedWhat = nullptr; }

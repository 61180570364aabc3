/*
 * Empties the ring of logged lines and the chat input line together.
 */
#include "chat/message_log.h"

#include <cstring>

#include "chat/chat_line.h"

void clearLog() {
    memset(logLines, 0, sizeof logLines);
    logWritePos = 0;
    memset(chatText, 0, sizeof chatText);
    chatLength = 0;
    chatOpen = 0;
}

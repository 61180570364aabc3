/*
 * Wraps a text and colour in a Notice record and passes it to the record templates, which encode
 * and queue it.
 */
#include "net/session_messages.h"

#include "common/message_log.h"

void sendNotice(int32_t slot, const char* text, uint32_t colour) { sendRecord(slot, noticeMessage(text, colour)); }

void postNotice(int32_t slot, const char* text, uint32_t colour) { postRecord(slot, noticeMessage(text, colour)); }

void announce(const char* text, uint32_t colour) {
    logLine(text, colour);
    broadcastRecord(noticeMessage(text, colour), -1);
}


/*
 * Encodes a text and its colour as a Notice in a local buffer and passes it to the transport, for
 * one slot or for all connections.
 */
#include "net/session_messages.h"

#include "common/message_log.h"
#include "net/protocol.h"
#include "net/transport.h"

void sendNotice(int32_t slot, const char* text, uint32_t colour) {
    uint8_t out[noticeLength];
    int32_t n = encodeNotice(out, text, colour);
    sendMessage(out, n, Notice, slot);
}

void postNotice(int32_t slot, const char* text, uint32_t colour) {
    uint8_t out[noticeLength];
    int32_t n = encodeNotice(out, text, colour);
    postMessage(out, n, Notice, slot);
}

void announce(const char* text, uint32_t colour) {
    // The broadcast goes to the connections, so this machine's own log needs its own line.
    logLine(text, colour);
    uint8_t out[noticeLength];
    int32_t n = encodeNotice(out, text, colour);
    broadcastMessage(out, n, Notice, -1);
}


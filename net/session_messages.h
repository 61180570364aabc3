#pragma once
// Small senders the host and client sessions share.
#include <cstdint>

#include "common/units.h"  // colourWhite, colourRed, colourBlue, teamColour
#include "net/protocol.h"
#include "net/transport.h"

const uint32_t colourGreen = 0xFF00FF00;
const uint32_t colourYellow = 0xFFFFFF00;
const uint32_t colourMagenta = 0xFFFF00FF;
const uint32_t colourOrange = 0xFFFF8000;
const uint32_t colourPink = 0xFFFF6464;
const uint32_t colourPaleGreen = 0xFFC8FFC8;
const uint32_t colourFreeEntry = 0x3CFFFFFF;

// A Notice to one connection; post drops it when the queue is full.
void sendNotice(int32_t slot, const char* text, uint32_t colour);
void postNotice(int32_t slot, const char* text, uint32_t colour);
// Logged here and sent to every open connection.
void announce(const char* text, uint32_t colour);

// A record encoded and queued as its kind: to one connection (send waits for
// room, post drops it when the queue is full), or to every open connection
// but `except` (-1: none). Return what the transport's call returns.
template <typename Record>
int32_t sendRecord(int32_t slot, const Record& record) {
    uint8_t out[RecordDescription<Record>::length];
    return sendMessage(out, encodeMessage(out, record), RecordDescription<Record>::kind, slot);
}
template <typename Record>
int32_t postRecord(int32_t slot, const Record& record) {
    uint8_t out[RecordDescription<Record>::length];
    return postMessage(out, encodeMessage(out, record), RecordDescription<Record>::kind, slot);
}
template <typename Record>
void broadcastRecord(const Record& record, int32_t except) {
    uint8_t out[RecordDescription<Record>::length];
    broadcastMessage(out, encodeMessage(out, record), RecordDescription<Record>::kind, except);
}

#pragma once
// The records of replay.dat and their layouts, made from replay/replay_list.h
// with the same generators as the messages, so that the file is packed and
// read by the one packer (encodeRecord, decodeRecord).
#include <cstdint>

#include "common/messages.h"
#include "net/message_layout.h"

constexpr int32_t replayMaxPayload = 2048;

#define KORVANE_DESCRIPTION "replay/replay_list.h"
#include "common/describe_records.h"
#include "net/describe_layouts.h"
#undef KORVANE_DESCRIPTION

// Calls visit(static_cast<Record*>(nullptr)) for every record the list describes.
template <typename Visit>
void visitReplayRecords(Visit&& visit) {
#define KIND(Name, code, direction, form, length)
#define MESSAGE(Name, code, direction, form, length)
#define RECORD(Name) visit(static_cast<Name*>(nullptr));
#define FIELD(type, member, wire, offset, low, high)
#define ROW(type, member, dims, wire, offset, low, high)
#define END
#include "replay/replay_list.h"
#include "common/message_list_done.h"
}

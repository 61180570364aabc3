// Every described record, the messages' and the replay file's, walked from
// their description lists, on arbitrary payloads of arbitrary length: no
// read beyond the payload (address sanitizer), every text terminated inside
// its field, every member inside its record, and what was read encodes back
// into exactly the record's length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "net/message_layout.h"
#include "net/protocol.h"
#include "net/session_table.h"
#include "replay/replay_records.h"

static void mustFit(const char* text, size_t field) {
    if (strnlen(text, field) >= field) __builtin_trap();
}

// One record on the payload: decoded, checked field by field, encoded again.
template <typename Record>
static void readAndWriteBack(const uint8_t* p, int32_t n) {
    using Description = RecordDescription<Record>;
    static Record record;
    memset(&record, 0, sizeof record);
    if constexpr (Description::form == FormText) {
        record = decodeMessage<Record>(p, n);
        mustFit(record.text, sizeof record.text);
        return;
    } else {
        decodeFields(Description::layout, p, n, &record);
        for (int32_t i = 0; i < Description::fieldCount; i++) {
            const FieldLayout& f = Description::fields[i];
            if (f.member + f.memberSize > sizeof(Record)) __builtin_trap();
            if (f.type == FieldText)
                mustFit(reinterpret_cast<const char*>(&record) + f.member, static_cast<size_t>(f.count));
        }
        std::vector<uint8_t> out(static_cast<size_t>(Description::length) + 1, 0xA5);
        if (encodeRecord(out.data(), record) != Description::length || out[Description::length] != 0xA5)
            __builtin_trap();
        fieldsWithinRange(Description::layout, &record);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the payload is caught.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* p = copy.empty() ? nullptr : copy.data();
    int32_t n = static_cast<int32_t>(size > 4096 ? 4096 : size);

    visitDescribedRecords([&](auto* none) { readAndWriteBack<std::remove_pointer_t<decltype(none)>>(p, n); });
    visitReplayRecords([&](auto* none) { readAndWriteBack<std::remove_pointer_t<decltype(none)>>(p, n); });

    static SessionEntry table[sessionCount];
    decodeSessionEntries(p, n, table);
    for (const SessionEntry& e : table) mustFit(e.name, sizeof e.name);
    return 0;
}

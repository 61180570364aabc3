// Every message layout on arbitrary payloads of arbitrary length: no read
// beyond the payload (address sanitizer), every text terminated inside its
// field, and what was read encodes back into exactly the layout's length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/message_layout.h"
#include "net/protocol.h"
#include "net/session_table.h"

static void mustFit(const char* text, size_t field) {
    if (strnlen(text, field) >= field) __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so any read past the payload is caught.
    std::vector<uint8_t> copy(data, data + size);
    const uint8_t* p = copy.empty() ? nullptr : copy.data();
    int32_t n = static_cast<int32_t>(size > 4096 ? 4096 : size);

    // Room for any record: the largest, ModelExtentsMessage, is maxFixedPayload bytes.
    alignas(8) static uint8_t record[2 * maxFixedPayload];
    for (int32_t k = 0; k < messageLayoutCount; k++) {
        const MessageLayout& layout = messageLayouts[k];
        memset(record, 0, sizeof record);
        decodeFields(layout, p, n, record);
        for (int32_t i = 0; i < layout.fieldCount; i++) {
            const FieldLayout& f = layout.fields[i];
            if (f.member + f.memberSize > sizeof record) __builtin_trap();
            if (f.type == FieldText) mustFit(reinterpret_cast<const char*>(record + f.member), static_cast<size_t>(f.count));
        }
        std::vector<uint8_t> out(static_cast<size_t>(layout.length) + 1, 0xA5);
        if (encodeFields(layout, record, out.data()) != layout.length || out[layout.length] != 0xA5) __builtin_trap();
    }

    ChatMessage chat = decodeMessage<ChatMessage>(p, n);
    mustFit(chat.text, sizeof chat.text);
    static SessionEntry table[sessionCount];
    decodeSessionEntries(p, n, table);
    for (const SessionEntry& e : table) mustFit(e.name, sizeof e.name);
    return 0;
}

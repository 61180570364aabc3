// The recording stand-in for libezds.so.
#include "tests/sound/recording_ezds.h"

#include <cstdio>

// Exports the sound library's four functions, which note their arguments in a fixed array and play
// nothing. Tests read that array through the recorder functions, starting with recorderReset,
// which also sets what DSinit answers.
#define RECORDER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

RecordedCall calls[recordedCallLimit];
int32_t callCount = 0;
int32_t overflowCount = 0;
int32_t initResult = 1;

// Returns null once the array is full, so callers check before filling in arguments. After 65
// calls recorderCount gives 65, while index 64 has no record.
RecordedCall* record(int32_t kind) {
    if (callCount >= recordedCallLimit) {
        overflowCount++;
        return nullptr;
    }
    RecordedCall* call = &calls[callCount++];
    *call = RecordedCall{};
    call->kind = kind;
    return call;
}

}  // namespace

RECORDER_EXPORT int32_t DSinit(void* window) {
    if (RecordedCall* call = record(CallInit)) call->window = window;
    return initResult;
}

RECORDER_EXPORT void DSload(const char* path, int32_t number) {
    if (RecordedCall* call = record(CallLoad)) {
        call->number = number;
        // Copies the text, cut to 63 characters, so the record does not depend on the caller's
        // buffer.
        snprintf(call->path, sizeof(call->path), "%s", path != nullptr ? path : "(null)");
    }
}

RECORDER_EXPORT void DSplay(int32_t number, int32_t volume) {
    if (RecordedCall* call = record(CallPlay)) {
        call->number = number;
        call->volume = volume;
    }
}

RECORDER_EXPORT void DSend() { record(CallEnd); }

RECORDER_EXPORT void recorderReset(int32_t result) {
    callCount = 0;
    overflowCount = 0;
    initResult = result;
}

// Calls beyond the limit count too, so a flood of calls cannot pass unseen.
RECORDER_EXPORT int32_t recorderCount() { return callCount + overflowCount; }

RECORDER_EXPORT const RecordedCall* recorderCallAt(int32_t index) {
    return index >= 0 && index < callCount ? &calls[index] : nullptr;
}

// A sound library that lacks DSplay and DSend: the game must not call through
// the missing entries.
#include <cstdint>

#define PARTIAL_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t initCalls = 0;
}

PARTIAL_EXPORT int32_t DSinit(void*) {
    initCalls++;
    return 1;
}
PARTIAL_EXPORT void DSload(const char*, int32_t) {}
PARTIAL_EXPORT int32_t partialInitCalls() { return initCalls; }

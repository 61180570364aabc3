#include "platform/desktop_calls.h"

namespace {
void noMessageBox(const char*, const char*) {}
bool noClipboard(char* buffer, int size) {
    if (size > 0) buffer[0] = '\0';
    return false;
}
}  // namespace

const DesktopCalls noDesktopCalls = {
    .showMessageBox = noMessageBox,
    .clipboardText = noClipboard,
};

DesktopCalls desktopCalls = noDesktopCalls;

#include "front/window_input.h"

#include <cstring>

#include "app/local_input.h"
#include "common/input_state.h"
#include "window/window.h"

void sampleKeyboard(bool foreground) {
    memcpy(keysBefore, keysNow, sizeof keysNow);
    readKeyboardState(keysNow);
    if (!foreground) memset(keysNow, 0, sizeof keysNow);
}

void sampleLocalInput() {
    steerByKeys();
    // The mouse is held in relative mode while playing: its counts since the
    // last tick turn the view, right is negative x, forward positive y.
    setMouseCaptured(true);
    int dx = 0, dy = 0;
    readMouseMotion(&dx, &dy);
    setMouseDeltas(dx, dy);
}

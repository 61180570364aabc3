#pragma once
// The on-screen message log (common/message_log.h) and its clearing, which
// empties the chat line too.
#include "common/message_log.h"

// Empties every line and the chat line, write position 0, chat line closed.
void clearLog();

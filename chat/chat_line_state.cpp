/*
 * The chat line's shared state: it starts closed, empty, hot keys ready.
 */
#include "chat/chat_line.h"

char chatText[chatTextMax + 1];
int32_t chatLength = 0;
int32_t chatOpen = 0;
int32_t hotKeyCooldown = 0;

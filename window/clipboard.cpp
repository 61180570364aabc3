/*
 * Fetches the clipboard through SDL into the caller's buffer, emptied first so that early failures
 * leave an empty string.
 */
#include "window/clipboard.h"

#include <SDL.h>

#include <cstring>

#include "common/game_state.h"

bool clipboardText(char* buffer, int size) {
    if (size <= 0) return false;
    buffer[0] = '\0';
    if (headlessRun || !SDL_WasInit(SDL_INIT_VIDEO) || !SDL_HasClipboardText()) return false;
    char* text = SDL_GetClipboardText();
    if (!text) return false;
    // A text of size - 1 bytes or more gets no terminator from strncpy.
    strncpy(buffer, text, (size_t)size - 1);
    buffer[size - 1] = '\0';
    SDL_free(text);
    return buffer[0] != '\0';
}

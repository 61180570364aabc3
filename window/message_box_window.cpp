/*
 * Reports an error through SDL, blocking the caller until it is dismissed.
 */
#include "window/message_box_window.h"

#include <SDL.h>

void showMessageBoxWindow(const char* caption, const char* text) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

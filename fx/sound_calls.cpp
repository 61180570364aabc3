/*
 * Starts soundCalls with an empty function, so playAt is callable from the beginning.
 */
#include "fx/sound_calls.h"

namespace {
void playNowhere(float, float, float, int, int) {}
}  // namespace

SoundCalls soundCalls = {playNowhere};

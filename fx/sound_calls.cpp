/*
 * Both tables start with a function that ignores its arguments, so playAt is callable from the
 * start.
 */
#include "fx/sound_calls.h"

namespace {
void playNowhere(float, float, float, int, int) {}
constexpr SoundCalls nowhere = {.playAt = playNowhere};
}  // namespace

const SoundCalls noSoundCalls = nowhere;
SoundCalls soundCalls = nowhere;

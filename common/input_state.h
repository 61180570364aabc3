#pragma once
// Keyboard and mouse state of the tick, and the bits of a human's input word.
#include <cstdint>

enum InputBits : uint16_t {
    IN_LOOK_UP = 0x0001,
    IN_LOOK_DOWN = 0x0002,
    IN_TURN_LEFT = 0x0004,
    IN_TURN_RIGHT = 0x0008,
    IN_FORWARD = 0x0010,
    IN_BACK = 0x0020,
    IN_STRAFE_LEFT = 0x0040,
    IN_STRAFE_RIGHT = 0x0080,
    IN_JUMP = 0x0100,
    IN_FIRE = 0x0200,
    IN_RELOAD = 0x0400,
    IN_CHANGE_WEAPON = 0x0800,
    IN_DROP_WEAPON = 0x1000,
    IN_WALK = 0x2000,
    IN_SWITCH_MODE = 0x4000,
};

// Indexed by virtual-key code; a key is down when bit 0x80 is set.
extern uint8_t keysNow[256];
extern uint8_t keysBefore[256];
// The mouse's counts of the last sampled tick, every one of them: a fast flick
// turns as far as the hand moved.
extern int32_t mouseDeltaX;
extern int32_t mouseDeltaY;
extern float mouseScale;     // degrees of view rotation per unit of mouse delta
extern int32_t zoomOn;       // 1 while the scope zoom is on
extern float tickRateRatio;  // measured tick rate / nominal, smoothed, at most 1
extern int32_t cursorX;      // cursor in client coordinates (640 x 480), read each tick
extern int32_t cursorY;

inline bool keyDown(uint8_t vk) { return (keysNow[vk] & 0x80) != 0; }
inline bool keyPressed(uint8_t vk) { return vk != 0 && keyDown(vk) && !(keysBefore[vk] & 0x80); }

// Virtual-key codes the game reads directly.
enum VirtualKey : uint8_t {
    VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
    VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
    VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
    VK_F1 = 0x70, VK_F2 = 0x71, VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F6 = 0x75,
    VK_F7 = 0x76, VK_F8 = 0x77, VK_F9 = 0x78, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B,
};

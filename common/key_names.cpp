/*
 * Labels indexed by the same key code as keyTable, so both tables must keep one order: code 54 is
 * "w" here and 0x57 there.
 */
#include "common/key_names.h"

// Too few names would still compile and leave null pointers at the end.
const char* const keyCodeNames[keyTableSize] = {
    "up arrow", "down arrow", "left arrow", "right arrow",
    "keypad 0", "keypad 1", "keypad 2", "keypad 3", "keypad 4",
    "keypad 5", "keypad 6", "keypad 7", "keypad 8", "keypad 9",
    "backspace", "enter", "tab", "space", "left mouse button", "right mouse button",
    "shift", "ctrl",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
    "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z",
    "/", ";", "=", "-", "`", "[", "]", "<", "\\", ",", ".", "'",
    "keypad *", "keypad /", "keypad +", "keypad -", "keypad .",
};

// The chat line's keys: opening and closing it, typing, pasting, sending,
// and the hot keys F5..F8 that run the prepared command lines.
#include <cstring>

#include "chat/chat_line.h"
#include "chat/commands.h"
#include "common/input_state.h"
#include "common/utf8_text.h"
#include "platform/desktop_calls.h"
#include "platform/text_input.h"

namespace {

constexpr uint8_t keyV = 0x56;

// Where the platform has no text input (no window), characters come from the
// virtual keys by this table, the symbol layout of a Japanese keyboard.
struct KeyCharacter {
    uint8_t key;
    char plain;
    char shifted;  // 0: the key types nothing with Shift at this rule
};

// Rules before the letters, in the order they are asked.
const KeyCharacter symbolKeys[] = {
    {0x20, ' ', ' '},
    {0x31, 0, '!'}, {0x32, 0, '"'}, {0x33, 0, '#'}, {0x34, 0, '$'}, {0x35, 0, '%'},
    {0x36, 0, '&'}, {0x37, 0, '\''}, {0x38, 0, '('}, {0x39, 0, ')'},
    {0xBD, '-', '='}, {0xC0, '@', '`'}, {0xBA, ':', '*'}, {0xBB, ';', '+'},
    {0xBF, '/', '?'}, {0xDB, '[', '{'}, {0xDD, ']', '}'}, {0xBC, ',', '<'},
    {0xBE, '.', '>'}, {0xE2, '\\', '_'}, {0xDC, '\\', '|'}, {0xDE, '^', '^'},
    {0x6E, '.', '.'}, {0x6B, '+', '+'}, {0x6D, '-', '-'}, {0x6A, '*', '*'}, {0x6F, '/', '/'},
};

// The character of the first rule whose key went down this tick, 0 for none.
char characterFromKeys() {
    bool shift = keyDown(VK_SHIFT);
    for (const KeyCharacter& k : symbolKeys) {
        char c = shift ? k.shifted : k.plain;
        if (c != 0 && keyPressed(k.key)) return c;
    }
    for (uint8_t key = 0x41; key <= 0x5A; key++) {
        if (keyPressed(key)) return (char)((shift ? 'A' : 'a') + (key - 0x41));
    }
    for (uint8_t key = 0x30; key <= 0x39; key++) {
        // With Shift the digits 1..9 typed their symbols above.
        if (shift && key != 0x30) continue;
        if (keyPressed(key)) return (char)('0' + (key - 0x30));
    }
    for (uint8_t key = 0x60; key <= 0x69; key++) {
        if (keyPressed(key)) return (char)('0' + (key - 0x60));
    }
    return 0;
}

// The next typed character, whole, into out; its length, 0 for none.
int typedCharacter(char out[4]) {
    if (textInputAvailable()) return takeTypedCharacter(out);
    out[0] = characterFromKeys();
    return out[0] != 0 ? 1 : 0;
}

// A character goes in whole or not at all: the line never ends in half of one.
void appendCharacter(const char* c, int length) {
    if (chatLength + length > chatTextMax) return;
    memcpy(chatText + chatLength, c, (size_t)length);
    chatLength += length;
    chatText[chatLength] = '\0';
}

void pasteClipboard() {
    char text[chatTextMax + 1];
    if (desktopCalls.clipboardText(text, (int)sizeof text)) pasteIntoChatLine(text);
}

void sendChatLine() {
    chatOpen = 0;
    runCommand();
    if (!chatOpen) emptyChatLine();
}

void openChatLineKeys() {
    if (keyDown(VK_CONTROL)) {
        if (keyPressed(keyV)) pasteClipboard();
        // Ctrl with a key is never a character.
        clearTypedText();
        return;
    }
    if (keyPressed(VK_F11)) {
        chatOpen = 0;
        emptyChatLine();
        return;
    }
    if (keyPressed(VK_BACK)) {
        chatLength -= utf8LastCharacterLength(chatText, chatLength);
        chatText[chatLength] = '\0';
        return;
    }
    if (keyPressed(VK_RETURN)) {
        sendChatLine();
        return;
    }
    char c[4];
    int length = typedCharacter(c);
    if (length > 0) appendCharacter(c, length);
}

void closedChatLineKeys() {
    // What was typed while the line was closed were game keys.
    clearTypedText();
    bool opened = keyPressed(VK_F11);
    if (opened) chatOpen = 1;
    if (keyPressed(VK_RETURN)) {
        setChatText("say ");
        chatOpen = 1;
        return;
    }
    if (opened) return;
    if (hotKeyCooldown > 0) {
        hotKeyCooldown -= 1;
        return;
    }
    int32_t chosen = -1;
    for (int32_t i = 0; i < commandLineCount; i++) {
        if (keyPressed((uint8_t)(VK_F5 + i))) chosen = i;
    }
    if (chosen < 0) return;
    setChatText(commandLines[chosen]);
    runCommand();
    // A command that opened the line ("say" alone) leaves it open, but empty.
    emptyChatLine();
    hotKeyCooldown = hotKeyCooldownTicks;
}

}  // namespace

void setChatText(const char* text) {
    copyUtf8Prefix(chatText, chatTextMax + 1, text);
    chatLength = (int32_t)strlen(chatText);
}

void emptyChatLine() {
    memset(chatText, 0, sizeof chatText);
    chatLength = 0;
}

void pasteIntoChatLine(const char* text) {
    int32_t n = utf8PrefixLength(text, chatTextMax - chatLength);
    if (n > 0) {
        memcpy(chatText + chatLength, text, (size_t)n);
        chatLength += n;
        chatText[chatLength] = '\0';
    }
    for (int32_t i = 0; i < chatLength; i++) {
        if (chatText[i] == '\t' || chatText[i] == '\r' || chatText[i] == '\n') chatText[i] = ' ';
    }
}

void chatKeys() {
    if (chatOpen)
        openChatLineKeys();
    else
        closedChatLineKeys();
}

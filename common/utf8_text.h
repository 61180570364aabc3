#pragma once
// Texts that hold UTF-8 in fixed-size byte fields: names, chat, server
// names, the lobby message and briefings. Cutting one to fit never splits a
// character; the wire and the files carry the bytes as they are, and these
// helpers find the characters in them.
#include <cstdint>

// The length of the longest prefix of text (NUL-terminated) that is at most
// maxBytes long and ends at a character boundary: the byte after it is not a
// continuation byte (10xxxxxx). 0 when maxBytes is 0 or less.
int32_t utf8PrefixLength(const char* text, int32_t maxBytes);

// Copies that prefix of text for outSize - 1 bytes into out and terminates
// it; out must hold outSize bytes (outSize 1 or more).
void copyUtf8Prefix(char* out, int32_t outSize, const char* text);


// Decodes the character at text[0..length): its code point, or -1 for a
// broken sequence (a stray continuation byte, a lead byte without all its
// continuations, an overlong form, a surrogate, beyond U+10FFFF). *used is
// the bytes taken, at least 1 when length > 0; a broken sequence takes the
// longest start of one that could have been whole.
int32_t decodeUtf8(const char* text, int32_t length, int32_t* used);
// The characters a text draws as: each character and each broken sequence is one.
int32_t utf8GlyphCount(const char* text);
// Bytes of the last character of text[0..length): what Backspace takes away.
int32_t utf8LastCharacterLength(const char* text, int32_t length);
// Bytes of the first character of text when it is a whole character that
// may be typed (no control character), 0 otherwise.
int32_t utf8TypableLength(const char* text, int32_t length);
// Bytes of text[0..length) without a character cut off at its end (the
// start of a sequence whose last bytes are missing), as a fixed-size field
// or a formatted line leaves it.
int32_t utf8UncutLength(const char* text, int32_t length);
// Ends text (NUL-terminated) before such a cut-off character.
void dropCutCharacter(char* text);

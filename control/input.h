// Reading the interface's words (control/ only).
#pragma once

#include <cstddef>
#include <string>

inline constexpr size_t MaxWordLength = 255;

// Reads the next whitespace-delimited word, keeping at most MaxWordLength characters; returns the
// word's full length, 0 at the end of input. The delimiter is left unread, so that "setboard" sees
// the blank before its text.
size_t ReadWord(std::string& word);
// Gives back a word just read, to be read next.
void UnreadWord(const std::string& word, size_t length);
// The rest of the line with its line feed, as far as there is one; at most maxLength characters
// kept (the rest is read and dropped). Empty only at the end of input.
inline constexpr size_t MaxSetupLength = 1023;  // far beyond any FEN
std::string ReadRestOfLine(size_t maxLength = MaxSetupLength);
// From now on a wait for the engine reads input too (the command loop owns standard input).
void StartReadingAhead();

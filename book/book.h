// Opening book: Tovrel.book is read into the transposition table at every set-up from the
// starting position.
//
// Owns: the book file format. Uses: search/ (the table), movegen/, board/, base/.
//
// Format: a decimal line count N on the first line, then N records of one length byte L (at most
// 64) and L little-endian 16-bit move words as the full generator encodes them. Every position on
// a line gets slot 0 of its bucket with the line's move and age 0; one line chosen at random is
// stored last, so its moves win where lines meet.
#pragma once

#include "board/board.h"

inline constexpr int MaxBookLine = 64;

// Loads the book file into the table; true when it was read completely and correctly.
bool LoadBook(const char* fileName);
// Checks and stores one line from the current position; the position is unchanged afterwards.
bool ReplayBookLine(const Move* moves, int length);

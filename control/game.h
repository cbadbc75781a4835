// The game core that both protocols share: setting up a game (position, table, book), the game's
// moves and takebacks, the book's move, and the search of the engine's move. Nothing here writes
// to the interface; each protocol formats what these return.
#pragma once

#include <cstdint>

#include "control/engine.h"

// Set when the engine's last move came from the book: the first searched move after it gets more
// time (MoveTimeFor).
extern bool InBookFlag;

// What a set-up did.
enum SetUpResult {
  SetUpRefused = 0,  // the text is no position: nothing changed
  SetUpDone,
  SetUpNoBook,  // set up, but the book asked for could not be loaded
};
// The one set-up of a new game from a FEN text, for every protocol's new game and position: the
// position with its history, a cleared table, with loadBook the opening book, and a fresh search
// state. With keepTable the table (and the entries' ages) stays as it is, and loadBook is not
// read. Converts to false only when refused.
SetUpResult SetBoard(const char* text, bool loadBook, bool keepTable = false);
// Plays a game move on the board and the game snapshot; false for 0 or when the game is too long.
bool PlayGameMove(Move move);
// Takes back the last `plies` game moves, book state included; false when fewer were played.
bool TakeBackGame(int plies);
// The book's move for the game position, 0 when the book has none; a move found marks the game
// as in the book (InBookFlag).
Move BookMove();

// The book a set-up loads: Tovrel.book in the working folder when there is one, else the
// installed book (InstalledBook, in the data folder of the build's prefix).
extern const char InstalledBook[];
const char* BookToLoad();

// Searches the game position for the engine's move under the limits (RunSearch), as the first
// searched move after the book when the last move came from it; raises the entries' age after it.
SearchResult SearchMove(const SearchLimits& limits, LineJudge judge);

// The xboard mode (protocol version 2): the handshake, the command loop and the engine's moves.
#pragma once

#include <string>

// The xboard handshake, answering the interface's first word: the feature lines, the engine
// thread, the tables and a playable position. Always true.
bool Initialise(const std::string& firstWord);
// The handshake, then the interface's commands word by word until "quit" or the end of input.
int CommandLoop(const std::string& firstWord);
// The engine's game move: a book move, or a search under the game's limits, announced with its
// result claims. A command during the search that ends the game (quit, force, new, result,
// setboard, the end of input) stops it without a move; "?" asks for the move at once. After
// "hard" the engine then thinks on the opponent's time, on the reply it expects, and answers that
// reply with the same search.
void EngineMove();
// Tells the interface that a set-up found no book.
void ReportMissingBook();

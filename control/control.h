// Protocol and game control: the program's start, the two protocols (xboard and UCI) over one game
// core, the engine thread, the limits and time of a search, the line queue of standard input; and
// the bench that `tovrel bench` and tovrel-bench run.
//
// Owns: the engine state and the signals between the threads, the game's limits and clock,
// standard input. Uses: every folder below it (book/, search/, movegen/, eval/, board/, base/).
//
// Two threads: the main thread reads commands, keeps the clock and writes everything the GUI
// sees but the thinking output; the engine thread searches while EngineState is Thinking and
// parks otherwise. The log is the one resource both threads write, one whole line at a time.
//
// The rooms, bottom-up:
//   input.h     the line queue: words and lines for the command loops, judged lines for the waits
//   limits.h    the limits of a search, as both protocols fill them, and the time of a move
//   engine.h    the engine thread, its states and signals, and the life of one search
//   game.h      the game core: set-up, game moves, takebacks, the book's move, the engine's search
//   thinking.h  each protocol's line for an iteration
//   xboard.h    the xboard mode: handshake, command words, announcements and result claims
//   uci.h       the UCI mode
// Each protocol only reads its commands into the core's calls and formats what comes back.
#pragma once

#include "control/engine.h"
#include "control/game.h"
#include "control/input.h"
#include "control/limits.h"
#include "control/thinking.h"
#include "control/uci.h"
#include "control/xboard.h"

// What both protocols do first: SIGINT ignored, the log opened (and emptied), unbuffered standard
// input and output.
void StartProcess();
// The engine: reads the first word; "uci" runs the UCI mode until the end, any other word the
// xboard mode.
int RunProtocol();

// The bench of tovrel-bench and `tovrel bench`: the command's words are at most one depth of at
// least 2 (default 7). Prints every position's best move, score and nodes, then the node total,
// the time and the nodes per second. Returns the exit status: 0, 1 when a position is refused,
// 2 with a usage line naming `name` for any other words.
int BenchCommand(const char* name, int count, char* const* words);

// Protocol and game control: start-up, the log, the command loop, the engine thread, game moves
// and move notation.
//
// Two threads: the main thread reads commands, keeps the clock and writes everything the GUI
// sees; the engine thread searches while EngineState is Thinking and parks otherwise. Ownership of
// the position, ply stack, table and result passes to the engine thread while it thinks and
// back when it parks (StoppedSignal set). The log is the one resource both threads write, one
// whole line at a time.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/board.h"

// ---- Engine thread ----

enum EngineStates : uint32_t { Idle = 0, Thinking = 1, Waiting = 3, Quitting = 4 };
extern std::atomic<uint32_t> EngineState;

void StopEngine();
void StartEngine();
void EndThinking();
// Releases the engine thread from its park inside ThinkHandler and waits until it has parked for
// the current state, so that a command read next never finds it on its way between the two.
void ReleaseEngine();
// Creates the signals and starts the engine thread; JoinEngineThread waits for it to end.
void CreateEngineThread();
void JoinEngineThread();
// Waits for the engine thread to park, at most ms milliseconds; true when it parked.
bool WaitStopped(uint32_t ms);

// ---- Game ----

extern uint32_t MovesPerControl;
extern uint32_t IncrementMs;
extern uint32_t MoveBudgetMs;
extern uint32_t ClockMs;  // the engine's remaining time from the last "time" command
extern bool InBookFlag;
extern uint32_t FixedMoveMs;  // "st": the same time for every move, 0 when the clock decides

// Budget arithmetic of "time", of the first move out of the book and of the fail-low extra time.
uint32_t BudgetForClock(int centiseconds);
uint32_t BudgetOutOfBook(uint32_t budget);
uint32_t ExtraTimeMs();
// The time control of "level": moves per control (0 for all: 40) and the increment in seconds,
// fractions allowed.
void SetLevel(const char* moves, const char* increment);

// "st": seconds for every move, 0 to let the clock decide again.
void SetMoveTime(int seconds);

// Sets up a new game from a FEN text: the position (SetUpPosition, which may refuse it: false,
// nothing changed), a cleared table and, with loadBook, the opening book.
bool SetBoard(const char* text, bool loadBook);
// Plays a game move on the board and the game snapshot; false for 0 or when the game is too long.
bool PlayGameMove(Move move);
// Takes back the last `plies` game moves, book state included; false when fewer were played.
bool TakeBackGame(int plies);
// Waits at most ms milliseconds for the engine thread to park, reading the interface's input
// meanwhile; true when "?" asked for the move at once.
bool AwaitEngine(uint32_t ms);
void EngineMove();

bool Initialise();
int CommandLoop();

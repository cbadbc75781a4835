// Protocol and game control: start-up, the command loop, the engine thread, the time budget,
// set-up of a game with table and book (and where the book file is found), game moves, takebacks
// and result claims; and the bench that `tovrel bench` and tovrel-bench run.
//
// Owns: the engine state and the signals between the threads, the clock and the time control,
// standard input. Uses: every folder below it (book/, search/, movegen/, eval/, board/, base/).
//
// Two threads: the main thread reads commands, keeps the clock and writes everything the GUI
// sees; the engine thread searches while EngineState is Thinking and parks otherwise. Ownership of
// the position, ply stack, table and result passes to the engine thread while it thinks and
// back when it parks (StoppedSignal set). The log is the one resource both threads write, one
// whole line at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "board/board.h"

// ---- Engine thread ----

enum EngineStates : uint32_t { Idle = 0, Thinking = 1, Waiting = 3, Quitting = 4 };
extern std::atomic<uint32_t> EngineState;

// Ends the search at its next poll and waits until the engine thread has parked.
void StopEngine();
// Starts the engine thread on EngineState and waits for its acknowledgement.
void StartEngine();
// After the move's budget: lets a failing-low iteration run up to extraMs more, then stops the
// search and waits until the engine thread has parked.
void EndThinking(uint32_t extraMs);
// Releases the engine thread from its park inside ThinkHandler and waits until it has parked for
// the current state, so that a command read next never finds it on its way between the two.
void ReleaseEngine();
// Creates the signals and starts the engine thread; JoinEngineThread waits for it to end, and
// EndEngineThread stops any search, has the thread end and waits for it (state Quitting).
void CreateEngineThread();
void JoinEngineThread();
void EndEngineThread();
// Waits for the engine thread to park, at most ms milliseconds; true when it parked.
bool WaitStopped(uint32_t ms);

// ---- Time use ----

extern uint32_t MovesPerControl;
extern uint32_t IncrementMs;
extern uint32_t MoveBudgetMs;
extern uint32_t ClockMs;      // the engine's remaining time from the last "time" command
extern uint32_t FixedMoveMs;  // "st": the same time for every move, 0 when the clock decides

// The clock of "time T" (centiseconds; negative counts as empty) in milliseconds.
uint32_t ClockMsOf(int centiseconds);
// The budget of a move for the clock of "time": the clock less a margin, spread evenly over a
// control, plus the increment; at most a third of the clock.
uint32_t BudgetForClock(int centiseconds, uint32_t movesPerControl, uint32_t incrementMs);
// The first searched move after the book: three budgets, at most movesPerControl / 10 of them,
// at most a third of the clock.
uint32_t BudgetOutOfBook(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs);
// The budget of "st": the fixed time, at most a third of a known clock.
uint32_t FixedBudget(uint32_t fixedMs, uint32_t clockMs);
// Extra time for an iteration failing low when the budget ran out: none for budgets of 2 s or
// less, else movesPerControl budgets halved, at most half of what the budget leaves of the clock.
uint32_t ExtraTimeMs(uint32_t budget, uint32_t movesPerControl, uint32_t clockMs);
// The budget of the engine's next move from the clock settings above (the first move out of the
// book gets more; a fixed time per move overrides the clock), and its fail-low extra time.
uint32_t GameMoveBudget(uint32_t& extraMs);
// The time control of "level": moves per control (0 for all: 40) and the increment in seconds,
// fractions allowed. It ends a fixed time per move.
void SetLevel(const char* moves, const char* increment);
// "st": seconds for every move, fractions allowed; 0 lets the clock decide again.
void SetMoveTime(const char* seconds);

// ---- Game ----

extern bool InBookFlag;

// Sets up a new game from a FEN text: the position (SetUpPosition, which may refuse it: false,
// nothing changed), a cleared table and, with loadBook, the opening book.
bool SetBoard(const char* text, bool loadBook);
// Plays a game move on the board and the game snapshot; false for 0 or when the game is too long.
bool PlayGameMove(Move move);
// Takes back the last `plies` game moves, book state included; false when fewer were played.
bool TakeBackGame(int plies);
// What a line of input that arrives while the engine searches asks of the search.
enum class LineAction {
  Keep,     // nothing now: the line runs as usual after the search
  Drop,     // nothing: the line has been dealt with already (answered at once)
  MoveNow,  // stop and play the best move found so far; the line is dropped
  Abort,    // stop and play no move; the line runs after the search
};
// A protocol's judgement of such a line (without its line feed and outer blanks).
using LineReader = LineAction (*)(const std::string& line);
// Waits at most ms milliseconds for the engine thread to park, handing every line of input that
// arrives meanwhile to the reader. Returns MoveNow or Abort when a line (or the end of input,
// Abort) asked for it; otherwise Keep.
LineAction AwaitEngine(uint32_t ms, LineReader reader);
// Once the engine thread has parked by itself, waits for a line that stops the search (MoveNow or
// Abort, the end of input counting as Abort), handing every line to the reader as AwaitEngine does.
LineAction AwaitStopLine(LineReader reader);
// Has the engine thread search for at most budgetMs, and extraMs more for an iteration failing
// low, or until a line of input stops it (AwaitEngine); the thread is parked inside its think
// handler on return, so the result can be read. Returns what stopped the search early, or Keep.
LineAction ThinkFor(uint32_t budgetMs, uint32_t extraMs, LineReader reader);
// The engine's game move: a book move, or a search under the move's budget, announced with its
// result claims. A command during the search that ends the game (quit, force, new, result,
// setboard, the end of input) stops it without a move.
void EngineMove();
// The xboard mode's judgement of a line of input during a game search: "?" asks for the move
// now; the commands above abort the move; everything else waits for the move.
LineAction ReadXboardLine(const std::string& line);

// The xboard thinking line of an iteration (the search's ReportIteration in xboard mode).
void PrintXboardThinking(uint32_t depth, int score, Move first);

// What both protocols do first: SIGINT ignored, unbuffered standard input and output.
void StartProcess();
// Creates the engine thread and fills the precomputed tables; the table is left to the protocol.
void StartEngineThread();
// The xboard handshake, answering the interface's first word.
bool Initialise(const std::string& firstWord);
// Reads the first word: "uci" runs the UCI loop until the end, any other word the xboard one.
int CommandLoop();

// ---- Book file and bench ----

// The installed engine's book: Tovrel.book in the data folder of the build's prefix.
extern const char InstalledBook[];
// The book a set-up loads: Tovrel.book in the working folder when there is one, else the
// installed book.
const char* BookToLoad();

// The bench of tovrel-bench and `tovrel bench`: the command's words are at most one depth of at
// least 2 (default 7). Prints every position's best move, score and nodes, then the node total,
// the time and the nodes per second. Returns the exit status: 0, 1 when a position is refused,
// 2 with a usage line naming `name` for any other words.
int BenchCommand(const char* name, int count, char* const* words);

// ---- UCI mode ----

// The UCI mode, after its first word "uci": answers it and runs its commands until "quit" or the
// end of input.
int UciLoop();
// The UCI info line of an iteration (the search's ReportIteration in UCI mode).
void PrintUciInfo(uint32_t depth, int score, Move first);

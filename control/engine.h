// The engine thread: its states, the signals that hand control between it and the main thread,
// and the life of one search (start, wait, stop), which both protocols share.
//
// The engine thread searches while EngineState is Thinking and parks otherwise. Ownership of the
// position, ply stack, table and result passes to it while it thinks and back when it parks
// (StoppedSignal set). What the engine does between searches (the xboard mode's force mode, for
// one) is the protocol's business.
#pragma once

#include <atomic>
#include <cstdint>

#include "control/input.h"
#include "control/limits.h"

enum EngineStates : uint32_t { Parked = 0, Thinking = 1, Quitting = 4 };
extern std::atomic<uint32_t> EngineState;

// Switches to Parked, ends any search at its next poll and waits until the engine thread has parked.
void StopEngine();
// Starts the engine thread on EngineState and waits for its acknowledgement.
void StartEngine();
// Releases the engine thread from its park inside the think handler and waits until it has
// parked for the current state, so that a command read next never finds it between the two.
void ReleaseEngine();
// Creates the signals and starts the engine thread; JoinEngineThread waits for it to end, and
// EndEngineThread stops any search, has the thread end and waits for it (state Quitting).
void CreateEngineThread();
// The start-up of both protocols: the engine thread, parked, the tables and the helper
// threads of SearchThreads.
void StartCore();
void JoinEngineThread();
void EndEngineThread();
// Waits for the engine thread to park, at most ms milliseconds; true when it parked.
bool WaitStopped(uint32_t ms);

// ---- One search ----

// Starts the search of the game position under the limits; with timeUp the search ends after
// its first iteration. Its time, and the thinking output's, counts from `start`, when the command
// that asked for it arrived. Every queued line of input is judged again by this search.
void StartSearch(const SearchLimits& limits, bool timeUp, SearchClock::time_point start);
// What the search of a move gives: what it found (SearchOutcome: move, ponder move, score, depth,
// mate), and what stopped it early (Keep when nothing did; no move is to be played after Abort).
struct SearchResult : SearchOutcome {
  LineAction stoppedBy = LineAction::Keep;
};
// The one way into and out of a search of the game position: starts it under the limits, waits
// for it as they say (on the opponent's time until the ponder hit; then the move's time, from
// MoveTimeFor, and once it is spent the rest of an iteration failing low (extra time) or of the
// first iteration; then under "infinite" a line that stops it), judging every line of input
// meanwhile, and returns what it found with the engine thread parked. A line that asks to stop
// ends the search at once. The limits are read again at a ponder hit, so a judge may bring their
// clock up to date while the engine ponders. firstOutOfBook: the first searched move after the
// book, which gets more time.
SearchResult RunSearch(const SearchLimits& limits, bool firstOutOfBook, LineJudge judge);
// Stops a search that runs without a wait (analysis) and parks the engine thread.
void StopSearch();

// The engine thread, its states and the three signals that hand control between the threads, and
// the life of one search.
//
// A signal is an event: a flag under a mutex with a condition variable. Setting and waiting take
// the mutex, so everything one thread wrote before setting a signal is visible to the thread that
// returns from waiting for it. An automatic-reset signal is consumed by the wait that sees it; a
// manual-reset one stays set until cleared.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "control/engine.h"
#include "search/search.h"

std::atomic<uint32_t> EngineState{Parked};

namespace {

struct Signal {
  std::mutex lock;
  std::condition_variable changed;
  bool set;
  bool autoReset;
};

Signal StartSignal{{}, {}, false, true};
Signal StartedSignal{{}, {}, false, true};
Signal StoppedSignal{{}, {}, false, false};
std::thread EngineThreadHandle;
// When the command that asked for the current search arrived: its time counts from then.
SearchClock::time_point SearchStart;
// What the last search found, written by the engine thread before it parks.
SearchOutcome Outcome;

void SetSignal(Signal& signal) {
  std::lock_guard<std::mutex> hold(signal.lock);
  signal.set = true;
  signal.changed.notify_all();
}

void ClearSignal(Signal& signal) {
  std::lock_guard<std::mutex> hold(signal.lock);
  signal.set = false;
}

// Waits until the signal is set, at most ms milliseconds unless ms is NoTimeLimit; true when set.
bool WaitSignal(Signal& signal, uint32_t ms) {
  std::unique_lock<std::mutex> hold(signal.lock);
  auto isSet = [&signal] { return signal.set; };
  if (ms == NoTimeLimit)
    signal.changed.wait(hold, isSet);
  else if (!signal.changed.wait_for(hold, std::chrono::milliseconds(ms), isSet))
    return false;
  if (signal.autoReset) signal.set = false;
  return true;
}

// The park: StoppedSignal tells the main thread that the engine thread holds nothing.
void ParkHandler() {
  SetSignal(StoppedSignal);
  WaitSignal(StartSignal, NoTimeLimit);
  ClearSignal(StoppedSignal);
}

// Parks inside the handler after the search, so that the main thread reads the result and then
// releases the thread with its own StartEngine.
void ThinkHandler() {
  // Neither a status request nor the clock right after the start may see the previous search's
  // figures.
  ProgressDepth = 0;
  ProgressNodes = 0;
  CompletedDepth = 0;
  TakeSharedGame();
  SetSignal(StartedSignal);
  Outcome = ThinkOnThreads(SearchStart);
  ParkHandler();
  SetSignal(StartedSignal);
}

void EngineThread() {
  for (;;) {
    uint32_t state = EngineState;
    if (state == Thinking)
      ThinkHandler();
    else if (state != Quitting)
      ParkHandler();
    if (EngineState == Quitting) {
      SetSignal(StartedSignal);
      return;
    }
  }
}

// How often a wait for the engine looks for input: the delay before "?" or "stop" takes effect.
inline constexpr uint32_t InputPollMs = 5;

// Waits at most ms milliseconds (NoTimeLimit: without limit) for the engine thread to park,
// judging every line of input meanwhile. Returns MoveNow, Abort or PonderHit when a line (or the
// end of input, Abort) asked for it; otherwise Keep, when the engine parked or the time ran out.
LineAction AwaitEngine(uint32_t ms, LineJudge judge) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    LineAction asked = JudgeNewLines(judge);
    if (asked != LineAction::Keep) return asked;
    if (EndStopsSearch()) return LineAction::Abort;
    uint32_t slice = NoTimeLimit;
    if (ms != NoTimeLimit) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return LineAction::Keep;
      slice = uint32_t(left.count());
    }
    bool listening = InputToJudge();
    if (WaitStopped(listening ? std::min(slice, InputPollMs) : slice)) return LineAction::Keep;
    if (listening) AwaitInput(0);
  }
}

// With the engine thread parked, waits for a line that ends the wait (MoveNow, Abort or
// PonderHit, the end of input counting as Abort), judging every line as AwaitEngine does.
LineAction AwaitStopLine(LineJudge judge) {
  for (;;) {
    LineAction asked = JudgeNewLines(judge);
    if (asked != LineAction::Keep) return asked;
    if (EndStopsSearch()) return LineAction::Abort;
    AwaitInput(-1);
  }
}

// Milliseconds from `start` until `ms` after it, 0 once that has passed.
uint32_t MsLeft(SearchClock::time_point start, uint32_t ms) {
  auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SearchClock::now() - start).count();
  return ms - uint32_t(std::clamp<int64_t>(spent, 0, ms));
}

// The budget is spent: the search ends after the iteration under way. An iteration failing low
// may take the extra time to finish; a search that has not completed its first iteration may
// finish it while the first iteration's time lasts, and is stopped then. Input is judged all the
// while.
LineAction EndThinking(const MoveTime& time, SearchClock::time_point start, LineJudge judge) {
  TimeUpFlag = 1;
  if (FailLowFlag && time.extraMs > 0) {
    LogLine("-M: FL - Extra time");
    LineAction asked = AwaitEngine(time.extraMs, judge);
    if (asked != LineAction::Keep) return asked;
  }
  if (CompletedDepth == 0) {
    LineAction asked = AwaitEngine(MsLeft(start, time.firstIterationMs), judge);
    if (asked != LineAction::Keep || WaitStopped(0)) return asked;
  }
  StopFlag = 1;
  return AwaitEngine(NoTimeLimit, judge);
}

}  // namespace

void StopEngine() {
  EngineState = Parked;
  TimeUpFlag = 1;
  StopFlag = 1;
  WaitSignal(StoppedSignal, NoTimeLimit);
}

void StartEngine() {
  SetSignal(StartSignal);
  WaitSignal(StartedSignal, NoTimeLimit);
}

void ReleaseEngine() {
  StartEngine();
  WaitSignal(StoppedSignal, NoTimeLimit);
}

void CreateEngineThread() {
  ClearSignal(StartSignal);
  EngineState = Parked;
  ClearSignal(StoppedSignal);
  ClearSignal(StartedSignal);
  EngineThreadHandle = std::thread(EngineThread);
}

void StartCore() {
  CreateEngineThread();
  InitTables();
  MatchHelpers();
  StopEngine();
}

void JoinEngineThread() {
  if (EngineThreadHandle.joinable()) EngineThreadHandle.join();
}

void EndEngineThread() {
  StopEngine();
  EngineState = Quitting;
  StartEngine();
  JoinEngineThread();
  EndHelpers();
}

bool WaitStopped(uint32_t ms) { return WaitSignal(StoppedSignal, ms); }

void StartSearch(const SearchLimits& limits, bool timeUp, SearchClock::time_point start) {
  AwaitHelpers();
  StopFlag = 0;
  SearchStart = start;
  SetSearchBounds(limits);
  TimeUpFlag = timeUp;
  ShareGame();
  StartJudging();
  EngineState = Thinking;
  StartEngine();
}

namespace {

// A search on the opponent's time waits without limit for the ponder hit, also when it has ended
// by itself; returns what ended the wait.
LineAction AwaitPonderHit(LineJudge judge) {
  LineAction asked = AwaitEngine(NoTimeLimit, judge);
  return asked == LineAction::Keep ? AwaitStopLine(judge) : asked;
}

// Waits for the search of the engine's move: the move's time, and once it is spent the rest of an
// iteration failing low or of the first one; then under "infinite" a line that stops it. Returns
// what stopped it early, or Keep.
LineAction AwaitSearch(const SearchLimits& limits, const MoveTime& time, LineJudge judge) {
  LineAction asked = AwaitEngine(time.limited ? MsLeft(SearchStart, time.budgetMs) : NoTimeLimit, judge);
  if (asked == LineAction::Keep && !WaitStopped(0)) asked = EndThinking(time, SearchStart, judge);
  // Under "infinite" the result waits for a stop, also when the search has ended by itself.
  if (asked == LineAction::Keep && limits.infinite) asked = AwaitStopLine(judge);
  return asked;
}

}  // namespace

SearchResult RunSearch(const SearchLimits& limits, bool firstOutOfBook, LineJudge judge) {
  const SearchClock::time_point start = SearchClock::now();
  // The move's time, worked out here alone: a ponder search has none until the ponder hit, and
  // then the clock as it is by then (the interface may have sent it meanwhile), counted from the
  // start of the search, pondering included. A budget of 0 ends the search after its first
  // iteration.
  MoveTime time = limits.ponder ? MoveTime{false, 0, 0} : MoveTimeFor(limits, firstOutOfBook);
  StartSearch(limits, time.limited && time.budgetMs == 0, start);
  LineAction asked = LineAction::Keep;
  if (limits.ponder) {
    asked = AwaitPonderHit(judge);
    if (asked == LineAction::PonderHit) {
      time = MoveTimeFor(limits, firstOutOfBook);
      asked = LineAction::Keep;
    }
  }
  if (asked == LineAction::Keep) asked = AwaitSearch(limits, time, judge);
  if (asked != LineAction::Keep) StopEngine();
  SearchResult result;
  static_cast<SearchOutcome&>(result) = Outcome;
  result.stoppedBy = asked;
  EngineState = Parked;
  ReleaseEngine();
  return result;
}

void StopSearch() {
  StopEngine();
  ReleaseEngine();
}

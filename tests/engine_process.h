// Runs the built engine as a child process, for protocol tests.
//
//   EngineRun run = RunEngine({{"xboard\nnew\ngo\n", "move "}, {"quit\n"}});
//   EXPECT_TRUE(HasLine(run.output, "feature done=1"));
//
// Each run gets a fresh temporary directory as its working directory, so Tovrel.log and
// Tovrel.book belong to that run alone; options.files are written there before the engine
// starts (for instance {{"Tovrel.book", bytes}}). The steps are written to the engine's standard
// input in order. A step with `delayMs` first lets that much time pass (reading the engine's output
// meanwhile). After its text, a step with `interrupt` sends SIGINT, and a step with a
// non-empty `expect` waits until a whole line of standard output that begins with `expect`
// appears after the line matched by the previous wait, so that the next step is sent only once
// the engine has answered. Standard input is closed after the last step (unless
// options.closeInput is false) and the engine is given until the deadline to exit.
// options.timeoutMs bounds the whole run: when it passes, the engine is killed and timedOut set,
// so a hanging engine fails the test instead of hanging it. The engine's standard error is
// passed through to the test's.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

// A build that searches several times slower than the timings of some tests assume: a sanitizer
// build, or the checking build of `make debug` (unoptimised, the whole position tested after
// every move made and taken back).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TOVREL_CHECKS)
inline constexpr bool SlowBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SlowBuild = true;
#else
inline constexpr bool SlowBuild = false;
#endif
#else
inline constexpr bool SlowBuild = false;
#endif

struct EngineStep {
  std::string text;         // written to the engine's standard input
  std::string expect = "";  // if not empty, wait for an output line beginning with this
  bool interrupt = false;
  int delayMs = 0;  // waited before the text is written
};

struct EngineOptions {
  bool closeInput = true;
  int timeoutMs = 30000;
  std::vector<std::pair<std::string, std::string>> files;  // name and contents
  std::vector<std::string> arguments;                       // the engine's command line after its name
};

struct EngineRun {
  std::string output;  // everything the engine wrote to standard output
  std::string log;     // Tovrel.log after the engine ended
  int exitCode = -1;   // the exit status, or 128 + signal number when killed by a signal
  bool timedOut = false;
  std::vector<long long> answerMs;  // for each step with an `expect`: ms from its text to the line
};

EngineRun RunEngine(const std::vector<EngineStep>& steps, const EngineOptions& options = {});

// The lines of a text, without their line feeds.
std::vector<std::string> SplitLines(const std::string& text);
// True when the text holds a line equal to `line`.
bool HasLine(const std::string& text, const std::string& line);
// The engine's moves in its output, in order, without the "move " in front.
std::vector<std::string> EngineMoves(const std::string& output);
// The lines of a text that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
// True when the text holds these lines one right after the other.
bool HasRun(const std::string& text, const std::vector<std::string>& run);
// The hash-key lines that every game move leaves in the log.
size_t GameMovesLogged(const std::string& log);
// A whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

inline void ExpectCleanExit(const EngineRun& run) {
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0);
}

// A clock for game tests: 100 ms a move, enough for a few iterations.
inline const std::string ShortClock = "level 40 0:05 0\ntime 500\notim 500\n";

/*
 * Drives a child process through pipes and gathers what it printed, logged and returned, then
 * offers small text helpers for checking the result. RunEngine creates a directory, spawns the
 * child there, and for each step writes text and optionally waits for an answer. Everything read
 * accumulates in one buffer, which later waits scan by offset. One deadline, fixed before the
 * spawn, bounds the polling of output and the wait for exit. Finish must run after a successful
 * spawn, since it reaps the child and closes the remaining pipe ends.
 */
#include "tests/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

struct Child {
  pid_t pid = -1;
  int input = -1;   // the engine's standard input, written by the test
  int output = -1;  // the engine's standard output, read by the test
  Clock::time_point deadline;
  std::string out;
  bool exited = false;
  int status = 0;
};

// mkdtemp replaces the six X's inside the string's own buffer, so the same string then holds the
// real path. An empty result means failure.
std::string MakeRunDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tovrel-run-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

void WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary);
  file << contents;
}

bool Spawn(Child& child, const std::string& directory, const std::vector<std::string>& arguments) {
  std::vector<char*> argv{const_cast<char*>(TOVREL_BINARY)};
  // The pointers borrow from `arguments`, which must stay alive until execv has run.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int toEngine[2], fromEngine[2];
  if (pipe(toEngine) != 0) return false;
  if (pipe(fromEngine) != 0) return false;
  child.pid = fork();
  if (child.pid == 0) {
    dup2(toEngine[0], 0);
    dup2(fromEngine[1], 1);
    // The child must drop its copy of toEngine[1]: while it held a writing end of its own input,
    // it would never see end of input.
    close(toEngine[0]), close(toEngine[1]), close(fromEngine[0]), close(fromEngine[1]);
    if (chdir(directory.c_str()) == 0) execv(TOVREL_BINARY, argv.data());
    // A failed chdir or execv surfaces as exit code 127; _exit skips the exit handlers and stream
    // flushing inherited from the test process.
    _exit(127);
  }
  close(toEngine[0]);
  // Without this close the parent would itself keep the output pipe open, and read would never
  // report its end.
  close(fromEngine[1]);
  child.input = toEngine[1];
  child.output = fromEngine[0];
  return child.pid > 0;
}

int MsLeft(const Child& child) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(child.deadline - Clock::now());
  // Clamped to zero because poll takes a negative timeout as waiting without limit.
  return left.count() > 0 ? int(left.count()) : 0;
}

// Reads what the engine has written, waiting at most until the deadline; false at end of output
// or when the deadline has passed.
bool ReadSome(Child& child) {
  pollfd wanted{child.output, POLLIN, 0};
  if (poll(&wanted, 1, MsLeft(child)) <= 0) return false;
  char chunk[4096];
  ssize_t got = read(child.output, chunk, sizeof chunk);
  if (got <= 0) return false;
  child.out.append(chunk, size_t(got));
  return true;
}

// Waits for a complete output line beginning with `expect` at or after `from`; returns the offset
// just past it, or npos.
size_t AwaitLine(Child& child, const std::string& expect, size_t from) {
  // Text already buffered is searched before reading more, so an answer that arrived during a
  // pause still counts. An unfinished last line is scanned again once more output arrives.
  for (;;) {
    for (size_t start = from; start < child.out.size();) {
      size_t end = child.out.find('\n', start);
      if (end == std::string::npos) break;
      if (child.out.compare(start, expect.size(), expect) == 0) return end + 1;
      start = end + 1;
    }
    if (!ReadSome(child)) return std::string::npos;
  }
}

// Lets `ms` milliseconds pass, reading the engine's output meanwhile so that it never blocks on a
// full pipe; the run's deadline ends the pause early.
void Pause(Child& child, int ms) {
  // With 200 ms left of the run, a 500 ms pause lasts 200 ms. ReadSome sees only the shortened
  // deadline, which is restored afterwards.
  Clock::time_point until = std::min(child.deadline, Clock::now() + std::chrono::milliseconds(ms));
  Clock::time_point deadline = child.deadline;
  child.deadline = until;
  while (MsLeft(child) > 0)
    if (!ReadSome(child)) usleep(1000);
  child.deadline = deadline;
}

void WriteAll(Child& child, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t put = write(child.input, text.data() + done, text.size() - done);
    if (put <= 0) return;  // the engine has closed its input
    done += size_t(put);
  }
}

// Collects the rest of the output and the exit status; kills the engine at the deadline.
void Finish(Child& child, EngineRun& run) {
  // Output is drained before waiting for the exit, because a child blocked on a full pipe could
  // not end.
  while (ReadSome(child)) {
  }
  for (;;) {
    // WNOHANG keeps this a polling loop, so the deadline can still be checked between attempts.
    if (waitpid(child.pid, &child.status, WNOHANG) == child.pid) break;
    if (MsLeft(child) == 0) {
      run.timedOut = true;
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &child.status, 0);
      break;
    }
    usleep(2000);
  }
  if (child.input >= 0) close(child.input);
  close(child.output);
  // A child ended by SIGKILL, signal 9, gives 137.
  run.exitCode = WIFEXITED(child.status) ? WEXITSTATUS(child.status) : 128 + WTERMSIG(child.status);
}

}  // namespace

EngineRun RunEngine(const std::vector<EngineStep>& steps, const EngineOptions& options) {
  EngineRun run;
  signal(SIGPIPE, SIG_IGN);  // an engine that ends early must not take the test with it
  std::string directory = MakeRunDirectory();
  // The untouched result has exitCode -1, so ExpectCleanExit fails on it.
  if (directory.empty()) return run;
  for (const auto& [name, contents] : options.files) WriteFile(directory + "/" + name, contents);
  Child child;
  child.deadline = Clock::now() + std::chrono::milliseconds(options.timeoutMs);
  if (Spawn(child, directory, options.arguments)) {
    size_t matched = 0;
    for (const EngineStep& step : steps) {
      if (step.delayMs > 0) Pause(child, step.delayMs);
      const Clock::time_point written = Clock::now();
      WriteAll(child, step.text);
      if (step.interrupt) kill(child.pid, SIGINT);
      // Steps without `expect` add nothing to answerMs, so its indices count waiting steps only.
      if (step.expect.empty()) continue;
      matched = AwaitLine(child, step.expect, matched);
      // The remaining steps are dropped, but Finish still collects output and status.
      if (matched == std::string::npos) break;
      run.answerMs.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - written).count());
    }
    // The -1 stops Finish from closing the descriptor a second time.
    if (options.closeInput) close(child.input), child.input = -1;
    Finish(child, run);
  }
  run.output = child.out;
  run.log = ReadFile(directory + "/Tovrel.log");
  std::filesystem::remove_all(directory);
  return run;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // "a\n\nb\n" gives "a", "" and "b": blank lines stay, and the final line feed adds no extra
  // entry.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> EngineMoves(const std::string& output) {
  std::vector<std::string> moves;
  for (const std::string& line : SplitLines(output))
    if (line.rfind("move ", 0) == 0) moves.push_back(line.substr(5));
  return moves;
}

bool HasLine(const std::string& text, const std::string& line) {
  for (const std::string& each : SplitLines(text))
    if (each == line) return true;
  return false;
}

std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
  std::vector<std::string> found;
  for (const std::string& line : SplitLines(text))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

bool HasRun(const std::string& text, const std::vector<std::string>& run) {
  std::vector<std::string> lines = SplitLines(text);
  // An empty `run` is found in any text that has at least one line.
  return std::search(lines.begin(), lines.end(), run.begin(), run.end()) != lines.end();
}

size_t GameMovesLogged(const std::string& log) {
  size_t count = 0;
  // Counts lines made only of lowercase hex digits and spaces, with at least one space: "1a2b 3c"
  // counts, "1a2b" and an empty line do not.
  for (const std::string& line : SplitLines(log))
    count += line.find_first_not_of("0123456789abcdef ") == std::string::npos && line.find(' ') != std::string::npos;
  return count;
}

// The interface's words: read from standard input, or first from what was read ahead.
//
// While the engine thinks about a move, the main thread still reads standard input, as far as it
// holds anything, so that a command can stop the search at once. Each line is handed whole to the
// protocol's line reader, which says what it asks of the search; the lines it keeps are read as
// usual once the search has ended, in order. A line whose line feed has not come yet is kept
// unread until it has, so a slow writer never holds up the clock.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <utility>

#include "control/control.h"
#include "control/input.h"

namespace {

// How often the wait for the engine looks for input: the delay before "?" takes effect.
inline constexpr uint32_t InputPollMs = 5;
// With the engine parked there is nothing to do but wait for input; any wait would do.
inline constexpr uint32_t IdleWaitMs = 1000;

// Characters read ahead, to be read before standard input.
std::deque<char> ReadAhead;
// The start of a line read during a search, still waiting for its line feed.
std::string PendingLine;
bool InputEnded = false;
bool ReadingAhead = false;

// A word read as an argument that turned out to be the next command, and its full length.
std::string ArgumentWord;
size_t ArgumentLength = 0;

int ReadChar() {
  if (ReadAhead.empty()) return std::getchar();
  char c = ReadAhead.front();
  ReadAhead.pop_front();
  return static_cast<unsigned char>(c);
}

void UnreadChar(int c) {
  if (c != EOF) ReadAhead.push_front(char(c));
}

// True when standard input holds something (or its end) now, or within `ms` milliseconds.
bool InputWaiting(uint32_t ms) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, int(ms)) > 0;
}

// Gives a whole line to the reader; keeps it to be read after the search unless the reader dealt
// with it. Returns what the line asks of the search.
LineAction ReadLine(LineReader reader) {
  size_t first = PendingLine.find_first_not_of(" \t\r\n"), last = PendingLine.find_last_not_of(" \t\r\n");
  std::string text = first == std::string::npos ? "" : PendingLine.substr(first, last - first + 1);
  LineAction asked = reader(text);
  if (asked == LineAction::Keep || asked == LineAction::Abort) ReadAhead.insert(ReadAhead.end(), PendingLine.begin(), PendingLine.end());
  PendingLine.clear();
  return asked;
}

// Reads what standard input holds, without waiting for more, and hands every completed line to
// the reader. Returns the strongest request of those lines: Abort over MoveNow over Keep. The end
// of input asks to stop without a move, since it will end the engine.
LineAction ReadAvailableInput(LineReader reader) {
  char chunk[4096];
  ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
  if (got <= 0) {
    InputEnded = true;
    return LineAction::Abort;
  }
  LineAction asked = LineAction::Keep;
  for (ssize_t i = 0; i < got; i++) {
    PendingLine += chunk[i];
    if (chunk[i] != '\n') continue;
    LineAction action = ReadLine(reader);
    if (action == LineAction::Abort || (action == LineAction::MoveNow && asked != LineAction::Abort)) asked = action;
  }
  return asked;
}

// The start of an unfinished line is read on by the command loop.
void KeepPendingLine() {
  ReadAhead.insert(ReadAhead.end(), PendingLine.begin(), PendingLine.end());
  PendingLine.clear();
}

}  // namespace

size_t ReadWord(std::string& word) {
  if (ArgumentLength != 0) {
    word.swap(ArgumentWord);
    return std::exchange(ArgumentLength, 0);
  }
  word.clear();
  int c;
  do c = ReadChar();
  while (c != EOF && std::isspace(c));
  size_t length = 0;
  for (; c != EOF && !std::isspace(c); c = ReadChar(), ++length)
    if (length < MaxWordLength) word += char(c);
  UnreadChar(c);
  return length;
}

void UnreadWord(const std::string& word, size_t length) {
  ArgumentWord = word;
  ArgumentLength = length;
}

std::string ReadRestOfLine(size_t maxLength) {
  std::string text;
  for (int c = ReadChar(); c != EOF; c = ReadChar()) {
    if (text.size() < maxLength) text += char(c);
    if (c == '\n') break;
  }
  return text;
}

void StartReadingAhead() { ReadingAhead = true; }

LineAction AwaitEngine(uint32_t ms, LineReader reader) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  LineAction asked = LineAction::Keep;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    uint32_t slice = uint32_t(std::min<int64_t>(left.count(), ReadingAhead && !InputEnded ? InputPollMs : ms));
    if (WaitStopped(slice)) break;
    if (ReadingAhead && !InputEnded && InputWaiting(0)) asked = ReadAvailableInput(reader);
    if (asked != LineAction::Keep) break;
  }
  KeepPendingLine();
  return asked;
}

LineAction AwaitStopLine(LineReader reader) {
  LineAction asked = LineAction::Keep;
  while (asked == LineAction::Keep) {
    if (InputEnded) return LineAction::Abort;
    if (InputWaiting(IdleWaitMs)) asked = ReadAvailableInput(reader);
  }
  KeepPendingLine();
  return asked;
}

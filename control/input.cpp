// The interface's words: read from standard input, or first from what was read ahead.
//
// While the engine thinks about a game move, the main thread still reads standard input, a line
// at a time, so that "?" can stop the search at once. Every other line is kept, in order, and read
// as usual once the engine has moved: commands sent during a search take effect after its move.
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

inline constexpr size_t MaxSetupLength = 1023;  // far beyond any FEN; the rest is read and dropped
// How often the wait for the engine looks for input: the delay before "?" takes effect.
inline constexpr uint32_t InputPollMs = 5;

// Characters read ahead, to be read before standard input.
std::deque<char> ReadAhead;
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

// True when a whole line can be read from standard input now, or within `ms` milliseconds.
bool InputWaiting(uint32_t ms) {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, int(ms)) > 0;
}

// Reads one line of standard input during a search; true when it is "?" (move now), which is not
// kept. End of input is kept too: the command loop meets it after the move.
bool ReadAheadLine() {
  std::string line;
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') line += char(c);
  if (c == EOF) InputEnded = true;
  size_t first = line.find_first_not_of(" \t\r"), last = line.find_last_not_of(" \t\r");
  if (first != std::string::npos && line.substr(first, last - first + 1) == "?") {
    LogLine("::cmd:: ?");
    return true;
  }
  ReadAhead.insert(ReadAhead.end(), line.begin(), line.end());
  if (c == '\n') ReadAhead.push_back('\n');
  return false;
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

std::string ReadRestOfLine() {
  std::string text;
  for (int c = ReadChar(); c != EOF; c = ReadChar()) {
    if (text.size() < MaxSetupLength) text += char(c);
    if (c == '\n') break;
  }
  return text;
}

void StartReadingAhead() { ReadingAhead = true; }

bool AwaitEngine(uint32_t ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    uint32_t slice = uint32_t(std::min<int64_t>(left.count(), ReadingAhead && !InputEnded ? InputPollMs : ms));
    if (WaitStopped(slice)) return false;
    if (ReadingAhead && !InputEnded && InputWaiting(0) && ReadAheadLine()) return true;
  }
}

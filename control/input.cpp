// The line queue of standard input: filled by read() as far as input goes, read by the command
// loops as words or lines, judged line by line while the engine searches.
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <deque>
#include <sstream>
#include <utility>

#include "control/input.h"

namespace {

// Whole lines, each with its line feed (the last line of the input may lack it), in order.
std::deque<std::string> Lines;
// The characters of Lines.front() that the command loop has read.
size_t Cursor = 0;
// The start of the line still waiting for its line feed.
std::string Tail;
bool InputEnded = false;
// Standard input belongs to a command loop: the waits read it only once a command loop has read
// from it, so that a program searching in-process (the tests) leaves it alone.
bool LoopReads = false;

// The queued lines that the current search has judged, counted from the front, and whether a
// line has stopped it (the lines behind that one are not its business).
size_t Judged = 0;
bool SearchStopped = false;

// Reads what standard input holds, waiting at most ms milliseconds (-1: until something comes),
// and queues every line it completes. At the end of input an unfinished line is queued as it is.
void ReadInput(int ms) {
  if (InputEnded) return;
  pollfd input{STDIN_FILENO, POLLIN, 0};
  if (poll(&input, 1, ms) <= 0) return;
  char chunk[4096];
  ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
  if (got < 0 && errno == EINTR) return;
  if (got <= 0) {
    InputEnded = true;
    if (!Tail.empty()) Lines.push_back(std::exchange(Tail, {}));
    return;
  }
  for (ssize_t i = 0; i < got; i++) {
    Tail += chunk[i];
    if (chunk[i] == '\n') Lines.push_back(std::exchange(Tail, {}));
  }
}

// A place in the queue: a line and a character of it. Places are counted from the front, the
// front line's from its start, so the reading position is {0, Cursor}.
struct Place {
  size_t line, at;
};

// The character at a place, after waiting for input as needed; EOF past the end of input.
int CharAt(Place place) {
  LoopReads = true;
  while (place.line >= Lines.size() && !InputEnded) ReadInput(-1);
  return place.line < Lines.size() ? static_cast<unsigned char>(Lines[place.line][place.at]) : EOF;
}

// True when a line is queued, after waiting for one as long as input lasts.
bool LineWaiting() { return CharAt(Place{0, Cursor}) != EOF; }

void Advance(Place& place) {
  if (++place.at < Lines[place.line].size()) return;
  place.line++;
  place.at = 0;
}

// Finds the next word without reading it: returns its full length, keeps at most MaxWordLength
// characters in word, and leaves `end` right behind it.
size_t FindWord(std::string& word, Place& end) {
  word.clear();
  end = Place{0, Cursor};
  while (CharAt(end) != EOF && std::isspace(CharAt(end))) Advance(end);
  size_t length = 0;
  for (int c = CharAt(end); c != EOF && !std::isspace(c); c = CharAt(end), ++length) {
    if (length < MaxWordLength) word += char(c);
    Advance(end);
  }
  return length;
}

std::string Trimmed(const std::string& line) {
  size_t first = line.find_first_not_of(" \t\r\n"), last = line.find_last_not_of(" \t\r\n");
  return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

}  // namespace

LineAction JudgeNewLines(LineJudge judge) {
  if (SearchStopped) return LineAction::Keep;
  Judged = std::max(Judged, size_t(Cursor > 0 ? 1 : 0));
  while (Judged < Lines.size()) {
    LineAction asked = judge(Trimmed(Lines[Judged]));
    if (asked == LineAction::Quit) {
      // The program ends with this line: what was queued before it is never answered.
      Lines.erase(Lines.begin(), Lines.begin() + std::ptrdiff_t(Judged));
      Cursor = 0;
      Judged = 1;
      SearchStopped = true;
      return LineAction::Abort;
    }
    if (asked == LineAction::Keep || asked == LineAction::Abort)
      Judged++;
    else
      Lines.erase(Lines.begin() + std::ptrdiff_t(Judged));
    if (asked == LineAction::MoveNow || asked == LineAction::Abort) SearchStopped = true;
    if (asked != LineAction::Keep && asked != LineAction::Drop) return asked;
  }
  return LineAction::Keep;
}

bool EndStopsSearch() {
  if (!LoopReads || !InputEnded || SearchStopped) return false;
  SearchStopped = true;
  return true;
}

bool InputToJudge() { return LoopReads && !SearchStopped && !InputEnded; }

void AwaitInput(int ms) { ReadInput(ms); }

size_t ReadWord(std::string& word) {
  Place end;
  size_t length = FindWord(word, end);
  Lines.erase(Lines.begin(), Lines.begin() + std::ptrdiff_t(end.line));
  Cursor = end.at;
  return length;
}

size_t PeekWord(std::string& word) {
  Place end;
  return FindWord(word, end);
}

std::string ReadRestOfLine(size_t maxLength) {
  if (!LineWaiting()) return "";
  std::string text = Lines.front().substr(Cursor, maxLength);
  Lines.pop_front();
  Cursor = 0;
  return text;
}

std::vector<std::string> WordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string WordOf(const std::string& line, size_t index) {
  std::vector<std::string> words = WordsOf(line);
  return index < words.size() ? words[index] : "";
}

void StartJudging() {
  Judged = 0;
  SearchStopped = false;
}

// Start-up and the command loop: reads the interface's words, keeps the clock, plays the
// opponent's moves and starts the engine's.
#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "control/control.h"
#include "search/search.h"

namespace {

inline constexpr size_t MaxWordLength = 255;
inline constexpr size_t MaxSetupLength = 1023;  // far beyond any FEN; the rest is read and dropped

// A word read ahead by "time" that turned out to be the next command, and its full length.
std::string PendingWord;
size_t PendingLength = 0;

// Reads the next whitespace-delimited word, keeping at most MaxWordLength characters; returns
// the word's full length, 0 at the end of input. The delimiter is left unread, so that
// "setboard" sees the blank before its text.
size_t ReadWord(std::string& word) {
  if (PendingLength != 0) {
    word.swap(PendingWord);
    return std::exchange(PendingLength, 0);
  }
  word.clear();
  int c;
  do c = std::getchar();
  while (c != EOF && std::isspace(c));
  size_t length = 0;
  for (; c != EOF && !std::isspace(c); c = std::getchar(), ++length)
    if (length < MaxWordLength) word += char(c);
  if (c != EOF) std::ungetc(c, stdin);
  return length;
}

// The rest of the line with its line feed, as far as there is one.
std::string ReadRestOfLine() {
  std::string text;
  for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    if (text.size() < MaxSetupLength) text += char(c);
    if (c == '\n') break;
  }
  return text;
}

bool StartsWith(const std::string& word, const char* command) { return word.rfind(command, 0) == 0; }

int NumberOf(const std::string& word) {
  long value = std::strtol(word.c_str(), nullptr, 10);
  return int(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// "time T" and the "otim O" that follows it; a word other than otim after T is kept as the next
// command, so that a move is never swallowed.
void Time() {
  std::string word;
  ReadWord(word);
  MoveBudgetMs = BudgetForClock(NumberOf(word));
  size_t length = ReadWord(word);
  if (StartsWith(word, "otim")) {
    ReadWord(word);
  } else {
    PendingWord = word;
    PendingLength = length;
  }
}

void Level() {
  std::string moves, base, increment;
  ReadWord(moves);
  ReadWord(base);  // the base time does not enter the budget; "time" carries the clock
  ReadWord(increment);
  SetLevel(moves.c_str(), increment.c_str());
}

void Go() {
  StopEngine();
  EngineMove();
}

void New() {
  StopEngine();
  SetBoard(StartFen, true);
  EngineState = Waiting;
}

void Force() { StopEngine(); }

void Setboard() {
  StopEngine();
  std::string text = ReadRestOfLine();
  LogLine("setboard ", text);
  if (!SetBoard(text.c_str(), true)) LogLine("-M: tellusererror Illegal position");
}

void Quit() {
  StopEngine();
  EngineState = Quitting;
  StartEngine();
  JoinEngineThread();
}

void WhiteToMove() {
  StopEngine();
  SideToMove = White;
}

void BlackToMove() {
  StopEngine();
  SideToMove = Black;
}

struct Command {
  const char* word;
  void (*run)();
};
// Matched in this order on the command word's length only, so a longer word counts too.
const Command Commands[] = {{"go", Go},       {"new", New},           {"result", New},
                            {"level", Level}, {"force", Force},       {"setboard", Setboard},
                            {"quit", Quit},   {"white", WhiteToMove}, {"black", BlackToMove}};

// An opponent's move, also in force mode: refused unless legal in the game position.
void OpponentMove(Move move, const std::string& text) {
  if (!IsLegalGameMove(move)) {
    std::printf("Illegal move: %s\n", text.c_str());
  } else if (!PlayGameMove(move)) {
    std::printf("Error (game too long): %s\n", text.c_str());
  } else if (EngineState == Waiting) {
    EngineMove();
  }
}

void RunWord(const std::string& word, size_t length) {
  if (length > MaxWordLength) {
    LogLine("::cmd:: ", word, "... (longer than 255 characters, ignored)");
    return;
  }
  LogLine("::cmd:: ", word);
  if (StartsWith(word, "time")) return Time();
  if (Move move = TextToMove(word.c_str())) return OpponentMove(move, word);
  for (const Command& command : Commands)
    if (StartsWith(word, command.word)) return command.run();
}

}  // namespace

bool Initialise() {
  std::signal(SIGINT, SIG_IGN);  // interfaces send it to engines; it must not end the game
  InBookFlag = false;
  EngineState = Waiting;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::fflush(nullptr);
  std::string word;
  ReadWord(word);
  if (!StartsWith(word, "xboard")) std::fputs("Engine works only with xboard protocol ver. 2\n", stdout);
  std::fputs("\n", stdout);
  std::printf("feature %s=%s\n", "done", "0");
  std::printf("feature %s=%s\n", "setboard", "1");
  CurPly = &PlyStack[0];
  CurPly->cur = CurPly->moves;
  CreateEngineThread();
  InitTables();
  ClearTT();
  // A playable position before the interface sends one, so that an early move or "go" is safe.
  SetBoard(StartFen, false);
  std::fputs("feature done=1\n", stdout);
  return true;
}

int CommandLoop() {
  if (!Initialise()) return 0;
  StopEngine();
  EngineState = Idle;
  std::string word;
  while (EngineState != Quitting) {
    size_t length = ReadWord(word);
    if (length == 0) {
      LogLine("-M: end of input");
      Quit();
    } else {
      RunWord(word, length);
    }
  }
  return 0;
}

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

// A word read ahead as an argument that turned out to be the next command, and its full length.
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

// A number as "%d" reads it: an optional sign, then a digit.
bool IsNumber(const std::string& word) {
  size_t digit = word[0] == '-' || word[0] == '+' ? 1 : 0;
  return digit < word.size() && std::isdigit(static_cast<unsigned char>(word[digit]));
}

// Reads a command's argument: true for a number; any other word is kept to run as the next
// command, so that a result comment such as "{Black wins on time}" never swallows a command.
bool ReadNumber(std::string& word) {
  size_t length = ReadWord(word);
  if (length != 0 && IsNumber(word)) return true;
  PendingWord = word;
  PendingLength = length;
  return false;
}

// "time T" and the "otim O" that follows it; a word other than otim after T is kept as the next
// command, so that a move is never swallowed.
void Time() {
  std::string word;
  if (!ReadNumber(word)) return;
  MoveBudgetMs = BudgetForClock(NumberOf(word));
  size_t length = ReadWord(word);
  if (StartsWith(word, "otim")) {
    ReadNumber(word);
  } else {
    PendingWord = word;
    PendingLength = length;
  }
}

// "level M B I": moves per control, base time (unused: "time" carries the clock), increment.
// Reading stops at the first word that is not a number; what is missing counts as 0.
void Level() {
  std::string words[3];
  for (std::string& word : words)
    if (!ReadNumber(word)) {
      word.clear();
      break;
    }
  SetLevel(words[0].c_str(), words[2].c_str());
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

// "white" and "black". An en-passant square belongs to the side that was to move: the other side's
// generator would take it for a capture of an empty square.
void SetSideToMove(uint32_t side) {
  StopEngine();
  if (side != SideToMove) ClearEpSquare();
  SideToMove = side;
}

void WhiteToMove() { SetSideToMove(White); }
void BlackToMove() { SetSideToMove(Black); }

struct Command {
  const char* word;
  void (*run)();
};
// Matched in this order on the command word's length only, so a longer word counts too.
const Command Commands[] = {{"go", Go},       {"new", New},           {"result", New},
                            {"level", Level}, {"force", Force},       {"setboard", Setboard},
                            {"quit", Quit},   {"white", WhiteToMove}, {"black", BlackToMove}};

// An opponent's move, also in force mode: refused unless legal in the game position.
void OpponentMove(const std::string& text) {
  Move move = TextToMove(text.c_str());
  if (move == 0) {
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
  if (IsMoveText(word.c_str())) return OpponentMove(word);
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

// Start-up and the command loop: reads the interface's words, keeps the clock, plays the
// opponent's moves, starts the engine's, and runs the analysis mode.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "control/control.h"
#include "control/input.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

bool PostFlag = false;   // "post": thinking output for game searches
bool Analysing = false;  // between "analyze" and "exit"
std::chrono::steady_clock::time_point AnalysisStart;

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
  UnreadWord(word, length);
  return false;
}

// "time T" and the "otim O" that follows it; a word other than otim after T is kept as the next
// command, so that a move is never swallowed.
void Time(const std::string&) {
  std::string word;
  if (!ReadNumber(word)) return;
  ClockMs = ClockMsOf(NumberOf(word));
  MoveBudgetMs = BudgetForClock(NumberOf(word), MovesPerControl, IncrementMs);
  size_t length = ReadWord(word);
  if (StartsWith(word, "otim"))
    ReadNumber(word);
  else
    UnreadWord(word, length);
}

// "level M B I": moves per control, base time (unused: "time" carries the clock), increment.
// Reading stops at the first word that is not a number; what is missing counts as 0.
void Level(const std::string&) {
  std::string words[3];
  for (std::string& word : words)
    if (!ReadNumber(word)) {
      word.clear();
      break;
    }
  SetLevel(words[0].c_str(), words[2].c_str());
}

// ---- Analysis: the engine thread searches the game position without limit until stopped ----

// Analysis shows its thinking and searches a root that repeats the game as any other.
void UpdateSearchSettings() {
  ShowThinking = PostFlag || Analysing;
  RootRepetitionDraws = !Analysing;
}

void StartAnalysis() {
  AnalysisStart = std::chrono::steady_clock::now();
  EngineState = Thinking;
  StartEngine();
}

// Stops the analysis search and parks the engine thread for Idle.
void StopAnalysis() {
  StopEngine();
  ReleaseEngine();
}

void EndAnalysis() {
  if (!Analysing) return;
  StopAnalysis();
  Analysing = false;
  UpdateSearchSettings();
}

// ---- Commands ----

void Go(const std::string&) {
  StopEngine();
  EngineMove();
}

void New(const std::string&) {
  StopEngine();
  SetBoard(StartFen, true);
  EngineState = Waiting;
  SetMaxDepth(DepthLimit);
  SetMoveTime("0");
}

void Force(const std::string&) { StopEngine(); }

void Setboard(const std::string&) {
  StopEngine();
  std::string text = ReadRestOfLine();
  LogLine("setboard ", text);
  if (!SetBoard(text.c_str(), true)) LogLine("-M: tellusererror Illegal position");
}

void Quit(const std::string&) {
  EndAnalysis();
  EndEngineThread();
}

// "white" and "black".
void SetSideToMove(uint32_t side) {
  StopEngine();
  SwitchSideToMove(side);
}

void WhiteToMove(const std::string&) { SetSideToMove(White); }
void BlackToMove(const std::string&) { SetSideToMove(Black); }

// An opponent's move, also in force mode: refused unless legal in the game position.
void OpponentMove(const std::string& text) {
  Move move = TextToMove(text.c_str());
  if (move == 0) {
    OutputLine("Illegal move: ", text);
  } else if (!PlayGameMove(move)) {
    OutputLine("Error (game too long): ", text);
  } else if (EngineState == Waiting) {
    EngineMove();
  }
}

void Post(const std::string&) {
  PostFlag = true;
  UpdateSearchSettings();
}

void NoPost(const std::string&) {
  PostFlag = false;
  UpdateSearchSettings();
}

// "undo" takes back one ply, "remove" two; the engine keeps its state (force mode, or waiting for
// the opponent with the same colour).
void TakeBack(const std::string& command) {
  uint32_t state = EngineState;
  StopEngine();
  int plies = command == "remove" ? 2 : 1;
  if (!TakeBackGame(plies)) OutputLine("Error (cannot undo): ", command);
  EngineState = state;
}

void Ping(const std::string&) {
  std::string number;
  if (ReadNumber(number)) OutputLine("pong ", number);
}

// "sd N": no iteration deeper than N, until "new"; a negative N is refused.
void Depth(const std::string&) {
  std::string number;
  if (ReadNumber(number) && NumberOf(number) >= 0) SetMaxDepth(uint32_t(NumberOf(number)));
}

// "st N": N seconds (fractions allowed) for every move, until "new" or "level".
void MoveTime(const std::string&) {
  std::string number;
  if (ReadNumber(number)) SetMoveTime(number.c_str());
}

void Analyze(const std::string&) {
  StopEngine();
  Analysing = true;
  UpdateSearchSettings();
  StartAnalysis();
}

// "exit" leaves the analysis in force mode.
void Exit(const std::string&) {
  if (!Analysing) return;
  EndAnalysis();
  EngineState = Idle;
}

// ".": the analysis' progress, "stat01: TIME NODES DEPTH 0 0" with the time in centiseconds.
void Status(const std::string&) {
  if (!Analysing) return;
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - AnalysisStart);
  OutputLine("stat01: ", unsigned(elapsed.count() / 10), " ", ProgressNodes.load(), " ", ProgressDepth.load(), " 0 0");
}

// What a command does while the engine analyses: runs as it is, runs on the stopped analysis,
// which then starts again on the resulting position, or nothing.
enum class DuringAnalysis { Runs, Restarts, Ignored };

struct Command {
  const char* word;
  void (*run)(const std::string& word);
  DuringAnalysis analysis;
  bool exact;         // the whole word must match; otherwise a word that begins with it counts
  bool abortsMove;    // sent while the engine thinks about its move, it stops the search at once
};
// Matched in this order. The commands of the original set match on their own length only, so a
// longer word counts too; the later ones match whole words only. The commands that abort a move
// are those after which the engine must not move: the game ends, or the engine leaves it.
const Command Commands[] = {
    {"go", Go, DuringAnalysis::Ignored, false, false},
    {"new", New, DuringAnalysis::Restarts, false, true},
    {"result", New, DuringAnalysis::Restarts, false, true},
    {"level", Level, DuringAnalysis::Runs, false, false},
    {"force", Force, DuringAnalysis::Ignored, false, true},
    {"setboard", Setboard, DuringAnalysis::Restarts, false, true},
    {"quit", Quit, DuringAnalysis::Runs, false, true},
    {"white", WhiteToMove, DuringAnalysis::Restarts, false, false},
    {"black", BlackToMove, DuringAnalysis::Restarts, false, false},
    {"post", Post, DuringAnalysis::Runs, true, false},
    {"nopost", NoPost, DuringAnalysis::Runs, true, false},
    {"undo", TakeBack, DuringAnalysis::Restarts, true, false},
    {"remove", TakeBack, DuringAnalysis::Restarts, true, false},
    {"ping", Ping, DuringAnalysis::Runs, true, false},
    {"sd", Depth, DuringAnalysis::Restarts, true, false},  // the searching thread reads the limit
    {"st", MoveTime, DuringAnalysis::Runs, true, false},
    {"analyze", Analyze, DuringAnalysis::Ignored, true, false},
    {"exit", Exit, DuringAnalysis::Runs, true, false},
    {".", Status, DuringAnalysis::Runs, true, false},
};
const Command TimeCommand{"time", Time, DuringAnalysis::Runs, false, false};
const Command MoveCommand{"", OpponentMove, DuringAnalysis::Restarts, true, false};

// "time" first, so that no clock word is taken for a move, then moves, then the table.
const Command* FindCommand(const std::string& word) {
  if (StartsWith(word, TimeCommand.word)) return &TimeCommand;
  if (IsMoveText(word.c_str())) return &MoveCommand;
  for (const Command& command : Commands)
    if (command.exact ? word == command.word : StartsWith(word, command.word)) return &command;
  return nullptr;
}

void RunWord(const std::string& word, size_t length) {
  if (length > MaxWordLength) {
    LogLine("::cmd:: ", word, "... (longer than 255 characters, ignored)");
    return;
  }
  LogLine("::cmd:: ", word);
  const Command* command = FindCommand(word);
  if (command == nullptr) return;
  if (!Analysing || command->analysis == DuringAnalysis::Runs) return command->run(word);
  if (command->analysis == DuringAnalysis::Ignored) return;
  StopAnalysis();
  command->run(word);
  StartAnalysis();
}

}  // namespace

LineAction ReadXboardLine(const std::string& line) {
  if (line == "?") {
    LogLine("::cmd:: ?");
    return LineAction::MoveNow;
  }
  const Command* command = FindCommand(line.substr(0, line.find_first_of(" \t")));
  return command != nullptr && command->abortsMove ? LineAction::Abort : LineAction::Keep;
}

void StartProcess() {
  std::signal(SIGINT, SIG_IGN);  // interfaces send it to engines; it must not end the game
  InBookFlag = false;
  EngineState = Waiting;
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::fflush(nullptr);
}

void StartEngineThread() {
  CurPly = &PlyStack[0];
  CurPly->cur = CurPly->moves;
  CreateEngineThread();
  InitTables();
}

bool Initialise(const std::string& firstWord) {
  if (!StartsWith(firstWord, "xboard")) OutputLine("Engine works only with xboard protocol ver. 2");
  OutputLine("");
  OutputLine("feature done=0");
  OutputLine("feature setboard=1");
  ReportIteration = PrintXboardThinking;
  StartEngineThread();
  ClearTT();
  // A playable position before the interface sends one, so that an early move or "go" is safe.
  SetBoard(StartFen, false);
  OutputLine("feature done=1");
  return true;
}

int CommandLoop() {
  StartProcess();
  std::string word;
  ReadWord(word);
  if (word == "uci") return UciLoop();
  if (!Initialise(word)) return 0;
  StopEngine();
  EngineState = Idle;
  StartReadingAhead();
  while (EngineState != Quitting) {
    size_t length = ReadWord(word);
    if (length == 0) {
      LogLine("-M: end of input");
      Quit(word);
    } else {
      RunWord(word, length);
    }
  }
  return 0;
}

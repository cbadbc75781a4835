// The xboard mode: the handshake, the command loop with its words, the clock the interface sends,
// the engine's moves with their announcements and result claims, thinking on the opponent's time,
// and the analysis mode.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>

#include "control/engine.h"
#include "control/game.h"
#include "control/thinking.h"
#include "control/xboard.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The game's limits: the time control of "level", the clock of "time", "st" and "sd", which every
// search of the engine's move reads (a ponder search reads the clock again at the ponder hit).
SearchLimits GameLimits;

// Force mode: the engine plays neither side and only follows the moves it is sent; otherwise it
// answers the opponent's move with its own.
bool ForceMode = true;
bool PostFlag = false;   // "post": thinking output for game searches
bool Analysing = false;  // between "analyze" and "exit"
std::chrono::steady_clock::time_point AnalysisStart;

bool StartsWith(const std::string& word, const char* command) { return word.rfind(command, 0) == 0; }

// A number as "%d" reads it: an optional sign, then a digit.
bool IsNumber(const std::string& word) {
  size_t digit = word[0] == '-' || word[0] == '+' ? 1 : 0;
  return digit < word.size() && std::isdigit(static_cast<unsigned char>(word[digit]));
}

// Reads a command's argument: true for a number; any other word is left to run as the next
// command, so that a result comment such as "{Black wins on time}" never swallows a command.
bool ReadNumber(std::string& word) {
  if (PeekWord(word) == 0 || !IsNumber(word)) return false;
  ReadWord(word);
  return true;
}

// ---- The engine's move ----

// Plays the engine's move and tells the interface; text receives the move's notation.
bool PlayAndAnnounce(Move move, char* text) {
  if (!PlayGameMove(move)) {
    LogLine("-M: game too long, no move played");
    return false;
  }
  MoveToText(text, move);
  OutputLine("move ", text);
  return true;
}

bool PlayBookMove() {
  bool wasInBook = InBookFlag;
  Move move = BookMove();
  if (move == 0) return false;
  char text[8];
  if (!PlayAndAnnounce(move, text)) {
    InBookFlag = wasInBook;
    return false;
  }
  LogLine("-M: move(book): ", text);
  ForceMode = false;
  return true;
}

// Plays the search's move and claims a draw when due; true when a move was played.
bool PlaySearchedMove(Move move, int score) {
  if (move == 0) {
    if (score == 0) {
      OutputLine("1/2-1/2 {Draw: repetition or statemate}");
      LogLine("-M: 1/2-1/2 {Draw: repetition or statemate} (case 1)");
    }
    return false;
  }
  char text[8];
  if (!PlayAndAnnounce(move, text)) return false;
  LogLine("move ", text);
  if (IsDraw(2)) {
    OutputLine("1/2-1/2 {Draw: repetition or statemate}");
    LogLine("-M: 1/2-1/2 {Draw: repetition} (case 4)");
  }
  return true;
}

// The engine claims the game when it is mated now or when its move has mated. A move that mates
// is seen on the board: its score may come from an earlier search's table entry, which counts the
// plies from that search's root. Without a move the engine is mated now when the search found a
// mate against it, whatever the ply count of the score.
void ClaimMate(uint32_t engineSide, const SearchResult& result, bool played) {
  if (result.mate) LogLine("-M: mate? ", result.score);
  if (result.move == 0 && result.mate && result.score < 0) {
    const char* text = engineSide == Black ? "1-0 {White mates 0}" : "0-1 {Black mates 0}";
    OutputLine(text);
    LogLine("-M: ", text, "\n");
  } else if (played && InCheck() && !HasLegalMove()) {
    const char* text = engineSide == White ? "1-0 {Tovrel mates 1}" : "0-1 {Tovrel mates 1}";
    OutputLine(text);
    LogLine("-M: ", text, result.score);
  }
}

// ---- Analysis: the engine thread searches the game position without limit until stopped ----

void StartAnalysis() {
  AnalysisStart = std::chrono::steady_clock::now();
  SearchLimits limits;
  limits.infinite = true;
  limits.depth = GameLimits.depth;
  limits.rootRepetitionDraws = false;  // the analyst wants the root's moves searched
  StartSearch(limits, false, SearchClock::now());
}

void EndAnalysis() {
  if (!Analysing) return;
  StopSearch();
  Analysing = false;
  ShowThinking = PostFlag;
}

// ---- Commands ----

// "time T" and the "otim O" that follows it; a word other than otim after T is kept as the next
// command, so that a move is never swallowed. T is in centiseconds.
void SetClock(const std::string& centiseconds) {
  GameLimits.clockMs = ClockMsOf(int64_t(LeadingNumber(centiseconds)) * 10);
}

void Time(const std::string&) {
  std::string word;
  if (!ReadNumber(word)) return;
  SetClock(word);
  if (PeekWord(word) != 0 && StartsWith(word, "otim")) {
    ReadWord(word);
    ReadNumber(word);
  }
}

// "level M B I": moves per control, base time (unused: "time" carries the clock), increment in
// seconds, fractions allowed. Reading stops at the first word that is not a number; what is
// missing counts as 0. It ends a fixed time per move.
void Level(const std::string&) {
  std::string words[3];
  for (std::string& word : words)
    if (!ReadNumber(word)) {
      word.clear();
      break;
    }
  GameLimits.movesPerControl = MovesPerControlOf(LeadingNumber(words[0]));
  GameLimits.incrementMs = MsOfSeconds(words[2].c_str(), MaxIncrementMs);
  GameLimits.moveTimeMs = NoClock;
}

void Go(const std::string&) {
  StopEngine();
  ForceMode = true;  // until the engine has moved
  EngineMove();
}

// "new" and "result": a new game, with the depth and move time of "sd" and "st" forgotten.
void New(const std::string&) {
  StopEngine();
  if (SetBoard(StartFen, true) == SetUpNoBook) ReportMissingBook();
  ForceMode = false;
  GameLimits.depth = DepthLimit;
  GameLimits.moveTimeMs = NoClock;
}

void Force(const std::string&) {
  StopEngine();
  ForceMode = true;
}

void Setboard(const std::string&) {
  StopEngine();
  ForceMode = true;
  std::string text = ReadRestOfLine();
  LogLine("setboard ", text);
  SetUpResult result = SetBoard(text.c_str(), true);
  if (result == SetUpRefused) LogLine("-M: tellusererror Illegal position");
  if (result == SetUpNoBook) ReportMissingBook();
}

void Quit(const std::string&) {
  EndAnalysis();
  EndEngineThread();
}

// "white" and "black".
void SetSideToMove(uint32_t side) {
  StopEngine();
  ForceMode = true;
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
  } else if (!ForceMode) {
    EngineMove();
  }
}

// "post" and "nopost" change only what the searching thread shows, never how it searches.
void Post(const std::string&) {
  PostFlag = true;
  ShowThinking = true;
}

void NoPost(const std::string&) {
  PostFlag = false;
  ShowThinking = Analysing;
}

// "undo" takes back one ply, "remove" two; the engine keeps its state (force mode, or waiting for
// the opponent with the same colour).
void TakeBack(const std::string& command) {
  StopEngine();
  int plies = command == "remove" ? 2 : 1;
  if (!TakeBackGame(plies)) OutputLine("Error (cannot undo): ", command);
}

void Ping(const std::string&) {
  std::string number;
  if (ReadNumber(number)) OutputLine("pong ", number);
}

// "sd N": no iteration deeper than N, until "new"; a negative N is refused.
void Depth(const std::string&) {
  std::string number;
  if (ReadNumber(number) && LeadingNumber(number) >= 0) GameLimits.depth = uint32_t(LeadingNumber(number));
}

// "st N": N seconds (fractions allowed) for every move, until "new" or "level"; 0 lets the clock
// decide again.
void MoveTime(const std::string&) {
  std::string number;
  if (!ReadNumber(number)) return;
  uint32_t ms = MsOfSeconds(number.c_str(), MaxMoveMs);
  GameLimits.moveTimeMs = ms != 0 ? int64_t(ms) : NoClock;
}

// "hard": after each of its moves the engine thinks on the opponent's time; "easy" ends that.
bool PonderFlag = false;
// "cores N": the searches that follow run on N threads (at most MaxSearchThreads), created now.
void Cores(const std::string&) {
  std::string number;
  if (!ReadNumber(number) || LeadingNumber(number) < 1) return;
  SearchThreads = std::min(uint32_t(LeadingNumber(number)), MaxSearchThreads);
  MatchHelpers();
}

void Hard(const std::string&) { PonderFlag = true; }
void Easy(const std::string&) { PonderFlag = false; }

// The reply the table expects in the game position, 0 for none.
Move ExpectedReply() {
  Variation line;
  ReadVariation(0, 1, line);
  return line.length == 1 ? line.moves[0] : 0;
}

void PrintHint(const char* reply) { OutputLine("Hint: ", reply); }

// "hint": the reply the engine expects, when it has one.
void Hint(const std::string&) {
  Move reply = ExpectedReply();
  if (reply == 0) return;
  char text[8];
  MoveToText(text, reply);
  PrintHint(text);
}

void Analyze(const std::string&) {
  StopEngine();
  ForceMode = true;
  Analysing = true;
  ShowThinking = true;
  StartAnalysis();
}

// "exit" leaves the analysis in force mode.
void Exit(const std::string&) {
  if (!Analysing) return;
  EndAnalysis();
  ForceMode = true;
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
  bool exact;       // the whole word must match; otherwise a word that begins with it counts
  bool abortsMove;  // sent while the engine thinks about its move, it stops the search at once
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
    {"hard", Hard, DuringAnalysis::Runs, true, false},
    {"easy", Easy, DuringAnalysis::Runs, true, false},
    {"hint", Hint, DuringAnalysis::Runs, true, false},
    {"cores", Cores, DuringAnalysis::Restarts, true, false},  // the helpers change between searches only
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
  StopSearch();
  ForceMode = true;
  command->run(word);
  StartAnalysis();
}

// The judgement of a line of input during a search of the engine's move: "?" asks for the move
// now; the commands marked to abort stop it without a move; everything else waits for the move.
LineAction ReadXboardLine(const std::string& line) {
  if (line == "?") {
    LogLine("::cmd:: ?");
    return LineAction::MoveNow;
  }
  const Command* command = FindCommand(WordOf(line, 0));
  if (command != nullptr && command->run == Quit) return LineAction::Quit;
  return command != nullptr && command->abortsMove ? LineAction::Abort : LineAction::Keep;
}

// ---- The engine's move, and thinking on the opponent's time ----

// The reply the ponder search expects, as the interface writes it, and whether it has come.
char ExpectedText[8] = "";
bool ReplyCame = false;

// The judgement of a line while the engine ponders. The expected reply makes the search the
// engine's move; any other move, and every command that changes the game or the engine's part in
// it, ends the pondering (the reply is taken back and the line runs as usual). The clock, the
// thinking output, "ping" and "hint" take effect at once; "?" has no move to hurry.
LineAction ReadPonderLine(const std::string& line) {
  if (ReplyCame) return ReadXboardLine(line);
  std::string word = WordOf(line, 0);
  if (word == ExpectedText) {
    LogLine("::cmd:: ", word);
    ReplyCame = true;
    return LineAction::PonderHit;
  }
  const Command* command = FindCommand(word);
  if (command != nullptr && command->run == Quit) return LineAction::Quit;
  if (command == &MoveCommand || word == "easy" ||
      (command != nullptr && (command->abortsMove || command->analysis != DuringAnalysis::Runs)))
    return LineAction::Abort;
  bool atOnce = command == &TimeCommand || word == "otim" || word == "?" || word == "post" || word == "nopost" ||
                word == "ping" || word == "hint";
  if (!atOnce) return LineAction::Keep;
  LogLine("::cmd:: ", word);
  std::string argument = WordOf(line, 1);
  if (command == &TimeCommand && !argument.empty() && IsNumber(argument)) SetClock(argument);
  if (word == "post" || word == "nopost") command->run(word);
  if (word == "ping" && !argument.empty() && IsNumber(argument)) OutputLine("pong ", argument);
  if (word == "hint") PrintHint(ExpectedText);
  return LineAction::Drop;
}

// Plays a search's move with its claims; true when the engine moved and the game goes on.
bool PlayResult(uint32_t engineSide, const SearchResult& result) {
  // A command that ends the game or the engine's part in it drops the move.
  if (result.stoppedBy == LineAction::Abort) return false;
  bool played = PlaySearchedMove(result.move, result.score);
  ClaimMate(engineSide, result, played);
  return played && !IsDraw(2) && HasLegalMove();
}

// Thinks on the opponent's time: plays the reply the table expects and searches the position
// after it until the interface sends a move. When that is the expected reply, the search goes on
// as the engine's move under the clock; otherwise the reply is taken back and the move runs as
// usual. True when the engine moved again and the game goes on.
bool Ponder() {
  Move reply = ExpectedReply();
  if (reply == 0) return false;
  MoveToText(ExpectedText, reply);
  if (!PlayGameMove(reply)) return false;
  ReplyCame = false;
  uint32_t engineSide = T.SideToMove;
  GameLimits.ponder = true;
  SearchResult result = SearchMove(GameLimits, ReadPonderLine);
  GameLimits.ponder = false;
  if (!ReplyCame) {
    TakeBackGame(1);
    return false;
  }
  // The interface keeps the thinking it sees after the reply for the move; a search that ended
  // while pondering shows its line again.
  if (PostFlag && result.move != 0) PrintXboardThinking(result.depth, result.score, result.move, 0);
  return PlayResult(engineSide, result);
}

}  // namespace

void ReportMissingBook() {
  OutputLine("tellusererror BOOK ERROR!");
  LogLine("-\ttellusererror BOOK ERROR!\n");
}

void EngineMove() {
  bool goesOn = PlayBookMove();
  if (!goesOn) {
    uint32_t engineSide = T.SideToMove;
    goesOn = PlayResult(engineSide, SearchMove(GameLimits, ReadXboardLine));
  }
  while (goesOn && PonderFlag) goesOn = Ponder();
  ForceMode = false;
}

bool Initialise(const std::string& firstWord) {
  if (!StartsWith(firstWord, "xboard")) OutputLine("Engine works only with xboard protocol ver. 2");
  OutputLine("");
  OutputLine("feature done=0");
  OutputLine("feature setboard=1");
  ReportIteration = PrintXboardThinking;
  StartCore();
  // A playable position before the interface sends one, so that an early move or "go" is safe.
  SetBoard(StartFen, false);
  OutputLine("feature done=1");
  return true;
}

int CommandLoop(const std::string& firstWord) {
  if (!Initialise(firstWord)) return 0;
  std::string word;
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

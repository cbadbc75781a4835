// The UCI mode: the same engine, table, book and time rules as the xboard mode, spoken in UCI.
//
// The interface sends the whole game with every "position"; a position that extends the one on
// the board only plays the new moves, so that the history (for repetitions) and the table survive
// from move to move, and every game move is logged once. The table is taken and cleared when
// first needed (by "isready", "ucinewgame", "position" or "go"), at the size of the Hash option;
// a change of Hash, OwnBook or "Clear Hash" gives the next of those commands a new table (with
// the book) and sets the current position up again on it. The interface judges the game: no
// result claims, and a drawn root is searched for a move like any other.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "control/control.h"
#include "control/input.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// A "position" line holds the whole game; the game history bounds it far below this.
constexpr size_t MaxLineLength = 1 << 16;
constexpr uint32_t Unlimited = UINT32_MAX;
// Each Hash size in MB gets the largest table (slots and tags) that fits in it; the default is
// exactly the xboard mode's table.
constexpr int DefaultHashMb = 13, MinHashMb = 4, MaxHashMb = 16384;
static_assert((BytesPerBucket << DefaultBucketBits) == size_t(DefaultHashMb) << 20);
constexpr int DefaultOverheadMs = 10, MaxOverheadMs = 5000;
constexpr int64_t MaxIncrementMs = 3600000;  // an hour; keeps the budget's sums far from overflow

// ---- Options ----

int HashMb = DefaultHashMb;
bool OwnBook = true;
uint32_t MoveOverheadMs = DefaultOverheadMs;

// The table of this game is taken, cleared and holds the book: false until the first command
// that needs it, and again after a change that calls for a new one.
bool TableReady = false;

int BucketBitsFor(int mb) {
  int bits = MinBucketBits;
  while (bits < MaxBucketBits && (BytesPerBucket << (bits + 1)) <= size_t(mb) << 20) bits++;
  return bits;
}

void SetHash(int mb) {
  HashMb = mb;
  if (BucketBitsFor(mb) != TTBucketBits) TableReady = false;
}
void ClearHash(int) { TableReady = false; }
void SetThreads(int) {}
void SetOwnBook(int on) {
  if (bool(on) != OwnBook) TableReady = false;
  OwnBook = on;
}
void SetMoveOverhead(int ms) { MoveOverheadMs = uint32_t(ms); }

enum class OptionType { Spin, Check, Button };
struct UciOption {
  const char* name;
  OptionType type;
  int defaultValue, min, max;
  void (*set)(int value);
};
const UciOption Options[] = {
    {"Hash", OptionType::Spin, DefaultHashMb, MinHashMb, MaxHashMb, SetHash},
    {"Clear Hash", OptionType::Button, 0, 0, 0, ClearHash},
    {"Threads", OptionType::Spin, 1, 1, 1, SetThreads},  // one search thread, by design
    {"OwnBook", OptionType::Check, 1, 0, 1, SetOwnBook},
    {"Move Overhead", OptionType::Spin, DefaultOverheadMs, 0, MaxOverheadMs, SetMoveOverhead},
};

void PrintOption(const UciOption& o) {
  if (o.type == OptionType::Spin)
    OutputLine("option name ", o.name, " type spin default ", o.defaultValue, " min ", o.min, " max ", o.max);
  else if (o.type == OptionType::Check)
    OutputLine("option name ", o.name, " type check default ", o.defaultValue ? "true" : "false");
  else
    OutputLine("option name ", o.name, " type button");
}

// ---- Words of a line ----

std::vector<std::string> WordsOf(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The words [first, last) joined by blanks.
std::string Joined(const std::vector<std::string>& words, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i < last && i < words.size(); i++) text += (text.empty() ? "" : " ") + words[i];
  return text;
}

bool SameName(const std::string& a, const char* b) {
  return std::equal(a.begin(), a.end(), b, b + std::char_traits<char>::length(b),
                    [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}

// A whole word of decimal digits with an optional sign, within [min, max].
bool ReadInteger(const std::string& word, int64_t min, int64_t max, int64_t& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  long long read = std::strtoll(word.c_str(), &end, 10);
  if (*end != 0 || !std::isdigit((unsigned char)word.back()) || read < min || read > max) return false;
  value = read;
  return true;
}

// ---- The game position ----

// The position as the interface last set it: its start and the moves played from it.
std::string StartText = StartFen;
bool FromStartpos = true;
std::vector<std::string> PlayedMoves;

// Sets up start and plays the moves; a start and moves that extend the board's game only play
// the new ones. A refused FEN changes nothing; the moves before an illegal one are played, the
// rest dropped. Each refusal names the refused word.
void SetGamePosition(const std::string& start, bool fromStartpos, const std::vector<std::string>& moves) {
  size_t played = PlayedMoves.size();
  bool extends = start == StartText && moves.size() >= played && std::equal(PlayedMoves.begin(), PlayedMoves.end(), moves.begin());
  if (!extends) {
    if (!SetUpPosition(start.c_str())) {
      OutputLine("info string refused fen ", start, ": the position stays as it was");
      return;
    }
    StartText = start;
    FromStartpos = fromStartpos;
    PlayedMoves.clear();
    played = 0;
  }
  for (size_t i = played; i < moves.size(); i++) {
    if (!PlayGameMove(TextToMove(moves[i].c_str()))) {
      OutputLine("info string refused move ", moves[i], ": the position is the one before it");
      return;
    }
    PlayedMoves.push_back(moves[i]);
  }
}

// A new game: the table of the Hash size, cleared, with the book when OwnBook is on, and the
// start position.
void NewGame() {
  SetTableBits(BucketBitsFor(HashMb));
  SetBoard(StartFen, false);
  if (TTBucketBits != BucketBitsFor(HashMb))
    OutputLine("info string Hash ", HashMb, " MB refused by the system: the table keeps ", int((BytesPerBucket << TTBucketBits) >> 20), " MB");
  if (OwnBook && !LoadBook(BookToLoad())) {
    OutputLine("info string no book: Tovrel.book is missing or damaged");
    LogLine("-M: book not loaded");
  }
  InBookFlag = false;
  StartText = StartFen;
  FromStartpos = true;
  PlayedMoves.clear();
  TableReady = true;
}

// Makes the table ready, and with a new one sets the current position up again on it.
void EnsureTable() {
  if (TableReady) return;
  std::string start = StartText;
  bool fromStartpos = FromStartpos;
  std::vector<std::string> moves = PlayedMoves;
  NewGame();
  SetGamePosition(start, fromStartpos, moves);
}

// ---- The search ----

bool Pondering = false;    // "go ponder": "ponderhit" ends the search like "stop"
bool StopAsked = false;    // a line during this search has stopped it; later ones wait for the end

// The UCI mode's judgement of a line that arrives during a search: "isready" is answered at once,
// "stop" (and "ponderhit" after "go ponder") ends the search with its move, "quit" ends it without
// one; the rest runs after the search, in order, as does everything after a stopping line.
LineAction ReadUciLine(const std::string& line) {
  if (StopAsked) return LineAction::Keep;
  std::string word = line.substr(0, line.find_first_of(" \t"));
  if (word == "isready") {
    LogLine("::cmd:: ", line);
    OutputLine("readyok");
    return LineAction::Drop;
  }
  if (word == "ponderhit" && !Pondering) {
    LogLine("::cmd:: ", line);
    return LineAction::Drop;
  }
  if (word == "stop" || word == "ponderhit") {
    LogLine("::cmd:: ", line);
    StopAsked = true;
    return LineAction::MoveNow;
  }
  if (word == "quit") {
    StopAsked = true;
    return LineAction::Abort;
  }
  return LineAction::Keep;
}

// What "go" asks for. Times in milliseconds; a clock may be negative (overdrawn).
constexpr int64_t NotSent = INT64_MIN;
struct GoLimits {
  int64_t clock[2] = {NotSent, NotSent};  // btime, wtime (indexed by side)
  int64_t increment[2] = {0, 0};
  int64_t movesToGo = 0, depth = 0, nodes = 0, moveTime = 0;
  bool infinite = false;
};

// Reads the words of "go"; refuses what it cannot do with an info string.
GoLimits ReadGo(const std::vector<std::string>& words) {
  GoLimits go;
  struct Number {
    const char* name;
    int64_t* value;
  } numbers[] = {{"wtime", &go.clock[White]}, {"btime", &go.clock[Black]}, {"winc", &go.increment[White]},
                 {"binc", &go.increment[Black]}, {"movestogo", &go.movesToGo}, {"depth", &go.depth},
                 {"nodes", &go.nodes}, {"movetime", &go.moveTime}};
  for (size_t i = 1; i < words.size(); i++) {
    const std::string& word = words[i];
    const Number* number = std::find_if(std::begin(numbers), std::end(numbers), [&](const Number& n) { return word == n.name; });
    if (number != std::end(numbers)) {
      if (i + 1 < words.size() && ReadInteger(words[i + 1], NotSent + 1, INT64_MAX, *number->value))
        i++;
      else
        OutputLine("info string go: ", word, " needs a number");
    } else if (word == "infinite") {
      go.infinite = true;
    } else if (word == "ponder") {
      Pondering = go.infinite = true;
      OutputLine("info string go: ponder is not supported; searching until stop or ponderhit");
    } else if (word == "searchmoves") {
      OutputLine("info string go: searchmoves is not supported; searching every move");
      while (i + 1 < words.size() && IsMoveText(words[i + 1].c_str())) i++;
    } else if (word == "mate") {
      OutputLine("info string go: mate is not supported; searching as usual");
      if (i + 1 < words.size() && std::isdigit((unsigned char)words[i + 1][0])) i++;
    } else {
      OutputLine("info string go: unknown word ", word);
    }
  }
  return go;
}

// The budget and extra time of a move under the clock and movetime of "go", by the xboard mode's
// rules, after the Move Overhead is taken off; Unlimited without either.
uint32_t MoveBudget(const GoLimits& go, uint32_t& extraMs) {
  int64_t clock = go.clock[SideToMove];
  extraMs = 0;
  if (go.infinite || (clock == NotSent && go.moveTime <= 0)) return Unlimited;
  ClockMs = 0;
  FixedMoveMs = 0;
  if (clock != NotSent) {
    int centiseconds = int(std::clamp<int64_t>(clock - MoveOverheadMs, 0, INT_MAX) / 10);
    MovesPerControl = go.movesToGo > 0 ? uint32_t(std::min<int64_t>(go.movesToGo, 100000)) : 40;
    IncrementMs = uint32_t(std::clamp<int64_t>(go.increment[SideToMove], 0, MaxIncrementMs));
    ClockMs = ClockMsOf(centiseconds);
    MoveBudgetMs = BudgetForClock(centiseconds, MovesPerControl, IncrementMs);
  }
  if (go.moveTime > 0) FixedMoveMs = uint32_t(std::clamp<int64_t>(go.moveTime - MoveOverheadMs, 1, UINT32_MAX));
  return GameMoveBudget(extraMs);
}

// The book's move for the position, announced, when there is one.
bool AnswerFromBook() {
  const HashEntry* entry = FindEntry();
  if (!OwnBook || !FromStartpos || entry == nullptr || !IsBookEntry(*entry)) return false;
  char text[8];
  MoveToText(text, entry->move);
  OutputLine("info string book move ", text);
  OutputLine("bestmove ", text);
  LogLine("-M: move(book): ", text);
  InBookFlag = true;
  return true;
}

// "bestmove", with the line's next move as the move to ponder on; "0000" without a legal move.
void AnnounceBestMove(Move move) {
  char text[8] = "0000", reply[8];
  Variation line{};
  if (move != 0) {
    MoveToText(text, move);
    ReadVariation(move, 2, line);
  }
  if (line.length == 2) {
    MoveToText(reply, line.moves[1]);
    OutputLine("bestmove ", text, " ponder ", reply);
  } else {
    OutputLine("bestmove ", text);
  }
  LogLine("-M: bestmove ", text);
}

// ---- Commands ----

void Identify(const std::vector<std::string>&) {
  OutputLine("id name Tovrel");
  OutputLine("id author the Tovrel developers");
  for (const UciOption& option : Options) PrintOption(option);
  OutputLine("uciok");
}

void IsReady(const std::vector<std::string>&) {
  EnsureTable();
  OutputLine("readyok");
}

void SetOption(const std::vector<std::string>& words) {
  size_t value = std::find(words.begin(), words.end(), "value") - words.begin();
  std::string name = words.size() > 1 && words[1] == "name" ? Joined(words, 2, value) : "";
  std::string text = Joined(words, value + 1, words.size());
  const UciOption* option = std::find_if(std::begin(Options), std::end(Options), [&](const UciOption& o) { return SameName(name, o.name); });
  if (option == std::end(Options)) return OutputLine("info string unknown option: ", name);
  int64_t number = 0;
  bool valid = option->type == OptionType::Button ||
               (option->type == OptionType::Spin && ReadInteger(text, option->min, option->max, number)) ||
               (option->type == OptionType::Check && (text == "true" || text == "false"));
  if (!valid) return OutputLine("info string option ", option->name, ": value '", text, "' refused, nothing changed");
  option->set(option->type == OptionType::Check ? text == "true" : int(number));
}

void UciNewGame(const std::vector<std::string>&) { NewGame(); }

// "position startpos|fen FEN [moves ...]".
void Position(const std::vector<std::string>& words) {
  EnsureTable();
  size_t movesAt = std::find(words.begin(), words.end(), "moves") - words.begin();
  std::string start;
  if (words.size() > 1 && words[1] == "startpos" && movesAt >= 2) {
    start = StartFen;
    if (movesAt > 2) OutputLine("info string position: refused ", words[2], " after startpos");
  } else if (words.size() > 2 && words[1] == "fen") {
    start = Joined(words, 2, movesAt);
  } else {
    return OutputLine("info string position: refused ", Joined(words, 1, 2), ": expected startpos or fen");
  }
  std::vector<std::string> moves(words.begin() + std::min(movesAt + 1, words.size()), words.end());
  SetGamePosition(start, words[1] == "startpos", moves);
}

void Go(const std::vector<std::string>& words) {
  EnsureTable();
  Pondering = StopAsked = false;
  GoLimits go = ReadGo(words);
  if (!go.infinite && go.depth <= 0 && go.nodes <= 0 && AnswerFromBook()) return;
  uint32_t extra;
  uint32_t budget = MoveBudget(go, extra);
  SetMaxDepth(go.depth > 0 ? uint32_t(std::min<int64_t>(go.depth, DepthLimit)) : DepthLimit);
  NodeLimit = go.nodes > 0 ? uint64_t(go.nodes) : NoNodeLimit;
  LineAction asked = ThinkFor(budget, extra, ReadUciLine);
  // Under "infinite" the move waits for "stop", also when the search has ended by itself.
  if (go.infinite && asked == LineAction::Keep) asked = AwaitStopLine(ReadUciLine);
  if (asked != LineAction::Abort) AnnounceBestMove(RootResult.move);
  AdvanceMoveNumber();
  EngineState = Idle;
  ReleaseEngine();
  SetMaxDepth(DepthLimit);
  NodeLimit = NoNodeLimit;
}

// "stop" and "ponderhit" with no search running: nothing to do.
void Ignore(const std::vector<std::string>&) {}

void Quit(const std::vector<std::string>&) { EndEngineThread(); }

struct Command {
  const char* word;
  void (*run)(const std::vector<std::string>& words);
};
const Command Commands[] = {
    {"uci", Identify},   {"isready", IsReady}, {"setoption", SetOption}, {"ucinewgame", UciNewGame},
    {"position", Position}, {"go", Go},         {"stop", Ignore},          {"ponderhit", Ignore},
    {"quit", Quit},
};

void RunLine(const std::string& line) {
  std::vector<std::string> words = WordsOf(line);
  if (words.empty()) return;
  LogLine("::cmd:: ", Joined(words, 0, words.size()));
  const Command* command = std::find_if(std::begin(Commands), std::end(Commands), [&](const Command& c) { return words[0] == c.word; });
  if (command == std::end(Commands)) return OutputLine("info string unknown command: ", words[0]);
  command->run(words);
}

}  // namespace

int UciLoop() {
  std::string firstLine = "uci" + ReadRestOfLine(MaxLineLength);
  ReportIteration = PrintUciInfo;
  ShowThinking = true;
  RootRepetitionDraws = false;
  StartEngineThread();
  StopEngine();
  EngineState = Idle;
  StartReadingAhead();
  RunLine(firstLine);
  while (EngineState != Quitting) {
    std::string line = ReadRestOfLine(MaxLineLength);
    if (line.empty()) {
      LogLine("-M: end of input");
      Quit({});
    } else {
      RunLine(line);
    }
  }
  return 0;
}

// The UCI mode: the same game core, table, book and time rules as the xboard mode, spoken in UCI.
//
// The interface sends the whole game with every "position"; a position that extends the one on
// the board only plays the new moves, and one that stops short of it takes moves back, so that
// the history (for repetitions) and the table survive from move to move, and every game move is
// logged once. Any other position is a new game on the same table: an analysis GUI that steps
// through positions keeps what the table learnt, and only a game from the initial position whose
// book is not in the table (OwnBook on) clears it to load the book. The book answers only in a
// game from the initial position. The table is taken when first needed (by "isready",
// "ucinewgame", "position" or "go"), at the size of the Hash option; a change of Hash, OwnBook or
// "Clear Hash" gives the next of those commands a new table (with the book) and sets the current
// position up again on it. "ucinewgame" starts from nothing: a new table, and every search
// thread's state forgotten. The interface judges the game: no result claims, and a drawn root is
// searched for a move like any other.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "control/engine.h"
#include "control/game.h"
#include "control/input.h"
#include "control/thinking.h"
#include "control/uci.h"
#include "eval/extended.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// A "position" line holds the whole game; the game history bounds it far below this.
constexpr size_t MaxLineLength = 1 << 16;
// Each Hash size in MB gets the largest table (slots and tags) that fits in it; the default is
// exactly the xboard mode's table.
constexpr int DefaultHashMb = 13, MinHashMb = 4, MaxHashMb = 16384;
static_assert((BytesPerBucket << DefaultBucketBits) == size_t(DefaultHashMb) << 20);
constexpr int DefaultOverheadMs = 10, MaxOverheadMs = 5000;

// ---- Options ----

int HashMb = DefaultHashMb;
bool OwnBook = true;
uint32_t MoveOverheadMs = DefaultOverheadMs;
uint32_t MultiPv = 1;

// The table of this game is taken, cleared and holds the book: false until the first command
// that needs it, and again after a change that calls for a new one. BookInTable: the book was
// loaded into it.
bool TableReady = false;
bool BookInTable = false;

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
void SetThreads(int threads) {
  SearchThreads = uint32_t(threads);
  MatchHelpers();
}
void SetOwnBook(int on) {
  if (bool(on) != OwnBook) TableReady = false;
  OwnBook = on;
}
void SetMoveOverhead(int ms) { MoveOverheadMs = uint32_t(ms); }
// The interface sends "go ponder" only when it has this on; nothing to change here.
void SetPonder(int) {}
void SetMultiPv(int lines) { MultiPv = uint32_t(lines); }
void SetSelectiveSearch(int on) { SelectiveSearchOn = on != 0; }
// The table's scores are the other evaluation's.
void SetExtendedEvaluation(int on) {
  if (bool(on) != ExtendedEvaluationOn) TableReady = false;
  ExtendedEvaluationOn = on != 0;
}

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
    {"Threads", OptionType::Spin, 1, 1, int(MaxSearchThreads), SetThreads},
    {"OwnBook", OptionType::Check, 1, 0, 1, SetOwnBook},
    {"Move Overhead", OptionType::Spin, DefaultOverheadMs, 0, MaxOverheadMs, SetMoveOverhead},
    {"Ponder", OptionType::Check, 0, 0, 1, SetPonder},
    {"MultiPV", OptionType::Spin, 1, 1, int(MaxPvLines), SetMultiPv},
    {"Selective Search", OptionType::Check, 0, 0, 1, SetSelectiveSearch},
    {"Extended Evaluation", OptionType::Check, 0, 0, 1, SetExtendedEvaluation},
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

// ---- The game position ----

// The position as the interface last set it: its start and the moves played from it.
std::string StartText = StartFen;
bool FromStartpos = true;
std::vector<std::string> PlayedMoves;

// A new game from start through the one set-up: on the table as it is, or on a new table of the
// Hash size, with the book when OwnBook is on and the game starts from the initial position;
// false, with the position as it was, when the FEN is refused.
bool SetUpGame(const std::string& start, bool fromStartpos, bool newTable) {
  SetTableBits(BucketBitsFor(HashMb));
  const bool loadBook = OwnBook && fromStartpos;
  SetUpResult result = SetBoard(start.c_str(), loadBook, !newTable);
  if (!result) {
    OutputLine("info string refused fen ", start, ": the position stays as it was");
    return false;
  }
  if (newTable && TTBucketBits != BucketBitsFor(HashMb))
    OutputLine("info string Hash ", HashMb, " MB refused by the system: the table keeps ", int((BytesPerBucket << TTBucketBits) >> 20), " MB");
  if (result == SetUpNoBook) {
    OutputLine("info string no book: Tovrel.book is missing or damaged");
    LogLine("-M: book not loaded");
  }
  StartText = start;
  FromStartpos = fromStartpos;
  PlayedMoves.clear();
  if (newTable) BookInTable = loadBook;
  TableReady = true;
  return true;
}

// Brings the board to start and moves. A game that extends the board's only plays the new moves
// and one that stops short of it takes moves back, so that the history (for repetitions) and the
// table survive from move to move; any other game is set up anew, on the same table unless it
// needs a new one (after a change that calls for one, or for the book). The moves before an illegal one are played, the rest
// dropped. Each refusal names the refused word.
void SetGamePosition(const std::string& start, bool fromStartpos, const std::vector<std::string>& moves) {
  size_t played = PlayedMoves.size();
  bool sameGame = TableReady && start == StartText;
  size_t common = std::min(played, moves.size());
  if (sameGame && std::equal(moves.begin(), moves.begin() + std::ptrdiff_t(common), PlayedMoves.begin())) {
    if (moves.size() < played) {
      TakeBackGame(int(played - moves.size()));
      PlayedMoves.resize(moves.size());
    }
  } else if (!SetUpGame(start, fromStartpos, !TableReady || (fromStartpos && OwnBook && !BookInTable))) {
    return;
  }
  for (size_t i = PlayedMoves.size(); i < moves.size(); i++) {
    if (!PlayGameMove(TextToMove(moves[i].c_str()))) {
      OutputLine("info string refused move ", moves[i], ": the position is the one before it");
      return;
    }
    PlayedMoves.push_back(moves[i]);
  }
}

// Makes the table ready, and with a new one sets the current position up again on it.
void EnsureTable() {
  if (!TableReady) SetGamePosition(std::string(StartText), FromStartpos, std::vector<std::string>(PlayedMoves));
}

// ---- The search ----

bool Pondering = false;  // a "go ponder" search that no "ponderhit" has turned into the move's yet

// The UCI mode's judgement of a line that arrives during a search: "isready" is answered at once,
// "ponderhit" turns a ponder search into the move's timed search, "stop" ends the search with its
// move, "quit" ends it without one and drops what came before it; the rest runs after the search,
// in order.
LineAction ReadUciLine(const std::string& line) {
  std::string word = WordOf(line, 0);
  if (word == "isready") {
    LogLine("::cmd:: ", line);
    OutputLine("readyok");
    return LineAction::Drop;
  }
  if (word == "ponderhit") {
    LogLine("::cmd:: ", line);
    return std::exchange(Pondering, false) ? LineAction::PonderHit : LineAction::Drop;
  }
  if (word == "stop") {
    LogLine("::cmd:: ", line);
    return LineAction::MoveNow;
  }
  return word == "quit" ? LineAction::Quit : LineAction::Keep;
}

// What "go" asks for: the limits of the search, and whether the book may answer.
struct GoCommand {
  SearchLimits limits;
  bool bookMayAnswer = true;  // only for a plain search for the move to play
};

// One word of "searchmoves": a legal move joins the root moves of the search (once), anything
// else is refused by name.
void AddRootMove(SearchLimits& limits, const std::string& word) {
  Move move = TextToMove(word.c_str());
  Move* end = limits.rootMoves + limits.rootMoveCount;
  if (move == 0)
    OutputLine("info string go: searchmoves: refused ", word, ": no legal move here");
  else if (std::find(limits.rootMoves, end, move) == end && limits.rootMoveCount < MaxRootMoves)
    limits.rootMoves[limits.rootMoveCount++] = move;
}

// Reads the words of "go"; refuses what it cannot do with an info string. The clock is the side
// to move's, less the Move Overhead; when only the other side's clock is sent, the side to move
// has an empty one. A zero limit still gives the first iteration. The moves of "searchmoves" run
// up to the next word of "go"; when none of them is legal, every move is searched.
GoCommand ReadGo(const std::vector<std::string>& words) {
  constexpr int64_t NotSent = INT64_MIN;
  int64_t clock[2] = {NotSent, NotSent}, increment[2] = {0, 0};  // indexed by side: btime, wtime
  int64_t movesToGo = 0, depth = NotSent, nodes = NotSent, moveTime = NotSent, mate = NotSent;
  bool searchMovesSent = false;
  GoCommand go;
  SearchLimits& limits = go.limits;
  struct Number {
    const char* name;
    int64_t* value;
  } numbers[] = {{"wtime", &clock[White]}, {"btime", &clock[Black]}, {"winc", &increment[White]},
                 {"binc", &increment[Black]}, {"movestogo", &movesToGo}, {"depth", &depth},
                 {"nodes", &nodes}, {"movetime", &moveTime}, {"mate", &mate}};
  auto numberNamed = [&numbers](const std::string& word) {
    return std::find_if(std::begin(numbers), std::end(numbers), [&](const Number& n) { return word == n.name; });
  };
  auto isGoWord = [&](const std::string& word) {
    return numberNamed(word) != std::end(numbers) || word == "infinite" || word == "ponder" || word == "searchmoves";
  };
  for (size_t i = 1; i < words.size(); i++) {
    const std::string& word = words[i];
    const Number* number = numberNamed(word);
    if (number != std::end(numbers)) {
      if (i + 1 < words.size() && ReadWholeNumber(words[i + 1], NotSent + 1, INT64_MAX, *number->value))
        i++;
      else
        OutputLine("info string go: ", word, " needs a number");
    } else if (word == "infinite") {
      limits.infinite = true;
    } else if (word == "ponder") {
      Pondering = limits.ponder = true;
    } else if (word == "searchmoves") {
      searchMovesSent = true;
      while (i + 1 < words.size() && !isGoWord(words[i + 1])) AddRootMove(limits, words[++i]);
    } else {
      OutputLine("info string go: unknown word ", word);
    }
  }
  bool anyClock = clock[White] != NotSent || clock[Black] != NotSent;
  if (anyClock)
    limits.clockMs = clock[T.SideToMove] != NotSent ? std::max<int64_t>(clock[T.SideToMove] - MoveOverheadMs, 0) : 0;
  limits.incrementMs = uint32_t(std::clamp<int64_t>(increment[T.SideToMove], 0, MaxIncrementMs));
  limits.movesPerControl = MovesPerControlOf(movesToGo);
  if (moveTime != NotSent) limits.moveTimeMs = std::clamp<int64_t>(moveTime - MoveOverheadMs, 0, MaxMoveMs);
  limits.untimed = !anyClock && moveTime == NotSent;
  if (depth != NotSent) limits.depth = uint32_t(std::clamp<int64_t>(depth, 0, DepthLimit));
  if (nodes != NotSent) limits.nodes = uint64_t(std::max<int64_t>(nodes, 0));
  limits.rootRepetitionDraws = false;  // the interface judges the game
  if (searchMovesSent && limits.rootMoveCount == 0) OutputLine("info string go: searchmoves names no legal move; searching every move");
  // A mate beyond the deepest iteration's reach is any mate found.
  if (mate > 0) limits.mateMoves = uint32_t(std::min<int64_t>(mate, DepthLimit));
  else if (mate != NotSent) OutputLine("info string go: mate ", std::to_string(mate), " refused: a mate takes at least 1 move; searching as usual");
  limits.lines = MultiPv;
  go.bookMayAnswer = !limits.infinite && !limits.ponder && depth == NotSent && nodes == NotSent && limits.mateMoves == 0 && limits.rootMoveCount == 0;
  return go;
}

// The book's move for the position, announced, when there is one; a game from a FEN has none.
bool AnswerFromBook() {
  Move move = FromStartpos ? BookMove() : 0;
  if (move == 0) return false;
  char text[8];
  MoveToText(text, move);
  OutputLine("info string book move ", text);
  OutputLine("bestmove ", text);
  LogLine("-M: move(book): ", text);
  return true;
}

// "bestmove", with the line's next move as the move to ponder on; "0000" without a legal move.
void AnnounceBestMove(const SearchResult& result) {
  char text[8] = "0000", reply[8];
  if (result.move != 0) MoveToText(text, result.move);
  if (result.move != 0 && result.ponder != 0) {
    MoveToText(reply, result.ponder);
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
               (option->type == OptionType::Spin && ReadWholeNumber(text, option->min, option->max, number)) ||
               (option->type == OptionType::Check && (text == "true" || text == "false"));
  if (!valid) return OutputLine("info string option ", option->name, ": value '", text, "' refused, nothing changed");
  option->set(option->type == OptionType::Check ? text == "true" : int(number));
}

void UciNewGame(const std::vector<std::string>&) {
  ForgetSearches();
  SetUpGame(StartFen, true, true);
}

// "position startpos|fen FEN [moves ...]".
void Position(const std::vector<std::string>& words) {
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
  Pondering = false;
  GoCommand go = ReadGo(words);
  if (go.bookMayAnswer && AnswerFromBook()) return;
  SearchResult result = SearchMove(go.limits, ReadUciLine);
  if (result.stoppedBy != LineAction::Abort) AnnounceBestMove(result);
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
  ReportIteration = PrintUciInfo;
  ShowThinking = true;
  StartCore();
  RunLine("uci" + ReadRestOfLine(MaxLineLength));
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

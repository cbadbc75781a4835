// The opening book: loading book files into the table (well-formed, malformed and not fitting the
// position), the book builder, the shipped book, and book moves in games played by the engine.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "book/book.h"
#include "control/control.h"
#include "search/search.h"
#include "tests/engine_process.h"
#include "tests/movegen_helpers.h"

namespace {

const char* const StartBlackToMove = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -";
const char* const AfterE4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq -";

// Four lines that meet after four plies, each with its own move there; each passes alone through
// the position after its first two plies.
const char* const MeetingLines[] = {"e2e4 e7e5 g1f3 b8c6 f1b5", "g1f3 e7e5 e2e4 b8c6 f1c4",
                                    "g1f3 b8c6 e2e4 e7e5 d2d4", "e2e4 b8c6 g1f3 e7e5 b1c3"};
const char* const CastlingText = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 e1g1 g8f6";

// The move words of a line of move texts, read by the engine's notation reader while the line is
// played as a game from the starting position (which this leaves behind it).
std::vector<Move> Line(const std::string& text) {
  EXPECT_TRUE(SetBoard(StartFen, false));
  std::vector<Move> moves;
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    moves.push_back(TextToMove(word.c_str()));
    EXPECT_TRUE(PlayGameMove(moves.back())) << word;
  }
  return moves;
}

// Knights out and home again, `count` plies: a legal line of any length.
std::string KnightShuffle(int count) {
  static const char* const Cycle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(Cycle[i % 4]) + " ";
  return text;
}

// One book record: the length byte, then the words least significant byte first.
std::string Record(const std::vector<Move>& moves) {
  std::string bytes(1, char(moves.size()));
  for (Move m : moves) {
    bytes += char(m & 0xFF);
    bytes += char(m >> 8);
  }
  return bytes;
}

std::string Record(const std::string& text) { return Record(Line(text)); }

std::vector<Move> Prefix(const std::vector<Move>& line, size_t length) {
  return std::vector<Move>(line.begin(), line.begin() + length);
}

// The book move stored for the position that `path` reaches from the current one, or 0 when that
// position has no book entry. The position is left as it was.
Move BookMove(const std::vector<Move>& path) {
  for (Move m : path) {
    SaveSnapshot(T.CurPly);
    MakeMove(m);
    ++T.CurPly;
  }
  auto entry = FindEntry();
  Move move = entry && IsBookEntry(*entry) ? entry->move : 0;
  for (auto m = path.rbegin(); m != path.rend(); ++m) {
    --T.CurPly;
    UnmakeMove(*m);
  }
  return move;
}

// Tables built once, the ply stack where the engine keeps it, and a fresh directory per test.
class BookFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() { InitTables(); }
  void SetUp() override {
    T.CurPly = &T.PlyStack[0];
    std::string pattern = (std::filesystem::temp_directory_path() / "tovrel-book-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Sets up `fen` without the book and loads `bytes` as a book file into the cleared table. Every
  // load, good or bad, must leave the position and the ply stack as it found them.
  bool Load(const std::string& bytes, const char* fen = StartFen) {
    std::string path = (dir / "Tovrel.book").string();
    std::ofstream(path, std::ios::binary) << bytes;
    EXPECT_TRUE(SetBoard(fen, false));
    ClearTT();
    Position before = T.Pos;
    uint32_t side = T.SideToMove;
    bool loaded = LoadBook(path.c_str());
    EXPECT_EQ(std::memcmp(&before, &T.Pos, sizeof T.Pos), 0);
    EXPECT_EQ(T.SideToMove, side);
    EXPECT_EQ(T.CurPly, &T.PlyStack[0]);
    return loaded;
  }

  std::filesystem::path dir;
};

class BookLoad : public BookFiles {};
class BookBuilder : public BookFiles {};
class BookGame : public BookFiles {};

TEST_F(BookLoad, ChosenLineIsStoredLast) {
  std::vector<std::vector<Move>> lines;
  std::string records;
  for (const char* text : MeetingLines) {
    lines.push_back(Line(text));
    records += Record(lines.back());
  }
  // A count of 1 makes the first record the chosen one, whatever the time: it must still win where
  // the later records meet it (the surplus records make the load fail but stay stored).
  EXPECT_FALSE(Load("1\n" + records));
  EXPECT_EQ(BookMove(Prefix(lines[0], 4)), lines[0][4]);

  ASSERT_TRUE(Load(std::to_string(lines.size()) + "\n" + records));
  // Replayed last, the chosen line owns every position it passes: following the book from the
  // start retraces it to the meeting point, where its move wins over the other three.
  std::vector<Move> path;
  while (path.size() < 4) path.push_back(BookMove(path));
  auto chosen = std::find_if(lines.begin(), lines.end(), [&](const auto& line) { return Prefix(line, 4) == path; });
  ASSERT_NE(chosen, lines.end());
  EXPECT_EQ(BookMove(path), (*chosen)[4]);
  for (const std::vector<Move>& line : lines) {
    EXPECT_EQ(BookMove(Prefix(line, 2)), line[2]) << "every line is stored";
    EXPECT_EQ(BookMove(line), 0) << "the position after a line's last move has no entry";
  }
}

TEST_F(BookLoad, MalformedFilesFailAndKeepWhatWasStored) {
  std::vector<Move> e4 = Line("e2e4 e7e5"), d4 = Line("d2d4 d7d5");
  std::string recordE4 = Record(e4), recordD4 = Record(d4);
  struct Case {
    const char* name;
    std::string bytes;
    bool keepsE4, keepsD4;
  } cases[] = {
      {"empty file", "", false, false},
      {"header not a number", "two\n" + recordE4 + recordD4, false, false},
      {"count of 0", "0\n" + recordE4 + recordD4, true, true},
      {"negative count", "-2\n" + recordE4 + recordD4, true, true},
      {"fewer records than the count", "3\n" + recordE4 + recordD4, true, true},
      {"more records than the count", "1\n" + recordE4 + recordD4, true, true},
      {"truncated chosen record", "1\n" + recordE4.substr(0, recordE4.size() - 1), false, false},
      {"truncated last record", "2\n" + recordE4 + recordD4.substr(0, 2), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.bytes)) << c.name;
    EXPECT_EQ(BookMove(Prefix(e4, 1)), c.keepsE4 ? e4[1] : 0) << c.name;
    EXPECT_EQ(BookMove(Prefix(d4, 1)), c.keepsD4 ? d4[1] : 0) << c.name;
    if (!c.keepsE4 && !c.keepsD4) {
      EXPECT_EQ(BookMove({}), 0) << c.name;
    }
  }
}

// A record is read into a buffer of 64 moves: a longer one is refused by its length byte, before
// any of its moves is read or played.
TEST_F(BookLoad, RecordLengthLimit) {
  for (int length : {MaxBookLine, MaxBookLine + 1, 255}) {
    std::vector<Move> shuffle = Line(KnightShuffle(length));
    bool fits = length <= MaxBookLine;
    EXPECT_EQ(Load("1\n" + Record(shuffle)), fits) << length;
    EXPECT_EQ(BookMove({}), fits ? shuffle[0] : 0) << length;
  }
}

TEST_F(BookLoad, LinesThatDoNotFitThePositionFail) {
  std::vector<Move> castling = Line(CastlingText), castlingAsQuiet = castling;
  Move& king = castlingAsQuiet[6];
  king = MakeMoveWord(MoveFrom(king), MoveTo(king), Quiet);
  std::string e4 = Record("e2e4 e7e5");
  // Generated, but it leaves the king on the queen's diagonal.
  std::vector<Move> intoCheck = Line("e2e4 f7f6 d1h5");
  intoCheck.push_back(MakeMoveWord(SquareOf("e8"), SquareOf("f7"), Quiet));
  struct Case {
    const char* name;
    const char* fen;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"last move leaves the king in check", StartFen, "1\n" + Record(intoCheck), false},
      {"castling with its castling type", StartFen, "1\n" + Record(castling), true},
      {"castling with type 0", StartFen, "1\n" + Record(castlingAsQuiet), false},
      {"starting placement, Black to move", StartBlackToMove, "1\n" + e4, false},
      {"another placement", AfterE4, "1\n" + e4, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Load(c.bytes, c.fen), c.loads) << c.name;
    EXPECT_EQ(BookMove({}), c.loads ? castling[0] : 0) << c.name;
    if (c.loads) {
      EXPECT_EQ(BookMove(Prefix(castling, 6)), WhiteShortWord) << "stored under the position before it";
    }
  }
}

TEST_F(BookLoad, ShippedBookLoadsCompletely) {
  std::string shipped = ReadFile(TOVREL_SHIPPED_BOOK);
  ASSERT_FALSE(shipped.empty());
  EXPECT_TRUE(Load(shipped));
  EXPECT_NE(BookMove({}), 0);
}

// Runs tovrel-book on `text` in book.txt, writing `out` in the same folder; its exit status, with
// what it printed on standard error in `errors`.
int RunBuilder(const std::filesystem::path& dir, const std::string& text, std::string& errors,
               const char* out = "out.book") {
  std::ofstream(dir / "book.txt") << text;
  std::string command = std::string("'") + TOVREL_BOOK_BINARY + "' '" + (dir / "book.txt").string() + "' '" +
                        (dir / out).string() + "' 2>'" + (dir / "errors.txt").string() + "'";
  int status = std::system(command.c_str());
  errors = ReadFile(dir / "errors.txt");
  return status;
}

TEST_F(BookBuilder, WritesTheWordsTheLoaderExpects) {
  std::string text = "# Italian\n\n" + std::string(CastlingText) + "   # castles\n  d2d4 d7d5\r\n";
  std::string errors;
  ASSERT_EQ(RunBuilder(dir, text, errors), 0) << errors;
  EXPECT_EQ(ReadFile(dir / "out.book"), "2\n" + Record(CastlingText) + Record("d2d4 d7d5"));
}

TEST_F(BookBuilder, RefusesBadTextAndLeavesNoBook) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  } cases[] = {
      {"move not generated", "e2e4 e7e5\n# two\ne2e4 e7e4\n", "book.txt:3: illegal move e7e4"},
      {"king left in check", "e2e4 d7d5 f1b5 g8f6\n", "book.txt:1: illegal move g8f6"},
      {"castling out of check", "e2e4 e7e5 g1f3 d7d6 f1b5 c7c6 d2d4 d8a5 e1g1\n", "book.txt:1: illegal move e1g1"},
      {"line too long", "d2d4\n" + KnightShuffle(MaxBookLine + 1), "book.txt:2: too many moves"},
      {"no line at all", "# nothing\n\n", "no opening lines"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "out.book") << "stale";
    std::string errors;
    EXPECT_NE(RunBuilder(dir, c.text, errors), 0) << c.name;
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.name << ": " << errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.book")) << c.name;
  }
}

// Reading its own output would delete the input: the same file, however named, is refused.
TEST_F(BookBuilder, RefusesTheInputAsOutput) {
  const std::string text = "e2e4 e7e5\n";
  for (const char* out : {"book.txt", "./book.txt"}) {
    std::string errors;
    EXPECT_NE(RunBuilder(dir, text, errors, out), 0) << out;
    EXPECT_NE(errors.find("input and output are the same file"), std::string::npos) << errors;
    EXPECT_EQ(ReadFile(dir / "book.txt"), text) << out;
  }
}

// ---- Games: the engine binary with a book of our own in its run directory ----

// A search logs the position it starts from; a book move logs nothing of the kind.
bool Searched(const std::string& log) { return log.find("-FEN:") != std::string::npos; }

TEST_F(BookGame, OneLineBookPlaysEitherColour) {
  EngineOptions book;
  book.files = {{"Tovrel.book", "1\n" + Record("e2e4 e7e5")}};

  EngineRun white = RunEngine({{"xboard\nnew\n" + ShortClock + "go\n", "move "}, {"e7e5\n", "move "}, {"quit\n"}}, book);
  ASSERT_EQ(EngineMoves(white.output).size(), 2u) << white.output;
  EXPECT_EQ(EngineMoves(white.output)[0], "e2e4");
  size_t reply = white.log.find("::cmd:: e7e5");
  ASSERT_NE(reply, std::string::npos) << white.log;
  EXPECT_TRUE(HasLine(white.log.substr(0, reply), "-M: move(book): e2e4")) << white.log;
  EXPECT_FALSE(Searched(white.log.substr(0, reply))) << white.log;
  EXPECT_TRUE(Searched(white.log.substr(reply))) << "out of the book, the engine searches";

  EngineRun black = RunEngine({{"xboard\nnew\n" + ShortClock + "e2e4\n", "move "}, {"quit\n"}}, book);
  EXPECT_EQ(EngineMoves(black.output), std::vector<std::string>{"e7e5"}) << black.output;
  EXPECT_TRUE(HasLine(black.log, "-M: move(book): e7e5")) << black.log;
  EXPECT_FALSE(Searched(black.log));
  for (const EngineRun* run : {&white, &black}) EXPECT_EQ(run->output.find("BOOK ERROR"), std::string::npos);
}

// The two lines transpose after four plies, and the replies asked of the opponent fit both: each
// game must follow one line, the one replayed last, from its first move to the meeting point.
TEST_F(BookGame, ChosenLineDecidesTheGame) {
  EngineOptions book;
  book.files = {{"Tovrel.book", "2\n" + Record(MeetingLines[0]) + Record(MeetingLines[1])}};
  for (int game = 0; game < 3; ++game) {
    EngineRun run = RunEngine({{"xboard\nnew\n" + ShortClock + "go\n", "move "},
                               {"e7e5\n", "move "},
                               {"b8c6\n", "move "},
                               {"quit\n"}},
                              book);
    std::vector<std::string> moves = EngineMoves(run.output);
    ASSERT_EQ(moves.size(), 3u) << run.output;
    if (moves[0] == "e2e4")
      EXPECT_EQ(moves, (std::vector<std::string>{"e2e4", "g1f3", "f1b5"}));
    else
      EXPECT_EQ(moves, (std::vector<std::string>{"g1f3", "e2e4", "f1c4"}));
    EXPECT_FALSE(Searched(run.log)) << run.log;
  }
}

TEST_F(BookGame, SetUpLoadsTheBook) {
  std::string e4 = Record("e2e4 e7e5");
  struct Case {
    const char* name;
    std::string book, commands;
    bool bookError;
    const char* bookMove;  // the engine's first move, from the book; nullptr for no move
  } cases[] = {
      {"setboard with the starting position", "1\n" + e4, "setboard " + std::string(StartFen) + "\ngo\n", false, "e2e4"},
      {"count larger than the records", "3\n" + e4 + Record("e2e4 c7c5"), "new\ngo\n", true, "e2e4"},
      {"starting placement, Black to move", "1\n" + e4, "setboard " + std::string(StartBlackToMove) + "\n", true,
       nullptr},
  };
  for (const Case& c : cases) {
    EngineOptions options;
    options.files = {{"Tovrel.book", c.book}};
    std::string expect = c.bookMove ? "move " : "tellusererror";
    EngineRun run = RunEngine({{"xboard\n" + ShortClock + c.commands, expect}, {"quit\n"}}, options);
    EXPECT_EQ(HasLine(run.output, "tellusererror BOOK ERROR!"), c.bookError) << c.name << run.output;
    if (c.bookMove) {
      EXPECT_EQ(EngineMoves(run.output), std::vector<std::string>{c.bookMove}) << c.name << run.output;
      EXPECT_TRUE(HasLine(run.log, std::string("-M: move(book): ") + c.bookMove)) << c.name << run.log;
    }
  }
}

}  // namespace

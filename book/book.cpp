// Opening book loader: reads Tovrel.book into the transposition table.
//
// Every line is replayed from the starting position, each move checked to be the engine's own
// legal move word, so a book written for another move encoding or holding an illegal move fails
// instead of storing garbage. One line, chosen at random per load, is replayed after all the
// others: where lines share a position its move overwrites theirs, which makes it the main line
// of this game.
#include "book/book.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The header's line feed is searched for at most this far.
constexpr int MaxHeaderSkip = 999999;

struct BookLine {
  int length;
  Move moves[MaxBookLine];
};

enum class RecordRead { Complete, End, TooLong };

// The key of the standard starting placement, as set-up builds it (pieces and kings only).
uint64_t StartingKey() {
  static constexpr char Placement[] =
      "rnbqkbnrpppppppp................................PPPPPPPPRNBQKBNR";
  uint64_t key = 0;
  for (int s = 0; s < 64; ++s)
    if (Placement[s] != '.') key ^= ZobristKeys[std::strchr(PieceChars, Placement[s]) - PieceChars][s];
  return key;
}

// Index of the line to replay last, or -1 when the header promises no line.
int ChooseLine(int count) {
  if (count <= 0) return -1;
  std::mt19937 random(uint32_t(std::time(nullptr)));
  return std::uniform_int_distribution<int>(0, count - 1)(random);
}

// Reads one record. A record cut short by the end of the file counts as the end; a length beyond
// the buffer is refused before any of its moves is read.
RecordRead ReadRecord(std::ifstream& file, BookLine& line) {
  int length = file.get();
  if (length == std::char_traits<char>::eof()) return RecordRead::End;
  if (length > MaxBookLine) return RecordRead::TooLong;
  unsigned char bytes[2 * MaxBookLine];
  file.read(reinterpret_cast<char*>(bytes), 2 * length);
  if (file.gcount() != 2 * length) return RecordRead::End;
  line.length = length;
  for (int i = 0; i < length; ++i) line.moves[i] = Move(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return RecordRead::Complete;
}

}  // namespace

bool LoadBook(const char* fileName) {
  if (T.Pos.HashKey != StartingKey()) return false;
  std::ifstream file(fileName, std::ios::binary);
  int count;
  if (!file || !(file >> count)) return false;
  file.ignore(MaxHeaderSkip, '\n');

  int chosen = ChooseLine(count);
  BookLine line, chosenLine;
  bool chosenRead = false;
  int read = 0;
  for (RecordRead status; (status = ReadRecord(file, line)) != RecordRead::End; ++read) {
    if (status == RecordRead::TooLong) return false;
    if (read == chosen) {
      chosenLine = line;
      chosenRead = true;
    } else if (!ReplayBookLine(line.moves, line.length)) {
      return false;
    }
  }
  if (!chosenRead || chosenLine.length == 0 || !ReplayBookLine(chosenLine.moves, chosenLine.length))
    return false;
  return read == count;
}

bool ReplayBookLine(const Move* moves, int length) {
  // Every move takes a ply record; a longer line would run past the ply stack.
  if (length > MaxBookLine) return false;
  int made = 0;
  while (made < length && FindLegalMove(moves[made]) == moves[made]) {
    SaveSnapshot(T.CurPly);
    PushMove(moves[made++]);
  }
  bool complete = made == length;
  // Entries are written on the way back, when HashKey is again that of the position before
  // each move; a line that fails is only taken back.
  while (made > 0) {
    PopMove(moves[--made]);
    if (complete) StoreBookEntry(moves[made]);
  }
  return complete;
}

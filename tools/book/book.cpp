// tovrel-book IN.txt OUT.book: turns opening lines written in coordinate notation into the
// engine's binary book.
//
// Input: one line per text line, moves separated by blanks, '#' starts a comment, blank lines
// are skipped. Every move is looked up among the moves the engine itself generates and must not
// leave the mover's king capturable, so the book holds the exact words the loader will find. A
// line holds at most MaxBookLine moves, as many as the loader's record buffer.
// Output: the decimal line count and a line feed, then per line a length byte and its moves as
// little-endian 16-bit words. On any error nothing is written and the exit status is 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/board.h"
#include "book/book.h"
#include "movegen/movegen.h"

namespace {

using BookLine = std::vector<Move>;

void Play(Move move) {
  SaveSnapshot(T.CurPly);
  PushMove(move);
}

void TakeBack(const BookLine& line) {
  for (auto m = line.rbegin(); m != line.rend(); ++m) PopMove(*m);
}

// Plays the words of one text line from the starting position and takes them back; on the first
// word that is no legal move, or that would make the line too long for the loader, prints why and
// returns false. The length is checked before the move is made, so the ply stack never overflows.
bool ParseLine(const std::string& text, const char* fileName, int lineNumber, BookLine& line) {
  std::istringstream words(text.substr(0, text.find('#')));
  const char* fault = nullptr;
  std::string word;
  while (!fault && words >> word) {
    if (int(line.size()) == MaxBookLine) {
      fault = "too many moves for one book line at";
    } else if (Move move = TextToMove(word.c_str()); move == 0) {
      fault = "illegal move";
    } else {
      Play(move);
      line.push_back(move);
    }
  }
  TakeBack(line);
  if (fault) std::fprintf(stderr, "%s:%d: %s %s\n", fileName, lineNumber, fault, word.c_str());
  return fault == nullptr;
}

// Reads every line, reporting every bad one; false when any was bad.
bool ReadLines(const char* fileName, std::vector<BookLine>& lines) {
  std::ifstream in(fileName);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open\n", fileName);
    return false;
  }
  bool good = true;
  int lineNumber = 0;
  for (std::string text; std::getline(in, text);) {
    BookLine line;
    if (!ParseLine(text, fileName, ++lineNumber, line)) good = false;
    else if (!line.empty()) lines.push_back(line);
  }
  if (good && lines.empty()) {
    std::fprintf(stderr, "%s: no opening lines\n", fileName);
    good = false;
  }
  return good;
}

bool WriteBook(const char* fileName, const std::vector<BookLine>& lines) {
  std::ofstream out(fileName, std::ios::binary);
  out << lines.size() << '\n';
  for (const BookLine& line : lines) {
    out.put(char(line.size()));
    for (Move m : line) {
      out.put(char(m & 0xFF));
      out.put(char(m >> 8));
    }
  }
  out.close();
  if (!out) std::fprintf(stderr, "%s: cannot write\n", fileName);
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tovrel-book IN.txt OUT.book\n");
    return 2;
  }
  // The output is removed before the input is read, so the same file for both would be lost.
  std::error_code error;
  if (std::filesystem::equivalent(argv[1], argv[2], error)) {
    std::fprintf(stderr, "%s: input and output are the same file\n", argv[2]);
    return 1;
  }
  InitTables();
  T.CurPly = &T.PlyStack[1];
  std::vector<BookLine> lines;
  // A stale book must not survive a failed build.
  std::remove(argv[2]);
  if (!SetUpPosition(StartFen) || !ReadLines(argv[1], lines) || !WriteBook(argv[2], lines)) {
    std::remove(argv[2]);
    return 1;
  }
  return 0;
}

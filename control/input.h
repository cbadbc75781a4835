// Standard input as one queue of lines, read by both protocols' command loops and by every wait
// of the main thread for the engine.
//
// Whatever the main thread waits for (a move's budget, its extra time, the end of a search, a
// stop under "infinite"), it reads the input that arrives meanwhile into the queue and hands
// each whole line to the protocol's judge, which says what the line asks of the search. A line
// that is kept stays queued, in order, and is judged again by the next search before the command
// loop runs it; after a line that stops the search, the lines behind it belong to what comes
// after and are not judged by this search. A line whose line feed has not come yet waits in the
// queue's tail until it has, so a slow writer never holds up the clock and never loses a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t MaxWordLength = 255;
inline constexpr size_t MaxSetupLength = 1023;  // far beyond any FEN
inline constexpr uint32_t NoTimeLimit = UINT32_MAX;

// Reads the next whitespace-delimited word, across lines, keeping at most MaxWordLength
// characters; returns the word's full length, 0 at the end of input. The delimiter is left
// unread, so that "setboard" sees the blank before its text.
size_t ReadWord(std::string& word);
// The word ReadWord would read next, left unread.
size_t PeekWord(std::string& word);
// The rest of the current line with its line feed, as far as there is one; at most maxLength
// characters kept (the rest is read and dropped). Empty only at the end of input.
std::string ReadRestOfLine(size_t maxLength = MaxSetupLength);

// The blank-separated words of a line, and the word at an index of it (empty past the last).
std::vector<std::string> WordsOf(const std::string& line);
std::string WordOf(const std::string& line, size_t index);

// What a line of input that arrives while the engine searches asks of the search.
enum class LineAction {
  Keep,       // nothing now: the line runs as usual after the search
  Drop,       // nothing: the line has been dealt with already (answered at once)
  MoveNow,    // stop and play the best move found so far; the line is dropped
  Abort,      // stop and play no move; the line runs after the search
  Quit,       // as Abort, and the lines before it are dropped: nothing more is answered
  PonderHit,  // the search on the opponent's time goes on as the engine's move; the line is dropped
};
// A protocol's judgement of such a line (without its line feed and outer blanks).
using LineJudge = LineAction (*)(const std::string& line);

// A search starts: every queued line not yet read is judged again.
void StartJudging();
// Hands every queued line that this search has not judged to the judge, up to the first that
// stops the search or turns it into the engine's move, whose action is returned (Keep when none
// did; Abort for a line judged Quit, after the lines before it are dropped). The line the command
// loop is reading belongs to the command that started the search and is not judged. The lines
// behind a PonderHit are judged by the next call of the same search.
LineAction JudgeNewLines(LineJudge judge);
// True once, when the input has ended during a search: that stops the search without a move,
// since the engine ends with it.
bool EndStopsSearch();
// Whether input may still bring a line for the current search to judge.
bool InputToJudge();
// Reads what standard input holds, waiting at most ms milliseconds (-1: until something comes).
void AwaitInput(int ms);

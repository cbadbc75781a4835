// Move generation: pseudo-legal generators written out once per colour and chosen through
// two-entry tables indexed by SideToMove (0 Black, 1 White), and the legality tests built on them.
//
// Owns: the generator tables, the ordering keys and check detection. Uses: board/ and base/.
//
// A generator writes entries from `first` on and returns one past the last, or nullptr when the
// side to move can capture the enemy king (or attack a square of the enemy's castling path): the
// previous move was illegal. A generation that completes resolves the enemy's castling
// pseudo-square. Entries carry ordering keys: captures and promotions around -18230..-21000,
// quiet moves near -28000; the search raises the hash move and killers above them all.
// Sets are walked from the lowest bit up, i.e. from h1 towards a8.
#pragma once

#include "board/board.h"

using Generator = MoveEntry* (*)(MoveEntry* first);
using EvasionGenerator = MoveEntry* (*)(MoveEntry* first, CheckInfo* info);

// Victim values for ordering keys, by piece code.
extern const int16_t OrderValue[13];

MoveEntry* GenerateWhiteMoves(MoveEntry* first);
MoveEntry* GenerateBlackMoves(MoveEntry* first);
MoveEntry* GenerateWhiteCaptures(MoveEntry* first);
MoveEntry* GenerateBlackCaptures(MoveEntry* first);
MoveEntry* GenerateWhiteEvasions(MoveEntry* first, CheckInfo* info);
MoveEntry* GenerateBlackEvasions(MoveEntry* first, CheckInfo* info);

// Check detection, for the evasion generators and the search: whether the move just made (by the
// side not to move now) gave check, looking only at the moved piece and the lines it opened.
// Fills info for the position after it; returns its kind.
int DetectCheck(CheckInfo* info, Move move);

// The squares the enemy king sees along its lines: the first piece on each line is the only one
// whose move can uncover a check on that line.
inline Bitboard EnemyKingLines() {
  const int k = T.Pos.KingSq[T.SideToMove ^ 1];
  return RookAttacksOf(k) | BishopAttacksOf(k);
}

// Whether the move, before the side to move makes it, may give check: false only when it gives
// none, so that a move it clears need not be made to know. Judged on the empty board from the
// target square (a pawn by the king's steps, which hold its two captures), with any move off a
// square of `kingLines` (EnemyKingLines) taken as a possible discovery; castling and promotions
// are always possible checks.
inline bool MayGiveCheck(Move move, Bitboard kingLines) {
  const int from = MoveFrom(move), to = MoveTo(move);
  if (TypeOf(move) != Quiet && TypeOf(move) != Capture) return true;
  if (kingLines & SquareMask[from]) return true;
  const Bitboard king = SquareMask[T.Pos.KingSq[T.SideToMove ^ 1]];
  switch (T.Pos.Board[from]) {
    case 0:  // a king
      return false;
    case 1:
    case 2:
      return (KingAttacks[to] & king) != 0;
    case 3:
    case 4:
      return (KnightAttacks[to] & king) != 0;
    case 5:
    case 6:
      return (BishopReach[to] & king) != 0;
    case 7:
    case 8:
      return (RookReach[to] & king) != 0;
    default:
      return (QueenReach[to] & king) != 0;
  }
}

// Whether the last move was legal, without generating: false exactly when a generator of the
// side to move would return nullptr; when true, resolves the enemy's castling pseudo-square as a
// completed generation does.
using TurnTest = bool (*)();
bool WhiteTurnLegal();
bool BlackTurnLegal();

// True when the move, made by the side to move with its snapshot saved at CurPly, leaves the
// mover's king safe: the opponent's full generation (written at CurPly + 1) does not return null.
bool IsLegalMove(Move move);

// The legal move of the side to move with the same from-square, to-square and promotion piece as
// `wanted`, or 0 when there is none: how a move from outside (the interface, a book) becomes the
// engine's own word. Saves the snapshot at CurPly and generates the reply at CurPly + 1.
Move FindLegalMove(Move wanted);
// The legal move of the side to move that the text names (e2e4, e7e8q, e1g1), or 0.
Move TextToMove(const char* text);
// True when the side to move has a legal move.
bool HasLegalMove();

extern const Generator MoveGenerators[2];
extern const Generator CaptureGenerators[2];
extern const EvasionGenerator EvasionGenerators[2];
extern const TurnTest TurnLegal[2];
static_assert(sizeof(MoveGenerators) / sizeof(MoveGenerators[0]) == 2);

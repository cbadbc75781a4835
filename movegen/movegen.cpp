// Victim values, the per-colour generator tables and the legality tests built on them.
#include "movegen/movegen.h"

#include <algorithm>
#include <cstring>

// A king as victim (only in an illegal position) ranks above every piece.
constexpr int16_t KingOrderValue = 1000;
// Indexed by piece code, White's before Black's for each kind; entry 0 makes an empty target
// square count as no gain in StaticExchange.
const int16_t OrderValue[13] = {0,           PawnValue,      PawnValue,     KnightValue, KnightValue,
                                BishopValue, BishopValue,    RookValue,     RookValue,   QueenValue,
                                QueenValue,  KingOrderValue, KingOrderValue};

const Generator MoveGenerators[2] = {GenerateBlackMoves, GenerateWhiteMoves};
const Generator CaptureGenerators[2] = {GenerateBlackCaptures, GenerateWhiteCaptures};
const EvasionGenerator EvasionGenerators[2] = {GenerateBlackEvasions, GenerateWhiteEvasions};
const TurnTest TurnLegal[2] = {BlackTurnLegal, WhiteTurnLegal};

bool IsLegalMove(Move move) {
  MakeMove(move);
  // The opponent is to move now; its replies are only scratch, but they overwrite the next ply's
  // move list.
  bool legal = MoveGenerators[T.SideToMove](T.CurPly[1].moves) != nullptr;
  UnmakeMove(move);
  return legal;
}

Move FindLegalMove(Move wanted) {
  MoveEntry list[MoveListSize];
  MoveEntry* end = MoveGenerators[T.SideToMove](list);
  if (end == nullptr) return 0;
  // The type itself is not compared: e7d8q arrives as type 4 and still finds the listed
  // capture-promotion, type 8, since both give promotion piece 0.
  MoveEntry* found = std::find_if(list, end, [wanted](const MoveEntry& e) {
    return MoveFrom(e.move) == MoveFrom(wanted) && MoveTo(e.move) == MoveTo(wanted) &&
           PromotionOf(e.move) == PromotionOf(wanted);
  });
  if (found == end) return 0;
  SaveSnapshot(T.CurPly);
  return IsLegalMove(found->move) ? found->move : 0;
}

bool HasLegalMove() {
  MoveEntry list[MoveListSize];
  MoveEntry* end = MoveGenerators[T.SideToMove](list);
  if (end == nullptr) return false;
  // One snapshot serves every trial, as each move is taken back before the next.
  SaveSnapshot(T.CurPly);
  return std::any_of(list, end, [](const MoveEntry& e) { return IsLegalMove(e.move); });
}

Move TextToMove(const char* text) {
  if (!IsMoveText(text)) return 0;
  int from = SquareAt(text[0], text[1]);
  int to = SquareAt(text[2], text[3]);
  // Without the test for zero, strchr would match the terminator and turn a four-character text
  // into a promotion.
  const char* letter = text[4] ? std::strchr(PromotionLetters, text[4]) : nullptr;
  int type = letter ? PromoQueen + int(letter - PromotionLetters) : Quiet;
  return FindLegalMove(MakeMoveWord(from, to, type));
}

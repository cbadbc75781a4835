// Board representation: the position, the game history and the ply stack of each thread, and the
// precomputed tables.
//
// Owns: the position, the game snapshot, the game history, the ply stack (one of each per thread,
// the game's on the main thread), the tables; set-up from FEN, make and unmake, game moves and
// takebacks, the game handed to the search threads, move notation, attack tests.
// Uses: base/ only. Everything above reads and changes the position through this header.
//
// Squares run 0..63 in FEN order (a8 = 0, h8 = 7, a1 = 56, h1 = 63); square s is bit 63 - s of a
// Bitboard, so a8 is the most significant bit. Side 0 is Black, side 1 is White in every array.
// Piece codes: 0 empty (and the kings' squares), odd codes White, even codes Black:
// 1/2 pawn, 3/4 knight, 5/6 bishop, 7/8 rook, 9/10 queen, 11/12 king (hash rows and printing only).
//
// Invariants kept by set-up and by MakeMove/UnmakeMove:
//  - Occupied = ColorBB[0] | ColorBB[1], the colour boards disjoint;
//  - bit s of PieceBB[c] is set exactly when Board[s] == c (c in 1..10);
//  - each king's real square is in its colour board and holds 0 in Board;
//  - the rotated boards equal the rotations of Occupied;
//  - Material is the pawn-unit sum of every piece on Board; HashKey is the composition of
//    piece and king keys, the en-passant key and the keys of the castling rights lost since set-up;
//  - PlacementSum is the sum of PiecePlacement over every piece on Board.
// Right after a castling the castler's KingSq holds a pseudo-square 64..67 whose SquareMask covers
// the three squares the king stood on, crossed and reached; the opponent's next complete
// generation resolves it to the real square.
#pragma once

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

#include "base/base.h"

using Bitboard = uint64_t;
using PieceCode = uint8_t;

inline constexpr Bitboard FileA = 0x8080808080808080;
inline constexpr Bitboard FileH = 0x0101010101010101;

enum Side : int { Black = 0, White = 1 };

// Squares by name, in FEN order.
enum SquareName : uint8_t {
  SqA8, SqB8, SqC8, SqD8, SqE8, SqF8, SqG8, SqH8,
  SqA7, SqB7, SqC7, SqD7, SqE7, SqF7, SqG7, SqH7,
  SqA6, SqB6, SqC6, SqD6, SqE6, SqF6, SqG6, SqH6,
  SqA5, SqB5, SqC5, SqD5, SqE5, SqF5, SqG5, SqH5,
  SqA4, SqB4, SqC4, SqD4, SqE4, SqF4, SqG4, SqH4,
  SqA3, SqB3, SqC3, SqD3, SqE3, SqF3, SqG3, SqH3,
  SqA2, SqB2, SqC2, SqD2, SqE2, SqF2, SqG2, SqH2,
  SqA1, SqB1, SqC1, SqD1, SqE1, SqF1, SqG1, SqH1,
};

// The piece codes by name. A king's code names only its hash rows and its letter: its square
// holds 0 in Board (the invariants above), so a reader of Board that may meet the king supplies
// its code from the side.
enum PieceCodes : PieceCode {
  NoPiece = 0,
  WhitePawn = 1,
  BlackPawn = 2,
  WhiteKnight = 3,
  BlackKnight = 4,
  WhiteBishop = 5,
  BlackBishop = 6,
  WhiteRook = 7,
  BlackRook = 8,
  WhiteQueen = 9,
  BlackQueen = 10,
  WhiteKing = 11,
  BlackKing = 12,
};
// The codes of a side's pawn and king.
inline constexpr PieceCode PawnCode(int side) { return side == White ? WhitePawn : BlackPawn; }
inline constexpr PieceCode KingCode(int side) { return side == White ? WhiteKing : BlackKing; }
inline constexpr bool IsPawn(int code) { return code == WhitePawn || code == BlackPawn; }
inline constexpr bool IsRook(int code) { return code == WhiteRook || code == BlackRook; }

enum : uint16_t {
  CastleWK = 0x001,
  CastleWQ = 0x002,
  WhiteInTransit = 0x004,
  CastleBK = 0x008,
  CastleBQ = 0x010,
  BlackInTransit = 0x020,
  WhiteCastledShort = 0x040,
  WhiteCastledLong = 0x080,
  BlackCastledShort = 0x100,
  BlackCastledLong = 0x200,
};

// The bit of square s.
inline constexpr Bitboard Bit(int s) { return 1ull << (63 - s); }

// Castling pseudo-squares: the king's KingSq right after castling.
enum : uint8_t { PseudoWhiteLong = 64, PseudoWhiteShort = 65, PseudoBlackLong = 66, PseudoBlackShort = 67 };

// The four castlings, in the order of their move types (CastlingRules[type - BlackCastleShort]).
// A castling puts the king on its pseudo-square, whose SquareMask covers the three squares the
// king stands on, crosses (the rook's destination) and reaches, until the opponent's next complete
// generation resolves it to kingTo. The right's key square is kingTo.
struct CastlingRule {
  char letter;  // in FEN
  uint8_t side;
  uint8_t kingFrom, kingTo, pseudoSquare, rookFrom, rookTo;
  PieceCode rook;
  uint16_t right, transit, castled;  // its right, its side's transit flag, the flag that it was made
  Bitboard between;                  // the squares between king and rook, which must be empty
  Move word;
  uint8_t otherWing;                 // the index of the same side's castling on the other wing
};
inline constexpr CastlingRule CastlingRules[4] = {
    {'k', Black, SqE8, SqG8, PseudoBlackShort, SqH8, SqF8, BlackRook, CastleBK, BlackInTransit, BlackCastledShort,
     Bit(SqF8) | Bit(SqG8), MakeMoveWord(SqE8, SqG8, BlackCastleShort), 2},
    {'K', White, SqE1, SqG1, PseudoWhiteShort, SqH1, SqF1, WhiteRook, CastleWK, WhiteInTransit, WhiteCastledShort,
     Bit(SqF1) | Bit(SqG1), MakeMoveWord(SqE1, SqG1, WhiteCastleShort), 3},
    {'q', Black, SqE8, SqC8, PseudoBlackLong, SqA8, SqD8, BlackRook, CastleBQ, BlackInTransit, BlackCastledLong,
     Bit(SqB8) | Bit(SqC8) | Bit(SqD8), MakeMoveWord(SqE8, SqC8, BlackCastleLong), 0},
    {'Q', White, SqE1, SqC1, PseudoWhiteLong, SqA1, SqD1, WhiteRook, CastleWQ, WhiteInTransit, WhiteCastledLong,
     Bit(SqB1) | Bit(SqC1) | Bit(SqD1), MakeMoveWord(SqE1, SqC1, WhiteCastleLong), 1},
};
// Each castling's otherWing names the same side's other castling, which names it back.
static_assert([] {
  for (int i = 0; i < 4; i++) {
    const CastlingRule& c = CastlingRules[i];
    if (c.otherWing == i || CastlingRules[c.otherWing].side != c.side || CastlingRules[c.otherWing].otherWing != i)
      return false;
  }
  return true;
}());
// Each side's castlings, short then long.
inline constexpr int SideCastlings[2][2] = {{0, 2}, {1, 3}};
inline constexpr const CastlingRule& BlackShort = CastlingRules[0];
inline constexpr const CastlingRule& WhiteShort = CastlingRules[1];
inline constexpr const CastlingRule& BlackLong = CastlingRules[2];
inline constexpr const CastlingRule& WhiteLong = CastlingRules[3];
inline constexpr Move BlackShortWord = BlackShort.word;
inline constexpr Move WhiteShortWord = WhiteShort.word;
inline constexpr Move BlackLongWord = BlackLong.word;
inline constexpr Move WhiteLongWord = WhiteLong.word;
static_assert(WhiteShortWord == 0xDF3E && WhiteLongWord == 0xFF3A && BlackShortWord == 0xC106 && BlackLongWord == 0xE102);

// Knights, bishops, rooks and queens read one table from OpeningMaterial up and one other below
// it, so the position keeps their values plus table entries summed for both tables at once:
// PiecePlacement[code][square] holds White's value plus entry, or minus Black's (mirrored), for
// each table; 0 for pawns, kings and empty squares.
inline constexpr int OpeningMaterial = 71;
struct PlacementSums {
  int32_t opening;  // with the tables from OpeningMaterial up
  int32_t later;    // with the table below OpeningMaterial
  bool operator==(const PlacementSums&) const = default;
};
inline constexpr PlacementSums operator+(PlacementSums a, PlacementSums b) {
  return {a.opening + b.opening, a.later + b.later};
}
inline constexpr PlacementSums operator-(PlacementSums a, PlacementSums b) {
  return {a.opening - b.opening, a.later - b.later};
}
inline PlacementSums& operator+=(PlacementSums& a, PlacementSums b) { return a = a + b; }
inline PlacementSums& operator-=(PlacementSums& a, PlacementSums b) { return a = a - b; }

struct Position {
  Bitboard Occupied;
  Bitboard OccupiedR90;
  Bitboard OccupiedA1H8;
  Bitboard OccupiedA8H1;
  Bitboard PieceBB[11];
  Bitboard ColorBB[2];
  uint64_t HashKey;
  PlacementSums PlacementSum;
  PieceCode Board[64];
  PieceCode GameBoard[64];
  uint8_t KingSq[2];
  uint16_t Castling;
  uint8_t EpSquare;
  uint8_t Material;
  uint8_t GameEpSquare;
  uint16_t GameCastling;
  uint8_t GameWhiteKingSq;
  uint8_t GameBlackKingSq;
};
// Game history: one record per position since the last set-up, the current one at HistoryPtr.
// The first record's counter is the set-up's halfmove clock, which counts moves played before
// the set-up: the counter may exceed the records behind the current one, so a reader that walks
// back through the history stops at GameHistory.
struct HistoryRecord {
  uint64_t key;
  Move move;                   // the move made from this position
  uint16_t IrreversibleCount;  // the fifty-move counter: reversible moves that led here
};
// Room for the longest game plus the deepest search below it; PlayGameMove refuses moves past
// MaxGamePositions so that a search always has MaxSearchPlies records left.
inline constexpr int MaxGamePositions = 2048;
inline constexpr int MaxSearchPlies = 160;

// What check detection learns about the check given by the last move.
enum CheckKind : uint8_t { NoCheck = 0, PawnCheck = 1, KnightCheck = 2, DiagonalCheck = 3, StraightCheck = 4 };
inline constexpr int8_t DoubleCheckSq = 64;
struct CheckInfo {
  Bitboard checkers;  // one bit per checking piece
  Bitboard ray;       // a single slider's attack set; narrowed by the evasion generator
  int8_t checkerSq;   // the single checker's square, DoubleCheckSq in double check, -1 without check
  uint8_t kind;       // a CheckKind; double check sums two
};

// A move list holds every pseudo-legal move of any position that set-up accepts: set-up refuses
// more pieces than promotions can give (at most nine queens, ten rooks, ... per side), which
// bounds a list below 330 entries.
inline constexpr int MoveListSize = 352;

inline constexpr int PlyStackSize = 140;
// One ply of a thread's ply stack. The first group is make and unmake's; the move list and the
// check are the generators' and check detection's; the rest is the search's (its killers, whether
// the node's list is still to be generated, its cursors into the list, and its line). The record
// stays one structure in one place so that the thread's state is one structure (ThreadState) that
// every layer reaches without a pointer of its own.
struct PlyRecord {
  Bitboard savedOccupied;
  Bitboard savedOwnPieces;
  Bitboard savedPieceBB;
  Bitboard savedRotated[3];
  uint64_t savedKey;
  PlacementSums savedPlacement;
  uint16_t savedCastling;
  uint8_t savedEp;
  PieceCode captured;
  int8_t materialDelta;
  // The search's, but for the list and the check.
  Move killer1, killer2;
  uint8_t needGen;
  uint8_t pvLength;  // the node's line (pv) while helpers search beside it: see pv
  // The selective search's: the node's static evaluation (NoScore in check), and whether the
  // parent has already told by checkInfo whether the side to move is in check.
  int16_t staticEval;
  uint8_t checkKnown;
  CheckInfo checkInfo;
  MoveEntry* cur;
  MoveEntry* best;
  MoveEntry* end;
  MoveEntry moves[MoveListSize];
  MoveEntry spare;
  // The node's line while helpers search beside it: its best move so far, then that child's line.
  Move pv[PlyStackSize];
};
// Record 0 holds the root result; the root searches in record 1; an iteration of depth d uses
// records up to d + 10. PlyStackSize (above) leaves room for the deepest iteration the search
// allows.

// Everything a search thread writes, in one place: every thread that searches owns one (the
// main thread holds the game's, and each search thread takes a copy of it before it searches,
// TakeSharedGame). Code reaches it as T: T.Pos.Board, T.SideToMove, T.CurPly. Thread-local data
// without a dynamic initializer costs no more to reach than a global.
// The words every node reads and writes come first, on one cache line; the position and the large
// arrays follow.
struct ThreadState {
  // 1 White, 0 Black; changed by MakeMove/UnmakeMove and "white"/"black"; and the side to move
  // in the game, toggled by every game move.
  uint32_t SideToMove = 1;
  uint32_t GameSide = 1;
  HistoryRecord* HistoryPtr = nullptr;  // null until the thread's first game
  PlyRecord* CurPly = nullptr;          // null until the thread's first game
  // The search's: the nodes of the current search, alpha-beta and quiescence, and the depth of
  // the iteration under way. The counters are relaxed atomics, so that the thread that reports
  // can add up every search thread's (SearchNodes).
  std::atomic<uint64_t> Nodes{0};
  std::atomic<uint64_t> QuiesceNodes{0};
  uint64_t NextNodeCheck = UINT64_MAX;  // the count at which the node limit is looked at next
  uint32_t IterationDepth = 0;
  uint32_t Generation = 0;  // the searches forgotten when this thread last searched
  bool TrackLines = false;  // the main search keeps its lines on the ply stack
  bool Helper = false;      // a helper search thread: the root's table entry is the main search's
  Position Pos{};
  HistoryRecord GameHistory[MaxGamePositions + MaxSearchPlies]{};
  PlyRecord PlyStack[PlyStackSize]{};
  // The selective search's history of quiet moves, by side, from-square and to-square: raised for
  // a move that cut off, lowered for the quiet moves tried before it.
  int16_t History[2][64][64]{};
  // Its correction of the static evaluation, by side to move and pawn structure: how far the
  // searches of such positions ended above or below their evaluation.
  int16_t Correction[2][1 << 14]{};
};
extern thread_local constinit ThreadState T;

// The piece kinds of the calling thread's position, by name.
#define WhitePawns (T.Pos.PieceBB[WhitePawn])
#define BlackPawns (T.Pos.PieceBB[BlackPawn])
#define WhiteKnights (T.Pos.PieceBB[WhiteKnight])
#define BlackKnights (T.Pos.PieceBB[BlackKnight])
#define WhiteBishops (T.Pos.PieceBB[WhiteBishop])
#define BlackBishops (T.Pos.PieceBB[BlackBishop])
#define WhiteRooks (T.Pos.PieceBB[WhiteRook])
#define BlackRooks (T.Pos.PieceBB[BlackRook])
#define WhiteQueens (T.Pos.PieceBB[WhiteQueen])
#define BlackQueens (T.Pos.PieceBB[BlackQueen])
#define WhitePieces (T.Pos.ColorBB[White])
#define BlackPieces (T.Pos.ColorBB[Black])
#define WhiteKingSq (T.Pos.KingSq[White])
#define BlackKingSq (T.Pos.KingSq[Black])

// The pawns mixed into one word, for tables kept by pawn structure (which take its top bits): each
// side's set times an odd constant, the two products combined. Any odd constants do.
inline uint64_t PawnMix() { return WhitePawns * 0x9E3779B97F4A7C15ull ^ BlackPawns * 0xC2B2AE3D27D4EB4Full; }

// Stores what UnmakeMove needs into the record, before the side to move makes a move.
inline void SaveSnapshot(PlyRecord* r) {
  r->savedOccupied = T.Pos.Occupied;
  r->savedOwnPieces = T.Pos.ColorBB[T.SideToMove];
  r->savedRotated[0] = T.Pos.OccupiedR90;
  r->savedRotated[1] = T.Pos.OccupiedA1H8;
  r->savedRotated[2] = T.Pos.OccupiedA8H1;
  r->savedKey = T.Pos.HashKey;
  r->savedPlacement = T.Pos.PlacementSum;
  r->savedCastling = T.Pos.Castling;
  r->savedEp = T.Pos.EpSquare;
}

// ---- Precomputed tables (filled by InitTables, or constant) ----

extern Bitboard KingAttacks[68];
extern Bitboard KnightAttacks[64];
extern Bitboard RankAttacks[64][256];
extern Bitboard FileAttacks[64][256];
extern Bitboard DiagA1H8Attacks[64][256];
extern Bitboard DiagA8H1Attacks[64][256];
extern Bitboard QueenReach[64], RookReach[64], BishopReach[64];
extern Bitboard SquareMask[68];
extern Bitboard MaskR90[64], MaskA1H8[64], MaskA8H1[64];
extern Bitboard FileAbove[64], FileBelow[64];
extern Bitboard EpR90[48], EpA1H8[48], EpA8H1[48];

// Zobrist keys: row = piece code, column = square. Row 0 holds the en-passant keys (squares
// 16..23, 40..47) and the castling keys (c8, g8, c1, g1). Fixed at build time by a seeded
// splitmix64 sequence, so the starting position's key is the same in every build.
struct ZobristTable {
  uint64_t keys[13][64];
};
constexpr ZobristTable MakeZobristKeys() {
  ZobristTable t{};
  uint64_t state = 0x5476726f656c2121ull;
  for (auto& row : t.keys)
    for (auto& key : row) {
      uint64_t z = (state += 0x9e3779b97f4a7c15ull);
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
      key = z ^ (z >> 31);
    }
  return t;
}
inline constexpr ZobristTable ZobristData = MakeZobristKeys();
inline constexpr const uint64_t (&ZobristKeys)[13][64] = ZobristData.keys;
extern const uint8_t PieceValue[13];
extern const int8_t EpCaptureOffset[2];
extern const char PieceChars[];
// Per-square shift and length mask that cut a square's diagonal out of a rotated board.
extern const std::array<uint8_t, 64> ShiftA1H8, ShiftA8H1, LenMaskA1H8, LenMaskA8H1;

// Piece-square tables by material: PstByMaterial[kind][Material], kinds in this order.
enum PstKind : int { PstKing, PstPawn, PstKnight, PstBishop, PstRook, PstQueen };
extern const int16_t* PstByMaterial[6][256];

// Centipawn values of the pieces, for the evaluation and the ordering keys: the one place they
// are written.
inline constexpr int PawnValue = 100, KnightValue = 310, BishopValue = 315, RookValue = 500, QueenValue = 920;
extern PlacementSums PiecePlacement[13][64];
// The summed values and entries at a material.
inline int PlacementAt(PlacementSums sum, int material) {
  return material >= OpeningMaterial ? sum.opening : sum.later;
}

// Builds every computed table; runs once before the first set-up.
void InitTables();

// The rotated layouts of a bitboard; used at set-up and table building only.
Bitboard RotateR90(Bitboard b);
Bitboard RotateA1H8(Bitboard b);
Bitboard RotateA8H1(Bitboard b);

// ---- Attack lookups through the rotated occupancies ----

inline Bitboard RankAttacksOf(int s) { return RankAttacks[s][(T.Pos.Occupied >> (8 * (7 - (s >> 3)))) & 0xFF]; }
inline Bitboard FileAttacksOf(int s) { return FileAttacks[s][(T.Pos.OccupiedR90 >> (8 * (s & 7))) & 0xFF]; }
inline Bitboard DiagA1H8AttacksOf(int s) {
  return DiagA1H8Attacks[s][(T.Pos.OccupiedA1H8 >> ShiftA1H8[s]) & LenMaskA1H8[s]];
}
inline Bitboard DiagA8H1AttacksOf(int s) {
  return DiagA8H1Attacks[s][(T.Pos.OccupiedA8H1 >> ShiftA8H1[s]) & LenMaskA8H1[s]];
}
inline Bitboard RookAttacksOf(int s) { return RankAttacksOf(s) | FileAttacksOf(s); }
inline Bitboard BishopAttacksOf(int s) { return DiagA1H8AttacksOf(s) | DiagA8H1AttacksOf(s); }

// The squares a side's pawns attack toward the a-file and toward the h-file, and both: White's
// from t + 9 and t + 7, Black's from t - 7 and t - 9 (a square one rank back and one file over).
inline Bitboard WhitePawnAttacksTowardA() { return (WhitePawns & ~FileA) << 9; }
inline Bitboard WhitePawnAttacksTowardH() { return (WhitePawns & ~FileH) << 7; }
inline Bitboard BlackPawnAttacksTowardA() { return (BlackPawns & ~FileA) >> 7; }
inline Bitboard BlackPawnAttacksTowardH() { return (BlackPawns & ~FileH) >> 9; }
inline Bitboard WhitePawnAttacks() { return WhitePawnAttacksTowardA() | WhitePawnAttacksTowardH(); }
inline Bitboard BlackPawnAttacks() { return BlackPawnAttacksTowardA() | BlackPawnAttacksTowardH(); }

// Whether a piece of the side attacks the real square s (0..63); indexed by side.
using AttackTest = bool (*)(int s);
extern const AttackTest SideAttacks[2];
// True when the side to move is in check; its king must stand on a real square, as it does in
// the game and after set-up (not while a castling's pseudo-square waits to be resolved).
inline bool InCheck() { return SideAttacks[T.SideToMove ^ 1](T.Pos.KingSq[T.SideToMove]); }

// Square of the lowest set bit (the highest square number in the set).
inline int LowSquare(Bitboard b) { return 63 - std::countr_zero(b); }
// Removes the lowest set bit and returns its square: walks a set from h1 towards a8.
inline int PopSquare(Bitboard& b) {
  int s = LowSquare(b);
  b &= b - 1;
  return s;
}

// Puts a king that castled on the last move on its real square and clears its side's rights and
// transit flag. Every complete generation does it for the enemy king; the game does it at once.
inline void ResolveBlackTransit() {
  if (T.Pos.Castling & BlackInTransit) {
    BlackKingSq = (T.Pos.Castling & BlackShort.castled) ? BlackShort.kingTo : BlackLong.kingTo;
    T.Pos.Castling &= uint16_t(~(BlackShort.right | BlackLong.right | BlackInTransit));
  }
}
inline void ResolveWhiteTransit() {
  if (T.Pos.Castling & WhiteInTransit) {
    WhiteKingSq = (T.Pos.Castling & WhiteShort.castled) ? WhiteShort.kingTo : WhiteLong.kingTo;
    T.Pos.Castling &= uint16_t(~(WhiteShort.right | WhiteLong.right | WhiteInTransit));
  }
}

// Drops the en-passant square and its key.
inline void ClearEpSquare() {
  if (T.Pos.EpSquare) {
    T.Pos.HashKey ^= ZobristKeys[0][T.Pos.EpSquare];
    T.Pos.EpSquare = 0;
  }
}

// ---- Notation ----

// The square of a file letter and a rank digit ('e', '4' for e4).
inline constexpr int SquareAt(char file, char rank) { return (file - 'a') + 8 * ('8' - rank); }
// Promotion letters in PromotionOf order.
inline constexpr char PromotionLetters[] = "qnrb";

// Writes the move in coordinate notation (e2e4, e7e8q, e1g1) and a terminating zero; returns the
// end of the text.
char* MoveToText(char* buffer, Move move);
// True when the text begins with two squares in coordinate notation: the shape of a move.
bool IsMoveText(const char* text);
// The game position as FEN without the move counters, for the log.
void PositionText(char* buffer);

// ---- Set-up, make and unmake ----

// The standard starting position, as "new" sets it up.
inline constexpr const char* StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Sets up the position of a FEN text (placement, side, castling, en passant, halfmove clock) as the
// start of a new game: history and game snapshot start afresh, the fifty-move counter at the clock
// (0 when the field is missing or not a number; the move number is not read). Refuses (false,
// previous position kept) malformed text and positions the engine cannot play: a side without
// exactly one king, a pawn on the first or last rank, more pieces than promotions can give, or the
// side not to move in check.
bool SetUpPosition(const char* text);

// Plays a pseudo-legal move of the side to move; the caller has saved the snapshot into CurPly.
void MakeMove(Move move);
// Plays a move of the game, never to be unmade: MakeMove, a castling king put on its real square
// at once, and the game snapshot brought up to date. The caller has checked the move and the room
// left in the game history.
void MakeGameMove(Move move);
// Sets the side to move of the game ("white", "black"); the en-passant square counts only while
// the side that may capture on it is to move. Takebacks play the switch again.
void SwitchSideToMove(uint32_t side);
// Starts a new game from the position just set up: history (its first record's fifty-move counter
// at reversibleMoves), game snapshot, and the start that takebacks play the game again from.
void StartGame(uint16_t reversibleMoves);
// Game moves since the last set-up.
inline int GamePly() { return int(T.HistoryPtr - T.GameHistory); }
// The game handed from the main thread to the search threads: ShareGame copies the calling
// thread's position, sides and history into one shared copy, which TakeSharedGame makes the
// calling thread's own (its ply stack at the first record, its killers kept). The copy is written
// only while no search runs.
void ShareGame();
void TakeSharedGame();
// Takes back the last `plies` game moves by playing the game again from its set-up, so position,
// snapshot and history are exactly those of the shorter game; false, and nothing changed, when
// fewer were played.
bool TakeBackGameMoves(int plies);
// Takes back the move made on the record at CurPly.
void UnmakeMove(Move move);
// Makes a move on the current ply record (whose snapshot is saved) and steps to the next record,
// where the position after it is searched or read; PopMove steps back and takes the move back.
inline void PushMove(Move move) {
  MakeMove(move);
  ++T.CurPly;
}
inline void PopMove(Move move) {
  --T.CurPly;
  UnmakeMove(move);
}
// The null move of the selective search: the side to move passes. Its history record holds
// move 0 and starts a new run of reversible moves, so that no repetition is counted across it;
// the en-passant square goes, the key with it. The snapshot at CurPly must be saved first.
void MakeNullMove();
void UnmakeNullMove();
inline void PushNullMove() {
  MakeNullMove();
  ++T.CurPly;
}
inline void PopNullMove() {
  --T.CurPly;
  UnmakeNullMove();
}

// The hash key composed from scratch (pieces, kings, en passant, castling keys given).
uint64_t ComposeHashKey(uint16_t lostRights);
// True when the derived state (colour boards, rotated boards, Board, Material, KingSq) agrees
// with the piece bitboards. Used by tests and debug checks.
bool PositionIsConsistent();

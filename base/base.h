// The base of every layer: the move word with its fields, the cache prefetch of the search and
// the evaluation, and the program's two line-oriented outputs, the log file Tovrel.log and
// standard output.
//
// Owns: the log stream and the output lock. Uses: the standard library only.
//
// A Move is 16 bits: to-square in bits 0-5, from-square in bits 6-11, MoveType in bits 12-15.
// The word 0 is never a real move and means "no move" everywhere.
// A MoveEntry is a signed 16-bit ordering key followed by the move; lists are plain arrays
// given as [first, end) pointer pairs.
// Both threads write the log and standard output, each one whole line at a time under its lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

using Move = uint16_t;

enum MoveType : int {
  Quiet = 0,
  Capture = 1,
  EnPassant = 2,
  PromoQueen = 4,
  PromoKnight = 5,
  PromoRook = 6,
  PromoBishop = 7,
  CapturePromoQueen = 8,
  CapturePromoKnight = 9,
  CapturePromoRook = 10,
  CapturePromoBishop = 11,
  BlackCastleShort = 12,
  WhiteCastleShort = 13,
  BlackCastleLong = 14,
  WhiteCastleLong = 15,
};

struct MoveEntry {
  int16_t key;
  Move move;
};
static_assert(sizeof(MoveEntry) == 4);

inline constexpr Move MakeMoveWord(int from, int to, int type) {
  return Move(to | (from << 6) | (type << 12));
}
inline constexpr int MoveTo(Move m) { return m & 63; }
inline constexpr int MoveFrom(Move m) { return (m >> 6) & 63; }
inline constexpr int TypeOf(Move m) { return m >> 12; }
// The promotion piece (0 queen, 1 knight, 2 rook, 3 bishop), or -1 for a move that promotes nothing.
inline constexpr int PromotionOf(Move m) {
  return TypeOf(m) >= PromoQueen && TypeOf(m) <= CapturePromoBishop ? (TypeOf(m) & 3) : -1;
}

// ---- Cache ----

// Prefetch starts loading the cache line at `address` without waiting for it; PrefetchForWrite
// loads it to write it, without the other cores' copies, so that the store that follows does not
// wait for them. On x86 the instructions are written in assembly, which the compiler must keep:
// GCC drops most __builtin_prefetch calls of the search (GCC 12 at -O2 kept one of the six in
// search.cpp).
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>

inline void Prefetch(const void* address) {
  asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(address)));
}

// Whether the processor has prefetchw: every AMD processor does, Intel's since Broadwell (2014).
// Without it, PrefetchForWrite is an ordinary prefetch.
inline const bool CanPrefetchForWrite = [] {
  unsigned a, b, c, d;
  return __get_cpuid(0x80000001, &a, &b, &c, &d) && (c & bit_PRFCHW) != 0;
}();

inline void PrefetchForWrite(const void* address) {
  if (CanPrefetchForWrite)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(address)));
  else
    Prefetch(address);
}
#else
inline void Prefetch(const void* address) { __builtin_prefetch(address); }
inline void PrefetchForWrite(const void* address) { __builtin_prefetch(address, 1); }
#endif

// ---- Log and standard output ----

// A hash-key half written in lowercase hexadecimal.
struct Hex {
  uint32_t value;
};

void OpenLog(const char* path);           // empties the file and logs to it from now on
void LogWrite(std::string_view line);     // one whole line, under the log's lock, flushed
void OutputWrite(std::string_view text);  // whole lines to standard output in one write, under a lock
void AppendField(std::string& out, const char* text);
void AppendField(std::string& out, std::string_view text);
void AppendField(std::string& out, int value);
void AppendField(std::string& out, unsigned value);
void AppendField(std::string& out, uint64_t value);
void AppendField(std::string& out, Hex value);

// The fields in order, then a line feed.
template <typename... Fields>
std::string FieldLine(const Fields&... fields) {
  std::string line;
  (AppendField(line, fields), ...);
  line += '\n';
  return line;
}

// Writes one line to the log and flushes.
template <typename... Fields>
void LogLine(const Fields&... fields) {
  LogWrite(FieldLine(fields...));
}

// Writes one line to standard output in one write, so that lines of the two threads never
// interleave.
template <typename... Fields>
void OutputLine(const Fields&... fields) {
  OutputWrite(FieldLine(fields...));
}

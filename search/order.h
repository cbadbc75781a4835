// Move ordering shared by the alpha-beta, quiescence and root searches: the hash move first,
// then the ply's two killers, then the generator's keys (or, at the root, the previous
// iteration's scores), highest key first.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <utility>

#ifdef __SSE4_1__
#include <smmintrin.h>
#endif

#include "search/search.h"

inline constexpr int16_t HashMoveKey = 30000;
inline constexpr int16_t Killer1Key = 21002;
inline constexpr int16_t Killer2Key = 21001;

#ifdef __SSE4_1__
// The vector scans read four entries as four 32-bit words. Each word holds the key in its low
// half and the move in its high half: the field order of MoveEntry on a little-endian machine.
static_assert(offsetof(MoveEntry, key) == 0 && offsetof(MoveEntry, move) == 2 && sizeof(MoveEntry) == 4);
static_assert(std::endian::native == std::endian::little);
inline constexpr int MoveShift = 16;  // from the move to its place in an entry's word
inline constexpr int KeyShift = 16;   // the key into the high half, where a signed maximum compares it

// SelectBest numbers the entries 0xFFFF, 0xFFFE, ... in the low half of each word, below the key:
// the number must stay positive and fit in 16 bits, so a list is shorter than 0xFFFF entries.
inline constexpr int FirstPlace = 0xFFFF;
static_assert(MoveListSize < FirstPlace);
// Below two groups of four, the scan's fixed cost (its set-up, the horizontal maximum and the
// decoding of the place) outweighs what it saves: shorter lists are scanned entry by entry.
inline constexpr int MinVectorScan = 8;

// Loads the four entries from e on as four words.
inline __m128i LoadEntries(const MoveEntry* e) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(e)); }

// The largest signed word of v in every lane: the two halves of v compared, then neighbours.
inline __m128i HorizontalMax(__m128i v) {
  v = _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));  // lanes 0, 1 against 2, 3
  return _mm_max_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));  // lane 0 against 1, 2 against 3
}
#endif

// Lifts the hash move and the ply's killers above every generated key. Long lists are first
// tested four entries at a time, and only a group holding one of the three moves is marked.
inline void MarkSpecialMoves(PlyRecord* ply, Move hashMove) {
  auto mark = [ply, hashMove](MoveEntry* e) {
    if (e->move == hashMove)
      e->key = HashMoveKey;
    else if (e->move == ply->killer1)
      e->key = Killer1Key;
    else if (e->move == ply->killer2)
      e->key = Killer2Key;
  };
  MoveEntry* e = ply->moves;
#ifdef __SSE4_1__
  auto inWord = [](Move m) { return _mm_set1_epi32(int32_t(uint32_t(m) << MoveShift)); };
  const __m128i moves = _mm_set1_epi32(int32_t(0xFFFFu << MoveShift));
  const __m128i hash = inWord(hashMove), killer1 = inWord(ply->killer1), killer2 = inWord(ply->killer2);
  for (; ply->end - e >= 4; e += 4) {
    const __m128i m = _mm_and_si128(LoadEntries(e), moves);
    const __m128i killers = _mm_or_si128(_mm_cmpeq_epi32(m, killer1), _mm_cmpeq_epi32(m, killer2));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(m, hash), killers)))
      for (int i = 0; i < 4; i++) mark(e + i);
  }
#endif
  for (; e < ply->end; e++) mark(e);
}

// Swaps the highest-keyed entry of [cur, end) into cur; on equal keys the earlier one wins.
// Long lists are scanned four entries at a time: each entry's key in the high half of a word and
// its place, FirstPlace less its index, in the low half make one number whose maximum names the
// entry, the earliest among equal keys.
inline void SelectBest(MoveEntry* cur, MoveEntry* end) {
  MoveEntry* best = cur;
  MoveEntry* e = cur + 1;
#ifdef __SSE4_1__
  if (end - cur >= MinVectorScan) {
    const __m128i step = _mm_set1_epi32(-4);
    __m128i place = _mm_setr_epi32(FirstPlace, FirstPlace - 1, FirstPlace - 2, FirstPlace - 3);
    __m128i top = _mm_set1_epi32(INT32_MIN);
    for (e = cur; end - e >= 4; e += 4) {
      const __m128i keys = _mm_slli_epi32(LoadEntries(e), KeyShift);
      top = _mm_max_epi32(top, _mm_or_si128(keys, place));
      place = _mm_add_epi32(place, step);
    }
    best = cur + (FirstPlace - (_mm_cvtsi128_si32(HorizontalMax(top)) & 0xFFFF));
  }
#endif
  for (; e < end; e++)
    if (e->key > best->key) best = e;
  std::swap(*cur, *best);
}

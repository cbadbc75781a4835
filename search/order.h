// Move ordering shared by the alpha-beta, quiescence and root searches: the hash move first,
// then the ply's two killers, then the generator's keys (or, at the root, the previous
// iteration's scores), highest key first.
#pragma once

#include <cstdint>
#include <utility>

#ifdef __SSE4_1__
#include <smmintrin.h>
#endif

#include "search/search.h"

inline constexpr int16_t HashMoveKey = 30000;
inline constexpr int16_t Killer1Key = 21002;
inline constexpr int16_t Killer2Key = 21001;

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
  const __m128i moves = _mm_set1_epi32(int32_t(0xFFFF0000u));
  const __m128i hash = _mm_set1_epi32(int32_t(uint32_t(hashMove) << 16));
  const __m128i killer1 = _mm_set1_epi32(int32_t(uint32_t(ply->killer1) << 16));
  const __m128i killer2 = _mm_set1_epi32(int32_t(uint32_t(ply->killer2) << 16));
  for (; ply->end - e >= 4; e += 4) {
    const __m128i m = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e)), moves);
    const __m128i killers = _mm_or_si128(_mm_cmpeq_epi32(m, killer1), _mm_cmpeq_epi32(m, killer2));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi32(m, hash), killers)))
      for (int i = 0; i < 4; i++) mark(e + i);
  }
#endif
  for (; e < ply->end; e++) mark(e);
}

// Swaps the highest-keyed entry of [cur, end) into cur; on equal keys the earlier one wins.
// Long lists are scanned four entries at a time: each entry's key in the high half of a 32-bit
// word and 0xFFFF less its index in the low half make one number whose maximum names the entry.
inline void SelectBest(MoveEntry* cur, MoveEntry* end) {
  MoveEntry* best = cur;
  MoveEntry* e = cur + 1;
#ifdef __SSE4_1__
  if (end - cur >= 8) {
    const __m128i step = _mm_set1_epi32(-4);
    __m128i rank = _mm_setr_epi32(0xFFFF, 0xFFFE, 0xFFFD, 0xFFFC), top = _mm_set1_epi32(INT32_MIN);
    for (e = cur; end - e >= 4; e += 4) {
      const __m128i keys = _mm_slli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e)), 16);
      top = _mm_max_epi32(top, _mm_or_si128(keys, rank));
      rank = _mm_add_epi32(rank, step);
    }
    top = _mm_max_epi32(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
    top = _mm_max_epi32(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
    best = cur + (0xFFFF - (_mm_cvtsi128_si32(top) & 0xFFFF));
  }
#endif
  for (; e < end; e++)
    if (e->key > best->key) best = e;
  std::swap(*cur, *best);
}

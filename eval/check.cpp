/*
 * Overwrites the caller's non-null info with constants and returns 0, ignoring move and position.
 */
#include "eval/eval.h"

int DetectCheck(CheckInfo* info, Move) {
  *info = CheckInfo{0, 0, -1, 0};
  return 0;
}

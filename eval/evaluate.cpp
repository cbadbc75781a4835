// Static evaluation.
#include "eval/eval.h"

int Evaluate() { return 0; }

// tovrel-bench [--selective-search] [--extended-evaluation] [DEPTH]: the bench on its own, the
// same as `tovrel [--selective-search] [--extended-evaluation] bench [DEPTH]`.
#include <cstring>

#include "control/control.h"
#include "eval/extended.h"
#include "search/search.h"

int main(int argc, char** argv) {
  int first = 1;
  for (;; first++) {
    if (first < argc && std::strcmp(argv[first], "--selective-search") == 0)
      SelectiveSearchOn = true;
    else if (first < argc && std::strcmp(argv[first], "--extended-evaluation") == 0)
      ExtendedEvaluationOn = true;
    else
      break;
  }
  return BenchCommand("tovrel-bench", argc - first, argv + first);
}

// tovrel-bench [--selective-search] [DEPTH]: the bench on its own, the same as
// `tovrel [--selective-search] bench [DEPTH]`.
#include <cstring>

#include "control/control.h"
#include "search/search.h"

int main(int argc, char** argv) {
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "--selective-search") == 0) {
    SelectiveSearchOn = true;
    first = 2;
  }
  return BenchCommand("tovrel-bench", argc - first, argv + first);
}

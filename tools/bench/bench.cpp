// tovrel-bench [DEPTH]: the bench on its own, the same as `tovrel bench [DEPTH]`.
#include "control/control.h"

int main(int argc, char** argv) { return BenchCommand("tovrel-bench", argc - 1, argv + 1); }

// tovrel-book: turns a text file of opening lines into the engine's binary book.
#include <cstdio>

int main(int, char**) {
  std::fprintf(stderr, "tovrel-book: not built yet\n");
  return 1;
}

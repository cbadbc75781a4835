#include <cstdio>

int main() {
  std::fputs("tovrel-perft: not built yet\n", stderr);
  return 2;
}

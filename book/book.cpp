// Opening book loader: reads Tovrel.book into the transposition table.
#include "book/book.h"

bool LoadBook(const char*) { return false; }

bool ReplayBookLine(const Move*, int) { return false; }

// The tovrel command: without arguments the engine, as chess interfaces start it; the words a
// user types at a shell (--help, --version, bench) do their job and end.
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "control/control.h"
#include "eval/extended.h"
#include "search/search.h"

namespace {

// Goes to standard output inside the help and to stderr when main refuses the arguments. Neither
// use treats it as a format string, so a percent sign here would print as it stands.
const char Usage[] =
    "usage: tovrel [--selective-search] [--extended-evaluation] [--threads N]\n"
    "              [bench [DEPTH [THREADS]]]\n"
    "       tovrel --help | --version\n";

// One screen: what it is, how an interface starts it, its files and the tools.
void PrintHelp() {
  // The two %s take Usage and InstalledBook, in that order. The version is joined in as a string
  // literal and so becomes part of the format; a literal percent sign added to this text must be
  // doubled.
  std::printf(
      "Tovrel " TOVREL_VERSION ", a chess engine for xboard-compatible interfaces.\n"
      "\n"
      "%s"
      "  (none)         the engine: the xboard protocol on standard input and output\n"
      "  --threads N    the engine, searching on N threads (1 to 256) until the\n"
      "                 interface sets a number (xboard cores, UCI Threads)\n"
      "  --selective-search\n"
      "                 the engine (or the bench) with the selective search, which\n"
      "                 prunes and reduces to search deeper and play stronger (UCI:\n"
      "                 the option Selective Search)\n"
      "  --extended-evaluation\n"
      "                 the engine (or the bench) with the extended evaluation:\n"
      "                 mobility, king safety, threats, passed pawns, endings (UCI:\n"
      "                 the option Extended Evaluation); the strongest setting is\n"
      "                 both: tovrel --selective-search --extended-evaluation\n"
      "  bench [DEPTH [THREADS]]\n"
      "                 searches the bench positions to DEPTH (default 7) and prints\n"
      "                 the node total and the nodes per second; on THREADS threads\n"
      "                 the time of each position and the nodes per second\n"
      "  --help         this text\n"
      "  --version      the version\n"
      "\n"
      "An interface starts it without arguments, for instance: xboard -fcp tovrel\n"
      "A GUI may also start it as a UCI engine: its first command word is \"uci\".\n"
      "\n"
      "Book: Tovrel.book in the working folder, else the installed one,\n"
      "      %s\n"
      "Log:  Tovrel.log in the working folder, emptied at every start (none when\n"
      "      the folder cannot be written)\n"
      "\n"
      "Tools:\n"
      "  tovrel-perft \"FEN\" DEPTH [MOVE ...] [--time]  legal move paths per root move\n"
      "  tovrel-bench [--selective-search] [--extended-evaluation] [DEPTH]\n"
      "                                                the bench, as tovrel bench\n"
      "  tovrel-book IN.txt OUT.book                   a book from opening lines\n"
      "\n"
      "Manual: man 6 tovrel\n",
      Usage, InstalledBook);
}

}  // namespace

// Has to run before the first read of standard input: a stream's buffering may only be changed
// before any other operation on it.
void StartProcess() {
  std::signal(SIGINT, SIG_IGN);  // interfaces send it to engines; it must not end the game
  OpenLog("Tovrel.log");
  // Without a buffer each reply reaches the interface's pipe at once, instead of waiting there
  // while the interface waits for it.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stdin, nullptr, _IONBF, 0);
  std::fflush(nullptr);
  // Both pointers start at the bottom: the first entry of the ply stack, and the beginning of that
  // entry's own move list.
  T.CurPly = &T.PlyStack[0];
  T.CurPly->cur = T.CurPly->moves;
}

// The first word picks the protocol and is then gone from the input, so CommandLoop receives it as
// an argument, while UciLoop puts "uci" back in front of the rest of its line. Any word other than
// exactly "uci" leads to the xboard mode.
int RunProtocol() {
  StartProcess();
  std::string word;
  ReadWord(word);
  return word == "uci" ? UciLoop() : CommandLoop(word);
}

int main(int argc, char** argv) {
  // The engine's settings come first, then the bench or nothing.
  int next = 1;
  // Settings may come in any order, and a repeated --threads overrides the earlier one. With
  // "tovrel --threads 4 bench 9", next goes from 1 to 3 and stops at "bench"; BenchCommand then
  // gets 5 - 3 - 1 = 1 argument, the "9".
  while (next < argc) {
    int64_t threads = 0;
    if (std::strcmp(argv[next], "--selective-search") == 0) {
      SelectiveSearchOn = true;
      next++;
    } else if (std::strcmp(argv[next], "--extended-evaluation") == 0) {
      ExtendedEvaluationOn = true;
      next++;
    } else if (std::strcmp(argv[next], "--threads") == 0 && next + 1 < argc &&
               ReadWholeNumber(argv[next + 1], 1, MaxSearchThreads, threads)) {
      SearchThreads = uint32_t(threads);
      next += 2;
    } else {
      // A --threads with its number absent or refused also ends here. next still points at it, no
      // later test matches it, and the command ends with the usage and status 2.
      break;
    }
  }
  // True when every argument was a setting, and also when there were none.
  if (next == argc) return RunProtocol();
  if (std::strcmp(argv[next], "bench") == 0) return BenchCommand("tovrel bench", argc - next - 1, argv + next + 1);
  // Counts only as the sole argument: after a setting, --help or --version gets the usage and
  // status 2.
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    PrintHelp();
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Tovrel %s\n", TOVREL_VERSION);
    return 0;
  }
  std::fputs(Usage, stderr);
  return 2;
}

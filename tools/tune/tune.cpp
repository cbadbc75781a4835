// tovrel-tune: fits the extended evaluation's weights to the results of games.
//
//   tovrel-tune extract [--skip PLIES] GAMES.pgn POSITIONS
//   tovrel-tune fit [--iterations N] [--threads N] [--step N] [--fewest N] [--within N]
//                   [--keep GROUP ...] [--weights FILE] POSITIONS OUT.cpp
//   tovrel-tune write OUT.cpp
//
// extract replays every finished game of a PGN file written with coordinate moves (fastchess's
// notation=uci) and writes the quiet positions, one a line: the game's result from White's view
// (1, 0.5 or 0), a blank, the position's FEN without the move counters. Quiet: past the first
// PLIES plies of the game (default 8), the side to move not in check and without a capture that
// wins material by the exchange, the move played from it neither a capture nor a promotion, and
// its comment not a mate score ("+M5/12 0.01s").
//
// fit reads such a file and minimises the mean squared error between each result and
// 1 / (1 + 10^(-K * eval / 400)), eval the extended evaluation from White's view: first K, by a
// line search with the starting weights, then the weights (middlegame and endgame halves) but the
// pawn's middlegame value, which anchors the scale, by coordinate descent: each weight in turn
// moves by steps of +-STEP (default 8) as long as the error falls; a pass over the weights is one
// iteration, and a pass that changes fewer than one in 50 of them halves the step, down to 1,
// where a pass without a change ends the fit. Only the weights with the evidence of FEWEST
// positions (default 1000) are fitted: a move of the weight by 100 must move the evaluations by
// 100 * FEWEST in sum. A weight that few positions show would run to whatever the few games they
// come from ended in. --keep GROUP (a group of eval/weights.cpp, such as Material; repeatable)
// leaves that group's weights as they start, and --within N keeps every weight within N of where
// it starts: weights that go together (a table and the values it adds to) can otherwise run far
// apart in opposite directions for a small gain in the error.
// A trial step re-evaluates only the positions the weight takes part in, found for every weight
// before the descent. The positions are shared out between the threads, each evaluating its own
// share on its own position (T is thread-local). It prints the error before and after and writes
// the table to OUT.cpp in the layout of eval/weights.cpp. --weights starts from a table written
// before instead of the weights compiled in; with --iterations 0 the fit only reports K and the
// error.
//
// write writes the weights compiled in, in that layout: the same bytes as eval/weights.cpp.
//
// Bad input gives a message on standard error and exit status 2.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "control/limits.h"
#include "eval/eval.h"
#include "eval/extended.h"
#include "movegen/movegen.h"
#include "search/selective.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "tovrel-tune: %s\n", message.c_str());
  return 2;
}

int Usage() {
  std::fprintf(stderr,
               "usage: tovrel-tune extract [--skip PLIES] GAMES.pgn POSITIONS\n"
               "       tovrel-tune fit [--iterations N] [--threads N] [--step N] [--fewest N] [--within N] "
               "[--keep GROUP ...] [--weights FILE] POSITIONS OUT.cpp\n"
               "       tovrel-tune write OUT.cpp\n");
  return 2;
}

// ---- The table's source ----

std::string TableText() {
  std::string text =
      "// The extended evaluation's weights, (middlegame, endgame) pairs by group, in the layout tools/tune\n"
      "// writes when it fits them to the results of Tovrel's own games.\n"
      "#include \"eval/extended.h\"\n"
      "\n"
      "// clang-format off\n"
      "Weight Weights[WeightCount] = {\n";
  for (const WeightGroup& g : WeightGroups) {
    text += std::string("    // ") + g.name + "\n";
    for (int i = 0; i < g.count; i++) {
      const Weight& w = Weights[g.first + i];
      text += i % 8 == 0 ? "    " : " ";
      text += "{" + std::to_string(w.mg) + ", " + std::to_string(w.eg) + "},";
      if (i % 8 == 7 || i == g.count - 1) text += "\n";
    }
  }
  text += "};\n// clang-format on\n";
  return text;
}

// Writes the file whole or not at all: into a neighbour first, renamed over it at the end.
bool WriteFile(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".new";
  {
    std::ofstream out(temporary, std::ios::binary);
    if (!(out << text) || !out.flush()) return false;
  }
  return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Reads a table written by TableText into Weights: the file must be one TableText would write for
// some weights, so the layout and the number of weights are the ones compiled in.
bool ReadTable(const char* path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  const std::vector<Weight> saved(Weights, Weights + WeightCount);
  const char* p = text.c_str();
  int read = 0;
  const char* start = std::strstr(p, "= {");
  for (const char* after = start ? start + 3 : nullptr; after && (p = std::strchr(after, '{'));) {
    int mg = 0, eg = 0, length = 0;
    if (read == WeightCount || std::sscanf(p, "{%d, %d},%n", &mg, &eg, &length) != 2 || length == 0) break;
    Weights[read++] = {int16_t(mg), int16_t(eg)};
    after = p + length;
  }
  if (read != WeightCount || TableText() != text) {
    std::copy(saved.begin(), saved.end(), Weights);
    error = std::string(path) + ": not a weights table in the layout of eval/weights.cpp for these weights";
    return false;
  }
  return true;
}

// ---- Extraction ----

// One game of a PGN file: its start, its result, its moves with their comments.
struct Game {
  std::string fen = StartFen;
  std::string result;
  std::vector<std::string> moves, comments;
};

// The value of a tag line [Name "value"], or "" when the line is another tag.
std::string TagValue(const std::string& line, const char* name) {
  const std::string start = std::string("[") + name + " \"";
  if (line.compare(0, start.size(), start) != 0) return "";
  const size_t end = line.rfind('"');
  return end > start.size() ? line.substr(start.size(), end - start.size()) : "";
}

bool IsResult(const std::string& word) { return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*"; }

// Splits a game's move text into moves and the comment after each; move numbers ("12." and
// "12...") and the result go.
void ReadMoveText(const std::string& text, Game& game) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '{') {
      const size_t end = text.find('}', i);
      const std::string comment = text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
      if (!game.comments.empty()) game.comments.back() = comment;
      i = end == std::string::npos ? text.size() : end + 1;
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      i++;
    } else {
      size_t end = i;
      while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '{') end++;
      std::string word = text.substr(i, end - i);
      i = end;
      const size_t digits = word.find_first_not_of("0123456789");
      if (digits != std::string::npos && digits > 0 && word[digits] == '.')
        word.erase(0, word.find_first_not_of('.', digits));
      if (word.empty() || IsResult(word)) continue;
      game.moves.push_back(word);
      game.comments.emplace_back();
    }
  }
}

// A search score of a mate, as fastchess writes it: "+M5/12 0.01s", "-M8/9 0.02s".
bool IsMateComment(const std::string& comment) {
  const size_t start = comment.find_first_not_of(' ');
  return start != std::string::npos && start + 1 < comment.size() && (comment[start] == '+' || comment[start] == '-') &&
         comment[start + 1] == 'M';
}

// Whether the side to move has a capture (or a promotion) that wins material by the exchange:
// the evaluation of such a position says little of its worth, whatever move was played from it.
bool CanWinMaterial() {
  const MoveEntry* end = CaptureGenerators[T.SideToMove](T.CurPly->moves);
  for (const MoveEntry* e = T.CurPly->moves; e && e < end; e++)
    if (StaticExchange(e->move) > 0) return true;
  return false;
}

// The position and its result for each quiet position of the game, appended to `out`; false,
// with `error` set, on a position or a move the engine refuses.
bool ExtractGame(const Game& game, int skip, std::string& out, std::string& error) {
  const char* result = game.result == "1-0" ? "1" : game.result == "0-1" ? "0" : "0.5";
  if (!SetUpPosition(game.fen.c_str())) {
    error = "bad FEN: " + game.fen;
    return false;
  }
  T.CurPly = &T.PlyStack[1];
  for (size_t ply = 0; ply < game.moves.size(); ply++) {
    const std::string& text = game.moves[ply];
    const Move move = IsMoveText(text.c_str()) ? TextToMove(text.c_str()) : 0;
    if (move == 0) {
      error = "illegal move " + text;
      return false;
    }
    if (T.HistoryPtr >= T.GameHistory + MaxGamePositions - 1) {
      error = "game too long";
      return false;
    }
    // The move word's type tells captures (en passant too) and promotions.
    const bool quietMove = TypeOf(move) != Capture && TypeOf(move) != EnPassant && PromotionOf(move) < 0;
    if (int(ply) >= skip && quietMove && !InCheck() && !IsMateComment(game.comments[ply]) && !CanWinMaterial()) {
      char fen[128];
      PositionText(fen);
      out += std::string(result) + " " + fen + "\n";
    }
    MakeGameMove(move);
  }
  return true;
}

int Extract(int skip, const char* games, const char* positions) {
  std::ifstream in(games);
  if (!in) return Fail(std::string("cannot read ") + games);
  std::string out, line, moveText, error;
  Game game;
  bool inMoves = false, inTags = false;
  long count = 0, finished = 0, lineNumber = 0, gameLine = 0;
  // Ends the game read so far: its quiet positions when it was finished.
  auto finish = [&]() {
    ReadMoveText(moveText, game);
    count++;
    bool ok = true;
    if (IsResult(game.result) && game.result != "*") {
      finished++;
      ok = ExtractGame(game, skip, out, error);
    }
    game = Game{};
    moveText.clear();
    inMoves = inTags = false;
    return ok;
  };
  while (std::getline(in, line)) {
    lineNumber++;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '[') {
      if (inMoves && !finish()) break;
      if (!inTags) gameLine = lineNumber;
      inTags = true;
      if (std::string fen = TagValue(line, "FEN"); !fen.empty()) game.fen = fen;
      if (std::string result = TagValue(line, "Result"); !result.empty()) game.result = result;
    } else if (line.find_first_not_of(" \t") != std::string::npos) {
      if (!inTags && !inMoves) gameLine = lineNumber;
      inMoves = true;
      moveText += line + "\n";
    }
  }
  if (error.empty() && (inTags || inMoves)) finish();
  if (!error.empty())
    return Fail(std::string(games) + ": the game from line " + std::to_string(gameLine) + ": " + error);
  if (!WriteFile(positions, out)) return Fail(std::string("cannot write ") + positions);
  std::printf("%ld games, %ld finished, %ld positions\n", count, finished,
              long(std::count(out.begin(), out.end(), '\n')));
  return 0;
}

// ---- The fit ----

// A position stored once, as set-up made it: copied back into the thread's own before each
// evaluation, which gives the same Evaluate as setting it up again (checked when it is read).
struct Sample {
  Position pos;
  uint32_t side;
  float result;
};
std::vector<Sample> Samples;

int WhiteEval(const Sample& s) {
  T.Pos = s.pos;
  T.SideToMove = s.side;
  const int score = Evaluate();
  return s.side == White ? score : -score;
}

bool ReadSamples(const char* path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = std::string("cannot read ") + path;
    return false;
  }
  std::string line;
  std::vector<int> direct;
  for (long number = 1; std::getline(in, line); number++) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const size_t blank = line.find(' ');
    const std::string result = line.substr(0, blank);
    const float value = result == "1" ? 1.0f : result == "0" ? 0.0f : result == "0.5" ? 0.5f : -1.0f;
    if (value < 0 || blank == std::string::npos || !SetUpPosition(line.c_str() + blank + 1)) {
      error = std::string(path) + ":" + std::to_string(number) + ": not a result and a position: " + line;
      return false;
    }
    Samples.push_back({T.Pos, T.SideToMove, value});
    direct.push_back(Evaluate());
  }
  for (size_t i = 0; i < Samples.size(); i++) {
    T.Pos = Samples[i].pos;
    T.SideToMove = Samples[i].side;
    if (Evaluate() != direct[i]) {
      error = "a stored position evaluates otherwise than set up: position " + std::to_string(i + 1);
      return false;
    }
  }
  if (Samples.empty()) {
    error = std::string(path) + ": no positions";
    return false;
  }
  return true;
}

int Threads = 1;

// Runs work(first, last, thread) on each thread's share of the positions.
template <typename Work>
void OnThreads(Work work) {
  std::vector<std::thread> threads;
  const size_t n = Samples.size(), share = (n + Threads - 1) / Threads;
  for (int t = 0; t < Threads; t++) {
    const size_t first = std::min(n, t * share), last = std::min(n, first + share);
    threads.emplace_back([=] { work(first, last, t); });  // each new, its pawn cache empty
  }
  for (std::thread& thread : threads) thread.join();
}

double Sigmoid(double k, int eval) { return 1.0 / (1.0 + std::pow(10.0, -k * eval / 400.0)); }

// The mean squared error of the weights as they are. Each thread sums its share, the shares are
// added in order: the same positions and threads give the same sum.
double Error(double k) {
  std::vector<double> sums(Threads, 0.0);
  OnThreads([&](size_t first, size_t last, int t) {
    double sum = 0;
    for (size_t i = first; i < last; i++) {
      const double d = Samples[i].result - Sigmoid(k, WhiteEval(Samples[i]));
      sum += d * d;
    }
    sums[t] = sum;
  });
  double total = 0;
  for (double s : sums) total += s;
  return total / double(Samples.size());
}

// K by a line search on the evaluations of the starting weights, to a thousandth: a scan of
// tenths, then of hundredths and thousandths around the best so far. K is kept a whole number of
// thousandths, so that the value printed is the value used.
std::vector<int> AllEvals();
int FitK() {
  const std::vector<int> evals = AllEvals();
  auto error = [&](int thousandths) {
    double sum = 0;
    for (size_t i = 0; i < Samples.size(); i++) {
      const double d = Samples[i].result - Sigmoid(thousandths / 1000.0, evals[i]);
      sum += d * d;
    }
    return sum;
  };
  int best = 1000;
  double bestError = error(best);
  for (int step : {100, 10, 1}) {
    const int centre = best;
    for (int k = std::max(step, centre - 10 * step); k <= centre + 10 * step; k += step) {
      if (const double e = error(k); e < bestError) {
        bestError = e;
        best = k;
      }
    }
  }
  return best;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The evaluations (White's view) of every position with the weights as they are.
std::vector<int> AllEvals() {
  std::vector<int> evals(Samples.size());
  OnThreads([&](size_t first, size_t last, int) {
    for (size_t i = first; i < last; i++) evals[i] = WhiteEval(Samples[i]);
  });
  return evals;
}

// The positions whose evaluation a weight's half takes part in: those whose evaluation changes
// when the value is moved far (by 100), found once before the fit; a position where the weight
// counts for both sides alike is not among them. A trial step re-evaluates only these. With them,
// how many positions the weight's move of 100 moves by 100 would make, its weight of evidence:
// the change summed over its positions, over 100 (an endgame value counts a middlegame position
// for the little the phase gives it).
struct Dependent {
  std::vector<uint32_t> positions;
  double evidence = 0;
};
std::vector<Dependent> Dependents(const std::vector<int16_t*>& values, const std::vector<int>& evals) {
  std::vector<Dependent> dependents(values.size());
  std::vector<std::vector<uint32_t>> found(Threads);
  std::vector<double> moved(Threads);
  for (size_t v = 0; v < values.size(); v++) {
    const int16_t saved = *values[v];
    *values[v] = int16_t(saved > 0 ? saved - 100 : saved + 100);
    OnThreads([&](size_t first, size_t last, int t) {
      found[t].clear();
      moved[t] = 0;
      for (size_t i = first; i < last; i++) {
        if (const int change = WhiteEval(Samples[i]) - evals[i]) {
          found[t].push_back(uint32_t(i));
          moved[t] += std::abs(change);
        }
      }
    });
    *values[v] = saved;
    for (int t = 0; t < Threads; t++) {
      dependents[v].positions.insert(dependents[v].positions.end(), found[t].begin(), found[t].end());
      dependents[v].evidence += moved[t] / 100;
    }
  }
  return dependents;
}

int Fit(int iterations, int step, int fewest, int within, const std::vector<std::string>& kept, const char* positions,
        const char* out) {
  const auto start = std::chrono::steady_clock::now();
  ExtendedEvaluationOn = true;
  std::string error;
  if (!ReadSamples(positions, error)) return Fail(error);
  std::printf("%zu positions, %d threads\n", Samples.size(), Threads);
  const int thousandths = FitK();
  const double k = thousandths / 1000.0;
  double best = Error(k);
  const double before = best;
  std::printf("K %.3f, error %.8f (%.1f s)\n", k, best, Seconds(start));
  std::fflush(stdout);

  // Every weight's two halves, but the pawn's middlegame value and the groups kept.
  std::vector<int16_t*> values;
  for (const WeightGroup& g : WeightGroups) {
    if (std::find(kept.begin(), kept.end(), std::string(g.name)) != kept.end()) continue;
    for (int i = g.first; i < g.first + g.count; i++) {
      if (i != MaterialWeights) values.push_back(&Weights[i].mg);
      values.push_back(&Weights[i].eg);
    }
  }
  std::vector<int> evals = AllEvals();
  // The weights fitted: those with the evidence of `fewest` positions at least. A weight that only
  // a few positions show would be fitted to the few games they come from.
  std::vector<Dependent> dependents;
  std::vector<size_t> fitted;
  if (iterations > 0) {
    dependents = Dependents(values, evals);
    size_t links = 0;
    for (size_t v = 0; v < values.size(); v++) {
      links += dependents[v].positions.size();
      if (!dependents[v].positions.empty() && dependents[v].evidence >= fewest) fitted.push_back(v);
    }
    std::printf("%.1f positions per weight on average; %zu of %zu fitted, the others shown by fewer than %d (%.1f s)\n",
                double(links) / double(values.size()), fitted.size(), values.size(), fewest, Seconds(start));
    std::fflush(stdout);
  }

  // A step's change of the summed error, over the value's positions, with their new evaluations.
  std::vector<int> trial(Samples.size());
  std::vector<double> parts(Threads);
  // Few positions are evaluated on the calling thread alone: starting threads would cost more.
  auto change = [&](const std::vector<uint32_t>& positions) {
    const size_t n = positions.size();
    const int used = int(std::clamp<size_t>(n / 4096, 1, size_t(Threads)));
    const size_t share = (n + used - 1) / used;
    auto work = [&](int t) {
      // The pawn cache holds sums of the weights before this step: the calling thread forgets its
      // own (a new thread's is empty).
      ClearPawnCache();
      double sum = 0;
      for (size_t j = std::min(n, t * share); j < std::min(n, (t + 1) * share); j++) {
        const Sample& s = Samples[positions[j]];
        const int now = trial[positions[j]] = WhiteEval(s);
        const double was = s.result - Sigmoid(k, evals[positions[j]]), is = s.result - Sigmoid(k, now);
        sum += is * is - was * was;
      }
      parts[t] = sum;
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < used; t++) threads.emplace_back(work, t);
    work(0);
    for (std::thread& thread : threads) thread.join();
    double sum = 0;
    for (int t = 0; t < used; t++) sum += parts[t];
    return sum / double(Samples.size());
  };
  std::vector<int> starts;
  for (const int16_t* value : values) starts.push_back(*value);
  for (int iteration = 1; iteration <= iterations; iteration++) {
    int changed = 0;
    for (size_t v : fitted) {
      int16_t* value = values[v];
      const std::vector<uint32_t>& shown = dependents[v].positions;
      for (int direction : {step, -step}) {
        int moved = 0;
        while (std::abs(*value + direction) <= 30000 && std::abs(*value + direction - starts[v]) <= within) {
          *value = int16_t(*value + direction);
          if (const double d = change(shown); d < 0) {
            best += d;
            for (uint32_t i : shown) evals[i] = trial[i];
            moved++;
          } else {
            *value = int16_t(*value - direction);
            break;
          }
        }
        if (moved) {
          changed++;
          break;
        }
      }
    }
    // The error summed afresh, and the evaluations with it, so that no rounding accumulates.
    evals = AllEvals();
    best = Error(k);
    std::printf("iteration %d, step %d: error %.8f, %d weights changed (%.1f s)\n", iteration, step, best, changed,
                Seconds(start));
    std::fflush(stdout);
    if (changed == 0 && step == 1) break;
    if (changed * 50 < int(fitted.size())) step = std::max(1, step / 2);
  }
  if (!WriteFile(out, TableText())) return Fail(std::string("cannot write ") + out);
  std::printf("error before %.8f, after %.8f, K %.3f, %.1f s\n", before, best, k, Seconds(start));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  InitTables();
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  std::vector<const char*> files;
  const char* table = nullptr;
  std::vector<std::string> kept;
  int64_t skip = 8, iterations = 30, step = 8, fewest = 1000, within = 30000,
          threads = std::max(1u, std::thread::hardware_concurrency());
  struct NumberOption {
    const char* name;
    int64_t* value;
    int64_t least;
  } numbers[] = {{"--skip", &skip, 0}, {"--iterations", &iterations, 0}, {"--threads", &threads, 1},
                 {"--step", &step, 1}, {"--fewest", &fewest, 0},         {"--within", &within, 0}};
  for (int i = 2; i < argc; i++) {
    const std::string arg = argv[i];
    const NumberOption* number = nullptr;
    for (const NumberOption& n : numbers)
      if (arg == n.name) number = &n;
    if (number) {
      if (i + 1 >= argc || !ReadWholeNumber(argv[i + 1], number->least, 1000000, *number->value))
        return Fail(arg + " wants a number from " + std::to_string(number->least) + " to 1000000");
      i++;
    } else if (arg == "--keep") {
      if (i + 1 >= argc) return Fail("--keep wants a group of weights");
      const std::string name = argv[++i];
      if (std::none_of(std::begin(WeightGroups), std::end(WeightGroups),
                       [&](const WeightGroup& g) { return name == g.name; }))
        return Fail("no group of weights is called " + name);
      kept.push_back(name);
    } else if (arg == "--weights") {
      if (i + 1 >= argc) return Fail("--weights wants a file");
      table = argv[++i];
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Fail("unknown option " + arg);
    } else {
      files.push_back(argv[i]);
    }
  }
  Threads = int(threads);
  if (table) {
    if (command != "fit") return Usage();
    if (std::string error; !ReadTable(table, error)) return Fail(error);
  }
  if (command == "extract" && files.size() == 2) return Extract(int(skip), files[0], files[1]);
  if (command == "fit" && files.size() == 2)
    return Fit(int(iterations), int(step), int(fewest), int(within), kept, files[0], files[1]);
  if (command == "write" && files.size() == 1) {
    if (!WriteFile(files[0], TableText())) return Fail(std::string("cannot write ") + files[0]);
    return 0;
  }
  return Usage();
}

#!/usr/bin/env bash
# The engine as a user installs it: `make install` into a prefix of its own, again without touching
# the build folder, the installed engine started from an empty and from a read-only folder, its
# command-line words, `make uninstall`; then `make install DESTDIR=... PREFIX=/usr` (another prefix:
# configured and built again) laying out exactly the packaged files.
#
# Usage: tests/install_test.sh SOURCE_DIR WORK_DIR [CMAKE_OPTION ...]
# WORK_DIR holds a build of its own (configured once with the options, then only rebuilt), so the
# build folder of the other tests stays as it is.
set -uo pipefail

source_dir=$1
work=$2
shift 2
build=$work/build
# Under `make test` the outer make's job server and variables must not reach the inner one.
unset MAKEFLAGS MAKELEVEL MFLAGS DESTDIR

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Configured as without GoogleTest, which only the tests need: the engine builds and installs.
mkdir -p "$build"
cmake -S "$source_dir" -B "$build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@" \
  > "$work/configure.out" 2>&1 || { cat "$work/configure.out"; exit 1; }
grep -q "GoogleTest not found" "$work/configure.out" || fail "configure did not say that the tests are skipped"
scratch=$(mktemp -d /tmp/tovrel-install-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"  # the read-only check runs the engine as another user

install() {
  make -s -C "$source_dir" install BUILD="$build" JOBS=2 "$@" > "$work/install.out" 2>&1 ||
    { cat "$work/install.out"; exit 1; }
}

# Runs a command in folder $1 with the start of a game on its input; the output goes to $1.out.
play() {
  local folder=$1
  shift
  (cd "$folder" && printf 'xboard\nnew\ne2e4\n' | timeout 30 "$@") > "$folder.out" 2>&1
}

# ---- Installed into a prefix of its own, started from anywhere ----
prefix=$scratch/prefix
install PREFIX="$prefix"
tovrel=$prefix/bin/tovrel

# Installing again from the folder just built, as `sudo make install` after `make` does: nothing is
# configured or built, and no file or folder of the build folder changes but the list of installed
# files (the folder itself changes with it).
touch "$scratch/before-second-install"
sleep 1  # file times are coarser than the clock: what follows must be strictly newer
install PREFIX="$prefix"
changed=$(find "$build" -newer "$scratch/before-second-install" ! -path "$build" ! -path "$build/installed.txt")
[ -z "$changed" ] || fail "a second make install changed in the build folder: $changed"
[ "$build/installed.txt" -nt "$scratch/before-second-install" ] || fail "a second make install did not list its files"

mkdir "$scratch/empty"
play "$scratch/empty" "$tovrel"
grep -q '^move ' "$scratch/empty.out" || fail "no move from an empty folder: $(cat "$scratch/empty.out")"
grep -q 'BOOK ERROR' "$scratch/empty.out" && fail "BOOK ERROR from an empty folder"
grep -q '^-M: move(book): ' "$scratch/empty/Tovrel.log" || fail "the move from an empty folder is not a book move"

# A folder the engine cannot write: it plays on without a log. Root writes anywhere, so the engine
# runs as nobody there.
mkdir "$scratch/readonly"
if [ "$(id -u)" = 0 ]; then
  play "$scratch/readonly" setpriv --reuid=nobody --regid=nogroup --clear-groups "$tovrel"
else
  chmod 555 "$scratch/readonly"
  play "$scratch/readonly" "$tovrel"
fi
grep -q '^move ' "$scratch/readonly.out" || fail "no move from a read-only folder: $(cat "$scratch/readonly.out")"
grep -q 'BOOK ERROR' "$scratch/readonly.out" && fail "BOOK ERROR from a read-only folder"
[ -e "$scratch/readonly/Tovrel.log" ] && fail "a log in a read-only folder"

# The command-line words: exit status, and where the output goes.
cd "$scratch/empty" || exit 1
"$tovrel" --help > help.out 2> help.err || fail "--help exits $?"
grep -qF "$prefix/share/tovrel/Tovrel.book" help.out || fail "--help does not name the installed book"
[ -s help.err ] && fail "--help writes to standard error"
"$tovrel" --version > version.out || fail "--version exits $?"
grep -qx 'Tovrel [0-9.]*' version.out || fail "--version prints $(cat version.out)"
for words in "-h" "--help x" "--versions" "play" "bench 1" "bench x" "bench 3x" "bench 3 0" "bench 3 4 5" "--threads 0" "--threads 2 x" "--selective-search x" "--selective-search --help" "--extended-evaluation x"; do
  # shellcheck disable=SC2086  # the words are split on purpose
  timeout 10 "$tovrel" $words > bad.out 2> bad.err
  status=$?
  [ "$status" = 2 ] || fail "tovrel $words exits $status, not 2"
  [ -s bad.out ] && fail "tovrel $words writes to standard output"
  grep -q '^usage: ' bad.err || fail "tovrel $words: no usage line"
done
# `tovrel bench` is tovrel-bench: the same lines, except the time on the last.
"$tovrel" bench 3 > bench.out || fail "tovrel bench 3 exits $?"
"$prefix/bin/tovrel-bench" 3 > tool.out || fail "tovrel-bench 3 exits $?"
grep -q '^total [0-9]* nodes' bench.out || fail "tovrel bench prints no total"
diff <(sed 's/ nodes .*//' bench.out) <(sed 's/ nodes .*//' tool.out) > /dev/null ||
  fail "tovrel bench and tovrel-bench differ: $(diff bench.out tool.out)"
# And so with the selective search, whose tree is another.
"$tovrel" --selective-search bench 5 > selective.out || fail "tovrel --selective-search bench 5 exits $?"
"$prefix/bin/tovrel-bench" --selective-search 5 > selective-tool.out || fail "tovrel-bench --selective-search 5 exits $?"
diff <(sed 's/ nodes .*//' selective.out) <(sed 's/ nodes .*//' selective-tool.out) > /dev/null ||
  fail "the selective benches differ: $(diff selective.out selective-tool.out)"
cmp -s <(sed 's/ nodes .*//' selective.out) <("$tovrel" bench 5 | sed 's/ nodes .*//') &&
  fail "the selective bench searches the same tree as the full-width one"
# And with the extended evaluation, whose scores are other still.
"$tovrel" --selective-search --extended-evaluation bench 5 > strongest.out || fail "the strongest bench exits $?"
cmp -s <(sed 's/ nodes .*//' selective.out) <(sed 's/ nodes .*//' strongest.out) &&
  fail "the extended evaluation's bench searches the selective bench's tree"
cd "$work" || exit 1

make -s -C "$source_dir" uninstall BUILD="$build" > /dev/null || fail "make uninstall exits $?"
left=$(find "$prefix" -type f)
[ -z "$left" ] && [ ! -e "$prefix/share/tovrel" ] || fail "make uninstall left: $left"

# ---- Packaged: DESTDIR in front of every path, the prefix compiled in ----
dest=$scratch/dest
install PREFIX=/usr DESTDIR="$dest"
expected="usr/bin/tovrel
usr/bin/tovrel-bench
usr/bin/tovrel-book
usr/bin/tovrel-perft
usr/share/games/plugins/uci/tovrel-strongest.eng
usr/share/games/plugins/uci/tovrel.eng
usr/share/games/plugins/xboard/tovrel-strongest.eng
usr/share/games/plugins/xboard/tovrel.eng
usr/share/man/man6/tovrel.6
usr/share/tovrel/Tovrel.book"
laid=$(cd "$dest" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$laid" = "$expected" ] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$laid"))"
for protocol in xboard uci; do
  [ "$(cat "$dest/usr/share/games/plugins/$protocol/tovrel.eng")" = $'plugin spec 0.0\n/usr/bin/tovrel\nchess' ] ||
    fail "$protocol/tovrel.eng: $(cat "$dest/usr/share/games/plugins/$protocol/tovrel.eng")"
  [ "$(cat "$dest/usr/share/games/plugins/$protocol/tovrel-strongest.eng")" = \
    $'plugin spec 0.0\n/usr/bin/tovrel --selective-search --extended-evaluation\nchess' ] ||
    fail "$protocol/tovrel-strongest.eng: $(cat "$dest/usr/share/games/plugins/$protocol/tovrel-strongest.eng")"
done
"$dest/usr/bin/tovrel" --help | grep -qF "/usr/share/tovrel/Tovrel.book" || fail "the binary of /usr does not look in /usr/share/tovrel"
grep -qF "/usr/share/tovrel/Tovrel.book" "$dest/usr/share/man/man6/tovrel.6" || fail "the manual does not name /usr/share/tovrel"
make -s -C "$source_dir" uninstall BUILD="$build" > /dev/null || fail "make uninstall exits $?"
left=$(find "$dest" -type f)
[ -z "$left" ] && [ ! -e "$dest/usr/share/tovrel" ] || fail "make uninstall left: $left"

[ "$failures" = 0 ] && echo "install test passed"
exit $((failures > 0))

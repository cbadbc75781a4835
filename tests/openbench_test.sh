#!/usr/bin/env bash
# OpenBench's way in: `make EXE=NAME CXX=COMPILER` in the source folder, then `NAME bench`, whose
# last line must carry "N nodes" and "N nps". Then the compiler's way into CMake: a new folder is
# configured with the CXX given, a folder of another compiler is configured afresh, one of the same
# compiler is left alone.
#
# Usage: tests/openbench_test.sh SOURCE_DIR BUILD_DIR COMPILER
# BUILD_DIR is the tested folder, already built: `make EXE=...` there only copies its engine. The
# configured folders are new ones of their own and are never built.
set -uo pipefail

source_dir=$1
build=$2
compiler=$3
# Under `make test` the outer make's job server and variables must not reach the inner one.
unset MAKEFLAGS MAKELEVEL MFLAGS CXX

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

scratch=$(mktemp -d /tmp/tovrel-openbench-XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# ---- The engine at NAME, in a folder make has to create ----
engine=$scratch/bin/tovrel-dev
make -C "$source_dir" EXE="$engine" CXX="$compiler" BUILD="$build" > "$scratch/exe.out" 2>&1 ||
  fail "make EXE=... exits $?: $(cat "$scratch/exe.out")"
cmp -s "$engine" "$build/tovrel" || fail "make EXE=... did not leave the built engine at $engine"
(cd "$scratch" && timeout 60 "$engine" bench 4 > bench.out) || fail "$engine bench 4 exits $?"
grep -Eq '\b[0-9]+ nodes\b.*\b[0-9]+ nps$' <(tail -n 1 "$scratch/bench.out") ||
  fail "the bench's last line has no 'N nodes ... N nps': $(tail -n 1 "$scratch/bench.out")"

# ---- CXX and the build folder's compiler ----
# Another compiler, as CMake sees it: another path (a wrapper) to the same one.
wrapper=$scratch/wrapped-c++
printf '#!/bin/sh\nexec "%s" "$@"\n' "$compiler" > "$wrapper"
chmod 755 "$wrapper"
folder=$scratch/fresh
cached_compiler() { sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$folder/CMakeCache.txt"; }
configure() {
  make -C "$source_dir" configure BUILD="$folder" "$@" > "$scratch/configure.out" 2>&1 ||
    { cat "$scratch/configure.out"; exit 1; }
}

configure CXX="$wrapper"
[ "$(cached_compiler)" = "$wrapper" ] || fail "a new folder is configured with $(cached_compiler), not CXX=$wrapper"
configure CXX="$compiler"
[ "$(realpath "$(cached_compiler)")" = "$(realpath "$compiler")" ] ||
  fail "a folder of another compiler kept $(cached_compiler) under CXX=$compiler"
grep -q "configuring it afresh" "$scratch/configure.out" || fail "the new configuration of $folder is not announced"
before=$(cksum < "$folder/CMakeCache.txt")
configure CXX="$compiler"
[ "$(cksum < "$folder/CMakeCache.txt")" = "$before" ] && ! grep -q cmake "$scratch/configure.out" ||
  fail "the same compiler configured the folder again: $(cat "$scratch/configure.out")"
configure
[ "$(cksum < "$folder/CMakeCache.txt")" = "$before" ] || fail "make without CXX configured the folder again"

[ "$failures" = 0 ] && echo "openbench test passed"
exit $((failures > 0))

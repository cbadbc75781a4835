# Quick start: `make run` builds the engine and starts it; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# The revision `make speed` measures against, and its number of rounds.
BASE ?= 31e179c
ROUNDS ?= 3
# Where `make install` puts the engine; DESTDIR, when given, goes in front of every path.
PREFIX ?= /usr/local

.PHONY: all build run test sanitize portable e2e speed install uninstall clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD) && ./tovrel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DTOVREL_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE slow

# The engine and tools for any x86-64 processor; the default build needs x86-64-v2 (popcnt).
portable:
	cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DTOVREL_PORTABLE=ON
	cmake --build build-portable -j $(JOBS)

# One game in each protocol under XBoard: xboard directly, UCI through polyglot.
e2e: build
	tools/match/match --games 1 --moves 40 --minutes 1
	tools/match/match --games 1 --moves 40 --minutes 1 --protocol uci

# Bench and perft speed of the working tree against BASE, built alike and run alternately.
speed:
	tools/speed/speed --rounds $(ROUNDS) $(BASE)

# The prefix is compiled in: the installed engine finds its book in $(PREFIX)/share/tovrel.
# $(INSTALLED) lists every file installed, DESTDIR included, for `make uninstall`.
INSTALLED = $(BUILD)/installed.txt
install:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	cmake --build $(BUILD) -j $(JOBS) --target installed
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(INSTALLED)

# Removes exactly the files of the last `make install` from $(BUILD), then the engine's own data
# folder; the shared folders (bin, man6, the plugin folders) stay.
uninstall:
	@test -f $(INSTALLED) || { echo "nothing installed from $(BUILD)"; exit 1; }
	xargs -d '\n' rm -fv < $(INSTALLED)
	rmdir --ignore-fail-on-non-empty "$$(dirname "$$(grep '/Tovrel.book$$' $(INSTALLED))")"
	rm $(INSTALLED)

clean:
	rm -rf $(BUILD) build-sanitize build-portable

# Quick start: `make run` builds the engine and starts it; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# The revision `make speed` measures against, and its number of rounds.
BASE ?= 31e179c
ROUNDS ?= 3
# Where `make install` puts the engine; DESTDIR, when given, goes in front of every path.
PREFIX ?= /usr/local

.PHONY: all build exe configure run test debug sanitize tsan portable e2e speed install install-build uninstall clean

# With EXE=NAME, `make` leaves the engine at NAME (relative to this folder, or absolute): OpenBench
# builds every engine with `make EXE=NAME CXX=COMPILER` and then runs `NAME bench`.
ifdef EXE
all: exe
else
all: build
endif

# A compiler given as CXX configures every new build folder. CMake cannot change the compiler of a
# configured folder, so one configured with another compiler is configured afresh, as a new one (its
# objects are then all rebuilt); the same compiler by another name (g++ for /usr/bin/c++) is kept.
ifneq ($(origin CXX),default)
WITH_CXX = -DCMAKE_CXX_COMPILER=$(CXX)
endif
# True when folder $(1) was configured with the CXX given, or none was given.
same-cxx = { [ -z "$(WITH_CXX)" ] || [ "$$(realpath "$$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' $(1)/CMakeCache.txt)" \
  2> /dev/null)" = "$$(realpath "$$(command -v $(CXX))" 2> /dev/null)" ]; }
# Configures folder $(1) with the CMake options $(2) when it is new or was configured with another
# compiler than the CXX given; leaves it as it is otherwise.
define configure
@[ -f $(1)/CMakeCache.txt ] && $(call same-cxx,$(1)) || { \
  [ ! -f $(1)/CMakeCache.txt ] || { echo "$(1) was configured with another compiler: configuring it afresh for $(CXX)"; \
    rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; }; \
  echo "$(strip cmake -S . -B $(1) $(2) $(WITH_CXX))" && cmake -S . -B $(1) $(2) $(WITH_CXX); }
endef

# A new build folder is configured for PREFIX, so that the prefix compiled in is the one of the usual
# `sudo make install` after `make`; a PREFIX given to `make` also reconfigures an existing folder.
configure:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX))
ifneq ($(origin PREFIX),file)
	@[ "$$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' $(BUILD)/CMakeCache.txt)" = "$(PREFIX)" ] || \
	  cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX)
endif

build: configure
	$(call stamped-build)

# Only the engine: the tests and tools are of no use to OpenBench.
exe: configure
	cmake --build $(BUILD) -j $(JOBS) --target tovrel
	@mkdir -p "$(dir $(EXE))"
	cp $(BUILD)/tovrel "$(EXE)"

run: build
	cd $(BUILD) && ./tovrel

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE slow

# The unit tests in a debug build that checks the position after every move made and taken back.
debug:
	$(call configure,build-debug,-DCMAKE_BUILD_TYPE=Debug -DTOVREL_CHECKS=ON)
	cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug -DTOVREL_CHECKS=ON
	cmake --build build-debug -j $(JOBS)
	cd build-debug && ctest --output-on-failure -j $(JOBS) -LE slow

# The unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize:
	$(call configure,build-sanitize,-DCMAKE_BUILD_TYPE=Release -DTOVREL_SANITIZE=ON)
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Release -DTOVREL_SANITIZE=ON
	cmake --build build-sanitize -j $(JOBS)
	cd build-sanitize && ctest --output-on-failure -j $(JOBS) -LE slow

# The engine's threads under ThreadSanitizer: the tests that start the engine as a process (whose
# binary is build-tsan's own) or its engine thread in the test process. A report makes the engine
# exit with status 66 and fails the test that printed it. Left out: HashSizeKeepsTheSearchExact,
# whose run with a 1024 MB table takes about 30 s under ThreadSanitizer (3 s without), past the 30 s
# the test gives a run.
TSAN_TESTS = ^(Protocol|Uci|Xboard|Core|GameMoves|BookGame|SearchLog|Threads)[A-Za-z]*\.
TSAN_SLOW = ^UciGo\.HashSizeKeepsTheSearchExact$$
tsan:
	$(call configure,build-tsan,-DCMAKE_BUILD_TYPE=Release -DTOVREL_TSAN=ON)
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Release -DTOVREL_TSAN=ON
	cmake --build build-tsan -j $(JOBS) --target tovrel_tests
	cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) -R '$(TSAN_TESTS)' -E '$(TSAN_SLOW)'

# The engine and tools for any x86-64 processor; the default build needs x86-64-v2 (popcnt).
portable:
	$(call configure,build-portable,-DCMAKE_BUILD_TYPE=Release -DTOVREL_PORTABLE=ON)
	cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DTOVREL_PORTABLE=ON
	cmake --build build-portable -j $(JOBS)

# One game in each protocol under XBoard: xboard directly, UCI through polyglot.
e2e: build
	tools/match/match --games 1 --moves 40 --minutes 1
	tools/match/match --games 1 --moves 40 --minutes 1 --protocol uci
	tools/match/match --games 1 --moves 40 --minutes 1 --engine 'build/tovrel --selective-search' --ponder

# Bench and perft speed of the working tree against BASE, built alike and run alternately.
speed:
	tools/speed/speed --rounds $(ROUNDS) $(BASE)

# The prefix is compiled in: the installed engine finds its book in $(PREFIX)/share/tovrel.
# $(INSTALLED) lists every file installed, DESTDIR included, for `make uninstall`.
#
# `make install` after `make` must not write into the build folder as root: when the folder is
# configured for PREFIX and up to date it only installs, and writes no file there but $(INSTALLED)
# (cmake --install's own manifest is read and removed). Otherwise it configures and builds first.
# Up to date means: $(STAMP), written by every complete build, holds the checksum of the cache as
# it is now, and no file or folder of the source tree (.git and the build folders aside) changed
# since that build began. A folder added or removed counts, so a deleted source does too.
INSTALLED = $(BUILD)/installed.txt
STAMP = $(BUILD)/built.stamp
CACHED_PREFIX = $(shell sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' $(BUILD)/CMakeCache.txt 2> /dev/null)
UP_TO_DATE = [ "$(CACHED_PREFIX)" = "$(PREFIX)" ] && $(call same-cxx,$(BUILD)) && [ -f $(STAMP) ] && \
  [ "$$(sed -n 2p $(STAMP))" = "$$(cksum < $(BUILD)/CMakeCache.txt)" ] && \
  [ -z "$$(find $(CURDIR) -mindepth 1 \( -name .git -o -path '$(CURDIR)/build*' -o -path '$(abspath $(BUILD))' \) \
    -prune -o -newermt "$$(sed -n 1p $(STAMP))" -print -quit)" ]

# Builds (the targets $(1), else all), then writes $(STAMP): the time the build began, the cache's
# checksum after it.
define stamped-build
@start=$$(date +@%s.%N) && echo "$(strip cmake --build $(BUILD) -j $(JOBS) $(1))" && \
  cmake --build $(BUILD) -j $(JOBS) $(1) && rm -f $(STAMP).new && \
  { echo "$$start"; cksum < $(BUILD)/CMakeCache.txt; } > $(STAMP).new && mv -f $(STAMP).new $(STAMP)
endef

install:
	@$(UP_TO_DATE) || { echo "$(BUILD) is not built for PREFIX=$(PREFIX) as the sources are now: building it"; \
	  $(MAKE) --no-print-directory install-build; }
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)
	@rm -f $(INSTALLED).new
	sed 's|^|$(DESTDIR)|' $(BUILD)/install_manifest.txt > $(INSTALLED).new
	@mv -f $(INSTALLED).new $(INSTALLED) && rm $(BUILD)/install_manifest.txt

# What `make install` builds when the build folder is not up to date for PREFIX: the tests are not
# installed, so not built.
install-build:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX))
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX)
	$(call stamped-build,--target installed)

# Removes exactly the files of the last `make install` from $(BUILD), then the engine's own data
# folder; the shared folders (bin, man6, the plugin folders) stay.
uninstall:
	@test -f $(INSTALLED) || { echo "nothing installed from $(BUILD)"; exit 1; }
	xargs -d '\n' rm -fv < $(INSTALLED)
	rmdir --ignore-fail-on-non-empty "$$(dirname "$$(grep '/Tovrel.book$$' $(INSTALLED))")"
	rm $(INSTALLED)

clean:
	rm -rf $(BUILD) build-debug build-sanitize build-tsan build-portable

# The project's entry points: `make test` sets up, builds and runs every test;
# `make run` sets up, builds and starts the recorder.
JOBS       ?= $(shell nproc)
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_SECONDS ?= 15
# JOBS is the number of cores a run may use. ctest counts two slots a core: a test that computes
# takes two, and two of the "cores" resource, of which there are two for each of the JOBS cores;
# one that mostly waits on real time (a replayed receiver, a real window) takes one slot and one
# "realtime" resource. So at most JOBS tests compute at once, however many slots the waiting
# tests leave free. In the plain suite the waiting programs start first, two a core and two more,
# beside the computing tests. Under the sanitizers the recorder computes several times as much,
# and the programs that keep pace with a receiver in real time need their share of a core: there
# a waiting program takes half a core of the same JOBS, and there is one a core.
TEST_WAITING ?= $(shell echo $$(( 2 * $(JOBS) + 2 )))
TEST_JOBS  ?= $(shell echo $$(( 2 * $(JOBS) + $(TEST_WAITING) )))
CHECK_TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
CHECK_TEST_WAITING ?= $(JOBS)
CMAKE_FLAGS = -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DMARVENTO_WERROR=ON
# The checking builds keep line tables only, which is all a sanitizer report needs and links
# far faster than full debug information.
CHECK_FLAGS = -G Ninja -DMARVENTO_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DMARVENTO_BENCH=OFF

# $(call realtime_resources,<build>,<count>): the resources of the build's suite: two "cores" a
# core a run may use, and <count> "realtime" ones.
realtime_resources = printf '{"version":{"major":1,"minor":0},"local":[{"cores":[{"id":"0","slots":%d}],"realtime":[{"id":"0","slots":%d}]}]}\n' $$(( 2 * $(JOBS) )) $(2) > $(1)/realtime.json

.PHONY: run setup configure build run-build check-build tsan-build test test-plain test-asan test-tsan fuzz run-fuzzers bench clean format format-check

setup:
	@tools/setup.sh

configure: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

# Everything: the programs, the tests, the benchmarks and the tools.
build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What `make run` starts and nothing more: the programs in their stage folder and the demo
# receiver; the tests and benchmarks wait for `make test`.
run-build: configure
	cmake --build $(BUILD) -j $(JOBS) --target stage nmea-replay

test-plain: build
	$(call realtime_resources,$(BUILD),$(TEST_WAITING))
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS) --resource-spec-file realtime.json

# One clang build serves the AddressSanitizer and UBSan run of every test and the fuzz targets:
# the fuzzers' coverage instrumentation costs the tests little and saves a second build.
check-build: setup
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) $(CHECK_FLAGS) -DMARVENTO_SANITIZE=ON -DMARVENTO_FUZZ=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS) --target all_tests fuzz_targets

test-asan: check-build
	$(call realtime_resources,$(ASAN_BUILD),$(CHECK_TEST_WAITING))
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(CHECK_TEST_JOBS) --resource-spec-file realtime.json

tsan-build: setup
	cmake -S . -B $(TSAN_BUILD) $(CHECK_FLAGS) -DMARVENTO_TSAN=ON
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target threads_tests

test-tsan: tsan-build
	$(call realtime_resources,$(TSAN_BUILD),$(CHECK_TEST_WAITING))
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(CHECK_TEST_JOBS) -L threads --no-tests=ignore \
	  --resource-spec-file realtime.json

fuzz: check-build
	@$(MAKE) --no-print-directory run-fuzzers

# The fuzz targets of the checking build as it stands, without building it again.
run-fuzzers:
	JOBS=$(JOBS) tools/run-fuzzers.sh $(ASAN_BUILD)/fuzz $(FUZZ_SECONDS)

# Every C++ source of the tree, as git knows it.
SOURCES = $(shell git ls-files '*.cpp' '*.h')

format: setup
	@clang-format -i $(SOURCES)

format-check: setup
	@clang-format --dry-run -Werror $(SOURCES) && echo "Every source follows .clang-format"

# $(call beside,<targets>,<suite>): makes the targets (the next build, the fuzzing) at the lowest
# priority while the suite runs, and fails when either fails. A suite that waits on real time
# leaves part of the cores idle, which they take without slowing the suite; their output is
# printed after it.
beside = log=$$(mktemp); nice -n 19 $(MAKE) --no-print-directory $(1) > $$log 2>&1 & build=$$!; \
	$(MAKE) --no-print-directory $(2); suite=$$?; \
	wait $$build; made=$$?; cat $$log; rm -f $$log; \
	[ $$suite -eq 0 ] && [ $$made -eq 0 ]

test: format-check build
	@$(call beside,check-build,test-plain)
	@$(call beside,tsan-build run-fuzzers,test-asan)
	@$(MAKE) --no-print-directory test-tsan

# The recorder from the stage folder, on the saved or a plugged-in receiver, else on the demo
# receiver (NMEA_LOG=<file> replays another log, NMEA_SPEED=<n> n times faster).
run: run-build
	NMEA_LOG="$(NMEA_LOG)" NMEA_SPEED="$(NMEA_SPEED)" tools/run-marvento.sh $(BUILD)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)

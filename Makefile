# Two commands a newcomer needs: `make test` and `make demo`. Each first checks that everything
# is installed (and installs what is missing); the builds go through CMake presets.
PORT ?= 8080
# The calendar's locale for `make demo`, such as de-DE; empty: English.
LOCALE ?=
JOBS ?= $(shell nproc)

.PHONY: deps test demo bench release format clean

deps:
	@bash tools/ensure-deps.sh

# Every test, in the sanitizer build.
test: deps
	cmake --preset debug
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug

release: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)

# Serves the demo site on http://127.0.0.1:$(PORT)/; its Documents page browses docs/, its
# Packages page the package database the build imported from apt's lists.
demo: release
	./build/release/host/hxhost --port $(PORT) --show-errors --data docs \
	  --database packages=sqlite:build/release/demo/packages.db $(if $(LOCALE),--locale $(LOCALE))

# The benchmarks, optimised.
bench: release
	./build/release/bench/hx_bench

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf build

# The API reference from the public headers, in build/docs/html (made afresh, so no page of a
# removed header stays). Every public member needs its comment: doxygen lists each one that
# lacks it and the target fails.
.PHONY: docs
docs: deps
	rm -rf build/docs && mkdir -p build/docs
	doxygen docs/Doxyfile

# Each fuzzer (clang's libFuzzer, sanitizers on) for FUZZ_TIME seconds from its seeds in
# fuzz/corpus/NAME; the inputs it finds are kept in build/fuzz/corpus/NAME and a crash input in
# build/fuzz/artifacts/NAME/. The first finding stops the run with a non-zero status. An input
# that runs longer than FUZZ_TIMEOUT seconds, or a process above FUZZ_RSS_MB megabytes, is a
# finding too. FUZZERS=NAME runs only that one (a list: several).
FUZZ_TIME ?= 60
FUZZ_TIMEOUT ?= 25
FUZZ_RSS_MB ?= 2048
FUZZERS ?= $(notdir $(basename $(wildcard fuzz/*_fuzz.cpp)))

.PHONY: fuzz
fuzz: deps
	cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DHX_FUZZ=ON -DHX_SANITIZE=ON -DHX_BUILD_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS)
	set -e; for f in $(FUZZERS); do \
	  mkdir -p build/fuzz/corpus/$$f build/fuzz/artifacts/$$f; \
	  ./build/fuzz/fuzz/$$f build/fuzz/corpus/$$f fuzz/corpus/$$f -max_total_time=$(FUZZ_TIME) \
	    -timeout=$(FUZZ_TIMEOUT) -rss_limit_mb=$(FUZZ_RSS_MB) -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/artifacts/$$f/; \
	done

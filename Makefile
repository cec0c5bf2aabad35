# Two commands a newcomer needs: `make test` and `make demo`. Each first checks that everything
# is installed (and installs what is missing); the builds go through CMake presets.
PORT ?= 8080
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

# Serves the demo site on http://127.0.0.1:$(PORT)/
demo: release
	./build/release/host/hxhost --port $(PORT)

# The benchmarks, optimised.
bench: release
	./build/release/bench/hx_bench

format:
	clang-format -i $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf build

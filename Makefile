# Front door: `make run` opens Ambro; `make test` installs what is missing, builds and runs every test.
JOBS ?= $(shell nproc)
# Each phase's wall time lands here; `.ci/run` prints the summary.
PHASE := bash scripts/phase.sh

.PHONY: deps lint run test build-test unit-test fuzz-test release-check bench clean

deps:
	$(PHASE) deps bash scripts/install-deps.sh

# Format and layering, before anything is built.
lint: deps
	$(PHASE) lint scripts/lint

# The optimised build, without sanitizers: what a user runs.
run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target ambro
	./build/release/src/main/ambro

# Lint first: a misformatted file or a link against the layers reports before anything is built.
# One sanitizer build (clang, ASan + UBSan) holds the tests and the libFuzzer targets. The tests go
# before the fuzz runs: a broken test reports first.
test: lint
	$(MAKE) build-test
	$(PHASE) tests ctest --preset asan -j $(JOBS) -LE fuzz
	$(PHASE) fuzz ctest --preset asan -j $(JOBS) -L fuzz

build-test:
	$(PHASE) configure cmake --preset asan
	$(PHASE) build cmake --build --preset asan -j $(JOBS)

unit-test: build-test
	$(PHASE) tests ctest --preset asan -j $(JOBS) -LE fuzz

fuzz-test: build-test
	$(PHASE) fuzz ctest --preset asan -j $(JOBS) -L fuzz

# The program `make run` builds, as g++ builds it, with its warnings as errors; CI runs it after
# `make test`. In a folder of its own: the build `make run` makes keeps warnings as warnings, so
# that a newer compiler's new warning does not stop a user's build.
release-check: deps
	$(PHASE) rconfigure cmake --preset release-check
	$(PHASE) release cmake --build --preset release-check -j $(JOBS) --target ambro

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash scripts/run-benchmarks.sh build/release

clean:
	rm -rf build

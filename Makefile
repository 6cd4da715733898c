# Front door: `make run` opens Ambro; `make test` installs what is missing, builds and runs every test.
JOBS ?= $(shell nproc)

.PHONY: deps run test unit-test fuzz-test bench clean

deps:
	bash scripts/install-deps.sh

# The optimised build, without sanitizers: what a user runs.
run: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS) --target ambro
	./build/release/src/app/ambro

# The unit tests go first: a broken test reports before minutes of fuzzing.
test: deps
	$(MAKE) unit-test
	$(MAKE) fuzz-test

unit-test:
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz-test:
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz -j $(JOBS)

bench: deps
	cmake --preset release
	cmake --build --preset release -j $(JOBS)
	bash scripts/run-benchmarks.sh build/release

clean:
	rm -rf build

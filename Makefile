# The two set-up commands of the README: `make run` starts the clock, `make test` runs every test.
# Both first install the Debian packages that are missing (as root, with apt-get).

JOBS     ?= $(shell nproc)
BUILD    := build
BUILD_SAN := build-asan
BUILD_TSAN := build-tsan
BUILD_FUZZ := build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := text_to_number number_format input_field draw
PACKAGES := g++ cmake ninja-build pkg-config libglut-dev libglew-dev libglu1-mesa-dev libx11-dev \
            libcli11-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb libgl1-mesa-dri xdotool x11-utils xauth \
            clang libclang-rt-14-dev

.PHONY: run test bench fuzz deps build build-asan build-tsan format clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    if [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi; \
	    $$SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

build-asan: deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULM_SANITIZE=address,undefined >/dev/null
	cmake --build $(BUILD_SAN) -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULM_SANITIZE=thread >/dev/null
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target ulm_tsan_tests

run: build
	./$(BUILD)/ulmclock

# Unit and headless whole-program tests under ASan+UBSan, the threaded host under TSan,
# then the real-window tests under Xvfb with the plain build.
test: build build-asan build-tsan
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -LE "e2e|tsan"
	cd $(BUILD_TSAN) && ctest --output-on-failure -L tsan
	cd $(BUILD) && ctest --output-on-failure -L e2e

bench: build
	./$(BUILD)/tests/ulm_bench

# Each fuzz target for FUZZ_SECONDS under libFuzzer with ASan+UBSan (clang, a tree of its own).
# New inputs collect in $(BUILD_FUZZ)/corpus/TARGET, beside the committed corpus they start from;
# an input that breaks an invariant is saved as $(BUILD_FUZZ)/crash-TARGET-* and stops the run.
fuzz: deps
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	    -DULM_SANITIZE=address,undefined -DULM_FUZZ=ON >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target $(addprefix ulm_fuzz_,$(FUZZ_TARGETS))
	@for t in $(FUZZ_TARGETS); do \
	    mkdir -p $(BUILD_FUZZ)/corpus/$$t; \
	    log=$(BUILD_FUZZ)/fuzz-$$t.log; \
	    if ! ASAN_OPTIONS=detect_leaks=0 $(BUILD_FUZZ)/tests/fuzz/ulm_fuzz_$$t -max_total_time=$(FUZZ_SECONDS) \
	            -print_final_stats=1 -artifact_prefix=$(BUILD_FUZZ)/crash-$$t- \
	            $(BUILD_FUZZ)/corpus/$$t tests/fuzz/corpus/$$t >$$log 2>&1; then \
	        tail -n 40 $$log; echo "fuzz $$t: FAILED (log $$log)"; exit 1; \
	    fi; \
	    runs=$$(sed -n 's/^stat::number_of_executed_units: *//p' $$log); \
	    cov=$$(grep -o 'cov: [0-9]* ft: [0-9]*' $$log | tail -n 1); \
	    echo "fuzz $$t: $$runs executions in $(FUZZ_SECONDS) s, $$cov, corpus $$(ls $(BUILD_FUZZ)/corpus/$$t | wc -l) new inputs"; \
	done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' | grep -v font_tables.cpp)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_FUZZ)

# The two set-up commands of the README: `make run` starts the clock, `make test` runs every test.
# Both first install the Debian packages that are missing (as root, with apt-get).

JOBS     ?= $(shell nproc)
BUILD    := build
BUILD_SAN := build-asan
BUILD_TSAN := build-tsan
BUILD_MIN := build-min
BUILD_HEADLESS := build-headless
BUILD_FUZZ := build-fuzz
BUILD_WEB := build-web
WEB_PORT ?= 8080
BUILD_DEB := build-deb
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := text_to_number number_format input_field draw
PREFIX   ?= /usr/local
DESTDIR  ?=
PACKAGES := g++ cmake ninja-build pkg-config ccache clang-format libglut-dev libglew-dev libglu1-mesa-dev \
            libx11-dev libcli11-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb libgl1-mesa-dri \
            xdotool x11-utils xauth clang libclang-rt-14-dev desktop-file-utils appstream man-db groff-base \
            dpkg-dev file lintian bash-completion zsh fish libhowardhinnant-date-dev tzdata python3-icalendar
# What the browser build and its tests need besides: Debian's emscripten and Chromium, Node.js for
# the test driver (puppeteer-core and pngjs from npm, pinned by tests/web/package-lock.json) and
# python3 for the local server. Installed by the web targets only (`make web`, the web stage).
WEB_PACKAGES := emscripten chromium nodejs python3
# Debian's emscripten runs its JavaScript tools with the node on PATH; they find their modules
# (acorn) only through NODE_PATH when that node is not Debian's.
export NODE_PATH := /usr/share/nodejs$(if $(NODE_PATH),:$(NODE_PATH))
# The sources clang-format keeps in shape: all C++ of the project but the generated font tables.
FORMAT_FILES = $(shell git ls-files '*.cpp' '*.h' | grep -v font_tables.cpp)

# The stages of `make test`, one a line: a name, then the shell command (run from this folder)
# that builds and runs it. Every stage runs even when an earlier one failed; tests/run_stages.sh
# prints one line per stage and a closing "N passed, N failed".
define TEST_STAGES
layers        bash tests/check_layers_test.sh && bash tools/check_layers.sh && bash tests/check_layer_links_test.sh
format        $(MAKE) --no-print-directory check-format
asan          $(MAKE) --no-print-directory build-asan && cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS) -LE "e2e|tsan"
tsan          $(MAKE) --no-print-directory build-tsan && cd $(BUILD_TSAN) && ctest --output-on-failure -j $(JOBS) -L tsan
e2e           $(MAKE) --no-print-directory build-e2e && cd $(BUILD) && ctest --output-on-failure -L e2e
no-test-deps  $(MAKE) --no-print-directory configure-minimal
web           $(MAKE) --no-print-directory test-web
endef
export TEST_STAGES

.PHONY: run test check bench fuzz deps configure build build-e2e build-asan build-tsan configure-minimal format \
        check-format clean cli docs docs-pictures docs-compare web web-deps serve-web test-web

CLI := ./$(BUILD)/ulmclock-cli

# install_missing(PACKAGES): apt-get installs those of PACKAGES that are not installed yet.
define install_missing
	@missing=""; for p in $(1); do \
	    dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	    echo "Installing:$$missing"; \
	    if [ "$$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi; \
	    $$SUDO apt-get update -q && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -q --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

# The plain tree; `make run` builds only the clock in it, `make build` everything.
configure: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What the e2e stage runs (the programs under Xvfb and their tools), and the benchmarks, which no
# other stage of `make test` builds; the rest of the plain tree is built by `make check`.
build-e2e: configure
	cmake --build $(BUILD) -j $(JOBS) --target ulm_e2e ulm_bench

build-asan: deps
	cmake -S . -B $(BUILD_SAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULM_SANITIZE=address,undefined >/dev/null
	cmake --build $(BUILD_SAN) -j $(JOBS)

build-tsan: deps
	cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DULM_SANITIZE=thread >/dev/null
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target ulm_tsan_tests

# The clock and the command-line tool must configure with the test libraries absent: CMake is
# told not to find them, and ninja shows the commands that build both executables from there.
# And the tree without the window layer (ULM_WINDOW=OFF, as a build for another window layer has
# it) builds with the window system out of reach: the layers below the window, their link
# checks and the command-line tool (their objects come from the compiler cache of the trees
# built before).
configure-minimal: deps
	cmake -S . -B $(BUILD_MIN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF --no-warn-unused-cli \
	    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON >/dev/null
	ninja -C $(BUILD_MIN) -t commands ulmclock ulmclock-cli >/dev/null
	cmake -S . -B $(BUILD_HEADLESS) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DULM_WINDOW=OFF \
	    --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON \
	    -DCMAKE_DISABLE_FIND_PACKAGE_X11=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLEW=ON >/dev/null
	cmake --build $(BUILD_HEADLESS) -j $(JOBS)

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target ulmclock
	./$(BUILD)/ulmclock

test: deps
	@bash tests/run_stages.sh

# The quick loop while editing: the plain tree, and every test that takes seconds (the slow ones,
# the real window under Xvfb and the ThreadSanitizer runs are left to `make test`).
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE "slow|e2e|tsan"

# The command-line tool alone (what `make docs` needs).
cli: configure
	cmake --build $(BUILD) -j $(JOBS) --target ulmclock-cli

# The README's generated files, each made by the project's own programs: one line per output
# (or one more prerequisite for a group of them).
docs: docs-pictures docs-compare

docs-pictures: cli
	$(CLI) picture --at '2015-03-20 09:45' --out docs/dial-2015-03-20-0945.png
	$(CLI) picture --at '2027-02-01 13:00' --stop 1 --out docs/stop-2027-02-06-0900.png

# ulmclock-cli compare: the plot for 1900-2100 and the summaries for 1900-2100 and -1999..3000.
docs-compare: cli
	./$(BUILD)/ulmclock-cli compare --from 1900 --to 2100 --plot docs/compare-1900-2100.png \
	    > $(BUILD)/compare-1900-2100.txt
	./$(BUILD)/ulmclock-cli compare --from -1999 --to 3000 > $(BUILD)/compare--1999-3000.txt
	{ echo '```'; cat $(BUILD)/compare-1900-2100.txt; echo '```'; } | \
	    tools/readme_block.sh README.md compare-1900-2100
	{ echo '```'; cat $(BUILD)/compare--1999-3000.txt; echo '```'; } | \
	    tools/readme_block.sh README.md compare--1999-3000

# The benchmarks of the plain tree; the browser's animation against the native one (both timed in
# the same run); then the picture of the thousandth animation stop against the listing of the same
# thousand stops (what the picture costs beyond the list is the clock's run to it and one page).
bench: build web
	./$(BUILD)/tests/ulm_bench
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	bash tests/web/bench.sh $(BUILD_WEB)/site $(CLI) $(BUILD)/tests/e2e/ulm_screen_text $(BUILD)/tests/ulm_native_stretch
	@at='2027-01-01 13:00'; out=$$(mktemp -d); \
	t0=$$(date +%s.%N); $(CLI) picture --at "$$at" --stop 1000 --out $$out/stop.png || exit 1; \
	t1=$$(date +%s.%N); $(CLI) eclipses --from "$$at" --count 1000 >/dev/null || exit 1; \
	t2=$$(date +%s.%N); rm -rf $$out; \
	awk -v a=$$t0 -v b=$$t1 -v c=$$t2 \
	    'BEGIN { printf "picture_stop n=1000 seconds=%.2f list_seconds=%.2f\n", b - a, c - b }'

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
	clang-format -i $(FORMAT_FILES)

# The format stage of `make test`: fails, naming each place, where a file has drifted.
check-format: deps
	@clang-format --dry-run --Werror $(FORMAT_FILES)
	@echo "clang-format: $(words $(FORMAT_FILES)) files as .clang-format wants them"

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN) $(BUILD_MIN) $(BUILD_HEADLESS) $(BUILD_FUZZ) $(BUILD_WEB) $(BUILD_DEB)

# The browser build: $(BUILD_WEB)/site holds the page, its script, the wasm and the worker script.
# npm comes with Node.js from some sources and as Debian's own package otherwise.
web-deps:
	$(call install_missing,$(WEB_PACKAGES))
	@command -v npm >/dev/null || $(MAKE) --no-print-directory web-npm

.PHONY: web-npm
web-npm:
	$(call install_missing,npm)

web: web-deps
	emcmake cmake -S . -B $(BUILD_WEB) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD_WEB) -j $(JOBS)

# Serves the site on 127.0.0.1:$(WEB_PORT) with the headers its threads need.
serve-web: web
	python3 tools/serve_web.py $(BUILD_WEB)/site $(WEB_PORT)

# The web stage: the site, the native tools that check its pictures, the test driver from the
# lock file, then the page in headless Chromium (tests/web/web_test.sh).
test-web: web configure
	cmake --build $(BUILD_WEB) -j $(JOBS) --target ulm_web_test_site
	cmake --build $(BUILD) -j $(JOBS) --target ulmclock-cli ulm_screen_text
	cd tests/web && npm ci --no-audit --no-fund --loglevel=error
	bash tests/web/web_test.sh $(BUILD_WEB) $(BUILD)/ulmclock-cli $(BUILD)/tests/e2e/ulm_screen_text

# Installation: `make install [PREFIX=/usr/local] [DESTDIR=...]` builds only what it installs and
# records what it put in place (build/installed/); `make uninstall` with the same PREFIX and
# DESTDIR removes exactly that, and the folders the install created once they are empty.
# `make package` builds the Debian packages ulmclock and ulmclock-cli in build-deb/ (hardened,
# stripped; tools/build_package.sh).
# `make icons` draws data/icons again from the dial (the committed icons came from it).
.PHONY: install uninstall package icons
INSTALL_TARGETS := ulmclock ulmclock-cli ulm_man_pages

install: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	DESTDIR=$(DESTDIR) tools/install.sh install $(BUILD) $(PREFIX)

uninstall:
	DESTDIR=$(DESTDIR) tools/install.sh uninstall $(BUILD) $(PREFIX)

package: deps
	JOBS=$(JOBS) tools/build_package.sh $(BUILD_DEB)

icons: configure
	cmake --build $(BUILD) -j $(JOBS) --target ulmclock-cli ulm_make_icons
	tools/make_icons.sh $(BUILD)/ulmclock-cli $(BUILD)/ulm_make_icons data/icons

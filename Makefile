# The two set-up commands of the README: `make run` starts the clock, `make test` runs every test.
# Both first install the Debian packages that are missing (as root, with apt-get).

JOBS     ?= $(shell nproc)
BUILD    := build
BUILD_SAN := build-asan
BUILD_TSAN := build-tsan
PREFIX   ?= /usr/local
DESTDIR  ?=
PACKAGES := g++ cmake ninja-build pkg-config libglut-dev libglew-dev libglu1-mesa-dev libx11-dev \
            libcli11-dev libpng-dev libgtest-dev libgmock-dev libbenchmark-dev xvfb libgl1-mesa-dri xdotool x11-utils xauth \
            desktop-file-utils appstream man-db groff-base dpkg-dev file

.PHONY: run test bench deps build build-asan build-tsan format clean cli docs

CLI := ./$(BUILD)/ulmclock-cli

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

# The command-line tool alone (what `make docs` needs).
cli: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target ulmclock-cli

# The README's generated files, each made by the project's own programs: one line per output
# (or one more prerequisite for a group of them).
docs: cli
	$(CLI) picture --at '2015-03-20 09:45' --out docs/dial-2015-03-20-0945.png
	$(CLI) picture --at '2027-02-01 13:00' --stop 1 --out docs/stop-2027-02-06-0900.png

bench: build
	./$(BUILD)/tests/ulm_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h' | grep -v font_tables.cpp)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_TSAN)

# Installation: `make install [PREFIX=/usr/local] [DESTDIR=...]` builds only what it installs.
# `make package` builds the Debian package build/ulmclock_VERSION_ARCH.deb with CPack.
# `make icons` draws data/icons again from the dial (the committed icons came from it).
.PHONY: install package icons
INSTALL_TARGETS := ulmclock ulmclock-cli ulm_man_pages

install: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

package: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALL_TARGETS)
	cd $(BUILD) && cpack -G DEB

icons: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target ulmclock-cli ulm_make_icons
	tools/make_icons.sh $(BUILD)/ulmclock-cli $(BUILD)/ulm_make_icons data/icons

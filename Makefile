# `make run` installs what building and running need, builds the program
# alone and starts the widget; `make test` sets up, builds and runs every test.
BUILD ?= build
TEST_BUILD ?= build-test
WINDOWS_BUILD ?= build-windows
# The unit tests build without any platform library, which keeps the core
# platform-free.
UNIT_BUILD ?= build-unit
JOBS ?= $(shell nproc)
# Our own builds treat warnings as errors; a packager's plain cmake does not.
OUR_FLAGS = -DVELMORANE_WERROR=ON
# The window tests run again under each of these managers (tests/e2e/with-wm).
WINDOW_MANAGERS ?= xfwm4 mutter
WINDOW_TESTS = ./widget.test.mjs ./widget-window.test.mjs ./calendar.test.mjs ./tray.test.mjs ./desktop.test.mjs \
  ./placement.test.mjs ./widget-position.test.mjs ./way-back.test.mjs ./widget-shape.test.mjs

.PHONY: all bootstrap bootstrap-run desktop-session build run windows test-windows windows-package test test-unit bench install \
	package clean format

all: build

bootstrap:
	@scripts/bootstrap

bootstrap-run:
	@scripts/bootstrap --run

# The program alone: no unit tests, no sanitised copy of the core.
build: bootstrap-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORANE_TESTS=OFF $(OUR_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# The widget is an X11 window (XWayland under a Wayland session).
desktop-session:
	@if [ -z "$$DISPLAY" ]; then \
	  echo "make run: no desktop session here (DISPLAY is not set); run it from a desktop's terminal" >&2; \
	  exit 1; fi

run: desktop-session build
	$(BUILD)/velmorane

$(TEST_BUILD)/velmorane: bootstrap FORCE
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORANE_AUTOMATION=ON \
	  -DVELMORANE_TESTS=OFF $(OUR_FLAGS)
	cmake --build $(TEST_BUILD) -j $(JOBS)

test-unit: bootstrap
	cmake -S . -B $(UNIT_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORANE_BACKEND=none $(OUR_FLAGS)
	cmake --build $(UNIT_BUILD) -j $(JOBS)
	cd $(UNIT_BUILD) && ctest --output-on-failure -j $(JOBS)

test: bootstrap test-unit $(TEST_BUILD)/velmorane
	cd ui && npm run --silent typecheck
	cd ui && npm run --silent lint
	cd ui && npx vitest run
	cd ui && TZ=America/New_York npx vitest run bs tasks
	tests/packaging/run $(TEST_BUILD)
	tests/windows-package/run
	@if [ -f tests/e2e/run ]; then VELMORANE_BIN=$(CURDIR)/$(TEST_BUILD)/velmorane tests/e2e/run; fi
	@for wm in $(WINDOW_MANAGERS); do echo "== window tests under $$wm"; \
	  VELMORANE_E2E_WM=$$wm VELMORANE_BIN=$(CURDIR)/$(TEST_BUILD)/velmorane tests/e2e/run $(WINDOW_TESTS) || exit 1; done
	$(MAKE) test-windows

# The Windows program, cross-compiled: $(WINDOWS_BUILD)/velmorane.exe.
windows: bootstrap
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DVELMORANE_WERROR=ON
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

# Its tests under Wine: the core's unit tests, the backend's, the missing runtime.
test-windows: windows
	tests/windows/run $(WINDOWS_BUILD)

# bench/tasks drives the automation build, as the end-to-end tests do.
bench: build $(TEST_BUILD)/velmorane
	@for b in bench/*/run; do echo "== $$b"; BENCH_TASKS_BIN=$(CURDIR)/$(TEST_BUILD)/velmorane $$b $(BUILD); done

# Installs under /usr/local; PREFIX=/usr and DESTDIR=/stage are honoured.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# Builds $(BUILD)/velmorane_<version>_<arch>.deb (installs under /usr).
package: build
	cd $(BUILD) && cpack -G DEB

# Builds build-windows/velmorane-<version>-setup.exe (per-user installer)
# and build-windows/velmorane-<version>-windows-x64.zip (portable).
windows-package: windows
	packaging/windows/make-package build-windows

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(UNIT_BUILD) $(WINDOWS_BUILD)

FORCE:

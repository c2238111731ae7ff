# `make run` sets up, builds and starts the widget; `make test` sets up,
# builds and runs every test.
BUILD ?= build
TEST_BUILD ?= build-test
# The unit tests build without any platform library, which keeps the core
# platform-free.
UNIT_BUILD ?= build-unit
JOBS ?= $(shell nproc)
# Our own builds treat warnings as errors; a packager's plain cmake does not.
OUR_FLAGS = -DVELMORANE_WERROR=ON
# The window tests run again under each of these managers (tests/e2e/with-wm).
WINDOW_MANAGERS ?= xfwm4 mutter
WINDOW_TESTS = ./widget.test.mjs ./widget-window.test.mjs ./calendar.test.mjs ./tray.test.mjs ./desktop.test.mjs

.PHONY: all bootstrap build run test test-unit bench install package clean format \
	windows windows-package

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(OUR_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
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

bench: build
	@for b in bench/*/run; do echo "== $$b"; $$b $(BUILD); done

# Installs under /usr/local; PREFIX=/usr and DESTDIR=/stage are honoured.
install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX))

# Builds $(BUILD)/velmorane_<version>_<arch>.deb (installs under /usr).
package: build
	cd $(BUILD) && cpack -G DEB

# PLACEHOLDER until the MinGW build lands: on merge the real `windows` target
# (which builds build-windows/velmorane.exe) replaces this one.
windows:
	@test -f build-windows/velmorane.exe || { echo "build-windows/velmorane.exe is missing" >&2; exit 1; }

# Builds build-windows/velmorane-<version>-setup.exe (per-user installer)
# and build-windows/velmorane-<version>-windows-x64.zip (portable).
windows-package: windows
	packaging/windows/make-package build-windows

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(UNIT_BUILD)

FORCE:

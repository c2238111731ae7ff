# `make run` sets up, builds and starts the widget; `make test` sets up,
# builds and runs every test.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
# The window tests run again under each of these managers (tests/e2e/with-wm).
WINDOW_MANAGERS ?= xfwm4 mutter
WINDOW_TESTS = ./widget.test.mjs ./widget-window.test.mjs ./calendar.test.mjs ./tray.test.mjs ./desktop.test.mjs

.PHONY: all bootstrap build run test test-unit test-ui test-e2e bench install package clean format

all: build

bootstrap:
	@scripts/bootstrap

build: bootstrap
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/velmorane

$(TEST_BUILD)/velmorane: bootstrap FORCE
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORANE_AUTOMATION=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)

test: bootstrap $(TEST_BUILD)/velmorane
	cd ui && npm run --silent typecheck
	cd ui && npm run --silent lint
	cd ui && npx vitest run
	cd ui && TZ=America/New_York npx vitest run bs tasks
	cd $(TEST_BUILD) && ctest --output-on-failure
	tests/packaging/run $(TEST_BUILD)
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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf $(BUILD) $(TEST_BUILD)

FORCE:

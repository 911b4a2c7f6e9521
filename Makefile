# The two commands: `make run` plays the game, `make test` builds with sanitizers and runs every test.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# The build prints progress and failures, not the directories its sub-makes enter and leave.
MAKEFLAGS += --no-print-directory
PASSPHRASE_ARG = $(if $(KELVARRO_PASSPHRASE),-DKELVARRO_PASSPHRASE=$(KELVARRO_PASSPHRASE),)
# More CMake settings for every build folder; .ci/run passes -DKELVARRO_WERROR=ON (warnings are
# errors) and -DKELVARRO_BENCH=ON (the benchmarks are built beside the tests).
CMAKE_ARGS ?=
CONFIGURE = cmake -S . $(PASSPHRASE_ARG) $(CMAKE_ARGS)
# The second compiler, for build/clang and build/tsan.
CLANG_CC ?= clang
CLANG_CXX ?= clang++
WITH_CLANG = -DCMAKE_C_COMPILER=$(CLANG_CC) -DCMAKE_CXX_COMPILER=$(CLANG_CXX)
# Every test run writes CTest's results beside its build (ctest-results.xml, JUnit), which CI's
# skip check reads (.ci/skips.py).
CTEST = ctest --output-on-failure -j $(JOBS) --output-junit ctest-results.xml

.PHONY: deps run test test-clang test-tsan release debug clang bench install clean web web-serve test-web analytics-up analytics-down analytics-cluster-up analytics-cluster-down analytics-report layers lint format-check

deps:
	@bash scripts/deps.sh

release: deps
	@$(CONFIGURE) -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build/release -j $(JOBS) --target kelvarro

# The program finds its assets (weapons, generated sounds) beside itself, from any folder.
run: release
	@./build/release/kelvarro $(ARGS)

# The program in $(PREFIX)/bin, its assets in $(PREFIX)/share/kelvarro.
install: release
	@cmake --install build/release --prefix $(PREFIX)

# GCC, Debug, AddressSanitizer and UndefinedBehaviorSanitizer (build/debug).
debug: deps
	@$(CONFIGURE) -B build/debug -DCMAKE_BUILD_TYPE=Debug -DKELVARRO_SANITIZE=ON >/dev/null
	@cmake --build build/debug -j $(JOBS)

test: debug
	@cd build/debug && $(CTEST)

# The same build and tests with clang (build/clang), whose UndefinedBehaviorSanitizer also
# stops at a downcast to a class the object is not of.
clang: deps
	@$(CONFIGURE) -B build/clang $(WITH_CLANG) -DCMAKE_BUILD_TYPE=Debug -DKELVARRO_SANITIZE=ON >/dev/null
	@cmake --build build/clang -j $(JOBS)

test-clang: clang
	@cd build/clang && $(CTEST)

# ThreadSanitizer (clang's) on the tests of the code where threads meet (the background writer,
# the profile's saves, the services and their workers), in build/tsan: only their programs are
# built.
TSAN_TESTS = engine data sdk services
TSAN_LABELS = ^(engine|data|sdk|services)$$
test-tsan: deps
	@$(CONFIGURE) -B build/tsan $(WITH_CLANG) -DCMAKE_BUILD_TYPE=Debug -DKELVARRO_SANITIZE=thread >/dev/null
	@cmake --build build/tsan -j $(JOBS) --target $(addprefix test_,$(TSAN_TESTS))
	@cd build/tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" setarch $$(uname -m) -R \
	  $(CTEST) -L '$(TSAN_LABELS)'

bench: deps
	@$(CONFIGURE) -B build/bench -DCMAKE_BUILD_TYPE=Release -DKELVARRO_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS)
	@bash scripts/bench.sh build/bench

# The style of .clang-format in every C and C++ file, and clang-tidy (.clang-tidy) on those that
# differ from BASE (main by default) or are not committed yet (scripts/lint.sh).
BASE ?= main
lint: deps
	@JOBS=$(JOBS) bash scripts/lint.sh $(BASE)

# The style alone, of every file (CI).
format-check:
	@bash scripts/lint.sh --format

# The browser build: build/web/ (index.html, kelvarro.js/.wasm/.data, manifest, service worker).
web:
	@JOBS=$(JOBS) bash scripts/web-build.sh

# Serves build/web/ on 127.0.0.1 (PORT=8080 by default) and prints the address.
web-serve: web
	@python3 scripts/web-serve.py $(or $(PORT),8080)

# The page in headless Chromium, and the cipher's known answers under Node.
test-web: web
	@JOBS=$(JOBS) bash scripts/web-test.sh

# docs/layers.svg: the layers' libraries and their links, drawn from CMake's own graph.
layers: deps
	@bash scripts/layers-picture.sh

# A private ClickHouse on 127.0.0.1 (data in build/analytics) with the events table, and the
# front devices post to; prints both addresses. PORT chooses the front's port (a free one by
# default), KELVARRO_ANALYTICS_KEY its key (by default the one a plain build carries).
analytics-up: deps
	@bash scripts/analytics.sh up build/analytics $(PORT)

analytics-down:
	@bash scripts/analytics.sh down build/analytics

# ZooKeeper, two shards of two ClickHouse replicas and the front (build/analytics-cluster); run
# again, it starts whatever part is not running.
analytics-cluster-up: deps
	@bash scripts/analytics-cluster.sh up build/analytics-cluster $(PORT)

analytics-cluster-down:
	@bash scripts/analytics-cluster.sh down build/analytics-cluster

# One HTML page of charts from what the server holds: build/analytics/report.html. It reads the
# cluster when one runs, else the single server. REPORT_ARGS passes --table, --since, --until
# (scripts/analytics-report.py --help).
analytics-report:
	@url=$$(bash scripts/analytics-cluster.sh queries build/analytics-cluster 2>/dev/null || \
	  bash scripts/analytics.sh queries build/analytics) && mkdir -p build/analytics && \
	  python3 scripts/analytics-report.py --url "$$url" --out build/analytics/report.html $(REPORT_ARGS)

clean:
	rm -rf build

# make run   builds the program and starts it in this terminal
# make test  builds everything and runs every test through CTest
# Both install what is missing first (with apt-get, when run as root).

BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES = g++ cmake make pkg-config libncurses-dev libgtest-dev libgmock-dev \
           libbenchmark-dev libvterm-dev libboost-math-dev ncurses-base \
           groff-base man-db dpkg-dev locales ncurses-bin file lintian nlohmann-json3-dev \
           python3 python3-numpy python3-scipy python3-mpmath

.PHONY: all run test bench sanitize tsan fuzz deps configure clean install uninstall package screens

all: configure
	cmake --build $(BUILD) -j $(JOBS)

run: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zorvik
	./$(BUILD)/zorvik

# The whole suite on the Release build, the page's tests among them, then again under
# the sanitizers.
test: deps web-deps configure
	cmake -S . -B $(BUILD) $(WEB_TEST_DIRS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory sanitize
	$(MAKE) --no-print-directory tsan

# The browser page (Debian's emscripten needs node-acorn on NODE_PATH); its tests also
# need chromium.
WEB_PACKAGES = emscripten nodejs node-acorn fonts-dejavu-core python3
WEB_ENV = NODE_PATH=/usr/share/nodejs
# The build tree of the page; build-web/ receives only the files the page loads.
WEB_TREE = build-web-tree
WEB_TEST_DIRS = -DZORVIK_WEB_DIR=$(CURDIR)/build-web -DZORVIK_WEB_TREE=$(CURDIR)/$(WEB_TREE)
.PHONY: web run-web web-test web-bench web-deps

# The program as a static page in build-web/, for any static file server.
web: deps
	@$(MAKE) --no-print-directory deps PACKAGES="$(WEB_PACKAGES)"
	$(WEB_ENV) emcmake cmake -S . -B $(WEB_TREE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(WEB_ENV) cmake --build $(WEB_TREE) -j $(JOBS)
	rm -rf build-web
	cp -r $(WEB_TREE)/site build-web

run-web: web
	@echo "ZORVIK in the browser: http://127.0.0.1:8080/"
	cd build-web && python3 -m http.server 8080 --bind 127.0.0.1

# playwright-core as package-lock.json pins it (it downloads no browser). Debian's
# nodejs may come without npm; a nodejs that bundles npm must not get Debian's.
node_modules/.package-lock.json: package.json package-lock.json
	@command -v npm >/dev/null || $(MAKE) --no-print-directory deps PACKAGES=npm
	npm ci --no-audit --no-fund --loglevel=error

# What the page's tests need: the page, playwright-core and chromium.
web-deps: web node_modules/.package-lock.json
	@$(MAKE) --no-print-directory deps PACKAGES=chromium

# The page's tests alone (CTest label web, and the figures and key checks): the same
# figures from both builds, then the page in headless chromium (also with faults
# planted in the page, which the browser tests must catch).
web-test: deps web-deps configure
	cmake -S . -B $(BUILD) $(WEB_TEST_DIRS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target zorvik zorvik_figures zorvik_keys zorvik_session
	cd $(BUILD) && ctest --output-on-failure -R '^web_'

# 10000 replications at n = 999: the page's threaded and one-thread builds in headless
# chromium against the terminal build's one-thread loop, side by side, a key's answer
# while they run, and the page's sizes and first-screen time.
web-bench: web configure node_modules/.package-lock.json
	@$(MAKE) --no-print-directory deps PACKAGES=chromium
	cmake --build $(BUILD) -j $(JOBS) --target zorvik_figures
	node tests/web/bench.mjs build-web $(BUILD)/zorvik_figures $(WEB_TREE)/threads/tools/zorvik_figures.js

bench: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target zorvik_bench zorvik
	./$(BUILD)/zorvik_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	/usr/bin/python3 bench/report_vs_numpy.py $(BUILD)/zorvik
	/usr/bin/python3 bench/subgroup_vs_numpy.py $(BUILD)/zorvik

# Every test again with the program and the tests built under AddressSanitizer and
# UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DZORVIK_SANITIZE=ON -DZORVIK_BENCH=OFF >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# The simulation's threads under ThreadSanitizer: the pool, the block engine and the
# simulation through the worksheet's entry point. Any report fails the run.
TSAN_TESTS = Pool.*:Jump.*:Batch.*:Simulate*:ChartPriceThreads.*
tsan: deps
	cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_TSAN=ON -DZORVIK_BENCH=OFF >/dev/null
	cmake --build build-tsan -j $(JOBS) --target unit_tests
	TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" ./build-tsan/unit_tests --gtest_filter='$(TSAN_TESTS)'

# The fuzz targets under libFuzzer (clang), a minute each. Each grows its corpus in
# tests/fuzz/corpus/<target>, which every build's tests replay; crashes land in build-fuzz/.
# Paths are absolute: a target may change its working directory.
FUZZ_SECONDS ?= 60
fuzz: deps
	CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_SANITIZE=ON \
	    -DZORVIK_LIBFUZZER=ON -DZORVIK_TESTS=OFF -DZORVIK_BENCH=OFF >/dev/null
	cmake --build build-fuzz -j $(JOBS)
	for f in build-fuzz/*_fuzz; do n=$$(basename $$f); mkdir -p tests/fuzz/corpus/$$n; \
	    $$f -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=$(CURDIR)/build-fuzz/ \
	        $(CURDIR)/tests/fuzz/corpus/$$n || exit 1; done

# The program, its manual page and its bash completion under $(DESTDIR)$(PREFIX);
# uninstall takes them away.
PREFIX ?= /usr/local
install: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target zorvik manual
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --component program

uninstall:
	rm -f "$(DESTDIR)$(PREFIX)/bin/zorvik" "$(DESTDIR)$(PREFIX)/share/man/man1/zorvik.1.gz" \
	    "$(DESTDIR)$(PREFIX)/share/bash-completion/completions/zorvik"

# The Debian package (CPack) of the Release build, in $(BUILD)/.
package: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target zorvik manual changelog
	cd $(BUILD) && cpack -G DEB
	@ls -l $(BUILD)/*.deb

# The pictures of docs/screens/, drawn again from the program as it is now.
screens: deps configure
	cmake --build $(BUILD) -j $(JOBS) --target screens

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null

# Installs the build's packages when one is missing and we may (root with apt-get).
deps:
	@missing=""; for p in $(PACKAGES); do \
	    dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	    if [ "$$(id -u)" = 0 ] && command -v apt-get >/dev/null; then \
	        echo "installing:$$missing"; \
	        apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing >/dev/null; \
	    else \
	        echo "missing packages:$$missing (install them, or run as root)"; exit 1; \
	    fi; \
	fi

clean:
	rm -rf $(BUILD) build-asan build-tsan build-fuzz build-web $(WEB_TREE)

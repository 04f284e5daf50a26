# Pelvaro: make run | make test | make test-sanitize | make test-vector-paths | make bench | make install | make package
BUILD_DIR ?= build
PREFIX ?= /usr/local
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test test-sanitize test-vector-paths bench install package clean

all: build

deps:
	@./scripts/install-deps.sh

# Configures a new build folder; an existing one again only when CMAKE_FLAGS
# is given, so that flags always reach the cache.
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	  cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS); \
	fi

build: configure
	@cmake --build $(BUILD_DIR)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display (DISPLAY is not set), so the window cannot open."; \
	  echo "Run 'make bench' to measure the engine headless, or start an X server (e.g. xvfb-run make run)."; \
	  exit 1; \
	fi
	@$(BUILD_DIR)/pelvaro

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure

# Every test again with AddressSanitizer and UndefinedBehaviorSanitizer, in a
# build folder of its own; any finding fails its test.
# The sanitizer's own hook on __tls_get_addr is off: with this compiler's
# runtime and this C library it can record a garbage dynamic-TLS range for a
# library the GL driver loads, and the leak check's thread walk then faults at
# exit ("Tracer caught signal 11") in a process that did nothing wrong.
SANITIZE_DIR ?= build-sanitize
PELVARO_ASAN_OPTIONS ?= detect_leaks=1:intercept_tls_get_addr=0
test-sanitize: deps
	@if [ ! -f $(SANITIZE_DIR)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_DIR) -G Ninja -DPELVARO_WITH_SANITIZERS=ON $(CMAKE_FLAGS); \
	fi
	@cmake --build $(SANITIZE_DIR)
	@cd $(SANITIZE_DIR) && ASAN_OPTIONS=$(PELVARO_ASAN_OPTIONS) UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitize/lsan.supp:print_suppressions=0 ctest --output-on-failure

# The pipeline's loops as the machine would not pick them: a folder per path,
# build-baseline (the baseline alone) and build-avx (the AVX loops alone, with
# no load-time choice), each building only pelvaro-cli and the engine's tests,
# then running validate (the same bits as the table) and those tests. The
# default build already runs the AVX2 clone on an AVX2 machine; add avx2 to
# VECTOR_PATHS to build it forced as well. The folders keep the default build
# type and its -O2 but leave out the debug information (-g, which does not
# change the code), a third of the compile time.
VECTOR_PATHS ?= baseline avx
VECTOR_PATHS_CMAKE_FLAGS ?= "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
test-vector-paths: deps
	@set -e; for path in $(VECTOR_PATHS); do \
	  dir=build-$$path; \
	  case $$path in \
	    baseline) flag=-DPELVARO_VECTOR_CLONES=OFF ;; \
	    *) flag=-DPELVARO_VECTOR_TARGET=$$path; \
	       if ! grep -qw "$$path" /proc/cpuinfo; then \
	         echo "make test-vector-paths: this processor has no $$path, so $$dir cannot run"; exit 1; \
	       fi ;; \
	  esac; \
	  if [ ! -f $$dir/build.ninja ] || [ -n "$(CMAKE_FLAGS)" ]; then \
	    cmake -S . -B $$dir -G Ninja $$flag $(VECTOR_PATHS_CMAKE_FLAGS) $(CMAKE_FLAGS); \
	  fi; \
	  cmake --build $$dir --target pelvaro-cli test_engine_core test_scene; \
	  echo "== $$dir: pelvaro-cli validate"; \
	  $$dir/pelvaro-cli validate; \
	  echo "== $$dir: the engine's tests"; \
	  (cd $$dir && ctest -L '^(engine|scene)$$' --no-tests=error --output-on-failure); \
	done

bench: build
	$(BUILD_DIR)/pelvaro-cli bench
	$(BUILD_DIR)/pelvaro-cli bench --layout 1000 --frames 300

# cmake --install with another prefix works the same: nothing installed refers
# to the build folder. The MIME database under the prefix is rebuilt so that
# .3ds files are known as models at once (a package does this by its trigger).
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)
	@if command -v update-mime-database >/dev/null 2>&1; then \
	  update-mime-database $(PREFIX)/share/mime; \
	else \
	  echo "make install: update-mime-database (shared-mime-info) is missing: .3ds files are known as models once it runs"; \
	fi

# A Debian package in $(BUILD_DIR)/package/, its dependencies read from the binaries.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

clean:
	rm -rf $(BUILD_DIR)

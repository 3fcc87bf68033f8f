BUILD    ?= build
ASAN_BUILD ?= build-asan
JOBS     ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build run test test-asan bench fuzz-smoke install package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/with-display $(BUILD)/orbiview

# DESTDIR, if set, is put in front of PREFIX.
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# A Debian package of the build, installed under /usr: $(BUILD)/orbiview_<version>_<arch>.deb
package: build
	cd $(BUILD) && cpack -G DEB

test: build
	scripts/with-display ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DORBIVIEW_SANITIZE=ON > /dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  scripts/with-display ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DORBIVIEW_BENCH=ON > /dev/null
	@cmake --build build-bench -j $(JOBS)
	bench/run build-bench

# A short libFuzzer run of the ini parser (clang only); new inputs go to the build folder.
FUZZ_SECONDS ?= 10
fuzz-smoke: deps
	@cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DORBIVIEW_FUZZ=ON > /dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_ini_file
	@mkdir -p build-fuzz/corpus/ini
	build-fuzz/fuzz_ini_file -max_total_time=$(FUZZ_SECONDS) -max_len=4096 -timeout=5 \
	  -dict=tests/fuzz/ini.dict build-fuzz/corpus/ini tests/fuzz/seeds/ini

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz

# The two commands of a fresh machine:
#   make play   installs what the build needs, builds the game and its data, starts it
#   make test   installs what the build needs, builds with the sanitizers, runs every test
# Packages are installed only when missing (as root, or through sudo).

PACKAGES := build-essential cmake pkg-config g++ clang libclang-rt-dev \
	libsdl2-dev libpng-dev libcairo2-dev fonts-dejavu-core libgtk-3-dev \
	libavformat-dev libavcodec-dev libswscale-dev libswresample-dev libavutil-dev libturbojpeg0-dev espeak-ng \
	libgtest-dev libgmock-dev libbenchmark-dev \
	xvfb openbox xdotool imagemagick x11-utils x11-xserver-utils

# The build folders, each for one purpose; nothing is compiled twice for the same use:
#   build/       the game, setup, the tools and the data set, optimised (RelWithDebInfo) and
#                without sanitizers: what `make play` starts, what `make bench` measures, and
#                the mkdata that makes the data set for the tests too
#   build/asan/  every test, built with AddressSanitizer and UBSan; its game folder is made
#                by build/'s mkdata (its own mkdata is tested, not used to make the data)
#   build/fuzz/  the file readers' libFuzzer targets, built with clang
BUILD := build
TEST_BUILD := build/asan
FUZZ_BUILD := build/fuzz
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: play test deps build configure tools test-build fuzz bench soak clean

play: build
	$(BUILD)/game/vostrane

configure: deps
	cmake -S . -B $(BUILD) -DVOSTRANE_TESTS=OFF

build: configure
	cmake --build $(BUILD) -j$(JOBS)

# The optimised data generator the test build makes its game folder with.
tools: configure
	cmake --build $(BUILD) -j$(JOBS) --target mkdata

test: deps test-build fuzz

test-build: tools
	cmake -S . -B $(TEST_BUILD) -DVOSTRANE_SANITIZE=ON -DVOSTRANE_DATA_TOOLS_DIR=$(abspath $(BUILD))
	cmake --build $(TEST_BUILD) -j$(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j$(JOBS)

# The file readers' and the network messages' fuzz targets, built with clang's libFuzzer and
# run briefly (the messages' target plays on the test build's game folder).
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVOSTRANE_FUZZ=ON \
	  -DVOSTRANE_FUZZ_GAME_DIR=$(abspath $(TEST_BUILD))/game
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j$(JOBS)

# The benchmarks, in the optimised build beside the game (figures in docs/benchmarks.md).
bench: build
	$(BUILD)/tests/bench/vostrane_bench

# Battles the computer plays against itself, headless and in parallel, in the test build
# (sanitizers on); the tally goes to $(TEST_BUILD)/soak/tally.md (tests/soak/soak.sh).
soak: tools
	cmake -S . -B $(TEST_BUILD) -DVOSTRANE_SANITIZE=ON -DVOSTRANE_DATA_TOOLS_DIR=$(abspath $(BUILD))
	cmake --build $(TEST_BUILD) -j$(JOBS) --target soak

deps:
	@if ! command -v dpkg-query >/dev/null 2>&1; then \
	  echo "Not a Debian system: install the packages named in the Makefile by hand."; exit 0; fi; \
	missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${db:Status-Status}' $$p 2>/dev/null | grep -qx installed || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y --no-install-recommends $$missing; \
	fi

clean:
	rm -rf $(BUILD)

# Set-up and everyday commands; CMake does the building.
#   make run      installs what is missing, builds, starts Lexifind on the sample fiches
#   make test     installs what is missing, builds, runs every test
#   make package  builds the Debian package build/quillane_<version>_<arch>.deb
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test package bench clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

run: build
	@scripts/run-lexifind.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2

package: build
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)

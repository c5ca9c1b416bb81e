# Set-up and everyday commands; CMake does the building.
#   make run      installs what is missing, builds the programs, starts Lexifind on the sample fiches
#   make test     installs what is missing, builds everything (tests included), runs every test
#   make package  builds the programs and the Debian package build/quillane_<version>_<arch>.deb
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps configure build programs run test package bench clean

all: build

deps:
	@scripts/install-deps.sh

$(BUILD)/build.ninja: CMakeLists.txt
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD)

# The three programs and what installing them needs (icons, man pages), no test.
programs: configure
	cmake --build $(BUILD) --target programs

run: programs
	@scripts/run-lexifind.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j2

package: programs
	cmake --build $(BUILD) --target package

clean:
	rm -rf $(BUILD)

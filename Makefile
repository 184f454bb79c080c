# Thin wrapper over CMake so the usual words work.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all build check demo clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/bin/vxr_screen_demo

clean:
	rm -rf $(BUILD)

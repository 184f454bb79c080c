# Thin wrapper over CMake so the usual words work.
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all build check demo clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Ends by naming the tests that were skipped and the packages they need.
check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	  python3 $(CURDIR)/.ci/skipped_tests.py .; exit $$status

demo: build
	$(BUILD)/bin/vxr_screen_demo

clean:
	rm -rf $(BUILD)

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

# The viewer on a WordPerfect 5.1 document of the fixture builder: F shows it formatted.
demo: build
	@mkdir -p $(BUILD)/demo/work
	@$(BUILD)/tools/viewer_demo_document $(BUILD)/demo/DEMO.WP
	@echo "The viewer on DEMO.WP: F for the formatted view, arrows and PgDn to move, Q to quit."
	$(BUILD)/bin/vxr --work-dir $(BUILD)/demo/work view $(BUILD)/demo/DEMO.WP

clean:
	rm -rf $(BUILD)

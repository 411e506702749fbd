# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure bench clean sanitize

run: build
	$(BUILD)/src/quorva-app

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

build: configure
	cmake --build $(BUILD) -j$(JOBS)

configure: deps
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

# Debian packages, then the page test tooling from the lock file.
deps: node_modules/.package-lock.json
	@bash tools/install-deps.sh

# A node_modules that is a link to another checkout's belongs to that
# checkout: npm ci here would empty it for everyone who shares it.
node_modules/.package-lock.json: package.json package-lock.json
	@bash tools/install-deps.sh
	@if [ -L node_modules ]; then echo "node_modules is a link to a shared folder: npm ci left to its owner"; \
	else npm ci --no-audit --no-fund && touch $@; fi

# The C++ tests (unit and window) once more, built with AddressSanitizer and
# UndefinedBehaviorSanitizer in a folder of their own; the page's own tests
# run no code of ours that these look at.
SANITIZE_BUILD ?= build-sanitize
sanitize: deps
	@test -f $(SANITIZE_BUILD)/CMakeCache.txt || cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVA_SANITIZE=ON
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS) -E '^(page|browser)\.'

bench: build
	bash bench/run-all.sh

clean:
	rm -rf $(BUILD)

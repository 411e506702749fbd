# The two commands of the README: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps configure bench clean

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

bench: build
	bash bench/run-all.sh

clean:
	rm -rf $(BUILD)

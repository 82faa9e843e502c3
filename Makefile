# ZELMO — build, run and test. Every entry point installs what is missing first.
BUILD      ?= build
BUILD_FUZZ ?= build-fuzz
BUILD_BENCH?= build-bench
JOBS       ?= 2
INTERFACE  := $(abspath $(BUILD))/interface
ICONES     := $(abspath $(BUILD))/icones

# A Node.js installed by the dependency script (when the system's is too old) comes first.
export PATH := $(CURDIR)/.outils/node/node_modules/.bin:$(PATH)

# The interface's source folders (the tests are not part of the bundles).
DOSSIERS_UI := $(addprefix ui/,socle coffre espace echange droits exemple demarrage assets)
SOURCES_UI := $(shell find $(DOSSIERS_UI) -type f 2>/dev/null) ui/index.html \
              ui/vite.config.ts ui/configuration-vite.ts ui/scripts/construire.mjs ui/package-lock.json config/zelmo.json

.PHONY: all dependances interface icones build run test test-cpp test-ui test-navigateur test-application \
        test-fuzz bench fuzz paquet clean

all: build

dependances:
	@scripts/installer-dependances.sh

# The interface bundles, rebuilt only when their sources change.
$(INTERFACE)/index.html: $(SOURCES_UI) | dependances
	cd ui && node scripts/construire.mjs $(INTERFACE)
interface: $(INTERFACE)/index.html

$(ICONES)/zelmo-128.png: ressources/icones/zelmo.svg scripts/icones.mjs | dependances
	node scripts/icones.mjs ressources/icones/zelmo.svg $(ICONES)
icones: $(ICONES)/zelmo-128.png

$(BUILD)/Makefile: | dependances
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DZELMO_INTERFACE=$(INTERFACE) -DZELMO_ICONES=$(ICONES)

build: dependances interface icones $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

run: build
	./$(BUILD)/zelmo

test: build
	@scripts/tests.sh $(BUILD) $(BUILD_FUZZ)

bench: dependances interface icones
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DZELMO_BENCH=ON -DZELMO_TESTS=OFF -DZELMO_INTERFACE=$(INTERFACE) -DZELMO_ICONES=$(ICONES)
	cmake --build $(BUILD_BENCH) -j$(JOBS)
	@scripts/bench.sh $(BUILD_BENCH)

# Long fuzzing runs (the short ones are part of make test).
fuzz: dependances interface icones
	@FUZZ_SECONDES=$${FUZZ_SECONDES:-600} scripts/fuzz.sh $(BUILD_FUZZ) $(INTERFACE)

# The Debian package: $(BUILD)/zelmo_<version>_<arch>.deb, with its desktop integration.
paquet: build
	@scripts/paquet.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD_FUZZ) $(BUILD_BENCH)

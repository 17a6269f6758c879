# Thin wrapper over CMake.
BUILD ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=Release
JOBS ?= 2

.PHONY: all demo test package windows test-windows web clean

all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# Builds the program and converts the bundled example (a copy, in the build folder).
demo:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target vorlanthe
	mkdir -p $(BUILD)/demo
	cp examples/example.mid $(BUILD)/demo/example.mid
	$(BUILD)/vorlanthe $(BUILD)/demo/example.mid
	@ls -l examples/example.mid $(BUILD)/demo/example_.mid

# Installs the Debian packages the tests need when they are missing (as root),
# or says which are missing.
test:
	bash tests/packages/install.sh tests/packages/test.txt
	$(MAKE) all
	$(MAKE) web
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The .deb, checked: unpacked, run on the example, manual page rendered.
package:
	bash tests/package/check_deb.sh $(BUILD)-package

# Windows: cross-built with MinGW-w64, tested under Wine as a Japanese system.
WIN_BUILD ?= build-windows
# No Mono or Gecko: nothing here needs them, and their installers would ask.
WINE_ENV = WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$(abspath $(WIN_BUILD))/wineprefix \
	LOCPATH=$(abspath $(WIN_BUILD))/locales LANG=ja_JP.UTF-8

windows:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
	mkdir -p $(WIN_BUILD)/locales
	test -d $(WIN_BUILD)/locales/ja_JP.UTF-8 || localedef -i ja_JP -f UTF-8 $(WIN_BUILD)/locales/ja_JP.UTF-8 || test -d $(WIN_BUILD)/locales/ja_JP.UTF-8
	test -d $(WIN_BUILD)/locales/en_US.UTF-8 || localedef -i en_US -f UTF-8 $(WIN_BUILD)/locales/en_US.UTF-8 || test -d $(WIN_BUILD)/locales/en_US.UTF-8
	# Test discovery runs the tests under Wine while building.
	mkdir -p $(WIN_BUILD)/wineprefix
	$(WINE_ENV) bash cmake/with_wine_server.sh cmake --build $(WIN_BUILD) -j $(JOBS)

test-windows: windows
	cd $(WIN_BUILD) && $(WINE_ENV) bash ../cmake/with_wine_server.sh ctest --output-on-failure -j $(JOBS)

# The browser page: build-web/index.html, one file that works opened from disk,
# and build-web/vorlanthe.js, the API alone. Needs Debian's emscripten and npm.
WEB_BUILD ?= build-web
web:
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORLANTHE_TESTS=OFF >/dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD) -j $(JOBS)
	@ls -l $(WEB_BUILD)/index.html $(WEB_BUILD)/vorlanthe.js

clean:
	rm -rf $(BUILD)

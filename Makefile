# The everyday commands; each configures and builds what it needs first.
.PHONY: build run test clean

build:
	cmake --preset default
	cmake --build --preset default

# Builds twosurf alone and draws the scene (2SUP1.DAT and 2SUP1.IMG land in the
# current directory), then waits for a key.
run:
	cmake --preset default
	cmake --build --preset default --target twosurf
	./build/twosurf

test: build
	ctest --preset default

clean:
	rm -rf build

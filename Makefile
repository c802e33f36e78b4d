# The everyday commands; each configures and builds what it needs first.
.PHONY: build run test clean

build:
	cmake --preset default
	cmake --build --preset default

# Draws the scene (2SUP1.DAT and 2SUP1.IMG land in the current directory) and waits for a key.
run: build
	./build/twosurf

test: build
	ctest --preset default

clean:
	rm -rf build

# The build testing frameworks expect: `make EXE=NAME` builds the engine through CMake (in
# BUILD_DIR, tests left out) and copies it to NAME; `NAME bench` then prints its node
# signature as "N nodes M nps". CXX names the compiler (g++ unless given).

EXE ?= quorvane
BUILD_DIR ?= build-make

.PHONY: all clean

all:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DQUORVANE_TESTS=OFF -DCMAKE_CXX_COMPILER=$(CXX)
	cmake --build $(BUILD_DIR) --parallel --target quorvane
	cp $(BUILD_DIR)/quorvane $(EXE)

clean:
	rm -rf $(BUILD_DIR)

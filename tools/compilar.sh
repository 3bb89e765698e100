#!/usr/bin/env bash
# Configures and builds into build/ (Ninja): the given targets, or all of them
# (the terminal, every test program and the benchmark) when none is given.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of build jobs; else one
# per processor.
#
#   tools/compilar.sh [TARGET...]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
alvos=()
for alvo in "$@"; do alvos+=(--target "$alvo"); done
cmake --build "$raiz/build" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" "${alvos[@]}"

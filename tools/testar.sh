#!/usr/bin/env bash
# Installs what is missing, builds everything (the terminal, every test
# program and the benchmark) and runs the whole test suite headless.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, is the number of build jobs and of
# tests run at once; else one per processor.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/tools/dependencias.sh"
bash "$raiz/tools/compilar.sh"
cd "$raiz/build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

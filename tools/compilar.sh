#!/usr/bin/env bash
# Configures and builds into build/ (Ninja).
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$raiz" -B "$raiz/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$raiz/build" --parallel "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds and starts the terminal on its SQLite file,
# data/loja.sqlite at the top of the project (the folder above build/).
# Without a display it runs under xvfb-run.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/tools/dependencias.sh"
bash "$raiz/tools/compilar.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sem ecrã: o terminal arranca sob xvfb-run (ecrã virtual)."
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$raiz/build/velmorante-pos"
fi
exec "$raiz/build/velmorante-pos"

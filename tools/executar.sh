#!/usr/bin/env bash
# Installs what is missing, builds the terminal alone (not the tests nor the
# benchmark) and starts it on its SQLite file, data/loja.sqlite at the top of
# the project (the folder above build/). Without a display it runs under
# xvfb-run, on a virtual screen nobody sees: tools/captura.sh takes
# screenshots of it there.
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
bash "$raiz/tools/dependencias.sh"
bash "$raiz/tools/compilar.sh" velmorante-pos
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "Sem ecrã: o terminal arranca sob xvfb-run, num ecrã virtual que não se vê."
    echo "Para o ver, tira fotografias com tools/captura.sh (ver README)."
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$raiz/build/velmorante-pos"
fi
exec "$raiz/build/velmorante-pos"

#!/usr/bin/env bash
# Starts the terminal under Xvfb at a given screen size with a fresh data
# folder (or the one given) and saves a screenshot after a few seconds.
#   tools/captura.sh [LARGURAxALTURA] [saida.png] [segundos] [pasta-da-appimage]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
tamanho=${1:-1024x768}
saida=${2:-/tmp/velmorante-${tamanho}.png}
espera=${3:-4}
base=${4:-$(mktemp -d)}
command -v import >/dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq imagemagick >/dev/null
export APPIMAGE="$base/velmorante.AppImage"
xvfb-run -a -s "-screen 0 ${tamanho}x24" bash -c "
    '$raiz/build/velmorante-pos' & pid=\$!
    sleep $espera
    import -window root '$saida'
    kill \$pid; wait \$pid 2>/dev/null || true"
echo "$saida"

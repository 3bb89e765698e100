#!/usr/bin/env bash
# Starts the terminal under Xvfb at a given screen size with a fresh data
# folder (or the one given) and saves a screenshot after a few seconds.
# With TECLAS set (xdotool key names, e.g. "8 6 9 7 Return") they are typed
# into the window first, to get past the login screen.
#   tools/captura.sh [LARGURAxALTURA] [saida.png] [segundos] [pasta-da-appimage]
set -euo pipefail
raiz=$(cd "$(dirname "$0")/.." && pwd)
tamanho=${1:-1024x768}
saida=${2:-/tmp/velmorante-${tamanho}.png}
espera=${3:-4}
base=${4:-$(mktemp -d)}
for p in imagemagick xdotool; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$p" >/dev/null
done
export APPIMAGE="$base/velmorante.AppImage" TECLAS="${TECLAS:-}"
xvfb-run -a -s "-screen 0 ${tamanho}x24" bash -c "
    '$raiz/build/velmorante-pos' & pid=\$!
    sleep $espera
    if [ -n \"\$TECLAS\" ]; then
        janela=\$(xdotool search --pid \$pid | tail -1)
        xdotool windowfocus --sync \$janela key --delay 80 \$TECLAS
        sleep 1
    fi
    import -window root '$saida'
    kill \$pid; wait \$pid 2>/dev/null || true"
echo "$saida"

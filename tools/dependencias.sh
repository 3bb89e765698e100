#!/usr/bin/env bash
# Installs the Debian packages the terminal needs to build, run and be tested,
# plus any package names given as arguments (tools/captura.sh adds its own).
# apt is touched only when something is missing: a second run installs
# nothing and does not update the package lists. When another apt or dpkg
# holds a package lock (dpkg's, the package lists' or the downloads'), it
# waits for it (ESPERA_LOCK_APT seconds in all, default 600) instead of
# failing.
set -euo pipefail
# Real package names only: a name another package merely provides (such as
# libqt6serialport6-dev) never shows as installed.
pacotes=(cmake ninja-build g++ pkg-config
         qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev libsqlite3-dev libssl-dev
         libqrcodegencpp-dev qt6-translations-l10n
         fonts-dejavu-core fonts-noto-color-emoji
         socat zbar-tools xvfb xauth xdotool imagemagick poppler-utils sqlite3
         "$@")
espera=${ESPERA_LOCK_APT:-600}

em_falta=()
for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || em_falta+=("$p")
done
[ ${#em_falta[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Faltam pacotes (${em_falta[*]}): corre este script como root." >&2
    exit 1
fi

echo "A instalar: ${em_falta[*]}"
export DEBIAN_FRONTEND=noninteractive
fim=$((SECONDS + espera))

# Runs apt-get with its arguments, waiting for a package lock another apt or
# dpkg holds. apt 2.6's DPkg::Lock::Timeout makes it wait only for dpkg's own
# locks: the package lists' lock (update) and the downloads' lock (install)
# fail at once, so those are tried again here until the same deadline.
apt_esperando() {
    local registo
    registo=$(mktemp)
    while true; do
        if LC_ALL=C apt-get -o DPkg::Lock::Timeout="$((fim > SECONDS ? fim - SECONDS : 0))" "$@" 2>&1 | tee "$registo"; then
            rm -f "$registo"
            return 0
        fi
        if [ $SECONDS -ge $fim ] || ! grep -q '^E: Could not get lock ' "$registo"; then
            rm -f "$registo"
            return 1
        fi
        echo "À espera de outro apt ou dpkg..."
        sleep 2
    done
}

apt_esperando update -qq
apt_esperando install -y -qq --no-install-recommends "${em_falta[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the terminal needs to build, run and be tested,
# plus any package names given as arguments (tools/captura.sh adds its own).
# apt is touched only when something is missing: a second run installs
# nothing and does not update the package lists. When another apt or dpkg
# holds the package locks, it waits for them (ESPERA_LOCK_APT seconds,
# default 600) instead of failing.
set -euo pipefail
# Real package names only: a name another package merely provides (such as
# libqt6serialport6-dev) never shows as installed.
pacotes=(cmake ninja-build g++ pkg-config
         qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-serialport-dev libsqlite3-dev libssl-dev
         libqrcodegencpp-dev qt6-translations-l10n
         fonts-dejavu-core fonts-noto-color-emoji
         socat zbar-tools xvfb xauth poppler-utils sqlite3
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
# The timeout makes both commands wait for a busy lock (the lists lock of
# update included) instead of failing at once.
apt-get -o DPkg::Lock::Timeout="$espera" update -qq
apt-get -o DPkg::Lock::Timeout="$espera" install -y -qq --no-install-recommends "${em_falta[@]}"

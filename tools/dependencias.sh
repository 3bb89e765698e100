#!/usr/bin/env bash
# Installs the Debian packages the terminal needs to build, run and be tested,
# touching apt only when something is missing.
set -euo pipefail
pacotes=(cmake ninja-build g++ pkg-config
         qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6serialport6-dev libsqlite3-dev libssl-dev
         libqrcodegencpp-dev
         fonts-dejavu-core fonts-noto-color-emoji
         socat zbar-tools xvfb xauth poppler-utils)
em_falta=()
for p in "${pacotes[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || em_falta+=("$p")
done
if [ ${#em_falta[@]} -gt 0 ]; then
    echo "A instalar: ${em_falta[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${em_falta[@]}"
fi

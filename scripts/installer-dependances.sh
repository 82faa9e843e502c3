#!/usr/bin/env bash
# Installs what the build and the tests need and is missing: Debian packages, then npm packages.
# Idempotent: does nothing when everything is present.
set -euo pipefail
cd "$(dirname "$0")/.."

paquets=(
  build-essential cmake pkg-config ccache
  libwebkit2gtk-4.1-dev libsodium-dev libargon2-dev libbrotli-dev brotli libcurl4-openssl-dev
  nlohmann-json3-dev libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev librsvg2-bin
  nodejs npm
  xvfb xauth webkit2gtk-driver xdotool libx11-dev
  minisign
  dpkg-dev desktop-file-utils shared-mime-info xdg-utils libglib2.0-bin gtk-update-icon-cache
  chromium
  libreoffice-writer-nogui libreoffice-calc-nogui python3-openpyxl python3-odf python3-docx python3-lxml poppler-utils libxml2-utils
  fonts-liberation fonts-crosextra-carlito
)

manquants=()
for p in "${paquets[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    manquants+=("$p")
  fi
done
# Node may come from elsewhere than Debian (a newer one already on the PATH): keep it.
if command -v node >/dev/null && command -v npm >/dev/null; then
  tmp=(); for p in "${manquants[@]}"; do [[ $p == nodejs || $p == npm ]] || tmp+=("$p"); done
  manquants=("${tmp[@]+"${tmp[@]}"}")
fi

if ((${#manquants[@]})); then
  sudo_=""; [ "$(id -u)" -eq 0 ] || sudo_="sudo"
  echo "Installation des paquets manquants : ${manquants[*]}"
  $sudo_ env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${manquants[@]}"
fi

# The interface build needs Node.js 20.19 or later; Debian 12's own is 18. When the one on the PATH
# is older, a recent Node.js is taken from the npm registry into .outils/ (the Makefile puts it first
# on the PATH).
version_node() { node -p 'process.versions.node.split(".").map(Number).reduce((a, n) => a * 1000 + n)' 2>/dev/null || echo 0; }
if [ "$(version_node)" -lt 20019000 ] && [ ! -x .outils/node/node_modules/.bin/node ]; then
  echo "Node.js $(node --version 2>/dev/null || echo absent) est trop ancien : installation de Node.js 22 dans .outils/"
  npm install --no-audit --no-fund --no-save --prefix "$PWD/.outils/node" node@22
fi
export PATH="$PWD/.outils/node/node_modules/.bin:$PATH"

# npm packages from the committed lock file, only when it changed since the last install.
if [ -f ui/package-lock.json ]; then
  if [ ! -f ui/node_modules/.package-lock.json ] || ! cmp -s ui/package-lock.json ui/node_modules/.installe-depuis; then
    (cd ui && npm ci --no-audit --no-fund && cp package-lock.json node_modules/.installe-depuis)
  fi
fi

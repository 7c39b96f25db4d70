#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Safe to run again: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libshp-dev shapelib libsqlite3-dev liblmdb-dev libarchive-dev
  python3 python3-dbfread libdbd-xbase-perl
  clang-format
  libarchive-dev
  qt6-base-dev qt6-base-dev-tools libqt6printsupport6 libqt6test6 qt6-qpa-plugins libgl-dev
  qt6-translations-l10n qt6-wayland weston
  cups-daemon cups-client cups-bsd libcups2-dev
  dpkg-dev lintian appstream librsvg2-bin desktop-file-utils
  fonts-liberation2 xvfb xauth xdg-utils poppler-utils qpdf xdotool openbox
  python3-markdown weasyprint
  locales
)

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The users' locales, both with a decimal comma: the tests run the program
# and the table layer under them too.
for loc in es_AR de_DE; do
  if ! locale -a 2>/dev/null | grep -qix "$loc\.utf-\?8"; then
    echo "setup: generating $loc.UTF-8"
    $SUDO localedef -i "$loc" -f UTF-8 "$loc.UTF-8"
  fi
done

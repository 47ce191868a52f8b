#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need (libxkbcommon-dev, which Qt's CMake
# files look for on every configure; the manual pages, the .deb and its checks, adduser for the
# maintainer scripts' test, poppler-utils to read the reports' PDFs back, an X server and
# accessibility bus of its own for the screen-reader tests, Orca and xdotool for the tests of
# what Orca speaks, libpq for kx470-cli import and PostgreSQL's server for the tests that run
# one of their own), and the German locale that the number-format tests switch to. Safe to run
# again: it does nothing when all is in place.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libxkbcommon-dev libusb-1.0-0-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  umockdev libumockdev-dev
  locales fonts-dejavu-core
  scdoc man-db groff-base
  file dpkg-dev appstream lintian systemd adduser
  poppler-utils xvfb xauth dbus at-spi2-core python3-pyatspi orca xdotool
  libpq-dev postgresql-15
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  as_root sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | as_root tee -a /etc/locale.gen >/dev/null
  as_root locale-gen
fi

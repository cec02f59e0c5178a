#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Karmola
# needs. Does nothing when all of them are present.
set -euo pipefail

packages=(
  # compiler and build
  g++ cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Qt 6 Widgets and Russian translations of Qt's own dialogs
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-translations-l10n
  # opening the read-me with the desktop's program; fonts with Cyrillic
  xdg-utils fonts-dejavu-core
  # tests in a real X server with a window manager
  xvfb xauth openbox xdotool x11-utils imagemagick
  # the window benchmark: keys sent through the X server (XTest), and a
  # private session bus with the accessibility bus for its second run
  libxtst-dev dbus at-spi2-core
  # a screen reader's side of the accessibility bus in the end-to-end tests
  python3-pyatspi
  # printing through a real spooler
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"

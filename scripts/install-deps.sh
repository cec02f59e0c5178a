#!/usr/bin/env bash
# Installs the Debian 12 packages that Karmola needs for a purpose:
#   install-deps.sh run     building and running the program
#   install-deps.sh test    that, and every tool the tests use
#   install-deps.sh bench   that, and the benchmarks' libraries
# Does nothing when all of them are present.
set -euo pipefail

purpose=${1:-}

run_packages=(
  # compiler and build
  g++ cmake ninja-build pkg-config
  # Qt 6 Widgets; its SVG plugins, which draw the program's pictures; the
  # Russian translations of Qt's own dialogs
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-translations-l10n
  # the X connection's own calls (a window's frame, as the window manager
  # tells it)
  libxcb1-dev
  # opening the read-me with the desktop's program; fonts with Cyrillic
  xdg-utils fonts-dejavu-core
  # the print server's client library, which takes the program's own PDF
  # print jobs; zlib, which packs its pages
  libcups2-dev zlib1g-dev
)
test_packages=(
  # unit tests, the sanitizer and fuzzer builds; clang-format for the sources
  libgtest-dev libgmock-dev qt6-svg-dev clang clang-format libclang-rt-14-dev
  # tests in a real X server with a window manager
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils imagemagick
  # a private session bus with the accessibility bus, and a screen reader's
  # side of it
  dbus at-spi2-core python3-pyatspi
  # printing through a real spooler
  cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils ghostscript
  # the installed layout and the Debian package: their validators, the man
  # page reader, the package's dependencies and its check
  desktop-file-utils appstream man-db dpkg-dev file lintian
  # the load beside the test suite when it is run again and again (soak.sh)
  stress-ng
  # tests on a Wayland desktop: the compositor with its X server, Qt's
  # Wayland plugin, and the compositor's headers for the tests' input module
  weston xwayland qt6-wayland libweston-10-dev
)
bench_packages=(
  libbenchmark-dev
  # keys sent through the X server (XTest)
  libxtst-dev
)

case "$purpose" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *)
    echo "usage: $0 run|test|bench" >&2
    exit 2
    ;;
esac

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

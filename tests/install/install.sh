#!/usr/bin/env bash
# What a user gets from an install and from the Debian package: the files
# `cmake --install` puts under a prefix, exactly; the desktop entry, the
# AppStream metainfo and the man pages passing their validators; the .deb
# from cpack with its file list, its control fields and a clean lintian; and
# the staged program and the unpacked package each handing their own
# share/doc/karmola/readme.txt to the desktop's opener.
# Usage: install.sh BUILD-FOLDER VERSION DOCDIR (the build's full
# documentation folder, which its man pages name)
source "$(dirname "$0")/../e2e/lib.sh"
build=$(readlink -f "$1")
version=$2
docdir=$3

stage="$E2E_TMP/stage"
cmake --install "$build" --prefix "$stage/usr" >"$E2E_TMP/install.log" 2>&1 ||
  e2e_fail "cmake --install: $(cat "$E2E_TMP/install.log")"

# Every file of the install, and nothing else.
installed=$(cd "$stage" && find . -type f | sort)
expected="./usr/bin/karmola
./usr/share/applications/karmola.desktop
./usr/share/doc/karmola/copyright
./usr/share/doc/karmola/readme.txt
./usr/share/icons/hicolor/scalable/apps/karmola.svg
./usr/share/man/man1/karmola.1
./usr/share/man/ru/man1/karmola.1
./usr/share/metainfo/org.example.karmola.metainfo.xml"
[[ "$installed" == "$expected" ]] ||
  e2e_fail "installed files differ:$(diff <(echo "$expected") <(echo "$installed"))"
[[ -x "$stage/usr/bin/karmola" ]] || e2e_fail "bin/karmola is not executable"
cmp -s "$stage/usr/share/doc/karmola/readme.txt" "$(dirname "$0")/../../src/resources/readme.txt" ||
  e2e_fail "the installed read-me is not the program's"

desktop="$stage/usr/share/applications/karmola.desktop"
desktop-file-validate "$desktop" >"$E2E_TMP/desktop.log" 2>&1 ||
  e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"
[[ ! -s "$E2E_TMP/desktop.log" ]] || e2e_fail "desktop-file-validate: $(cat "$E2E_TMP/desktop.log")"

metainfo="$stage/usr/share/metainfo/org.example.karmola.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >"$E2E_TMP/appstream.log" 2>&1 ||
  e2e_fail "appstreamcli validate: $(cat "$E2E_TMP/appstream.log")"
# The entry it names as launched is the one installed, and it speaks both
# languages.
grep -q '<launchable type="desktop-id">karmola.desktop</launchable>' "$metainfo" ||
  e2e_fail "the metainfo does not launch karmola.desktop"
for tag in summary p caption; do
  grep -q "<$tag xml:lang=\"ru\">" "$metainfo" || e2e_fail "the metainfo has no Russian <$tag>"
done
grep -q "<release version=\"$version\"" "$metainfo" || e2e_fail "the metainfo's release is not $version"

# man_reads PAGE READ-ME: the man page reads without a warning from man or
# groff and names the read-me.
man_reads() {
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$1" >"$E2E_TMP/man.txt" 2>"$E2E_TMP/man.err" ||
    e2e_fail "man -l $1 failed: $(cat "$E2E_TMP/man.err")"
  [[ ! -s "$E2E_TMP/man.err" ]] || e2e_fail "man -l $1: $(cat "$E2E_TMP/man.err")"
  grep -qF "$2" "$E2E_TMP/man.txt" || e2e_fail "$1 does not name $2"
}
for page in man/man1 man/ru/man1; do
  man_reads "$stage/usr/share/$page/karmola.1" "$docdir/readme.txt"
done

# The Debian package.
packages="$E2E_TMP/packages"
(cd "$build" && cpack -G DEB -B "$packages") >"$E2E_TMP/cpack.log" 2>&1 ||
  e2e_fail "cpack: $(cat "$E2E_TMP/cpack.log")"
deb="$packages/karmola_${version}_amd64.deb"
[[ -f "$deb" ]] || e2e_fail "no $deb: $(ls "$packages")"

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sort)
expected_files="./usr/bin/karmola
./usr/share/applications/karmola.desktop
./usr/share/doc/karmola/changelog.gz
./usr/share/doc/karmola/copyright
./usr/share/doc/karmola/readme.txt
./usr/share/icons/hicolor/scalable/apps/karmola.svg
./usr/share/man/man1/karmola.1.gz
./usr/share/man/ru/man1/karmola.1.gz
./usr/share/metainfo/org.example.karmola.metainfo.xml"
[[ "$files" == "$expected_files" ]] ||
  e2e_fail "the package's files differ:$(diff <(echo "$expected_files") <(echo "$files"))"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == karmola ]] || e2e_fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || e2e_fail "Version: $(field Version)"
[[ "$(field Section)" == editors ]] || e2e_fail "Section: $(field Section)"
depends=$(field Depends)
# What the executable links, as dpkg-shlibdeps finds it, and what it only
# loads or starts: the SVG plugins, Qt's Russian texts, the opener.
for need in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 \
  libqt6svg6 qt6-translations-l10n xdg-utils; do
  [[ ", $depends," == *", $need"[\ ,]* ]] || e2e_fail "Depends lacks $need: $depends"
done
# Qt's Wayland plugin, for a Wayland session, is recommended, not required.
[[ "$(field Recommends)" == qt6-wayland ]] || e2e_fail "Recommends: $(field Recommends)"
[[ ", $depends," != *"qt6-wayland"* ]] || e2e_fail "Depends names qt6-wayland: $depends"
# Nothing of the build or test tools.
for tool in qt6-base-dev libqt6test6 libgtest-dev; do
  [[ "$depends" != *"$tool"* ]] || e2e_fail "Depends names $tool: $depends"
done

lintian --fail-on error,warning "$deb" >"$E2E_TMP/lintian.log" 2>&1 ||
  e2e_fail "lintian: $(cat "$E2E_TMP/lintian.log")"
if grep -E '^(E|W): ' "$E2E_TMP/lintian.log"; then e2e_fail "lintian has errors or warnings"; fi

unpacked="$E2E_TMP/unpacked"
dpkg-deb -x "$deb" "$unpacked"
for page in man/man1 man/ru/man1; do
  man_reads "$unpacked/usr/share/$page/karmola.1.gz" /usr/share/doc/karmola/readme.txt
done

# The read-me command of the staged program and of the unpacked package,
# with no read-me beside either executable.
export HOME="$E2E_TMP/home"
mkdir -p "$HOME" "$E2E_TMP/bin"
opened="$E2E_TMP/opened"
cat >"$E2E_TMP/bin/xdg-open" <<OPENER
#!/bin/sh
echo "\$@" >"$opened"
OPENER
chmod +x "$E2E_TMP/bin/xdg-open"
export PATH="$E2E_TMP/bin:$PATH"

e2e_start_x
for root in "$stage" "$unpacked"; do
  [[ ! -e "$root/usr/bin/readme.txt" ]] || e2e_fail "a read-me lies beside $root/usr/bin/karmola"
  rm -f "$opened"
  e2e_start_program "$root/usr/bin/karmola"
  win=$(e2e_wait_window "Karmola-" 5)
  # The read-me command is the first entry of the "?" menu, the fourth.
  e2e_keys "$win" alt
  e2e_keys "$win" Right Right Right Down
  e2e_keys "$win" Return
  for _ in $(seq 50); do [[ -s "$opened" ]] && break; sleep 0.1; done
  [[ -s "$opened" ]] || e2e_fail "$root: the read-me was not handed to the desktop"
  want="file://$root/usr/share/doc/karmola/readme.txt"
  [[ "$(cat "$opened")" == "$want" ]] || e2e_fail "opener got '$(cat "$opened")', expected '$want'"
  kill -KILL "$E2E_PPID"
  wait "$E2E_PPID" 2>/dev/null || true
  E2E_PPID=""
done
echo "install: passed"

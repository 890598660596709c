#!/usr/bin/env bash
# Builds the Debian package from the build folder given as $1, installs it with dpkg into a temporary
# root, and checks what a desktop needs: the static launcher in bin/ answering --version through the
# program in libexec/, the files it loads under share/, the icon in the hicolor theme, and a desktop
# entry and AppStream data that their validators accept. Nothing is fetched: the validators run without
# network.
set -euo pipefail
build="$1"
version="$2"
app_id="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
  cat "$work/cpack.log" >&2
  exit 1
}
package=("$work"/out/*.deb)
[ -f "${package[0]}" ] || { echo "no package was made" >&2; exit 1; }
[ "$(dpkg-deb -f "${package[0]}" Package)" = "morvane-nightly-updater" ]
[ "$(dpkg-deb -f "${package[0]}" Version)" = "$version" ]
# The libraries the program links become the package's dependencies.
dpkg-deb -f "${package[0]}" Depends | grep -q "libqt6widgets6"

root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The temporary root has none of the package's dependencies installed.
dpkg --root="$root" --force-depends --log=/dev/null -i "${package[0]}" >"$work/dpkg.log" 2>&1 || {
  cat "$work/dpkg.log" >&2
  exit 1
}

missing=0
for file in \
  usr/bin/morvane-nightly-updater \
  usr/libexec/morvane-nightly-updater/morvane-nightly-updater \
  usr/share/morvane-nightly-updater/header.png \
  usr/share/morvane-nightly-updater/morvane_updater.ico \
  "usr/share/applications/$app_id.desktop" \
  "usr/share/metainfo/$app_id.metainfo.xml" \
  "usr/share/icons/hicolor/16x16/apps/$app_id.png" \
  "usr/share/icons/hicolor/32x32/apps/$app_id.png" \
  "usr/share/icons/hicolor/48x48/apps/$app_id.png" \
  "usr/share/icons/hicolor/64x64/apps/$app_id.png" \
  "usr/share/icons/hicolor/128x128/apps/$app_id.png" \
  "usr/share/icons/hicolor/256x256/apps/$app_id.png"; do
  if [ ! -f "$root/$file" ]; then
    echo "missing from the installed package: /$file" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ]
# Nothing lands at the top of the prefix.
[ -z "$(find "$root/usr" -maxdepth 1 -type f)" ]

# What users run is the launcher, which no library path or preload can change.
if readelf -l "$root/usr/bin/morvane-nightly-updater" | grep -q INTERP; then
  echo "/usr/bin/morvane-nightly-updater is not statically linked" >&2
  exit 1
fi
DISPLAY= QT_QPA_PLATFORM=xcb "$root/usr/bin/morvane-nightly-updater" --version | grep -qx "Morvane Nightly Updater $version"
desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
grep -qx "Icon=$app_id" "$root/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
echo "package ${package[0]##*/} installs and validates"

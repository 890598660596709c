#!/usr/bin/env bash
# Makes the portable Linux bundle of the build folder given as $2 with scripts/bundle, unpacks it twice
# into a folder whose path holds a space (the second time over the first, as an upgrade does), and runs
# it as on a machine without the updater's libraries: in a private mount namespace, with no network,
# where an empty file lies over each of the system's Qt, libcurl, libzip, OpenSSL and zlib files. There
# --version must answer, and the window must open under Xvfb (a screenshot of it goes to $5) with Steam's
# stand-in library folder ($7) first on LD_LIBRARY_PATH and load no Qt, curl, OpenSSL or zlib library
# from outside the bundle. The launch tests ($6) must pass with the bundle's launcher. Then
# install-desktop-entry must write a menu entry that desktop-file-validate accepts and that starts the
# bundle's launcher, and --remove must take away everything it wrote.
set -euo pipefail
repo="$1"
build="$2"
version="$3"
app_id="$4"
screenshot="$5"
launch_tests="$6"
steam_libraries="$7"
name="morvane-nightly-updater-$version-linux-x86_64"
work="$(mktemp -d)"
xvfb_pid=""
window_pid=""
cleanup() {
  [ -z "$window_pid" ] || kill "$window_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait
  rm -rf "$work"
}
trap cleanup EXIT

"$repo/scripts/bundle" --from-build "$build" "$work/dist" >"$work/bundle.log" 2>&1 || {
  cat "$work/bundle.log" >&2
  exit 1
}
grep -E "^The bundle needs glibc [0-9.]+ or newer" "$work/bundle.log"
archive="$work/dist/$name.tar.gz"
[ -f "$archive" ] || { echo "no $name.tar.gz was made" >&2; exit 1; }
# One folder without the version, so that a newer archive unpacks over it.
[ "$(tar -tzf "$archive" | cut -d/ -f1 | sort -u)" = "morvane-nightly-updater" ] || {
  echo "the archive holds another folder than morvane-nightly-updater:" >&2
  tar -tzf "$archive" | cut -d/ -f1 | sort -u >&2
  exit 1
}
mkdir "$work/un packed"
tar -C "$work/un packed" -xzf "$archive"
tar -C "$work/un packed" -xzf "$archive"
bundle="$work/un packed/morvane-nightly-updater"

# The launcher and what it starts, in the stand-in of the environment Steam gives a launch option.
MORVANE_LAUNCHER_UNDER_TEST="$bundle/morvane-nightly-updater" "$launch_tests" >"$work/launch_tests.log" 2>&1 || {
  cat "$work/launch_tests.log" >&2
  echo "the launch tests failed with the bundle's launcher" >&2
  exit 1
}

# The bundle runs with a clean environment in a new mount and network namespace in which the system's
# copies of the libraries it carries are empty files.
empty="$work/empty"
touch "$empty"
hide_system_libraries='
libraries="$(find -H /lib /lib64 /usr/lib /usr/lib64 /usr/local/lib -type f \
  \( -name "libQt6*.so*" -o -name "libcurl*.so*" -o -name "libzip*.so*" -o -name "libcrypto*.so*" \
     -o -name "libssl*.so*" -o -name "libz.so*" \) 2>/dev/null | sort -u)"
[ -n "$libraries" ] || { echo "no system library was found to hide" >&2; exit 1; }
for library in $libraries; do mount --bind "$0" "$library"; done
exec "$@"'
clean_environment=(PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8)
run_hidden=(unshare --mount --net)
# Root mounts in its own namespace; anyone else in a user namespace of their own, where they may too.
[ "$(id -u)" -eq 0 ] || run_hidden+=(--user --map-root-user)
run_hidden+=(sh -c "$hide_system_libraries" "$empty")
mkdir "$work/home" "$work/run"

version_output="$(env -i -C "$work/run" "${clean_environment[@]}" DISPLAY= \
  "${run_hidden[@]}" "$bundle/morvane-nightly-updater" --version)"
[ "$version_output" = "Morvane Nightly Updater $version" ] || { echo "--version printed: $version_output" >&2; exit 1; }

# The window, under an X server of its own outside the namespace (its socket is reached through /tmp).
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=":$(cat "$work/display")"
# Started without a function or subshell around it, so that $! is the launcher's own process: env,
# unshare and sh each replace themselves with the next. Steam's stand-in libraries come first on the
# library path, as for a launch option.
env -i -C "$work/run" "${clean_environment[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  LD_LIBRARY_PATH="$steam_libraries" "${run_hidden[@]}" "$bundle/morvane-nightly-updater" >"$work/window.log" 2>&1 &
window_pid=$!
shown=0
for _ in $(seq 150); do
  if xwininfo -display "$display" -name "Morvane Nightly Updater" 2>/dev/null | grep -q "IsViewable"; then
    shown=1
    break
  fi
  kill -0 "$window_pid" 2>/dev/null || break
  sleep 0.2
done
if [ "$shown" -ne 1 ]; then
  echo "the bundled window did not open; its output:" >&2
  cat "$work/window.log" >&2
  exit 1
fi
sleep 1 # the header image is decoded beside the page's construction
xwd -root -silent -display "$display" >"$work/screen.xwd"
xwdtopnm "$work/screen.xwd" 2>/dev/null | pnmtopng >"$screenshot"
colours="$(xwdtopnm "$work/screen.xwd" 2>/dev/null | ppmhist -noheader | wc -l)"
[ "$colours" -gt 50 ] || { echo "the screenshot shows only $colours colours: nothing was drawn" >&2; exit 1; }

# The window is the launcher's child; the launcher itself loads no library at all.
if grep -q '\.so' "/proc/$window_pid/maps"; then
  echo "the bundle's launcher loaded libraries:" >&2
  grep '\.so' "/proc/$window_pid/maps" >&2
  exit 1
fi
program_pid="$(pgrep -P "$window_pid")"
# The mapped file is the rest of each line after five fields; the bundle's path holds a space.
mapped="$(sed -E 's/^([^ ]+ +){5}//' "/proc/$program_pid/maps" | grep '\.so' | sort -u)"
foreign="$(grep -vF "$bundle/" <<<"$mapped" | grep -E 'Qt6|/qt6/|libcurl|libcrypto|libssl|libz\.so|pinned_libs' || true)"
if [ -n "$foreign" ]; then
  echo "the bundled window loaded libraries from outside the bundle:" >&2
  echo "$foreign" >&2
  exit 1
fi
for library in lib/libQt6Widgets.so.6 lib/libcurl.so.4 lib/libcrypto.so.3 lib/libz.so.1 plugins/platforms/libqxcb.so; do
  grep -qxF "$bundle/$library" <<<"$mapped" || { echo "the window did not load the bundle's $library" >&2; exit 1; }
done
kill "$window_pid"
wait "$window_pid" 2>/dev/null || true
window_pid=""

# The menu entry, for a data folder given by XDG_DATA_HOME and for the default one in the home folder,
# from folders whose names need quoting in a desktop entry. Only the script, the icons and the entry
# template are needed beside a program to start.
check_menu_entry() {
  local folder="$1" expected_exec="$2" data_home="$3"
  local home="$work/user" data="${3:-$work/user/.local/share}"
  rm -rf "$home"
  mkdir -p "$home" "$data"
  local before
  before="$(find "$home" "$data" | sort)"
  env -i PATH=/usr/bin:/bin HOME="$home" ${data_home:+XDG_DATA_HOME="$data_home"} "$folder/install-desktop-entry" >/dev/null
  local entry="$data/applications/$app_id.desktop"
  desktop-file-validate "$entry"
  grep -qxF "Exec=$expected_exec" "$entry" || { echo "the entry's $(grep ^Exec= "$entry") is not Exec=$expected_exec" >&2; exit 1; }
  grep -qxF "Icon=$app_id" "$entry"
  for size in 16 32 48 64 128 256; do
    [ -f "$data/icons/hicolor/${size}x${size}/apps/$app_id.png" ] || { echo "no ${size}x${size} icon" >&2; exit 1; }
  done
  env -i PATH=/usr/bin:/bin HOME="$home" ${data_home:+XDG_DATA_HOME="$data_home"} "$folder/install-desktop-entry" --remove >/dev/null
  [ "$(find "$home" "$data" | sort)" = "$before" ] || {
    echo "--remove left behind:" >&2
    diff <(echo "$before") <(find "$home" "$data" | sort) >&2
    exit 1
  }
}
check_menu_entry "$bundle" "\"$bundle/morvane-nightly-updater\" --user-state" ""
check_menu_entry "$bundle" "\"$bundle/morvane-nightly-updater\" --user-state" "$work/data home"
odd="$work/a \"quoted\" \$HOME \`name\` \\ at 100%"
mkdir -p "$odd"
cp -r "$bundle/install-desktop-entry" "$bundle/share" "$odd/"
install -m 755 /dev/null "$odd/morvane-nightly-updater"
check_menu_entry "$odd" "\"$work/a \\\\\"quoted\\\\\" \\\\\$HOME \\\\\`name\\\\\` \\\\\\\\ at 100%%/morvane-nightly-updater\" --user-state" ""
echo "bundle $name.tar.gz runs without the system's libraries; screenshot: $screenshot"

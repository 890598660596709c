#!/usr/bin/env bash
# Times the engine's install against the shell pipeline a power user would write for the same job, on
# the same bytes from the same local server, in turns: curl -L of both assets, unzip of both, and
# rsync -a -b --backup-dir=... of each unpacked tree into the game folder. The package is about 40 MB in
# 400 files with the VR runtime DLL pair, and the game folder already holds half of the targets.
# Prints each turn, the median ratio engine/pipeline of the turns (goal: at most 0.6), then the install
# time per file at 1,000 / 16,000 / 100,000 small files (goal: flat) and the peak memory growth of each
# install (goal: at most 32 MiB), each followed by the restore of that install.
# Usage: bench/install_vs_shell.sh [BUILD_DIR, default build]   (TURNS and FILE_COUNTS may be set)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir="${1:-build}"
tool="$(realpath "$build_dir/bench/package_tool")"
turns="${TURNS:-5}"
file_counts="${FILE_COUNTS:-1000 16000 100000}"
for program in curl unzip rsync; do
  command -v "$program" >/dev/null || { echo "$program is missing: run ./scripts/setup" >&2; exit 1; }
done

work="$(mktemp -d)"
server_pid=""
stop() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=""
}
trap 'stop; rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v end="$(now)" -v start="$1" 'BEGIN { printf "%.6f", end - start }'; }
divide() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }

# Makes a package of $1 files of $2 KiB into $work/pkg and serves it; sets base_url.
prepare() {
  stop
  rm -rf "$work/pkg"
  "$tool" make "$work/pkg" "$1" "$2"
  rm -f "$work/url"
  "$tool" serve "$work/pkg/assets" >"$work/url" &
  server_pid=$!
  until grep -q '^http' "$work/url" 2>/dev/null; do sleep 0.05; done
  base_url="$(head -n1 "$work/url")"
}

fresh_game() {
  rm -rf "$work/game" "$work/shell"
  cp -a "$work/pkg/game" "$work/game"
  sync
}

engine_turn() {
  fresh_game
  local start; start=$(now)
  memory=$("$tool" install "$base_url" "$work/game")
  engine_seconds=$(elapsed "$start")
}

shell_turn() {
  fresh_game
  local start; start=$(now)
  mkdir -p "$work/shell"
  (
    cd "$work/shell"
    curl -L -s -f -o Morvane.zip "$base_url/Morvane.zip"
    curl -L -s -f -o VR.zip "$base_url/VR.zip"
    unzip -q Morvane.zip -d morvane
    unzip -q VR.zip -d vr
    rsync -a -b --backup-dir="$work/game/Backup/shell/morvane" morvane/ "$work/game/"
    rsync -a -b --backup-dir="$work/game/Backup/shell/vr" vr/ "$work/game/"
  )
  shell_seconds=$(elapsed "$start")
}

echo "Engine install against curl + unzip + rsync: 400 files of 100 KiB, $turns turns"
prepare 400 100
ratios=()
for turn in $(seq 1 "$turns"); do
  # Alternate which goes first, so neither always meets a warmer cache.
  if [ $((turn % 2)) -eq 1 ]; then engine_turn; shell_turn; else shell_turn; engine_turn; fi
  ratio=$(divide "$engine_seconds" "$shell_seconds")
  ratios+=("$ratio")
  printf 'turn %d: engine %.3f s, pipeline %.3f s, ratio %.2f, engine peak memory growth %.1f MiB\n' \
    "$turn" "$engine_seconds" "$shell_seconds" "$ratio" "$memory"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
printf 'median ratio engine/pipeline: %.2f (goal: at most 0.60)\n\n' "$median"

per_file_us() { divide "$1" "$2" | awk '{ print $1 * 1000000 }'; }

echo "Engine install (and then restore) time per file, files of 1 KiB, half of them already in the game folder"
for count in $file_counts; do
  prepare "$count" 1
  engine_turn
  start=$(now)
  restore_memory=$("$tool" restore "$work/game")
  restore_seconds=$(elapsed "$start")
  printf '%7d files: %.1f s, %.1f us per file, peak memory growth %.1f MiB (goal: at most 32 MiB)\n' \
    "$count" "$engine_seconds" "$(per_file_us "$engine_seconds" "$count")" "$memory"
  printf '%7s restore: %.1f s, %.1f us per file, peak memory growth %.1f MiB\n' \
    "" "$restore_seconds" "$(per_file_us "$restore_seconds" "$count")" "$restore_memory"
done

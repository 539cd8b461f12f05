#!/usr/bin/env bash
# The follow command watching a sheet on a 4K screen: what it costs between checks (CPU time over a
# quiet stretch, resident memory), and how long a changed price takes to reach the desktop's
# settings when the sheet is saved again. Run under a real X server it starts itself:
#   bash bench/follow-bench.sh [quiet seconds, 600] [price changes, 7]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${WALLPAPER_BINARY:-$root/build/murello-wallpaper}"
quiet=${1:-600}
changes=${2:-7}
work=$(mktemp -d)
trap 'kill "$watcher" "$server" 2>/dev/null || true; rm -rf "$work"' EXIT

export DISPLAY=:$((RANDOM % 400 + 500))
Xvfb "$DISPLAY" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
server=$!
sleep 1
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME
sheet="$work/价目表.csv"
# With a configuration, so that each check also holds the row against this machine's hardware.
write_sheet() { printf '类别,主机名,系列,型号,处理器,内存,价格\n台式机,%s,家悦,M500,英特尔 酷睿 i5-12400,16GB,%s\n' "$(hostname)" "$1" >"$sheet.new" && mv "$sheet.new" "$sheet"; }
picture() { gsettings get org.gnome.desktop.background picture-uri; }

write_sheet 5999
"$binary" follow "$sheet" --watch --every 5m >"$work/out" 2>&1 &
watcher=$!
until grep -q '已设为壁纸' "$work/out" 2>/dev/null; do sleep 0.1; done

ticks() { awk '{print $14 + $15}' "/proc/$watcher/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep "$quiet"
after=$(ticks)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$watcher/status")
windows=$(xdotool search --pid "$watcher" 2>/dev/null | wc -l || true)
echo "quiet ${quiet} s: CPU $(awk -v t=$((after - before)) -v hz="$hz" -v s="$quiet" 'BEGIN {printf "%.3f", 100 * t / hz / s}') % of one core, resident $((rss / 1024)) MiB, windows ${windows}"

latencies=()
for ((i = 1; i <= changes; i++)); do
    shown=$(picture)
    start=$(date +%s.%N)
    write_sheet $((6000 + i))
    while [[ $(picture) == "$shown" ]]; do sleep 0.02; done
    latencies+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.2f", b - a}')")
    sleep 2
done
sorted=$(printf '%s\n' "${latencies[@]}" | sort -n)
echo "price change to the desktop's setting, ${changes} times (s): min $(head -1 <<<"$sorted")," \
    "median $(sed -n "$(((changes + 1) / 2))p" <<<"$sorted"), max $(tail -1 <<<"$sorted")"
# Drawing may leave memory behind: resident again once the last change has been drawn, and at most.
sleep 2
echo "after ${changes} drawings: resident $(($(awk '/VmRSS/ {print $2}' "/proc/$watcher/status") / 1024)) MiB," \
    "at most $(($(awk '/VmHWM/ {print $2}' "/proc/$watcher/status") / 1024)) MiB while drawing"

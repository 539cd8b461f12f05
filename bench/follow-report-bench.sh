#!/usr/bin/env bash
# A display machine that reports: the follow command watching a sheet on a web server on
# 127.0.0.1 at a short interval, with its report (thumbnail and all) and the price history on, on a
# 4K screen. What it costs between checks: its CPU share (its own time and that of the tools it
# runs) and its resident memory, sampled over some minutes, min / median / max; and what the
# server answered (one 200, then only 304 while the sheet stands).
#   bash bench/follow-report-bench.sh [minutes, 5] [interval, 10s] [seconds a sample, 60]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${WALLPAPER_BINARY:-$root/build/murello-wallpaper}"
minutes=${1:-5}
every=${2:-10s}
sample=${3:-60}
work=$(mktemp -d)
watcher=
web=
trap 'kill $watcher $web "$display" 2>/dev/null || true; rm -rf "$work"' EXIT

export DISPLAY=:$((RANDOM % 400 + 500))
Xvfb "$DISPLAY" -screen 0 3840x2160x24 -nolisten tcp >/dev/null 2>&1 &
display=$!
sleep 1
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME
mkdir -p "$work/web" "$work/reports"
printf '类别,主机名,系列,型号,价格,原价,促销价,促销语\n台式机,展示机-01,家悦,M500,5999,6999,4599,限时特惠\n' >"$work/web/sheet.csv"

# The tests' own server: the sheet with an ETag, 304 to a question that names it.
python3 "$root/tests/helpers/sheet_server.py" "$work/web" 0 >"$work/server.log" &
web=$!
until [[ -s $work/server.log ]]; do sleep 0.05; done
port=$(head -1 "$work/server.log")

"$binary" follow "http://127.0.0.1:$port/sheet.csv" --name 展示机-01 --watch --every "$every" \
    --report "$work/reports" --history "$work/history.sqlite" >"$work/out" 2>&1 &
watcher=$!
until grep -q '已设为壁纸' "$work/out" 2>/dev/null; do sleep 0.1; done
sleep 5 # the first report and the history's first write done

ticks() { awk '{print $14 + $15 + $16 + $17}' "/proc/$watcher/stat"; }
rss() { awk '/VmRSS/ {print $2}' "/proc/$watcher/status"; }
hz=$(getconf CLK_TCK)
samples=$((minutes * 60 / sample))
cpu=()
memory=()
for ((i = 0; i < samples; i++)); do
    before=$(ticks)
    sleep "$sample"
    after=$(ticks)
    cpu+=("$(awk -v t=$((after - before)) -v hz="$hz" -v s="$sample" 'BEGIN {printf "%.3f", 100 * t / hz / s}')")
    memory+=("$(($(rss) / 1024))")
done
summary() { # values…: min / median / max
    local sorted
    sorted=$(printf '%s\n' "$@" | sort -g)
    echo "$(head -1 <<<"$sorted") / $(sed -n "$((($# + 1) / 2))p" <<<"$sorted") / $(tail -1 <<<"$sorted")"
}
report="$work/reports/展示机-01.json"
echo "${minutes} min at --every ${every}, ${samples} samples of ${sample} s:"
echo "  CPU, % of one core (min / median / max): $(summary "${cpu[@]}")"
echo "  resident, MiB (min / median / max): $(summary "${memory[@]}")"
echo "  server: $(grep -c '^200' "$work/server.log") answered 200, $(grep -c '^304' "$work/server.log") answered 304;" \
    "drawings $(grep -c '已设为壁纸' "$work/out")"
echo "  report: $(stat -c %s "$report") bytes, last written $(($(date +%s) - $(stat -c %Y "$report"))) s ago"

#!/usr/bin/env bash
# Many display machines following one web sheet, all on this machine: how long a price change takes
# to reach every machine's report, and what one follower costs between checks. One X server, one
# web server on 127.0.0.1 (Python's, which answers If-Modified-Since with 304), N followers each
# with a home of its own, its own row and the shared report folder:
#   bash bench/fleet-followers.sh [followers, 200] [price changes, 3] [interval, 1m]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="${WALLPAPER_BINARY:-$root/build/murello-wallpaper}"
count=${1:-200}
changes=${2:-3}
every=${3:-1m}
work=$(mktemp -d)
pids=()
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export DISPLAY=:$((RANDOM % 400 + 500))
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
mkdir -p "$work/www" "$work/reports"
port=$((20000 + RANDOM % 20000))
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/www" >"$work/http.log" 2>&1 &
pids+=($!)
sleep 1
sheet="$work/www/sheet.csv"
# Every machine's row carries the same price, so that one change reaches them all.
write_sheet() {
    {
        echo '类别,主机名,系列,型号,价格'
        for ((i = 1; i <= count; i++)); do printf '台式机,shop-%03d,家悦,M500,%s\n' "$i" "$1"; done
    } >"$sheet.new" && mv "$sheet.new" "$sheet"
}
write_sheet 5000
url="http://127.0.0.1:$port/sheet.csv"
export GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME
for ((i = 1; i <= count; i++)); do
    home="$work/home/$i"
    mkdir -p "$home"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_STATE_HOME="$home/state" \
        "$binary" follow "$url" --name "$(printf 'shop-%03d' "$i")" --watch --every "$every" \
        --report "$work/reports" >"$home/out" 2>&1 &
    pids+=($!)
done
followers=("${pids[@]:2}")

# Every report holds the price given.
reports_with() {
    grep -l "\"price\":\"$1元\"" "$work/reports"/*.json 2>/dev/null | wc -l
}
deadline=$(($(date +%s) + 300))
until (($(reports_with 5000) == count)); do
    (($(date +%s) < deadline)) || { echo "only $(reports_with 5000) of $count followers reported" >&2; exit 1; }
    sleep 1
done
echo "$count followers reporting"

# What one costs between checks: CPU over one quiet interval, and resident memory, per follower.
hz=$(getconf CLK_TCK)
ticks() { for pid in "${followers[@]}"; do awk '{print $14 + $15}' "/proc/$pid/stat"; done; }
mapfile -t before < <(ticks)
case $every in
*h) quiet=$((${every%h} * 3600)) ;;
*m) quiet=$((${every%m} * 60)) ;;
*) quiet=${every%s} ;;
esac
sleep "$quiet"
mapfile -t after < <(ticks)
shares=()
for ((i = 0; i < count; i++)); do
    shares+=("$(awk -v t=$((after[i] - before[i])) -v hz="$hz" -v s="$quiet" 'BEGIN {printf "%.3f", 100 * t / hz / s}')")
done
rss=()
for pid in "${followers[@]}"; do rss+=("$(($(awk '/VmRSS/ {print $2}' "/proc/$pid/status") / 1024))"); done
summary() { sort -n | awk '{v[NR] = $1} END {printf "min %s, median %s, max %s", v[1], v[int((NR + 1) / 2)], v[NR]}'; }
echo "between checks, per follower: CPU % of a core: $(printf '%s\n' "${shares[@]}" | summary)"
echo "between checks, per follower: resident MiB: $(printf '%s\n' "${rss[@]}" | summary)"
requests=$(grep -c 'GET /sheet.csv' "$work/http.log" || true)
unchanged=$(grep -c '" 304 ' "$work/http.log" || true)
echo "web server: $requests requests so far, $unchanged answered 304"

latencies=()
for ((c = 1; c <= changes; c++)); do
    price=$((5000 + c))
    start=$(date +%s.%N)
    write_sheet "$price"
    until (($(reports_with "$price") == count)); do sleep 0.2; done
    latencies+=("$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN {printf "%.1f", b - a}')")
done
echo "price change to every report, $changes times (s): $(printf '%s\n' "${latencies[@]}" | summary) (interval $every)"

#!/usr/bin/env bash
# Takes the README's screenshots of both pages from the real program under Xvfb, and the notebook
# page once more on a screen scaled by 2.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" imagemagick
configure
cmake --build "$BUILD_DIR" --target murello-wallpaper

out="$ROOT/docs"
mkdir -p "$out"
servers=()
# The window as it first opens, whatever was chosen on this machine before.
XDG_CONFIG_HOME=$(mktemp -d)
export XDG_CONFIG_HOME
trap 'kill "${servers[@]}" 2>/dev/null || true; rm -rf "$XDG_CONFIG_HOME"' EXIT

# Starts an X server of the size given and the program on it (with the environment given before
# the size); leaves the program's window focused in $window and its process in $program.
start_program() {
    local size=$1
    shift
    export DISPLAY=:$((RANDOM % 400 + 100))
    Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    servers+=($!)
    sleep 1
    env "$@" "$BUILD_DIR/murello-wallpaper" &
    program=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program" --name '^Murello' | head -n 1)
    xdotool mousemove --window "$window" 5 5 windowfocus "$window"
    sleep 0.5
}

start_program 1366x768
import -window "$window" "$out/notebook-page.png"
# The live preview flags a CPU too long for its box.
xdotool key Tab Tab Tab Tab Tab Tab
xdotool type --delay 20 "英特尔 酷睿 i9-14900K 二十四核 三十二线程 最高 6.0GHz"
sleep 1
import -window "$window" "$out/live-preview.png"
xdotool key ctrl+a BackSpace
# A price card: a promotion whose crossed-out price says what it was, with its wording and end.
xdotool key shift+Tab
xdotool type --delay 20 "5299"
xdotool key alt+m
sleep 0.5
xdotool type --delay 20 "6499"
xdotool key Tab
xdotool type --delay 20 "12月1日至7日售价"
xdotool key Tab
xdotool type --delay 20 "4599"
xdotool key Tab
xdotool type --delay 20 "限时特惠"
xdotool key Tab Tab
xdotool type --delay 20 "2099-12-31 20:00"
sleep 1
import -window "$window" "$out/price-card-panel.png"
xdotool key alt+m
xdotool mousemove --window "$window" 318 22 click 1
sleep 0.5
import -window "$window" "$out/desktop-page.png"

# The batch: the setup dialog filled in, then the summary of a sheet with one row that fails.
sheets=$(mktemp -d)
trap 'kill "${servers[@]}" 2>/dev/null || true; rm -rf "$sheets" "$XDG_CONFIG_HOME"' EXIT
{
    "$BUILD_DIR/murello-wallpaper" batch --template all
    printf '台式机,天逸,510S,,,,,,,,,,桌面主题九,\r\n'
} >"$sheets/价目表.csv"
xdotool key alt+b
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^批量生成壁纸$' | head -n 1)
xdotool type --delay 20 "$sheets/价目表.csv"
xdotool key Tab Tab ctrl+a
xdotool type --delay 20 "$sheets/壁纸"
sleep 0.5
import -window "$dialog" "$out/batch-setup.png"
xdotool key Return
summary=$(timeout 60 xdotool search --sync --onlyvisible --name '^批量生成$' | head -n 1)
sleep 0.5
import -window "$summary" "$out/batch-summary.png"
kill "$program"

# 型号库 over the page, beside the preview that draws the model being edited.
start_program 1366x768
xdotool key alt+k
timeout 20 xdotool search --sync --onlyvisible --name '^型号库$' >/dev/null
xdotool key alt+l Down Down
sleep 1
import -window root "$out/catalog-dialog.png"
kill "$program"

# The header is drawn at the screen's own pixels, as sharp as the controls' text.
start_program 2000x1400 QT_SCALE_FACTOR=2
import -window "$window" "$out/notebook-page-2x.png"
kill "$program"
echo "Wrote $out/notebook-page.png, $out/live-preview.png, $out/price-card-panel.png, $out/desktop-page.png," \
    "$out/batch-setup.png, $out/batch-summary.png, $out/catalog-dialog.png and $out/notebook-page-2x.png"

#!/usr/bin/env bash
# Takes the README's screenshots of both pages from the real program under Xvfb.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}" imagemagick
configure
cmake --build "$BUILD_DIR" --target murello-wallpaper

out="$ROOT/docs"
mkdir -p "$out"
display=:$((RANDOM % 400 + 100))
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
"$BUILD_DIR/murello-wallpaper" &
program=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program" --name '^Murello' | head -n 1)
xdotool mousemove --window "$window" 5 5 windowfocus "$window"
sleep 0.5
import -window "$window" "$out/notebook-page.png"
xdotool key Right
sleep 0.5
import -window "$window" "$out/desktop-page.png"
kill "$program"
echo "Wrote $out/notebook-page.png and $out/desktop-page.png"

# The same page on a screen scaled by 2: the header is drawn at the screen's own pixels.
display=:$((RANDOM % 400 + 500))
Xvfb "$display" -screen 0 2000x1400x24 -nolisten tcp >/dev/null 2>&1 &
xvfb2=$!
trap 'kill $xvfb $xvfb2 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
QT_SCALE_FACTOR=2 "$BUILD_DIR/murello-wallpaper" &
program=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$program" --name '^Murello' | head -n 1)
xdotool mousemove --window "$window" 5 5 windowfocus "$window"
sleep 0.5
import -window "$window" "$out/notebook-page-2x.png"
kill "$program"
echo "Wrote $out/notebook-page-2x.png"

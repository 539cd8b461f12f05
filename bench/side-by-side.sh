#!/usr/bin/env bash
# Composes the same wallpaper (same photographic background, texts, fonts and positions) with
# ImageMagick and with the program's own code path, alternating, and prints medians and ratios.
# ImageMagick's time is its whole run; ours is timed in-process, from decoding to the file written.
source "$(dirname "${BASH_SOURCE[0]}")/../tools/common.sh"
install_missing "${RUN_PACKAGES[@]}" imagemagick
configure >/dev/null
cmake --build "$BUILD_DIR" --target wallpaper-bench >/dev/null

runs=${RUNS:-9}
bench="$BUILD_DIR/bench/wallpaper-bench"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
"$bench" --write-photo "$work/photo.png" 2>/dev/null
bold=$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Bold')
regular=$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Regular')

# ImageMagick places a text by its baseline: the top of the line plus the ascent our layout uses
# (1.058 of the size).
baseline() { awk -v top="$1" -v size="$2" 'BEGIN { printf "%d", top + size * 2167 / 2048 + 0.5 }'; }
magick_compose() {
    convert "$work/photo.png" -fill white \
        -font "$bold" -pointsize 30 -annotate "+1140+$(baseline 145 30)" 'Murello 家悦 S7 Pro' \
        -pointsize 40 -annotate "+1150+$(baseline 725 40)" '价格' \
        -annotate "+1270+$(baseline 725 40)" '5999元' \
        -font "$regular" -pointsize 30 \
        -annotate "+1330+$(baseline 205 30)" '英特尔 酷睿 i7-14700 二十核' \
        -annotate "+1330+$(baseline 288 30)" '27英寸 2K 高清护眼屏' \
        -annotate "+1330+$(baseline 371 30)" 'RTX 4060 8GB 独立显卡' \
        -annotate "+1330+$(baseline 454 30)" '1TB PCIe 固态硬盘' \
        -annotate "+1330+$(baseline 537 30)" '32GB DDR5 5600MHz' \
        -annotate "+1330+$(baseline 620 30)" 'Windows 11 家庭中文版' \
        "$1"
}
now_ms() { date +%s%N | awk '{ printf "%.1f", $1 / 1e6 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '| file type | ImageMagick ms | ours ms | ours faster by | ImageMagick size | our size |\n|---|---:|---:|---:|---:|---:|\n'
for ext in png jpg bmp; do
    : >"$work/magick.times"
    : >"$work/ours.times"
    for _ in $(seq "$runs"); do
        start=$(now_ms)
        magick_compose "$work/magick.$ext"
        end=$(now_ms)
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", b - a }' >>"$work/magick.times"
        "$bench" --compose "$work/photo.png" "$work/ours.$ext" 2>/dev/null >>"$work/ours.times"
    done
    magick=$(median <"$work/magick.times")
    ours=$(median <"$work/ours.times")
    printf '| %s | %s | %s | %.1f x | %s | %s |\n' "$ext" "$magick" "$ours" \
        "$(awk -v a="$magick" -v b="$ours" 'BEGIN { print a / b }')" \
        "$(stat -c %s "$work/magick.$ext")" "$(stat -c %s "$work/ours.$ext")"
done

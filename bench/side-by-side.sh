#!/usr/bin/env bash
# Composes the same wallpaper (same photographic background, texts, fonts and positions) with
# ImageMagick and with the program's own code path, whole process against whole process, with the
# same output settings, interleaved run by run; prints min, median and max and the sizes.
#   RUNS=15 bash bench/side-by-side.sh
# Output settings for both: PNG as 8-bit RGB at zlib level 1 with adaptive filters; JPEG at quality
# 75 with 4:2:0 subsampling (Qt's defaults, which the program uses); BMP with 24 bits a pixel.
# Ours is `wallpaper-bench --compose-once`: the program's decoding, drawing and saving in a process
# of its own (Qt's start-up included), as the program's command line does it.
source "$(dirname "${BASH_SOURCE[0]}")/../tools/common.sh"
install_missing "${RUN_PACKAGES[@]}" imagemagick
configure >/dev/null
cmake --build "$BUILD_DIR" --target wallpaper-bench >/dev/null

# ImageMagick by its own name, whatever else PATH calls "convert".
magick=$(command -v convert-im6.q16 || true)
if [[ -z $magick || $(realpath "$magick") != /usr/bin/* ]]; then
    magick=/usr/bin/convert-im6.q16
fi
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
settings() {
    case $1 in
    png) echo "-quality 15 -define png:color-type=2 -define png:bit-depth=8 PNG24:" ;;
    jpg) echo "-quality 75 -sampling-factor 4:2:0 JPEG:" ;;
    bmp) echo "-type TrueColor -define bmp:format=bmp3 BMP3:" ;;
    esac
}
magick_compose() {
    local options prefix
    read -r -a options <<<"$(settings "$1")"
    prefix=${options[-1]}
    unset 'options[-1]'
    "$magick" "$work/photo.png" -fill white \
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
        "${options[@]}" "$prefix$2"
}
now_ns() { date +%s%N; }
# Milliseconds of one whole run of a command, appended to a file.
timed() {
    local file=$1 start end
    shift
    start=$(now_ns)
    "$@" 2>/dev/null
    end=$(now_ns)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }' >>"$file"
}
spread() { sort -n | awk '{ v[NR] = $1 } END { printf "%s / %s / %s", v[1], v[int((NR + 1) / 2)], v[NR] }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "ImageMagick: $("$magick" -version | head -n 1)"
printf '| file type | ImageMagick ms (min / median / max) | ours ms | ImageMagick / ours (medians) | ImageMagick size | our size |\n|---|---|---|---:|---:|---:|\n'
for ext in png jpg bmp; do
    : >"$work/magick.times"
    : >"$work/ours.times"
    for _ in $(seq "$runs"); do
        timed "$work/magick.times" magick_compose "$ext" "$work/magick.$ext"
        timed "$work/ours.times" "$bench" --compose-once "$work/photo.png" "$work/ours.$ext"
    done
    printf '| %s | %s | %s | %.2f x | %s | %s |\n' "$ext" "$(spread <"$work/magick.times")" \
        "$(spread <"$work/ours.times")" \
        "$(awk -v a="$(median <"$work/magick.times")" -v b="$(median <"$work/ours.times")" 'BEGIN { print a / b }')" \
        "$(stat -c %s "$work/magick.$ext")" "$(stat -c %s "$work/ours.$ext")"
done

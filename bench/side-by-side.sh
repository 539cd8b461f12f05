#!/usr/bin/env bash
# The same wallpaper (the same photographic background, texts, fonts, positions and output settings)
# made by every tool a shop could pick, interleaved run by run, min / median / max:
#   - whole process against whole process: ours is the program's own one-wallpaper command,
#     `murello-wallpaper batch ONE-ROW.csv --background PHOTO`, start-up included;
#   - in-process against in-process: each tool does the whole job (read the file, draw, encode,
#     write) several times in one process and reports every job after the first; ours is the
#     batch's own per-row function (`wallpaper-bench --render`).
# Peers: ImageMagick (by its own name), Pillow, a plain Qt 6 program, libvips, and a small C
# program over libpng, FreeType, libdeflate and libjpeg: the floor of a hand-written pipeline.
# Output settings for all: PNG as 8-bit RGB at zlib level 1 (each tool its own filters); JPEG at
# quality 75 with 4:2:0 subsampling; BMP with 24 bits a pixel. They are read back from the files and
# printed with each table. Every tool but ImageMagick writes as the program does: a temporary file,
# flushed to disk, renamed over the target.
# Then the program alone making 1080p, 4K and 8K wallpapers (--size) on a photo of that size: time a
# pixel and peak memory against a frame. With BASELINE naming another build of the program (the
# landed code), each of its runs is interleaved with ours, whole process, and the ratios printed.
#   RUNS=9 REPEAT=5 bash bench/side-by-side.sh          # SCALE=0 leaves out the 4K/8K part
#   PEERS=0 BASELINE=../main/build/murello-wallpaper bash bench/side-by-side.sh   # the sizes alone
source "$(dirname "${BASH_SOURCE[0]}")/../tools/common.sh"
peers_too=${PEERS:-1}
if [[ $peers_too == 0 ]]; then
    install_missing "${RUN_PACKAGES[@]}" time
else
    install_missing "${RUN_PACKAGES[@]}" imagemagick python3-pil libvips-dev libpng-dev libjpeg62-turbo-dev \
        libfreetype-dev time
fi
configure >/dev/null
cmake --build "$BUILD_DIR" --target murello-wallpaper wallpaper-bench >/dev/null

peers="$BUILD_DIR/bench/peers"
mkdir -p "$peers"
here="$ROOT/bench/peers"
if [[ $peers_too != 0 ]]; then
# shellcheck disable=SC2046
gcc -std=c11 -O2 -Wall -Wextra -o "$peers/c-peer" "$here/c_peer.c" \
    $(pkg-config --cflags --libs freetype2 libpng libdeflate) -ljpeg
# shellcheck disable=SC2046
gcc -std=c11 -O2 -Wall -Wextra -o "$peers/vips-peer" "$here/vips_peer.c" $(pkg-config --cflags --libs vips)
# shellcheck disable=SC2046
g++ -std=c++20 -O2 -fPIC -Wall -Wextra -o "$peers/plain-qt" "$here/plain_qt.cpp" \
    $(pkg-config --cflags --libs Qt6Gui)
fi

# ImageMagick by its own name, whatever else PATH calls "convert".
magick=$(command -v convert-im6.q16 || true)
if [[ -z $magick || $(realpath "$magick") != /usr/bin/* ]]; then
    magick=/usr/bin/convert-im6.q16
fi
runs=${RUNS:-9}
repeat=${REPEAT:-5}
program="$BUILD_DIR/murello-wallpaper"
bench="$BUILD_DIR/bench/wallpaper-bench"
work=$(mktemp -d)
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
trap 'rm -rf "$work"' EXIT
QT_QPA_PLATFORM=offscreen "$bench" --write-photo "$work/photo.png" 2>/dev/null
bold_file=$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Bold')
regular_file=$(fc-match -f '%{file}' 'Noto Sans CJK SC:style=Regular')
bold="$bold_file:$(fc-match -f '%{index}' 'Noto Sans CJK SC:style=Bold')"
regular="$regular_file:$(fc-match -f '%{index}' 'Noto Sans CJK SC:style=Regular')"
# The texts of every tool, on the desktop page's layout; the program reads them as a shop's sheet.
printf '%s\n' '类别,系列,型号,处理器,内存,硬盘,显卡,操作系统,显示器,价格,壁纸,文件名' \
    '台式机,Murello 家悦,S7 Pro,英特尔 酷睿 i7-14700 二十核,32GB DDR5 5600MHz,1TB PCIe 固态硬盘,RTX 4060 8GB 独立显卡,Windows 11 家庭中文版,27英寸 2K 高清护眼屏,5999,1,ours' \
    >"$work/one.csv"

# ImageMagick places a text by its baseline: the top of the line plus the ascent our layout uses
# (1.058 of the size).
baseline() { awk -v top="$1" -v size="$2" 'BEGIN { printf "%d", top + size * 2167 / 2048 + 0.5 }'; }
magick_settings() {
    case $1 in
    png) echo "-quality 15 -define png:color-type=2 -define png:bit-depth=8 PNG24:" ;;
    jpg) echo "-quality 75 -sampling-factor 4:2:0 JPEG:" ;;
    bmp) echo "-type TrueColor -define bmp:format=bmp3 BMP3:" ;;
    esac
}
# The command of one job of a tool in cmd: TOOL BACKGROUND OUT [REPEAT]. With REPEAT, the tool does
# the job that many times in one process and prints the milliseconds of each after the first.
command_of() {
    local tool=$1 background=$2 out=$3 repeat=${4:-} ext=${3##*.}
    cmd=()
    case $tool in
    ours | baseline)
        # The file is named by the sheet's 文件名 column: OUT must be FOLDER/ours.EXT. With
        # wallpaper_size set, the wallpaper is made at that size.
        if [[ -n $repeat ]]; then
            [[ $tool == baseline ]] && return 1 # whole process only
            cmd=(env QT_QPA_PLATFORM=offscreen "$bench" --render "$work/one.csv" "$background" "$(dirname "$out")"
                "$ext" "$repeat" ${wallpaper_size:+"$wallpaper_size"})
        else
            cmd=("$([[ $tool == baseline ]] && echo "$baseline_program" || echo "$program")" batch "$work/one.csv"
                --out "$(dirname "$out")" --format "$ext" --jobs 1 --overwrite --background "$background"
                ${wallpaper_size:+--size "$wallpaper_size"})
        fi
        ;;
    imagemagick)
        [[ -n $repeat ]] && return 1 # one picture a run
        local options prefix
        read -r -a options <<<"$(magick_settings "$ext")"
        prefix=${options[-1]}
        unset 'options[-1]'
        cmd=("$magick" "$background" -fill white
            -font "$bold_file" -pointsize 30 -annotate "+1140+$(baseline 145 30)" 'Murello 家悦 S7 Pro'
            -pointsize 40 -annotate "+1150+$(baseline 725 40)" '价格'
            -annotate "+1270+$(baseline 725 40)" '5999元'
            -font "$regular_file" -pointsize 30
            -annotate "+1330+$(baseline 205 30)" '英特尔 酷睿 i7-14700 二十核'
            -annotate "+1330+$(baseline 288 30)" '27英寸 2K 高清护眼屏'
            -annotate "+1330+$(baseline 371 30)" 'RTX 4060 8GB 独立显卡'
            -annotate "+1330+$(baseline 454 30)" '1TB PCIe 固态硬盘'
            -annotate "+1330+$(baseline 537 30)" '32GB DDR5 5600MHz'
            -annotate "+1330+$(baseline 620 30)" 'Windows 11 家庭中文版'
            "${options[@]}" "$prefix$out")
        ;;
    pillow) cmd=(/usr/bin/python3 "$here/pillow_peer.py") ;; # Debian's Python, which has Pillow
    plainqt) cmd=(env QT_QPA_PLATFORM=offscreen "$peers/plain-qt") ;;
    libvips) cmd=("$peers/vips-peer") ;;
    cprogram) cmd=("$peers/c-peer") ;;
    esac
    if [[ $tool != ours && $tool != baseline && $tool != imagemagick ]]; then
        cmd+=("$background" "$out" "$bold" "$regular" ${repeat:+"$repeat"})
    fi
}
declare -A label=([ours]="ours (murello-wallpaper)" [imagemagick]="ImageMagick" [pillow]="Pillow"
    [plainqt]="plain Qt 6" [libvips]="libvips" [cprogram]="C: libpng, libdeflate, libjpeg")
# Where a tool's file of a type goes.
out_of() { if [[ $1 == ours ]]; then echo "$work/ours-$2/ours.$2"; else echo "$work/$1.$2"; fi; }

now_ns() { date +%s%N; }
# One whole run of cmd: its milliseconds to RECORD.times and its peak resident KiB to RECORD.rss.
whole_run() {
    local file=$1 start end
    start=$(now_ns)
    if /usr/bin/time -f %M -o "$file.last" "${cmd[@]}" >/dev/null 2>&1; then
        end=$(now_ns)
        awk -v a="$start" -v b="$end" 'BEGIN { printf "%.1f\n", (b - a) / 1e6 }' >>"$file.times"
        cat "$file.last" >>"$file.rss"
    fi
}
# The ratio of each pair of runs of two records, min / median / max.
pairs() {
    paste "$1" "$2" | awk 'NF == 2 && $2 > 0 { printf "%.4f\n", $1 / $2 }' | sort -n |
        awk 'NF { v[++n] = $1 } END { if (n) printf "%.2f / %.2f / %.2f", v[1], v[int((n + 1) / 2)], v[n]; else printf "n/a" }'
}
spread() { sort -n | awk 'NF { v[++n] = $1 } END { if (n) printf "%.1f / %.1f / %.1f", v[1], v[int((n + 1) / 2)], v[n]; else printf "n/a" }'; }
median() { sort -n | awk 'NF { v[++n] = $1 } END { if (n) print v[int((n + 1) / 2)] }'; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b != "") printf "%.2f", a / b; else printf "n/a" }'; }
# What a file holds, read back from it: PNG colour type and zlib level class, JPEG quality and
# sampling, BMP bits a pixel.
settings_of() {
    case ${1##*.} in
    png) /usr/bin/python3 - "$1" <<'EOF' ;;
import sys
data = open(sys.argv[1], "rb").read()
kinds = {2: "RGB", 6: "RGBA"}
idat = data.index(b"IDAT") + 4
levels = ["level 0-1", "level 2-5", "level 6", "level 7-9"]
print(f"{kinds.get(data[25], data[25])} {data[24]}-bit, zlib {levels[data[idat + 1] >> 6]}")
EOF
    jpg) identify -format 'quality %Q, %[jpeg:sampling-factor]' "$1" ;;
    bmp) od -An -tu2 -j28 -N2 "$1" | awk '{ printf "%d-bit", $1 }' ;;
    esac
}

baseline_program=${BASELINE:-}
if [[ -n $baseline_program && ! -x $baseline_program ]]; then
    echo "BASELINE: $baseline_program is not a program" >&2
    exit 2
fi
[[ $peers_too == 0 ]] && tools=() || tools=(ours imagemagick pillow plainqt libvips cprogram)
((${#tools[@]})) && echo "ImageMagick: $("$magick" -version | head -n 1)"
((${#tools[@]})) && echo "Pillow $(/usr/bin/python3 -c 'import PIL; print(PIL.__version__)')," \
    "libvips $(pkg-config --modversion vips), Qt $(pkg-config --modversion Qt6Gui)," \
    "libdeflate $(pkg-config --modversion libdeflate)"
echo "1920 x 1080 photographic background, ${runs} rounds; in-process: ${repeat} jobs a round, the first left out"
for ext in png jpg bmp; do
    ((${#tools[@]})) || break
    for tool in "${tools[@]}"; do
        touch "$work/$tool.$ext".{times,rss,inprocess}
    done
    for _ in $(seq "$runs"); do
        for tool in "${tools[@]}"; do
            out=$(out_of "$tool" "$ext")
            mkdir -p "$(dirname "$out")"
            command_of "$tool" "$work/photo.png" "$out"
            whole_run "$work/$tool.$ext"
            if command_of "$tool" "$work/photo.png" "$out" "$repeat"; then
                "${cmd[@]}" >>"$work/$tool.$ext.inprocess" 2>/dev/null || true
            fi
        done
    done
    best_whole="" best_in=""
    for tool in "${tools[@]:1}"; do
        m=$(median <"$work/$tool.$ext.times")
        if [[ -n $m ]] && { [[ -z $best_whole ]] || smaller "$m" "$best_whole"; }; then best_whole=$m; fi
        m=$(median <"$work/$tool.$ext.inprocess")
        if [[ -n $m ]] && { [[ -z $best_in ]] || smaller "$m" "$best_in"; }; then best_in=$m; fi
    done
    printf '\n%s: best peer %s ms whole process, %s ms in-process\n\n' "${ext^^}" "$best_whole" "$best_in"
    printf '| tool | whole process ms | / best peer | in-process ms | / best peer | file | as written | peak memory |\n'
    printf '|---|---|---:|---|---:|---:|---|---:|\n'
    for tool in "${tools[@]}"; do
        record="$work/$tool.$ext"
        out=$(out_of "$tool" "$ext")
        printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' "${label[$tool]}" \
            "$(spread <"$record.times")" "$(ratio "$(median <"$record.times")" "$best_whole")" \
            "$(spread <"$record.inprocess")" "$(ratio "$(median <"$record.inprocess")" "$best_in")" \
            "$([[ -f $out ]] && printf '%.2f MB' "$(awk -v s="$(stat -c %s "$out")" 'BEGIN { print s / 1e6 }')")" \
            "$([[ -f $out ]] && settings_of "$out")" \
            "$(median <"$record.rss" | awk 'NF { printf "%.0f MiB", $1 / 1024 }')"
    done
done

[[ ${SCALE:-1} == 0 ]] && exit 0
# The program alone at three sizes, each wallpaper made at its size (--size) on a photo of that
# size: time a pixel against 1080p's, and peak memory against a frame (4 bytes a pixel) over the
# base, the peak of a 1920 x 1080 wallpaper on a 64 x 36 picture.
sizes=(64x36 1920x1080 3840x2160 7680x4320)
for size in "${sizes[@]}"; do
    QT_QPA_PLATFORM=offscreen "$bench" --write-photo "$work/photo-$size.png" "$size" 2>/dev/null
done
makers=(ours)
[[ -n $baseline_program ]] && makers+=(baseline)
printf '\n| the program at | type | whole process ms | in-process ms | in-process ns a pixel | / 1080p | peak memory | (peak - base) / frame |\n'
printf '|---|---|---|---|---:|---:|---:|---:|\n'
for ext in png jpg bmp; do
    for size in "${sizes[@]}"; do
        for maker in "${makers[@]}"; do
            touch "$work/scale-$maker-$size.$ext".{times,rss,inprocess}
        done
    done
    for _ in $(seq "$runs"); do
        for size in "${sizes[@]}"; do
            wallpaper_size=$([[ $size == 64x36 ]] || echo "$size")
            for maker in "${makers[@]}"; do
                out="$work/scale-$maker-$size-$ext/ours.$ext"
                mkdir -p "$(dirname "$out")"
                rm -f "$out"
                command_of "$maker" "$work/photo-$size.png" "$out"
                whole_run "$work/scale-$maker-$size.$ext"
            done
            if [[ -n $baseline_program ]] && ! cmp -s "$work/scale-ours-$size-$ext/ours.$ext" \
                "$work/scale-baseline-$size-$ext/ours.$ext"; then
                echo "the $size $ext wallpaper differs from the baseline's" >&2
            fi
            command_of ours "$work/photo-$size.png" "$work/scale-ours-$size-$ext/ours.$ext" "$repeat"
            "${cmd[@]}" >>"$work/scale-ours-$size.$ext.inprocess" 2>/dev/null || true
        done
    done
    base=$(median <"$work/scale-ours-64x36.$ext.rss")
    reference=""
    for size in "${sizes[@]:1}"; do
        record="$work/scale-ours-$size.$ext"
        pixels=$((${size%x*} * ${size#*x}))
        in=$(median <"$record.inprocess")
        per_pixel=$(awk -v t="$in" -v p="$pixels" 'BEGIN { printf "%.2f", t * 1e6 / p }')
        [[ -z $reference ]] && reference=$per_pixel
        peak=$(median <"$record.rss")
        printf '| %s | %s | %s | %s | %s | %s | %.0f MiB | %s |\n' "$size" "$ext" \
            "$(spread <"$record.times")" "$(spread <"$record.inprocess")" \
            "$per_pixel" "$(ratio "$per_pixel" "$reference")" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$peak" -v b="$base" -v p="$pixels" 'BEGIN { printf "%.2f", (k - b) * 1024 / (p * 4) }')"
    done
    echo "base ($ext, 1920 x 1080 on a 64 x 36 picture): $(awk -v k="$base" 'BEGIN { printf "%.0f MiB", k / 1024 }')"
    [[ -n $baseline_program ]] || continue
    # Against the baseline, run for run: the ratio of each pair, min / median / max.
    for size in "${sizes[@]}"; do
        ours="$work/scale-ours-$size.$ext" theirs="$work/scale-baseline-$size.$ext"
        printf 'against the baseline, %s %s: time %s, peak %s (baseline: %s ms, %.0f MiB)\n' "$size" "$ext" \
            "$(pairs "$ours.times" "$theirs.times")" "$(pairs "$ours.rss" "$theirs.rss")" \
            "$(median <"$theirs.times")" "$(median <"$theirs.rss" | awk '{ print $1 / 1024 }')"
    done
done

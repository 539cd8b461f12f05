#!/usr/bin/env bash
# Checks the self-contained and the app store's packages that tools/package.sh made.
#   check-packages.sh --layout [--arch ARCH] [DIR | --from BUILD]
#                                     the store's rules and the bundle's own checks, in seconds: no
#                                     file outside /opt/apps, the info file, the entries, lintian,
#                                     every library and plugin found inside the package
#   check-packages.sh [DIR]           those, then installed as a user would: in a Debian 11 root
#                                     file system (glibc 2.31, no Qt 6; made with debootstrap once,
#                                     kept in build-rootfs/ and reused), dpkg -i, --version,
#                                     --help, a one-row batch compared with the build system's, the
#                                     window under Xvfb (a screenshot is left for a look),
#                                     follow --install and its Exec run, and a real child process
#                                     (gsettings) started with the system's own libraries
#   check-packages.sh --arch arm64 build-arm64
#                                     the same for another processor's packages, in that
#                                     processor's Debian 11 root file system (debootstrap's first
#                                     stage, the packages unpacked; bullseye-arm64 in build-rootfs/),
#                                     the program run there under qemu-user; besides, the template's
#                                     rows at three sizes against this machine's build (which
#                                     build-package/ must hold); what starts a child process is
#                                     skipped, with the reason
# DIR is where the packages are (default build-package/); --from BUILD makes them first from that
# build (quickly compressed, as CI does with the test build). Needs root for the root file system.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

layout_only=no
if [[ ${1-} == --layout ]]; then
    layout_only=yes
    shift
fi
arch=$(dpkg --print-architecture)
if [[ ${1-} == --arch ]]; then
    arch=$2
    shift 2
fi
appid=com.murello.wallpaper
prefix=/opt/apps/$appid
work=$(mktemp -d)
cleanup_steps=()
cleanup() {
    local step
    for ((step = ${#cleanup_steps[@]} - 1; step >= 0; step--)); do
        eval "${cleanup_steps[step]}" || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
if [[ ${1-} == --from ]]; then
    dir=$work/packages
    mkdir "$dir"
    bash "$ROOT/tools/bundle.sh" "$2" "$dir" --quick >/dev/null
else
    dir=$(realpath "${1:-$ROOT/build-package}")
fi

install_missing dpkg-dev lintian desktop-file-utils appstream python3 binutils
shopt -s nullglob
debs=("$dir/${appid}_"*"_$arch.deb")
tarballs=("$dir/murello-wallpaper-"*"-$arch.tar."[gx]z)
if ((${#debs[@]} != 1 || ${#tarballs[@]} != 1)); then
    echo "check-packages.sh: no packages for $arch in $dir (bash tools/package.sh makes them)" >&2
    exit 1
fi
deb=${debs[0]}
tarball=${tarballs[0]}
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }


# ---- the layout, as the store and dpkg see it --------------------------------------------------
tree=$work/store
dpkg-deb -x "$deb" "$tree"
dpkg-deb -e "$deb" "$work/control"
outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -vE "^\./(opt/(apps/($appid(/.*)?)?)?)?/?$" || true)
[[ -z $outside ]] && pass "nothing outside $prefix" || fail "installed outside $prefix: $outside"
scripts=$(find "$work/control" -type f ! -name control ! -name md5sums)
[[ -z $scripts ]] && pass "no maintainer scripts" || fail "maintainer scripts: $scripts"
[[ $(dpkg-deb -f "$deb" Package) == "$appid" ]] && pass "package named $appid" || fail "package name"

if python3 - "$tree$prefix/info" "$appid" "$arch" <<'EOF'; then
import json, re, sys
info = json.load(open(sys.argv[1], encoding="utf-8"))
problems = []
if info.get("appid") != sys.argv[2]:
    problems.append("appid")
if not isinstance(info.get("name"), str) or not info["name"]:
    problems.append("name")
if not re.fullmatch(r"\d+\.\d+\.\d+\.\d+", str(info.get("version", ""))):
    problems.append("version of four numbers")
if info.get("arch") != [sys.argv[3]]:
    problems.append("arch")
if info.get("permissions", {}).get("autostart") is not True:
    problems.append("permissions.autostart")
if problems:
    sys.exit("info: " + ", ".join(problems))
EOF
    pass "info is JSON with appid, name, version, arch and the autostart permission"
else
    fail "info"
fi

entry=$tree$prefix/entries/applications/$appid.desktop
if desktop-file-validate "$entry"; then pass "desktop entry valid"; else fail "desktop entry"; fi
exec_line=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ $exec_line == "$prefix/files/bin/murello-wallpaper" && -x $tree$exec_line ]] &&
    pass "Exec is the program's absolute path" || fail "Exec=$exec_line"
for size in 16 24 32 48 64 128 256; do
    [[ -f $tree$prefix/entries/icons/hicolor/${size}x$size/apps/$icon.png ]] || fail "no ${size}px icon $icon"
done
[[ $icon == "$appid" ]] && pass "icons named $appid" || fail "Icon=$icon"
if appstreamcli validate --no-net "$tree$prefix/entries/metainfo/$appid.metainfo.xml" >"$work/appstream" 2>&1; then
    pass "metainfo valid"
else
    cat "$work/appstream"
    fail "metainfo"
fi
for file in files/man/man1/murello-wallpaper.1.gz files/doc/copyright files/doc/bundled-packages.txt \
    files/bin/qt.conf files/translations/qtbase_zh_CN.qm; do
    [[ -f $tree$prefix/$file ]] || fail "no $file"
done

# Every ELF file finds each library it needs inside the package, and the program starts from the
# package's loader.
files=$tree$prefix/files
program=$files/bin/murello-wallpaper
interpreter=$(readelf -l "$program" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
[[ $interpreter == "$prefix/files/lib/"* && -f $tree$interpreter ]] &&
    pass "interpreter $interpreter" || fail "interpreter $interpreter"
rpath=$(readelf -d "$program" | sed -n 's/.*(RPATH).*\[\(.*\)\]/\1/p')
[[ $rpath == '$ORIGIN/../lib' ]] && pass "RPATH \$ORIGIN/../lib" || fail "RPATH '$rpath'"
missing=()
while IFS= read -r -d '' elf; do
    readelf -h "$elf" >/dev/null 2>&1 || continue
    for library in $(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        [[ -f $files/lib/$library ]] || missing+=("${elf#"$files/"} needs $library")
    done
done < <(find "$files/bin" "$files/lib" "$files/plugins" -type f -print0)
((${#missing[@]} == 0)) && pass "every library found in the package" || fail "${missing[*]}"
for plugin in platforms/libqxcb.so platforms/libqwayland-generic.so tls/libqopensslbackend.so \
    sqldrivers/libqsqlite.so platforminputcontexts/libibusplatforminputcontextplugin.so \
    platforminputcontexts/libfcitx5platforminputcontextplugin.so \
    platforminputcontexts/libfcitxplatforminputcontextplugin-qt6.so imageformats/libqjpeg.so; do
    [[ -f $files/plugins/$plugin ]] || fail "no plugin $plugin"
done

# The self-contained package: one folder for /opt, its loader named there.
top=$(tar -tf "$tarball" | cut -d/ -f1 | sort -u)
[[ $top == murello-wallpaper ]] && pass "tarball holds murello-wallpaper/ alone" || fail "tarball holds $top"
tar -C "$work" -xf "$tarball" murello-wallpaper/bin/murello-wallpaper
readelf -l "$work/murello-wallpaper/bin/murello-wallpaper" | grep -q "interpreter: /opt/murello-wallpaper/lib/" &&
    pass "tarball's interpreter in /opt/murello-wallpaper" || fail "tarball's interpreter"

# What lintian says of the store's layout is left out, each for its reason: the store asks for
# everything under /opt/apps (so no /usr/share/doc copyright or changelog: they are in files/doc) and
# the package carries its libraries, loader included (executable, as a loader is), which Debian's
# own rules forbid; libblkid's and libmount's mention of a pager is never run by the program.
lintian_allowed="dir-or-file-in-opt,embedded-library,no-copyright-file,no-changelog,\
shared-library-is-executable,missing-depends-on-sensible-utils,undeclared-elf-prerequisites,\
shared-library-lacks-prerequisites"
lintian --allow-root --suppress-tags "$lintian_allowed" "$deb" >"$work/lintian" 2>&1 || true
if grep -q '^E: ' "$work/lintian"; then
    grep '^E: ' "$work/lintian" | sort | uniq -c | sort -rn | head -20
    fail "lintian"
else
    pass "lintian: no error beyond the store's own layout"
fi

if [[ $layout_only == yes ]]; then
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "layout checks passed"
    exit 0
fi

# ---- installed in a Debian 11 root file system ---------------------------------------------------
if [[ $(id -u) -ne 0 ]]; then
    echo "check-packages.sh: the root file system needs root" >&2
    exit 1
fi
native_arch=$(dpkg --print-architecture)
install_missing debootstrap netpbm
rootfs=$ROOT/build-rootfs/bullseye-$arch
# What a display machine has that the program leaves to the system: an X server, fontconfig's
# configuration, and the desktop's own tools (gsettings) for the child process check. No Chinese
# font (fontconfig-config brings DejaVu). The schemas' dconf needs a session bus, which debootstrap
# does not choose among by itself: the user's systemd's, as on the desktops, which never runs here
# (where dbus-x11's would start a bus of its own for every program and leave it running).
system_packages=(xvfb xauth x11-apps x11-utils fontconfig-config libglib2.0-bin gsettings-desktop-schemas
    dbus-user-session)
session=(env -i HOME=/home/shop USER=shop LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin DISPLAY=:42
    XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=keyfile XDG_RUNTIME_DIR=/tmp/shop-runtime)
if [[ $arch == "$native_arch" ]]; then
    if [[ ! -x $rootfs/usr/bin/Xvfb ]]; then
        rm -rf "$rootfs.tmp"
        mkdir -p "$(dirname "$rootfs")"
        debootstrap --variant=minbase --include="$(
            IFS=,
            echo "${system_packages[*]}"
        )" bullseye "$rootfs.tmp" # from debootstrap's own default mirror
        mv "$rootfs.tmp" "$rootfs"
    fi
    mount -t proc proc "$rootfs/proc"
    cleanup_steps+=("umount '$rootfs/proc'")
    mount --bind /dev "$rootfs/dev"
    cleanup_steps+=("umount '$rootfs/dev'")
    in_root() { chroot "$rootfs" "$@"; }
    missing_packages=()
    for package in "${system_packages[@]}"; do
        in_root dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing_packages+=("$package")
    done
    if ((${#missing_packages[@]} > 0)); then
        in_root apt-get update
        DEBIAN_FRONTEND=noninteractive in_root apt-get install -y --no-install-recommends "${missing_packages[@]}"
    fi
    echo "the root file system's fonts: $(cd "$rootfs/usr/share/fonts" 2>/dev/null && find . -type f -printf '%f ')"
    in_root id shop >/dev/null 2>&1 || in_root useradd --create-home --uid 4242 shop
    in_root dpkg -r "$appid" >/dev/null 2>&1 || true
    cp "$deb" "$rootfs/tmp/store.deb"
    in_root dpkg -i /tmp/store.deb && pass "dpkg -i on Debian 11" || fail "dpkg -i"
    echo "libc there: $(in_root ldd --version | head -1)"
    # As the shop's user, in a session of its own: HOME, the X display and the desktop's name.
    as_shop() { chroot --userspec=4242:4242 "$rootfs" "${session[@]}" "$@"; }
else
    # Another processor's root file system, on a machine without binfmt_misc (nothing here can make
    # the kernel hand that processor's programs to qemu-user): debootstrap's first stage alone, which
    # runs nothing of the root file system, then every package it fetched unpacked as dpkg would
    # unpack it, and by hand what their configuration scripts would have done that the program
    # sees: the users and groups, and fontconfig-config's default choices (slight hinting, no
    # bitmap fonts), without which text would be drawn otherwise than on an installed system. No
    # package of the system is in the root file system's dpkg database, no trigger has run (no
    # font cache, GSettings schemas not compiled) and /etc/localtime is not set (UTC).
    install_missing qemu-user-static xvfb x11-apps x11-utils
    triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
    emulator=qemu-$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_CPU 2>/dev/null)-static
    wanted="${system_packages[*]}"
    if [[ ! -f $rootfs/.packages || $(cat "$rootfs/.packages") != "$wanted" ]]; then
        rm -rf "$rootfs" "$rootfs.tmp"
        mkdir -p "$(dirname "$rootfs")"
        debootstrap --arch="$arch" --foreign --variant=minbase --include="$(
            IFS=,
            echo "${system_packages[*]}"
        )" bullseye "$rootfs.tmp" # from debootstrap's own default mirror
        for package in "$rootfs.tmp"/var/cache/apt/archives/*.deb; do
            dpkg-deb -x "$package" "$rootfs.tmp"
        done
        rm -f "$rootfs.tmp"/var/cache/apt/archives/*.deb
        cp "$rootfs.tmp/usr/share/base-passwd/passwd.master" "$rootfs.tmp/etc/passwd"
        cp "$rootfs.tmp/usr/share/base-passwd/group.master" "$rootfs.tmp/etc/group"
        pwconv --root "$rootfs.tmp" && grpconv --root "$rootfs.tmp"
        for conf in 10-hinting-slight.conf 70-no-bitmaps.conf; do
            ln -sfn "/usr/share/fontconfig/conf.avail/$conf" "$rootfs.tmp/etc/fonts/conf.d/$conf"
        done
        install -d -m 2775 -g 50 "$rootfs.tmp/usr/local/share/fonts" # group staff
        useradd --root "$rootfs.tmp" --create-home --uid 4242 shop
        echo "$wanted" >"$rootfs.tmp/.packages"
        mv "$rootfs.tmp" "$rootfs"
    fi
    mount -t proc proc "$rootfs/proc"
    cleanup_steps+=("umount '$rootfs/proc'")
    mount --bind /dev "$rootfs/dev"
    cleanup_steps+=("umount '$rootfs/dev'")
    # The program runs in a chroot, through the static emulator started by name (which needs no
    # binfmt_misc): it sees the root file system alone, as that processor's machine would. qemu-user's
    # -L is no such root: it only looks there first, so a file missing there is read from this
    # machine instead (its /etc/fonts, its fonts), and a file or folder the program makes is made on
    # this machine, outside the root file system (the batch's folder, ~/.local, the autostart entry).
    cp "$(command -v "$emulator")" "$rootfs/tmp/$emulator"
    cleanup_steps+=("rm -f '$rootfs/tmp/$emulator'")
    echo "the root file system's fonts: $(cd "$rootfs/usr/share/fonts" 2>/dev/null && find . -type f -printf '%f ')"
    # This machine's dpkg (Debian 12's 1.21, not the root file system's 1.20) on the root file
    # system's database, unpacking into it: the files, their list and md5sums and the status entry
    # are what an arm64 machine's dpkg -i writes (Architecture: arm64, the same fields). It differs
    # there alone: its own architecture is this machine's, so the package's is let through with
    # --force-architecture (and named com.murello.wallpaper:arm64 in its messages); it would run a
    # maintainer script in the root file system, where none could run, but the package has none;
    # and no package of the system is in the database, so a dependency (the package declares none)
    # would fail and a file of another package's would not be seen (the layout's checks above find
    # none outside /opt/apps). --verify then checks every installed file against the md5sums.
    dpkg --root="$rootfs" -r "$appid" >/dev/null 2>&1 || true
    if dpkg --root="$rootfs" --force-architecture -i "$deb" 2>"$work/dpkg.log" &&
        dpkg --root="$rootfs" --verify "$appid"; then
        pass "dpkg --root -i (this machine's dpkg, --force-architecture) on Debian 11 for $arch"
    else
        cat "$work/dpkg.log"
        fail "dpkg -i"
    fi
    echo "libc there: $(chroot "$rootfs" "/tmp/$emulator" "/lib/$triplet/libc.so.6" | head -1)"
    # The same session, made by this machine's env and chroot (the root file system's cannot run),
    # then the program under the emulator; the steps below with files are this machine's tools'.
    as_shop() { "${session[@]}" "$(command -v chroot)" --userspec=4242:4242 "$rootfs" "/tmp/$emulator" "$@"; }
fi
program=$prefix/files/bin/murello-wallpaper
version=$(as_shop "$program" --version 2>&1) || true
[[ $version == "murello-wallpaper $(dpkg-deb -f "$deb" Version | sed 's/+r[0-9]*$//')" ]] && pass "--version: $version" || fail "--version: $version"
help=$(as_shop "$program" --help 2>&1) && [[ $help == *用法* && $help == *选项* ]] &&
    pass "--help, in Chinese" || fail "--help: $help"
# The command line by a link of the user's own, as the manual page says.
if [[ $arch == "$native_arch" ]]; then
    as_shop mkdir -p /home/shop/.local/bin
    as_shop ln -sf "$program" /home/shop/.local/bin/murello-wallpaper
    manual=$(as_shop zcat "$prefix/files/man/man1/murello-wallpaper.1.gz")
else
    install -d -o 4242 -g 4242 "$rootfs/home/shop/.local" "$rootfs/home/shop/.local/bin"
    ln -sfn "$program" "$rootfs/home/shop/.local/bin/murello-wallpaper"
    chown -h 4242:4242 "$rootfs/home/shop/.local/bin/murello-wallpaper"
    manual=$(zcat "$rootfs$prefix/files/man/man1/murello-wallpaper.1.gz")
fi
linked=$(as_shop /home/shop/.local/bin/murello-wallpaper --version 2>&1) && [[ $linked == "$version" ]] &&
    pass "runs through a link in ~/.local/bin" || fail "through a link: $linked"
grep -q "files/bin/murello" <<<"$manual" && pass "the manual page says where the command is" || fail "manual page"

# One row, drawn there and here.
native=$ROOT/build-package/murello-wallpaper
[[ -x $native ]] || { echo "check-packages.sh: no build-package/murello-wallpaper to compare with" >&2; exit 1; }
sheet='类别,系列,型号,处理器,内存,硬盘,显卡,操作系统,价格
台式机,家悦,M500,英特尔 酷睿 i5-12400,16GB DDR4,512GB 固态硬盘,集成显卡,Windows 11 家庭版,4999'
printf '%s\n' "$sheet" >"$rootfs/home/shop/row.csv"
printf '%s\n' "$sheet" >"$work/row.csv"
rm -rf "$rootfs/home/shop/out"
as_shop "$program" batch /home/shop/row.csv --out /home/shop/out || fail "batch there"
"$native" batch "$work/row.csv" --out "$work/out" >/dev/null || fail "batch here"
made=("$rootfs/home/shop/out"/*)
if ((${#made[@]} == 1)) && cmp "${made[0]}" "$work/out/$(basename "${made[0]}")"; then
    pass "batch file the same as the build system's: $(basename "${made[0]}")"
else
    fail "batch files differ"
fi

# Another processor's wallpapers, each of the template's rows, against this machine's own build: the
# same bytes at the design's sizes, where every pixel comes from the design's pictures and the text;
# drawn at another size, the scaled background may round otherwise, by at most 1 of 255 in a colour
# value.
if [[ $arch != "$native_arch" ]]; then
    compare() { # the two pictures
        python3 - "$@" <<'PY'
import subprocess, sys
def pixels(path):
    data = subprocess.run(["pngtopnm", path], capture_output=True, check=True).stdout
    header = data.split(b"\n", 3)
    return header[1], header[3]
size_a, a = pixels(sys.argv[1])
size_b, b = pixels(sys.argv[2])
if size_a != size_b:
    sys.exit("sizes differ")
largest = max((abs(x - y) for x, y in zip(a, b)), default=0)
differ = sum(1 for x, y in zip(a, b) if x != y)
print(f"{differ} of {len(a)} colour values differ, by at most {largest}")
sys.exit(0 if largest <= 1 else 1)
PY
    }
    "$native" batch --template all >"$rootfs/home/shop/template.csv"
    chown 4242:4242 "$rootfs/home/shop/template.csv"
    for size in design 2560x1440 1366x768; do
        options=()
        [[ $size == design ]] || options=(--size "$size")
        rm -rf "$work/native" "$rootfs/home/shop/rows"
        "$native" batch "$rootfs/home/shop/template.csv" --out "$work/native" "${options[@]}" >"$work/batch.log" 2>&1
        as_shop "$program" batch /home/shop/template.csv --out /home/shop/rows "${options[@]}" >"$work/batch.log" 2>&1 ||
            fail "batch of the template's rows there"
        for picture in "$work/native"/*.png; do
            name=$(basename "$picture")
            measured=""
            if cmp -s "$picture" "$rootfs/home/shop/rows/$name"; then
                pass "$size: $name the same bytes as this machine's"
            elif [[ $size != design ]] && measured=$(compare "$picture" "$rootfs/home/shop/rows/$name"); then
                pass "$size: $name within 1/255 of this machine's ($measured)"
            else
                fail "$size: $name differs from this machine's $measured"
            fi
        done
    done
fi

# The window, on an X server there, with no font of the system's: the Chinese comes from the
# package's own Noto Sans CJK. Another processor's X server cannot run here (it starts xkbcomp, a
# child process): this machine's serves the root file system's program.
mkdir -p "$rootfs/tmp/shop-runtime" && chown 4242:4242 "$rootfs/tmp/shop-runtime" && chmod 700 "$rootfs/tmp/shop-runtime"
if [[ $arch == "$native_arch" ]]; then
    x_tool() { chroot "$rootfs" env DISPLAY=:42 "$@"; }
    chroot "$rootfs" Xvfb :42 -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    cleanup_steps+=("kill $xvfb; wait $xvfb")
else
    # On a display number of this machine's that is free, which the server picks and tells.
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    cleanup_steps+=("kill $xvfb; wait $xvfb")
    until [[ -s $work/display ]]; do
        kill -0 $xvfb 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb"; exit 1; }
        sleep 0.2
    done
    display=:$(cat "$work/display")
    session=("${session[@]/#DISPLAY=*/DISPLAY=$display}")
    x_tool() { env DISPLAY="$display" "$@"; }
fi
until x_tool xdpyinfo >/dev/null 2>&1; do
    kill -0 $xvfb 2>/dev/null || { cat "$work/xvfb.log"; fail "Xvfb"; exit 1; }
    sleep 0.2
done
as_shop "$program" >"$work/window.log" 2>&1 &
window=$!
cleanup_steps+=("kill $window 2>/dev/null; wait $window")
for _ in $(seq 100); do
    x_tool xwininfo -root -tree 2>/dev/null | grep -q '"murello-wallpaper"' && break
    kill -0 $window 2>/dev/null || break
    sleep 0.2
done
sleep 2 # the first paint after the window is mapped
shot=$dir/rootfs-window-$arch.png
if x_tool xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"; then
    pass "window shown; screenshot $shot (look at it: Chinese captions, no boxes)"
else
    fail "screenshot"
fi
kill -0 $window 2>/dev/null && pass "the window runs" || { cat "$work/window.log"; fail "the window"; }

# follow --install, and the command it writes run as login would (--check draws nothing).
printf '类别,主机名,系列,型号,价格\n台式机,展示机-01,家悦,M500,4999\n' >"$rootfs/home/shop/sheet.csv"
chown -R 4242:4242 "$rootfs/home/shop"
autostart=$rootfs/home/shop/.config/autostart/murello-wallpaper-follow.desktop
rm -f "$autostart"
started=$SECONDS
if installed=$(as_shop "$program" follow /home/shop/sheet.csv --name 展示机-01 --install 2>&1); then
    echo "$installed"
elif [[ $arch != "$native_arch" && $installed == "没有设为登录时自动运行：试运行没有在 150 秒内结束。" &&
    $((SECONDS - started)) -lt 150 && ! -e $autostart ]]; then
    # Under qemu-user the trial run, the program started again as a child, never starts (see the
    # README): the program says so at once, long before the trial's time is up, and writes
    # nothing. What the entry would run is run here instead, in the program itself.
    echo "skipped under $emulator: the autostart entry, whose trial run is a child process (\"$installed\")"
    as_shop "$program" follow /home/shop/sheet.csv --name 展示机-01 --check &&
        pass "the command the autostart entry would run runs (--check)" || fail "follow --check"
else
    echo "$installed"
    fail "follow --install"
fi
if [[ -e $autostart || $arch == "$native_arch" ]]; then
    login_exec=$(sed -n 's/^Exec=//p' "$autostart" 2>/dev/null)
    login_icon=$(sed -n 's/^Icon=//p' "$autostart" 2>/dev/null)
    [[ $login_icon == "$appid" ]] && pass "autostart Icon=$appid" || fail "autostart Icon=$login_icon"
    read -ra login_command <<<"$(tr -d '"' <<<"$login_exec" | sed 's/ --watch / --check /')"
    [[ ${login_command[0]} == "$program" ]] && pass "autostart runs $program" || fail "autostart Exec=$login_exec"
    as_shop "${login_command[@]}" && pass "the autostart command runs (--check)" || fail "the autostart command"
fi

# A real child: gsettings, behind a shim that notes what it was started with.
if [[ $arch == "$native_arch" ]]; then
    cat >"$rootfs/usr/local/bin/gsettings" <<'SHIM'
#!/bin/sh
{ env; grep -o '/[^ ]*libc[.-][^ ]*' /proc/$$/maps | sort -u; } >>/tmp/shop-runtime/child.log
exec /usr/bin/gsettings "$@"
SHIM
    chmod 755 "$rootfs/usr/local/bin/gsettings"
    rm -f "$rootfs/tmp/shop-runtime/child.log"
    as_shop "$program" follow /home/shop/sheet.csv --name 展示机-01 || fail "follow sets the wallpaper"
    child_log=$rootfs/tmp/shop-runtime/child.log
    set_uri=$(as_shop /usr/bin/gsettings get org.gnome.desktop.background picture-uri)
    [[ $set_uri == *murello-wallpaper* ]] && pass "gsettings set the wallpaper: $set_uri" || fail "gsettings: $set_uri"
    if [[ -s $child_log ]] && ! grep -qE '^(LD_|QT_|FONTCONFIG_)' "$child_log" && ! grep -q /opt/ "$child_log" &&
        grep -q '^/lib/.*libc-2\.31\.so$\|^/usr/lib/.*libc-2\.31\.so$' "$child_log"; then
        pass "the child ran with the system's libc and none of the package's settings"
    else
        cat "$child_log" 2>/dev/null
        fail "the child's environment"
    fi
    rm -f "$rootfs/usr/local/bin/gsettings"
else
    echo "skipped under $emulator: follow setting the wallpaper with gsettings, a child process (see the README)"
fi

if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all package checks passed for $arch"

#!/usr/bin/env bash
# Makes the two packages that need nothing of the system but the kernel, an X or Wayland session,
# fontconfig's configuration and (when --no-fonts) a Chinese font, from a build of the program:
#   murello-wallpaper-VERSION-ARCH.tar.xz  unpacked into /opt: /opt/murello-wallpaper/bin/...
#   com.murello.wallpaper_VERSION_ARCH.deb the deepin/UOS app store's layout under /opt/apps
# Each carries the program, every library it loads (Debian 12's, its loader and libc included: the
# binary's interpreter is the bundled loader and its RPATH the bundled folder, so nothing is set in
# the environment that child processes would inherit), Qt's plugins and Chinese translations, a
# qt.conf and Noto Sans CJK, which the program adds to its own font configuration only where no
# installed font writes Chinese.
# Usage: bundle.sh BUILD_DIR OUT_DIR [--no-fonts] [--quick] [--rebuild N] [--sysroot DIR --arch ARCH]
# --sysroot DIR --arch ARCH: a cross build's, with the libraries of that architecture's root file
# system (tools/cross-arm64.sh).
# --rebuild N: the same program made again with Debian's newer libraries (after a security update),
# as version VERSION+rN (the info file's fourth number N), which dpkg and the store take as newer.
# --quick compresses with gzip at its fastest (for the layout's checks in CI), not xz.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build=$(realpath "$1")
out=$(realpath "$2")
shift 2
arch=$(dpkg --print-architecture)
fonts=yes
quick=no
rebuild=0
sysroot=""
while (($# > 0)); do
    case $1 in
    --no-fonts) fonts=no ;;
    --quick) quick=yes ;;
    --rebuild) rebuild=$2; shift ;;
    --sysroot) sysroot=$(realpath "$2"); shift ;;
    --arch) arch=$2; shift ;;
    *) echo "bundle.sh: unknown option $1" >&2; exit 2 ;;
    esac
    shift
done
# What the bundles carry from Debian besides the program's own libraries: both sessions'
# platforms, the input methods' plugins, SQLite's driver, OpenSSL, Qt's Chinese translations and
# the fonts; and the tools that make them.
install_missing dpkg-dev patchelf binutils xz-utils qt6-wayland fcitx-frontend-qt6 fcitx5-frontend-qt6 \
    libqt6sql6-sqlite libssl3 qt6-translations-l10n fonts-noto-cjk
triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_MULTIARCH 2>/dev/null)
strip="strip"
if [[ $arch != "$(dpkg --print-architecture)" ]]; then
    [[ -n $sysroot ]] || { echo "bundle.sh: --arch $arch needs --sysroot" >&2; exit 2; }
    strip=$triplet-strip
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[[ $rebuild =~ ^[0-9]+$ ]] || { echo "bundle.sh: --rebuild takes a number" >&2; exit 2; }
program_version=$version
((rebuild == 0)) || version=$version+r$rebuild
appid=com.murello.wallpaper
qt=$sysroot/usr/lib/$triplet/qt6
libdirs=("$sysroot/usr/lib/$triplet" "$sysroot/lib/$triplet")

# Plugins the program can meet: both sessions' platforms (and offscreen for the command line),
# every picture format, TLS, SQLite, each input method (ibus, fcitx, fcitx5 and compose), and what
# a Wayland session's windows and GL need.
plugins=(platforms/libqxcb.so platforms/libqoffscreen.so platforms/libqminimal.so
    platforms/libqwayland-generic.so platforms/libqwayland-egl.so
    imageformats tls sqldrivers platforminputcontexts xcbglintegrations networkinformation
    wayland-shell-integration wayland-decoration-client wayland-graphics-integration-client)
# Loaded by name at run time, so no NEEDED entry finds them.
dlopened=(libssl.so.3 libcrypto.so.3)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/tree
mkdir -p "$stage"/{bin,lib,plugins,translations,doc/licenses,man/man1}

find_library() {
    local name=$1 dir
    for dir in "${libdirs[@]}"; do
        if [[ -e $dir/$name ]]; then
            echo "$dir/$name"
            return
        fi
    done
    echo "bundle.sh: $name is needed but not installed" >&2
    exit 1
}

needed() {
    readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'
}

declare -A copied=()
sources=()      # the libraries and plugins the bundle holds, for their packages' licences and versions
host_sources=() # and the build machine's files of every architecture (translations, fonts)
bundle_library() {
    local name=$1 path
    [[ -n ${copied[$name]+set} ]] && return
    copied[$name]=1
    path=$(find_library "$name")
    sources+=("$path")
    cp -L "$path" "$stage/lib/$name"
    local dependency
    for dependency in $(needed "$path"); do
        bundle_library "$dependency"
    done
}

# The program, stripped, and what it needs.
cp "$build/murello-wallpaper" "$stage/bin/"
"$strip" "$stage/bin/murello-wallpaper"
for dependency in $(needed "$stage/bin/murello-wallpaper") "${dlopened[@]}"; do
    bundle_library "$dependency"
done
interpreter=$(readelf -l "$stage/bin/murello-wallpaper" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
loader=$(basename "$interpreter")
bundle_library "$loader"

for plugin in "${plugins[@]}"; do
    if [[ -d $qt/plugins/$plugin ]]; then
        files=("$qt/plugins/$plugin"/*.so)
    elif [[ -e $qt/plugins/$plugin ]]; then
        files=("$qt/plugins/$plugin")
    else
        continue
    fi
    for file in "${files[@]}"; do
        relative=${file#"$qt/plugins/"}
        mkdir -p "$stage/plugins/$(dirname "$relative")"
        cp -L "$file" "$stage/plugins/$relative"
        sources+=("$file")
        for dependency in $(needed "$file"); do
            bundle_library "$dependency"
        done
    done
done
for required in platforms/libqxcb.so tls/libqopensslbackend.so sqldrivers/libqsqlite.so \
    platforminputcontexts/libibusplatforminputcontextplugin.so; do
    [[ -e $stage/plugins/$required ]] || { echo "bundle.sh: Qt's $required is not installed" >&2; exit 1; }
done

for catalog in qt_zh_CN.qm qtbase_zh_CN.qm; do
    cp "/usr/share/qt6/translations/$catalog" "$stage/translations/"
    host_sources+=("/usr/share/qt6/translations/$catalog")
done
cat >"$stage/bin/qt.conf" <<'EOF'
[Paths]
Prefix = ..
Plugins = plugins
Translations = translations
EOF

if [[ $fonts == yes ]]; then
    mkdir -p "$stage/share/murello-wallpaper/fonts"
    for font in NotoSansCJK-Regular.ttc NotoSansCJK-Bold.ttc; do
        cp "/usr/share/fonts/opentype/noto/$font" "$stage/share/murello-wallpaper/fonts/"
        host_sources+=("/usr/share/fonts/opentype/noto/$font")
    done
    cp "$ROOT/resources/fonts/fonts.conf" "$stage/share/murello-wallpaper/fonts/"
fi

cp "$ROOT/resources/debian/copyright" "$stage/doc/"
cp "$build/changelog.gz" "$stage/doc/"
# Each bundled package's licence, and the versions bundled: after a security update of Debian's Qt
# or OpenSSL, bundled-packages.txt tells whether a package needs making again.
# A package names a library by the path it ships, under /lib or /usr/lib: both are asked.
aliases() {
    local path
    for path in "$@"; do
        path=${path#"$sysroot"}
        echo "$path"
        case $path in
        /usr/lib/*) echo "${path#/usr}" ;;
        /lib/*) echo "/usr$path" ;;
        esac
    done
}
host_packages() {
    # dpkg -S fails for the aliases no package ships.
    { aliases "$@" | xargs dpkg -S 2>/dev/null || true; } | sed 's/: .*//; s/, /\n/g' | sort -u
}
{
    if [[ -n $sysroot ]]; then
        aliases "${sources[@]}" >"$work/paths"
        grep -lxF -f "$work/paths" "$sysroot"/var/lib/dpkg/info/*.list | while read -r list; do
            name=$(basename "$list" .list)
            cp "$sysroot/usr/share/doc/$name/copyright" "$stage/doc/licenses/$name.copyright" 2>/dev/null || true
            echo "$name $(cat "$sysroot/var/lib/dpkg/info/$name.version")"
        done
        packages=$(host_packages "${host_sources[@]}")
    else
        packages=$(host_packages "${sources[@]}" "${host_sources[@]}")
    fi
    for package in $packages; do
        name=${package%%:*}
        cp "/usr/share/doc/$name/copyright" "$stage/doc/licenses/$name.copyright" 2>/dev/null || true
        dpkg-query -W -f='${Package} ${Version}\n' "$package"
    done
} | sort -u >"$stage/doc/bundled-packages.txt"
chmod -R u=rwX,go=rX "$stage"
find "$stage/lib" "$stage/plugins" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/lib/$loader"

# The loader is named by an absolute path, so each package has the place it is installed in.
# The manual page says there how to reach the command line, which no link in /usr/bin gives.
place() { # prefix tree
    patchelf --set-interpreter "$1/lib/$loader" --force-rpath --set-rpath '$ORIGIN/../lib' \
        "$2/bin/murello-wallpaper"
    local escaped=${1//-/\\-}
    MAN_ADDITION=".SH THIS PACKAGE
This copy carries its own libraries and is installed in
.IR $escaped .
No command is put into
.IR /usr/bin :
run
.I $escaped/bin/murello\\-wallpaper
or make a link to it in a folder of
.BR PATH ,
such as
.IR ~/.local/bin .
This page is
.IR $escaped/man/man1/murello\\-wallpaper.1.gz ." \
        awk '/^\.SH SEE ALSO/ { print ENVIRON["MAN_ADDITION"] } { print }' "$ROOT/resources/debian/murello-wallpaper.1" |
        gzip -9n >"$2/man/man1/murello-wallpaper.1.gz"
}

# The self-contained package, unpacked with: sudo tar -C /opt -xf murello-wallpaper-*.tar.xz
suffix=""
[[ $fonts == yes ]] || suffix="-nofonts"
tarball=$work/murello-wallpaper
cp -a "$stage" "$tarball"
place /opt/murello-wallpaper "$tarball"
compressor=(xz -6 -T3)
deb_compression=(-Zxz)
tar_suffix=tar.xz
if [[ $quick == yes ]]; then
    compressor=(gzip -1)
    deb_compression=(-Zgzip -z1)
    tar_suffix=tar.gz
fi
tar -C "$work" --owner=0 --group=0 --numeric-owner --sort=name -cf - murello-wallpaper |
    "${compressor[@]}" >"$out/murello-wallpaper-$version-$arch$suffix.$tar_suffix"
rm -rf "$tarball"

# The app store's package: entries/ for the desktop, files/ for the program, info for the store.
root=$work/store
prefix=/opt/apps/$appid
mkdir -p "$root/DEBIAN" "$root$prefix/entries/applications" "$root$prefix/entries/metainfo"
mv "$stage" "$root$prefix/files"
place "$prefix/files" "$root$prefix"/files
sed -e "s|^Exec=.*|Exec=$prefix/files/bin/murello-wallpaper|" -e "s|^Icon=.*|Icon=$appid|" \
    "$ROOT/resources/desktop/com.murello.Wallpaper.desktop" >"$root$prefix/entries/applications/$appid.desktop"
sed -e "s|<id>com.murello.Wallpaper</id>|<id>$appid</id>|" \
    -e "s|com.murello.Wallpaper.desktop|$appid.desktop|" \
    "$build/com.murello.Wallpaper.metainfo.xml" >"$root$prefix/entries/metainfo/$appid.metainfo.xml"
for image in "$ROOT"/resources/images/icon-*.png; do
    size=$(basename "$image" .png)
    size=${size#icon-}
    mkdir -p "$root$prefix/entries/icons/hicolor/${size}x$size/apps"
    cp "$image" "$root$prefix/entries/icons/hicolor/${size}x$size/apps/$appid.png"
done
IFS=. read -r major minor patch _ <<<"$program_version"
cat >"$root$prefix/info" <<EOF
{
    "appid": "$appid",
    "name": "Murello 桌面壁纸定制",
    "version": "$major.${minor:-0}.${patch:-0}.$rebuild",
    "arch": ["$arch"],
    "permissions": {
        "autostart": true,
        "notification": false,
        "trayicon": false,
        "clipboard": false,
        "account": false,
        "bluetooth": false,
        "camera": false,
        "audio_record": false,
        "installed_apps": false
    }
}
EOF
chmod -R u=rwX,go=rX "$root$prefix/entries" "$root$prefix/info"
installed=$(du -sk "$root/opt" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: $appid
Version: $version
Architecture: $arch
Maintainer: Murello <support@murello.com>
Installed-Size: $installed
Section: graphics
Priority: optional
Homepage: $(sed -n 's/^WALLPAPER_HOMEPAGE:STRING=//p' "$build/CMakeCache.txt")
Description: desktop wallpapers with a machine's configuration and price
 Shop staff pick a background theme, type a machine's name, configuration
 and price, and get a full-screen wallpaper that shows them on a designed
 background. This package carries its own libraries and runs on systems
 without Qt 6, such as UOS and Kylin. It installs under /opt/apps alone.
EOF
fakeroot=()
[[ $(id -u) -eq 0 ]] || fakeroot=(fakeroot)
"${fakeroot[@]}" dpkg-deb --root-owner-group "${deb_compression[@]}" --build "$root" "$out/${appid}_${version}_$arch$suffix.deb" >/dev/null
echo "$out/murello-wallpaper-$version-$arch$suffix.$tar_suffix"
echo "$out/${appid}_${version}_$arch$suffix.deb"

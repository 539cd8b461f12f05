# Shared by run.sh and test.sh: installs what is missing from Debian's packages and builds.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$ROOT/build"

# What the program needs to build and run: compiler, Qt 6, Qt's Chinese texts, a Chinese font and a
# colour emoji font, xdg-open for showing previews, the PCI ID list that names this machine's cards,
# libqrencode for the price card's QR code, libjpeg-turbo, which writes the JPEG files, and Qt's
# SQLite driver for the price history, and OpenSSL's libcrypto, which hashes each wallpaper it records.
RUN_PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins qt6-translations-l10n libfontconfig-dev libdeflate-dev libjpeg-dev libxcb1-dev
    libzip-dev libqrencode-dev libqt6sql6-sqlite libssl-dev
    fonts-noto-cjk fonts-noto-color-emoji xdg-utils pci.ids
)
# What the tests need besides: an X server, a tool that types and clicks, and the real wallpaper
# tools they check against (feh on plain X, a GSettings store, a headless sway with grim to read its
# screen and Qt's Wayland platform to run follow on it, a private session bus for stand-ins of
# desktop services, XFCE's settings store, a spreadsheet library that reads and writes workbooks its
# own way), zbarimg to read the QR codes back, the validators of the installed files and the
# package, nginx with its WebDAV modules (the web server a chain keeps its machines' reports on) and
# chromium to open the fleet's page as a browser does.
TEST_PACKAGES=(xvfb xauth xdotool feh libglib2.0-bin gsettings-desktop-schemas sway swaybg grim
    qt6-wayland dbus-daemon xfconf libxfconf-0-3 python3-openpyxl desktop-file-utils appstream lintian
    dpkg-dev strace zbar-tools nginx libnginx-mod-http-dav-ext chromium)

install_missing() {
    local missing=() package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    if ((${#missing[@]} == 0)); then
        return
    fi
    local sudo=()
    if [[ $(id -u) -ne 0 ]]; then
        command -v sudo >/dev/null || { echo "Installing ${missing[*]} needs root or sudo." >&2; exit 1; }
        sudo=(sudo)
    fi
    echo "Installing: ${missing[*]}"
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

configure() {
    cmake --preset dev -S "$ROOT" "$@"
}

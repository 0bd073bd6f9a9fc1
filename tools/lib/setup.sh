# Shared by tools/run and tools/test: install what is missing, configure and build.
# Sourced, not run. Honours DADODEZ_BUILD_DIR (default: build/ in the checkout).

ROOT_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD_DIR=${DADODEZ_BUILD_DIR:-$ROOT_DIR/build}

# Debian 12 packages, in two lists: what building and running the programs needs
# (tools/run), and what the tests and benchmarks need on top (tools/test installs both).
DADODEZ_RUNTIME_PACKAGES=(
    # compiler and build
    g++ make cmake pkg-config
    # Qt 6 and its platform plugins (xcb for a real display, offscreen for GUI tests)
    qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl1-mesa-dri
    # CRC-32 of the recovery journal's records
    zlib1g-dev
    # a save keeps the file's access control list
    libacl1-dev
    # fonts standing in for Times New Roman and MS Sans Serif
    fontconfig fonts-liberation2 fonts-liberation fonts-dejavu-core
)
DADODEZ_TEST_PACKAGES=(
    # test and benchmark frameworks
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    # end-to-end tests: virtual display, window manager, key presses, screenshots
    xvfb xauth openbox xdotool x11-utils imagemagick
    # desktop entry and metainfo validators (the install test)
    desktop-file-utils appstream
    # accessibility bus (gdbus asks it for its address), its Python bindings, and pgrep to
    # find the bus it starts
    dbus-x11 at-spi2-core libglib2.0-bin python3-pyatspi gir1.2-atspi-2.0 procps
    # the printing journey reads back and renders the PDF it prints
    poppler-utils
    # the save journey gives files an access control list and extended attributes
    acl attr
    # fuzzing (tools/fuzz): clang with its libFuzzer and sanitizer runtimes
    clang libclang-rt-dev
)

# The packages of the lists named (runtime, test) that are not installed.
missing_packages() {
    local list pkg
    local -a wanted=()
    for list in "$@"; do
        case "$list" in
        runtime) wanted+=("${DADODEZ_RUNTIME_PACKAGES[@]}") ;;
        test) wanted+=("${DADODEZ_TEST_PACKAGES[@]}") ;;
        esac
    done
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}\n' "$pkg" 2>/dev/null | grep -q '^install ok installed$'; then
            printf '%s\n' "$pkg"
        fi
    done
}

# Installs what is missing of the lists named: ensure_packages runtime [test]
ensure_packages() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "These Debian packages are missing: ${missing[*]}" >&2
        echo "Install them as root (apt-get install ${missing[*]}) or run this command as root." >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    local apt=(apt-get -o DPkg::Lock::Timeout=600 -y -q --no-install-recommends)
    if ! "${apt[@]}" install "${missing[@]}"; then
        echo "Refreshing the package lists and trying again..."
        apt-get -o DPkg::Lock::Timeout=600 -q update
        "${apt[@]}" install "${missing[@]}"
    fi
}

# configure_and_build TARGET [CMAKE OPTIONS...]
configure_and_build() {
    local target=${1:-all}
    shift || true
    cmake -S "$ROOT_DIR" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$BUILD_DIR" --target "$target" -j "$(nproc)"
}

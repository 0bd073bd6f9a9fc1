#!/usr/bin/env bash
# Installs the build into a private prefix and checks what a desktop reads from it: both
# programs, a desktop entry and a metainfo file for each that the freedesktop validators
# accept, and an icon of every theme size plus the scalable one.
set -euo pipefail

build_dir=$(cd "$DADODEZ_BIN/.." && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (tools/test installs it)"
done

cmake --install "$build_dir" --prefix "$prefix" >/dev/null

ids=()
for program in padmulti padsingle; do
    [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
    ids+=("com.tevrin.${program^}")
done

apps=$prefix/share/applications
for id in "${ids[@]}"; do
    desktop=$apps/$id.desktop
    [ -f "$desktop" ] || fail "$id.desktop is not installed"
    desktop-file-validate "$desktop" || fail "$id.desktop does not validate"
    grep -qx "Icon=$id" "$desktop" || fail "$id.desktop names another icon"

    metainfo=$prefix/share/metainfo/$id.metainfo.xml
    [ -f "$metainfo" ] || fail "$id.metainfo.xml is not installed"
    appstreamcli validate --no-net "$metainfo" || fail "$id.metainfo.xml does not validate"

    icons=$prefix/share/icons/hicolor
    [ -s "$icons/scalable/apps/$id.svg" ] || fail "no scalable icon for $id"
    for size in 16 22 24 32 48 64 128 256; do
        png=$icons/${size}x${size}/apps/$id.png
        [ -s "$png" ] || fail "no ${size} px icon for $id"
        # The PNG header holds the width and height as big-endian words at bytes 16 and 20.
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$dims" = "${size}x${size}" ] || fail "$png is $dims, not ${size}x${size}"
    done
done

grep -qx 'MimeType=text/plain;' "$apps/com.tevrin.Padmulti.desktop" || fail "padmulti's types"
grep -qx 'Exec=padmulti %F' "$apps/com.tevrin.Padmulti.desktop" || fail "padmulti takes files"
grep -qx 'MimeType=text/rtf;application/rtf;text/plain;' "$apps/com.tevrin.Padsingle.desktop" ||
    fail "padsingle's types"
grep -qx 'Exec=padsingle %f' "$apps/com.tevrin.Padsingle.desktop" || fail "padsingle takes a file"
echo "installed tree is complete and valid"

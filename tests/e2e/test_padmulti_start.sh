#!/usr/bin/env bash
# Start padmulti on a file whose name has a blank, see it in the title bar, close the
# program with Alt+F4 and find the presets file rewritten.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

doc="$E2E_DIR/my notes.txt"
printf 'first line\nsecond line\n' >"$doc"
# LF-only presets: read as usual, written back with CR LF at the close.
printf '255\n16777215\n14\nTimes New Roman\nenglish\n' >"$DADODEZ_PRESETS"

e2e_start padmulti "$doc"
win=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
title_shows_document() { [[ "$(e2e_window_title "$win")" == *"my notes.txt"* ]]; }
e2e_poll title_shows_document || e2e_fail "title is '$(e2e_window_title "$win")'"
e2e_log "title: $(e2e_window_title "$win")"
# The go-to dialog, the About box and the full-screen view exist but stay hidden.
visible=$(xdotool search --onlyvisible --pid "$E2E_PID" --name '.' | wc -l)
e2e_expect_eq "$visible" 1 "visible windows"

if [ -n "${E2E_SCREENSHOT:-}" ]; then
    sleep 0.5
    import -window root "$E2E_SCREENSHOT"
    e2e_log "screenshot: $E2E_SCREENSHOT"
fi

e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"
e2e_expect_bytes "$DADODEZ_PRESETS" '255\r\n16777215\r\n14\r\nTimes New Roman\r\nenglish\r\n'
# The document itself was only read.
e2e_expect_bytes "$doc" 'first line\nsecond line\n'

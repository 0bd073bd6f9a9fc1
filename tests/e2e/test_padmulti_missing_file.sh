#!/usr/bin/env bash
# Start padmulti on a file that does not exist: the error box names it; once it is
# answered, the frame holds one empty document window and start-up has finished (the
# presets were read, no further window appears when the frame is activated again).
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

missing="$E2E_DIR/no such file.txt"
stored='255\r\n65280\r\n16\r\nLiberation Mono\r\nenglish\r\n'
printf "$stored" >"$DADODEZ_PRESETS"

e2e_start padmulti "$missing"
box=$(e2e_wait_window "$E2E_PID" '^Tevrin Dadodez$')
if [ -n "${E2E_SCREENSHOT:-}" ]; then
    sleep 0.5
    import -window root "$E2E_SCREENSHOT"
fi
e2e_keys "$box" Return
box_gone() { ! find_window "$E2E_PID" '^Tevrin Dadodez$' >/dev/null; }
e2e_poll box_gone || e2e_fail "the error box is still open"

win=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
title_shows_form4() { [[ "$(e2e_window_title "$win")" == *"[Form4]"* ]]; }
e2e_poll title_shows_form4 || e2e_fail "title is '$(e2e_window_title "$win")'"

# Activating the frame again neither repeats the error nor adds a window.
timeout "$E2E_TIMEOUT" xdotool windowminimize --sync "$win"
timeout "$E2E_TIMEOUT" xdotool windowactivate --sync "$win"
sleep 0.5
box_gone || e2e_fail "the error box came back" 
e2e_expect_eq "$(xdotool search --onlyvisible --pid "$E2E_PID" --name '.' | wc -l)" 1 "visible windows"

e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"
e2e_expect_bytes "$DADODEZ_PRESETS" "$stored"
[ ! -e "$missing" ] || e2e_fail "the missing file was created"

#!/usr/bin/env bash
# padsingle from start to end: started on a plain-text file, the text made bold through the
# real font dialog, saved with Save as under an .rtf name, started again on that file: the
# text and its bold run are back, in the file (read with the RTF library) and in the window
# (read through the accessibility bus).
. "$(dirname "$0")/lib/harness.sh"
. "$(dirname "$0")/lib/atspi.sh"
e2e_begin
a11y_begin || exit 77  # no accessibility bus here: ctest shows the journey as skipped

start="$E2E_DIR/start.txt"
saved="$E2E_DIR/x.rtf"
printf 'hello world\n' >"$start"
e2e_start padsingle "$start"
win=$(e2e_wait_window "$E2E_PID" '^start\.txt - Tevrin Dadodez$')

# Format > Font; in the dialog, the style list (Alt+Y), "Bold" typed to pick it, Enter.
e2e_keys "$win" alt+o f
dialog=$(e2e_wait_window "$E2E_PID" '^Select Font$')
e2e_keys "$dialog" alt+y
e2e_type "$dialog" "Bold"
e2e_keys "$dialog" Return
dialog_gone() { ! find_window "$E2E_PID" '^Select Font$' >/dev/null; }
e2e_poll dialog_gone || e2e_fail "the font dialog stayed open"

# File > Save as..., the name typed as it is.
e2e_keys "$win" alt+f a
dialog=$(e2e_wait_window "$E2E_PID" '^Save As$')
e2e_type "$dialog" "$saved"
e2e_keys "$dialog" Return
titled() { [ "$(e2e_window_title "$win")" = "x.rtf - Tevrin Dadodez" ]; }
e2e_poll titled || e2e_fail "title is '$(e2e_window_title "$win")'"
e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"

# The file: RTF with the text in one bold run.
head -c 6 "$saved" | grep -q '^{\\rtf1' || e2e_fail "x.rtf is not RTF: $(head -c 40 "$saved")"
dump=$("$DADODEZ_BIN/rtf_dump" "$saved") || e2e_fail "rtf_dump failed"
e2e_log "x.rtf reads: $(tr '\n' '|' <<<"$dump")"
[ "$(sed -n 1p <<<"$dump")" = "hello world" ] || e2e_fail "text of x.rtf: $(sed -n 1p <<<"$dump")"
grep -Eq '^run 0 (1[1-9]|[2-9][0-9]) bold' <<<"$dump" || e2e_fail "no bold run over the text: $dump"

# Started again on it: the text and the bold are shown.
e2e_start padsingle "$saved"
win=$(e2e_wait_window "$E2E_PID" '^x\.rtf - Tevrin Dadodez$')
e2e_screenshot restarted.png >/dev/null
shown=$("$A11Y_PYTHON" "$(dirname "$0")/padsingle_read.py" "$E2E_PID" 1 2>"$E2E_DIR/read.log") ||
    e2e_fail "reading the window failed: $(cat "$E2E_DIR/read.log")"
[ "$(sed -n 1p <<<"$shown")" = "hello world" ] || e2e_fail "window shows: $shown"
[ "$(tail -n 1 <<<"$shown")" = "bold" ] || e2e_fail "not bold on screen: $shown ($(cat "$E2E_DIR/read.log"))"
e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"

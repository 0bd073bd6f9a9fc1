#!/usr/bin/env bash
# padmulti through the accessibility bus, as a screen reader or a desktop script reaches it:
# window titles, the document's text, menus with their enabled states, the status bar,
# typing followed by events, text set through the bus and saved, the go-to dialog by
# keyboard-free actions. Skipped (never passed) when the bus itself cannot be had here.
. "$(dirname "$0")/lib/harness.sh"
. "$(dirname "$0")/lib/atspi.sh"
e2e_begin
a11y_begin

doc="$E2E_DIR/hello.txt"
printf 'first line\nsecond line\n' >"$doc"
e2e_start padmulti "$doc"
win=$(e2e_wait_window "$E2E_PID" 'hello\.txt')
xdotool windowactivate --sync "$win" 2>/dev/null || true

"$A11Y_PYTHON" "$(dirname "$0")/a11y_padmulti.py" "$E2E_PID" "$doc" "$win" ||
    e2e_fail "padmulti as read through the accessibility bus (see above)"

e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"

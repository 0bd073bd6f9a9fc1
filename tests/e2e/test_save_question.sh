#!/usr/bin/env bash
# The save question as the user meets it in the real box: the box's close box and Esc answer
# Cancel, Yes (the default, Enter) on a document without a file opens the Save-as dialog,
# cancelling that keeps the document, and No lets the program end without writing anything.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

doc="$E2E_DIR/kept.txt"
printf 'kept\n' >"$doc"
e2e_start padmulti "$doc"
frame=$(e2e_wait_window "$E2E_PID" 'kept\.txt')
e2e_type "$frame" "typed "

question() { e2e_wait_window "$E2E_PID" '^Confirm$'; }
gone() { ! find_window "$E2E_PID" "$1" >/dev/null; }
expect_gone() { e2e_poll gone "$1" || e2e_fail "'$1' is still open"; }
# Answers the box with keys and waits until that very box has gone (another may follow).
answer() {
    local box
    box=$(question)
    e2e_keys "$box" "$@"
    box_shown() { xdotool search --onlyvisible --pid "$E2E_PID" --name '.' | grep -qx "$box"; }
    e2e_poll eval '! box_shown' || e2e_fail "the question stayed after $*"
}

# Alt+F4 on the frame asks; the box's own close box cancels, and nothing is written.
e2e_keys "$frame" alt+F4
answer alt+F4
kill -0 "$E2E_PID" || e2e_fail "the program ended after Cancel"

# A new document: Ctrl+F4 asks, Enter (Yes) opens the Save-as dialog, Esc there keeps it.
e2e_keys "$frame" ctrl+n
untitled() { [[ "$(e2e_window_title "$frame")" == *"[untitled]"* ]]; }
e2e_poll untitled || e2e_fail "title is '$(e2e_window_title "$frame")'"
e2e_type "$frame" "new words"
e2e_keys "$frame" ctrl+F4
answer Return
e2e_keys "$(e2e_wait_window "$E2E_PID" '^Save As$')" Escape
expect_gone '^Save As$'
e2e_poll untitled || e2e_fail "the untitled document was closed"

# Esc in the box cancels the close of the frame as well.
e2e_keys "$frame" alt+F4
answer Escape
kill -0 "$E2E_PID" || e2e_fail "the program ended after Esc"

# No for each document: one question each, then the program ends, the file untouched.
e2e_keys "$frame" alt+F4
answer alt+n
answer alt+n
e2e_wait_exit "$E2E_PID"
e2e_expect_bytes "$doc" 'kept\n'

#!/usr/bin/env bash
# What is typed in the full-screen view ends in the document it was opened from, whichever way
# the user leaves it, and nowhere else: F11 a second time, the view window's own close
# (Alt+F4), Esc after Ctrl+O opened another file behind the view; and after a kill while the
# view holds edits, the next start offers them back as that document.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

export XDG_STATE_HOME="$E2E_DIR/state"
RECOVERY="$XDG_STATE_HOME/dadodez/recovery"
cd "$E2E_DIR"
printf 'alpha' >a.txt
printf 'bravo' >b.txt

view_gone() { ! find_window "$E2E_PID" '^Form5$' >/dev/null; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
# Opens the view on the active document, goes to the end of its text and types there.
type_in_view() {
    e2e_keys "$frame" F11
    view=$(e2e_wait_window "$E2E_PID" '^Form5$')
    e2e_poll is_active "$view" || e2e_fail "the view does not have the keyboard"
    e2e_keys "$view" ctrl+End
    e2e_type "$view" "$1"
}
# Saves the active document in place and waits until the file holds the bytes given.
save_expect() {
    e2e_keys "$frame" ctrl+s
    holds() { cmp -s a.txt <(printf "$1"); }
    e2e_poll holds "$1" || e2e_fail "$2: a.txt holds '$(cat a.txt)'"
}

e2e_start padmulti a.txt
frame=$(e2e_wait_window "$E2E_PID" 'a\.txt')

type_in_view " one"
e2e_keys "$view" F11
e2e_poll view_gone || e2e_fail "F11 left the view open"
save_expect 'alpha one' "after F11"

type_in_view " two"
e2e_keys "$view" alt+F4
e2e_poll view_gone || e2e_fail "Alt+F4 left the view open"
kill -0 "$E2E_PID" || e2e_fail "Alt+F4 on the view ended the program"
save_expect 'alpha one two' "after Alt+F4 on the view"

# b.txt opens behind the view and is the active document at Esc; the text still goes to a.txt.
type_in_view " three"
xdotool key --clearmodifiers ctrl+o
dialog=$(e2e_wait_window "$E2E_PID" '^Open$')
e2e_type "$dialog" "$E2E_DIR/b.txt"
e2e_keys "$dialog" Return
b_open() { find_window "$E2E_PID" 'b\.txt' >/dev/null; }
e2e_poll b_open || e2e_fail "b.txt did not open"
e2e_poll is_active "$view" || e2e_fail "the keyboard did not come back to the view"
xdotool key --clearmodifiers Escape
e2e_poll view_gone || e2e_fail "Esc left the view open"
[ "${E2E_SHOTS:-}" ] && cp "$(e2e_screenshot fullscreen-carried.png)" "$E2E_SHOTS/"
save_expect 'alpha one two three' "after Ctrl+O and Esc"
e2e_expect_bytes b.txt 'bravo'
# Nothing is left unsaved: the frame closes without a question.
e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"
e2e_expect_bytes b.txt 'bravo'

# --- a kill while the view holds edits ----------------------------------------------------
records() { compgen -G "$RECOVERY/*.journal" || true; }
e2e_start padmulti a.txt
frame=$(e2e_wait_window "$E2E_PID" 'a\.txt')
type_in_view " four"
one_record() { [ "$(records | wc -l)" -eq 1 ]; }
e2e_poll one_record || e2e_fail "expected one record, found: $(records)"
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null || true
e2e_forget_pid "$E2E_PID"
e2e_expect_bytes a.txt 'alpha one two three'

e2e_start padmulti
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
question=$(e2e_wait_window "$E2E_PID" '^Recover unsaved work$')
e2e_keys "$question" alt+r
no_question() { ! find_window "$E2E_PID" '^Recover unsaved work$' >/dev/null; }
e2e_poll no_question || e2e_fail "the question stayed"
recovered() { [[ "$(e2e_window_title "$frame")" == *a.txt* ]]; }
e2e_poll recovered || e2e_fail "no document a.txt after Recover: '$(e2e_window_title "$frame")'"
save_expect 'alpha one two three four' "after the kill"
e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"

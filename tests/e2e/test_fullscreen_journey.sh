#!/usr/bin/env bash
# The full-screen view as the user meets it: F11 on a document covers the whole screen,
# a word typed there comes back into the document with Esc, and closing the document then
# asks the save question; Yes writes the word into the file.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

doc="$E2E_DIR/notes.txt"
printf 'first line' >"$doc"
e2e_start padmulti "$doc"
frame=$(e2e_wait_window "$E2E_PID" 'notes\.txt')

e2e_keys "$frame" F11
view=$(e2e_wait_window "$E2E_PID" '^Form5$')
read -r screen_w screen_h < <(xdotool getdisplaygeometry)
covers() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$view")"
    [ "$X" -le 0 ] && [ "$Y" -le 0 ] && [ $((X + WIDTH)) -ge "$screen_w" ] && [ $((Y + HEIGHT)) -ge "$screen_h" ]
}
e2e_poll covers || e2e_fail "the view does not cover the screen: $(xdotool getwindowgeometry "$view")"
xprop -id "$view" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
    e2e_fail "the view is not full screen: $(xprop -id "$view" _NET_WM_STATE)"
[ "${E2E_SHOTS:-}" ] && cp "$(e2e_screenshot fullscreen.png)" "$E2E_SHOTS/"

e2e_type "$view" "added "
e2e_keys "$view" Escape
view_gone() { ! find_window "$E2E_PID" '^Form5$' >/dev/null; }
e2e_poll view_gone || e2e_fail "Esc left the view open"

# The document holds the word: closing it asks, and Yes saves it.
e2e_keys "$frame" ctrl+F4
box=$(e2e_wait_window "$E2E_PID" '^Confirm$')
e2e_keys "$box" Return
saved() { cmp -s "$doc" <(printf 'added first line'); }
e2e_poll saved || e2e_fail "the file holds '$(cat "$doc")'"

e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"

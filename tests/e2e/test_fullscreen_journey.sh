#!/usr/bin/env bash
# The full-screen view as the user meets it: F11 on a document covers the whole screen,
# a word typed there comes back into the document with Esc, and closing the document then
# asks the save question; Yes writes the word into the file. Then what the view's shortcuts
# open: Ctrl+S on an untitled document brings the Save-as dialog in front of the view with
# the keyboard, and Esc there gives the keyboard back to the view; Ctrl+N makes a document
# behind the view without taking the keyboard, and Esc still carries the view's text into the
# document the view was opened from. The keys of that part are sent to whatever window has
# the keyboard, as a user's are.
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

# What the view's shortcuts open comes in front of it.
e2e_keys "$frame" ctrl+n
e2e_keys "$frame" F11
view=$(e2e_wait_window "$E2E_PID" '^Form5$')
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
e2e_poll is_active "$view" || e2e_fail "the view does not have the keyboard"
xdotool key --clearmodifiers ctrl+s
dialog=$(e2e_wait_window "$E2E_PID" '^Save As$')
topmost() {
    local stack
    stack=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g' | tail -1)
    [ $((stack)) -eq $(($1)) ]
}
e2e_poll topmost "$dialog" || e2e_fail "the Save-as dialog is not in front: $(xprop -root _NET_CLIENT_LIST_STACKING)"
e2e_poll is_active "$dialog" || e2e_fail "the Save-as dialog does not have the keyboard"
[ "${E2E_SHOTS:-}" ] && cp "$(e2e_screenshot fullscreen-save-as.png)" "$E2E_SHOTS/"
xdotool key --clearmodifiers Escape
e2e_poll is_active "$view" || e2e_fail "the keyboard did not come back to the view: $(xdotool getactivewindow getwindowname)"
xdotool type --clearmodifiers --delay 20 "typed "
# A document made behind the view: the keyboard stays in the view, and Esc carries the view's
# text into the document it was opened from, which comes to the front.
xdotool key --clearmodifiers ctrl+n
sleep 0.5
e2e_poll is_active "$view" || e2e_fail "the new document took the keyboard from the view"
xdotool type --clearmodifiers --delay 20 "more"
xdotool key --clearmodifiers Escape
e2e_poll view_gone || e2e_fail "Esc left the view open after Ctrl+N"
e2e_keys "$frame" ctrl+s
dialog=$(e2e_wait_window "$E2E_PID" '^Save As$')
e2e_type "$dialog" "$E2E_DIR/carried.txt"
e2e_keys "$dialog" Return
carried() { cmp -s "$E2E_DIR/carried.txt" <(printf 'typed more'); }
e2e_poll carried || e2e_fail "the view's document holds '$(cat "$E2E_DIR/carried.txt" 2>/dev/null)'"

e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"

#!/usr/bin/env bash
# The modeless boxes of both programs as a user meets them under a window manager: Go to,
# About, Find and Replace each belong to their program's main window (WM_TRANSIENT_FOR names
# it), and a click on the text behind a box, which makes the main window active, leaves the
# box in front of it.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

# The stacking order, bottom first, as the window manager keeps it.
stacking() { xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/, /\n/g'; }
position_in_stack() {
    local i=0 id
    for id in $(stacking); do
        i=$((i + 1))
        [ $((id)) -eq $(($1)) ] && { echo "$i"; return 0; }
    done
    echo 0
}
above() { [ "$(position_in_stack "$1")" -gt "$(position_in_stack "$2")" ]; }
is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# A point of the main window's text area that no box covers, in screen coordinates.
point_on_text() {
    local main=$1 box=$2 X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$box")"
    local bx=$X by=$Y bw=$WIDTH bh=$HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$main")"
    local px py
    # Below the menu bar and above the status bar, near each corner in turn.
    for px in $((X + 30)) $((X + WIDTH - 30)); do
        for py in $((Y + 80)) $((Y + HEIGHT - 60)); do
            if [ "$px" -lt $((bx - 10)) ] || [ "$px" -gt $((bx + bw + 10)) ] ||
                [ "$py" -lt $((by - 40)) ] || [ "$py" -gt $((by + bh + 10)) ]; then
                echo "$px $py"
                return 0
            fi
        done
    done
    return 1
}

# program | main window title | the box's keys | its title | the keys that close it
cases=(
    "padmulti|^Tevrin Zezaze|ctrl+g|^Go to string$|Escape"
    "padmulti|^Tevrin Zezaze|alt+h Return|^About$|Return"
    "padmulti|^Tevrin Zezaze|ctrl+f|^Find$|Escape"
    "padmulti|^Tevrin Zezaze|ctrl+h|^Replace$|Escape"
    "padsingle|Tevrin Dadodez$|ctrl+g|^Go to string$|Escape"
    "padsingle|Tevrin Dadodez$|alt+h Return|^About$|Return"
    "padsingle|Tevrin Dadodez$|ctrl+f|^Find$|Escape"
    "padsingle|Tevrin Dadodez$|ctrl+h|^Replace$|Escape"
)

running=""
main=""
for row in "${cases[@]}"; do
    IFS='|' read -r program main_title open_keys box_title close_keys <<<"$row"
    if [ "$program" != "$running" ]; then
        if [ -n "$running" ]; then
            e2e_keys "$main" alt+F4
            e2e_wait_exit "$E2E_PID"
        fi
        e2e_start "$program"
        running=$program
        main=$(e2e_wait_window "$E2E_PID" "$main_title")
    fi
    e2e_log "$program: $box_title"
    # shellcheck disable=SC2086 # several keys, pressed one after the other
    e2e_keys "$main" $open_keys
    box=$(e2e_wait_window "$E2E_PID" "$box_title")

    transient=$(xprop -id "$box" WM_TRANSIENT_FOR)
    [[ "$transient" == *"window id # "* ]] && [ $((${transient##*# })) -eq $((main)) ] ||
        e2e_fail "$program, $box_title: not transient for its main window $(printf 0x%x "$main"): $transient"

    read -r x y < <(point_on_text "$main" "$box") || e2e_fail "$program, $box_title: the box covers the text"
    # (Without --sync: it waits for a motion that never comes when the pointer is there already.)
    xdotool mousemove "$x" "$y" sleep 0.2 click 1
    e2e_poll is_active "$main" || e2e_fail "$program, $box_title: the click did not activate the main window"
    sleep 0.3 # the window manager restacks after the focus change
    find_window "$E2E_PID" "$box_title" >/dev/null || e2e_fail "$program, $box_title: the box went away"
    e2e_poll above "$box" "$main" || {
        [ "${E2E_SHOTS:-}" ] && cp "$(e2e_screenshot buried.png)" "$E2E_SHOTS/"
        e2e_fail "$program, $box_title: behind its main window after a click on the text: $(stacking | tr '\n' ' ')"
    }

    # shellcheck disable=SC2086
    e2e_keys "$box" $close_keys
    box_gone() { ! find_window "$E2E_PID" "$box_title" >/dev/null; }
    e2e_poll box_gone || e2e_fail "$program, $box_title: the box did not close"
done
e2e_keys "$main" alt+F4
e2e_wait_exit "$E2E_PID"

# End-to-end harness: sourced by tests/e2e/test_*.sh.
#
# Each journey gets its own Xvfb (on a display number the server picks itself, so journeys
# and people running tests at the same time never collide), a small window manager
# (openbox, so Alt+F4, activation and maximised windows behave as on a desktop), a private
# temporary folder with its own presets file, and the programs from $DADODEZ_BIN.
# Every process is started here, remembered by its PID and stopped by that PID at exit.
#
#   . "$(dirname "$0")/lib/harness.sh"
#   e2e_begin                       # display, window manager, temp folder, cleanup trap
#   e2e_start padmulti "$file"      # sets E2E_PID
#   win=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
#   e2e_keys "$win" alt+F4
#   e2e_wait_exit "$E2E_PID"
#
# Environment: DADODEZ_BIN (the built programs), DADODEZ_TEST_DATA (fixtures).
# E2E_KEEP=1 keeps the temporary folder (screenshots, logs) for a look afterwards.

set -euo pipefail

E2E_TIMEOUT=${E2E_TIMEOUT:-20}   # seconds any single wait may take
E2E_PIDS=()                      # started processes, stopped in reverse order
E2E_DIR=""
E2E_PID=""
E2E_FAILED=0

e2e_log() { printf '[e2e %s] %s\n' "$(date +%H:%M:%S)" "$*" >&2; }

# The status by which a journey says it could not run here (a tool is missing); ctest shows
# it as skipped (SKIP_RETURN_CODE in tests/CMakeLists.txt), never as passed.
E2E_SKIP=77

e2e_skip() {
    e2e_log "SKIPPED: $*"
    exit "$E2E_SKIP"
}

e2e_fail() {
    E2E_FAILED=1
    e2e_log "FAIL: $*"
    if [ -n "$E2E_DIR" ] && [ -n "${DISPLAY:-}" ]; then
        import -window root "$E2E_DIR/failure.png" 2>/dev/null || true
        e2e_log "screen at failure: $E2E_DIR/failure.png"
        E2E_KEEP=1
    fi
    for log in "$E2E_DIR"/*.log; do
        [ -s "$log" ] || continue
        e2e_log "--- $log"
        tail -n 40 "$log" >&2 || true
    done
    exit 1
}

e2e_require() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null 2>&1 || e2e_skip "$tool is not installed (tools/test installs it)"
    done
}

# Stops one process by its PID: politely first, then for good.
e2e_stop_pid() {
    local pid=$1 i
    kill -0 "$pid" 2>/dev/null || return 0
    kill -TERM "$pid" 2>/dev/null || true
    for i in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

e2e_cleanup() {
    local status=$? i
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        e2e_stop_pid "${E2E_PIDS[$i]}"
    done
    E2E_PIDS=()
    if [ -n "$E2E_DIR" ] && [ -d "$E2E_DIR" ]; then
        if [ "${E2E_KEEP:-0}" = 1 ] || { [ "$status" -ne 0 ] && [ "$status" -ne "$E2E_SKIP" ]; }; then
            e2e_log "kept $E2E_DIR"
        else
            rm -rf "$E2E_DIR"
        fi
    fi
    exit "$status"
}

# Polls a command until it succeeds or E2E_TIMEOUT passes; returns its status.
e2e_poll() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while ! "$@" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Starts Xvfb on a free display of its own choosing and exports DISPLAY.
e2e_start_display() {
    local fifo="$E2E_DIR/displayfd" number=""
    mkfifo "$fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
        3>"$fifo" >"$E2E_DIR/xvfb.log" 2>&1 &
    E2E_PIDS+=($!)
    # The server writes its display number once it accepts connections.
    read -r -t "$E2E_TIMEOUT" number <"$fifo" || e2e_fail "Xvfb did not start"
    rm -f "$fifo"
    export DISPLAY=":$number"
    e2e_log "Xvfb on $DISPLAY (pid ${E2E_PIDS[-1]})"
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; }
one_desktop() { xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= 1$'; }
# Asks again while waiting: on a loaded machine a single request was seen to be left
# without effect (openbox still starting up), and the wait then ran out.
one_desktop_asked() { one_desktop || { xdotool set_num_desktops 1; return 1; }; }

e2e_start_wm() {
    openbox --sm-disable >"$E2E_DIR/openbox.log" 2>&1 &
    E2E_PIDS+=($!)
    e2e_poll wm_running || e2e_fail "openbox did not start"
    # The first key that xdotool sends switches the server's core keyboard to the test
    # device, and the server tells every client that the keyboard map changed. Openbox then
    # drops and grabs its key bindings again, and a binding pressed meanwhile (Alt+F4) is
    # lost. So press one harmless key now, then make a round trip through openbox: it
    # handles the map change before the request to use one desktop.
    xdotool key shift
    xdotool set_num_desktops 1
    e2e_poll one_desktop_asked || e2e_fail "openbox did not settle the keyboard map"
}

# Sets up everything a journey needs; call once at the top of a test script.
e2e_begin() {
    e2e_require Xvfb openbox xdotool xprop import
    [ -n "${DADODEZ_BIN:-}" ] || e2e_fail "DADODEZ_BIN is not set (run through ctest)"
    E2E_DIR=$(mktemp -d "${TMPDIR:-/tmp}/dadodez-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    trap 'exit 130' INT TERM
    export HOME="$E2E_DIR/home" XDG_CONFIG_HOME="$E2E_DIR/home/.config"
    export XDG_RUNTIME_DIR="$E2E_DIR/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    export DADODEZ_PRESETS="$E2E_DIR/presets.dat"
    export QT_QPA_PLATFORM=xcb
    unset SESSION_MANAGER # no desktop session to register with
    e2e_start_display
    e2e_start_wm
}

# Starts a built program with arguments, in the current directory; sets E2E_PID.
e2e_start() {
    local program=$1
    shift
    local binary="$DADODEZ_BIN/$program"
    [ -x "$binary" ] || e2e_fail "$binary is not built"
    "$binary" "$@" >"$E2E_DIR/$program.log" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
    e2e_log "started $program $* (pid $E2E_PID)"
}

# The id of a visible window of process pid whose title matches the extended regular
# expression. (xdotool's own --name also matches other names of a window, such as its icon
# name, which Qt sets to the application's name.)
find_window() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" --name '.'); do
        if [[ "$(xdotool getwindowname "$id")" =~ $2 ]]; then
            printf '%s\n' "$id"
            return 0
        fi
    done
    return 1
}

# Prints the window id once a visible window of pid with a matching title exists.
e2e_wait_window() {
    local pid=$1 pattern=$2 id
    e2e_poll find_window "$pid" "$pattern" >/dev/null ||
        e2e_fail "no window of pid $pid titled like '$pattern'"
    id=$(find_window "$pid" "$pattern")
    printf '%s\n' "$id"
}

e2e_window_title() { xdotool getwindowname "$1"; }

# Activates the window and presses key combinations (xdotool names: alt+F4, ctrl+s, Return).
# The keys go through the X server as real presses, so the window manager's own bindings
# (Alt+F4) see them too.
e2e_keys() {
    local window=$1
    shift
    e2e_focus "$window"
    xdotool key --clearmodifiers --delay 50 "$@"
}

window_is_active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }

# Activates a window and waits until the window manager reports it active, so that keys
# (and the window manager's own bindings such as Alt+F4) reach it; on a busy machine the
# activation can lag behind the request. A window that stays inactive (a modal box of the
# program holds the focus) is left as it is after a few seconds.
e2e_focus() {
    local window=$1 deadline=$((SECONDS + 5))
    until window_is_active "$window"; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            e2e_log "window $window is not active; sending anyway"
            return 0
        fi
        timeout 2 xdotool windowactivate --sync "$window" 2>/dev/null || true
        sleep 0.1
    done
}

# Types text into the focused widget of the window.
e2e_type() {
    local window=$1
    shift
    e2e_focus "$window"
    xdotool type --clearmodifiers --delay 20 "$*"
}

# Takes an ended process off the list the cleanup stops. Only that one: the display and the
# window manager stay on the list, or they would outlive the journey.
e2e_forget_pid() {
    local i
    for i in "${!E2E_PIDS[@]}"; do
        [ "${E2E_PIDS[$i]}" = "$1" ] && unset 'E2E_PIDS[i]'
    done
    E2E_PIDS=("${E2E_PIDS[@]}")
}

# Waits for a started process to end and checks its exit status (default 0).
e2e_wait_exit() {
    local pid=$1 expected=${2:-0} status=0
    process_gone() { ! kill -0 "$pid"; }
    e2e_poll process_gone || e2e_fail "pid $pid did not end"
    wait "$pid" || status=$?
    e2e_forget_pid "$pid"
    [ "$status" -eq "$expected" ] || e2e_fail "pid $pid ended with status $status, expected $expected"
}

e2e_screenshot() {
    local name=$1
    import -window root "$E2E_DIR/$name" || e2e_fail "screenshot failed"
    printf '%s\n' "$E2E_DIR/$name"
}

# Checks that a file holds exactly the given bytes (printf-style escapes allowed).
e2e_expect_bytes() {
    local file=$1 expected=$2
    [ -f "$file" ] || e2e_fail "$file does not exist"
    if ! cmp -s "$file" <(printf "$expected"); then
        e2e_log "expected: $(printf "$expected" | od -c | head -n 5)"
        e2e_log "actual:   $(od -c "$file" | head -n 5)"
        e2e_fail "$file does not hold the expected bytes"
    fi
}

e2e_expect_eq() {
    [ "$1" = "$2" ] || e2e_fail "${3:-value}: expected '$2', got '$1'"
}

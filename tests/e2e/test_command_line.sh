#!/usr/bin/env bash
# The command line of both programs: --help and --version answer without a display and exit 0,
# an unknown option is refused, file names open as documents (padmulti: each in a window of
# its own), and a name that starts with a dash is taken after "--".
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

# No display and no platform chosen: --help and --version must not need one.
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

for program in padmulti padsingle; do
    binary="$DADODEZ_BIN/$program"
    case $program in padmulti) version=1.1 ;; padsingle) version=1.0 ;; esac
    for option in --version -v; do
        out=$(no_display "$binary" "$option") || e2e_fail "$program $option exited with $?"
        e2e_expect_eq "$out" "$program $version" "$program $option"
    done
    for option in --help -h; do
        out=$(no_display "$binary" "$option") || e2e_fail "$program $option exited with $?"
        [[ "$out" == "Usage: $program "* ]] || e2e_fail "$program $option printed: $out"
        [[ "$out" == *"--version"* && "$out" == *" --  "* ]] || e2e_fail "$program $option lacks options: $out"
    done
    # Qt's own options stay Qt's: -platform is taken before ours are read.
    out=$(no_display "$binary" -platform offscreen --version) || e2e_fail "$program -platform ... --version"
    e2e_expect_eq "$out" "$program $version" "$program with -platform"
    # An option neither Qt's nor ours: refused with a hint, nothing started.
    status=0
    err=$(no_display "$binary" -platform offscreen --frobnicate 2>&1 >/dev/null) || status=$?
    e2e_expect_eq "$status" 2 "$program --frobnicate status"
    [[ "$err" == *"unknown option '--frobnicate'"* && "$err" == *"--help"* ]] ||
        e2e_fail "$program --frobnicate said: $err"
done

cd "$E2E_DIR"
printf 'dash\n' >./-dash.txt
printf 'one\n' >one.txt
printf 'two\n' >two.txt

# After "--" a dashed name is a file: padsingle's caption names it.
e2e_start padsingle -- -dash.txt
win=$(e2e_wait_window "$E2E_PID" '^-dash\.txt - Tevrin Dadodez$')
e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"

# padmulti: the first file is the start-up document, the dashed one after "--" opens in a
# second window and is the active one (its caption beside the frame's in the title bar).
e2e_start padmulti one.txt -- -dash.txt
win=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
title_names() { [[ "$(e2e_window_title "$win")" == *"$1"* ]]; }
e2e_poll title_names "-dash.txt" || e2e_fail "title is '$(e2e_window_title "$win")'"
# The other document window holds one.txt.
e2e_keys "$win" ctrl+F6
e2e_poll title_names "one.txt" || e2e_fail "after Ctrl+F6 the title is '$(e2e_window_title "$win")'"
e2e_keys "$win" alt+F4
e2e_wait_exit "$E2E_PID"

# Only read.
e2e_expect_bytes ./-dash.txt 'dash\n'
e2e_expect_bytes one.txt 'one\n'

#!/usr/bin/env bash
# Kills padmulti with SIGKILL at random moments while it saves a large file, many times, on
# both ways a save can go: the ordinary one (a temporary file renamed over the document) and
# the one in place (a folder the user may not create files in). After every kill the file
# holds the whole old or the whole new contents, at once on the ordinary path; a kill in the
# middle of a save in place may leave it cut, and then the next start finishes the save (or
# undoes it), says which, and leaves the file whole and no copy behind. After the next save no
# temporary file of ours is left.
#
# E2E_KILLS sets the number of kills on the ordinary path (default 32), E2E_INPLACE_KILLS on
# the one in place (default 50).
. "$(dirname "$0")/lib/harness.sh"
e2e_require setpriv sha256sum base64
e2e_begin

RENAME_KILLS=${E2E_KILLS:-32}
INPLACE_KILLS=${E2E_INPLACE_KILLS:-50}
sum() { sha256sum "$1" | cut -d' ' -f1; }

# The program runs as an ordinary user, so that a folder's permissions bind it: as root,
# nobody; otherwise the current user. Its home, runtime folder and presets are its own.
if [ "$(id -u)" -eq 0 ]; then
    RUN_AS=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    OWNER=nobody:nogroup
else
    RUN_AS=()
    OWNER=$(id -un):$(id -gn)
fi
chmod 711 "$E2E_DIR"
USER_HOME="$E2E_DIR/user"
mkdir -p "$USER_HOME/runtime"
chmod 700 "$USER_HOME/runtime"
touch "$USER_HOME/presets.dat"
chown -R "$OWNER" "$USER_HOME"
CACHE="$USER_HOME/.cache/dadodez"

# Every start has a state folder of its own: a start killed after typing leaves a record of
# its unsaved edits there, which the next start would offer back in a question of its own.
STARTS=0
start_padmulti() {
    STARTS=$((STARTS + 1))
    env HOME="$USER_HOME" XDG_CONFIG_HOME="$USER_HOME/.config" XDG_CACHE_HOME="$USER_HOME/.cache" \
        XDG_STATE_HOME="$USER_HOME/state/$STARTS" \
        XDG_RUNTIME_DIR="$USER_HOME/runtime" DADODEZ_PRESETS="$USER_HOME/presets.dat" \
        "${RUN_AS[@]}" "$DADODEZ_BIN/padmulti" "$@" >>"$E2E_DIR/padmulti.log" 2>&1 &
    E2E_PID=$!
    E2E_PIDS+=("$E2E_PID")
}

forget_pid() {
    wait "$1" 2>/dev/null || true
    e2e_forget_pid "$1"
}

temps_of() { compgen -G "$(dirname "$1")/.$(basename "$1").dadodez-save-*" || true; }
copies() { compgen -G "$CACHE/*.old" || true; }

# One path: folder, file, and whether a save there goes in place.
run_path() {
    local label=$1 folder=$2 inplace=$3 kills=$4
    local file="$folder/doc.txt" k old new frame killer after
    local whole_old=0 whole_new=0 finished=0 undone=0 temps_left=0 hit_save=0
    # Text with CR LF line ends, which load and save keep as they are: 5 MB, or 9 MB in place,
    # so that the file's own write lasts long enough to be cut (the first document takes
    # typing up to 9,999,999 characters).
    local bytes=3800000
    [ "$inplace" = 1 ] && bytes=6800000
    head -c "$bytes" /dev/urandom | base64 -w 76 | sed 's/$/\r/' >"$file"
    chmod 666 "$file"
    chown "$OWNER" "$file"
    # Root is kept out of the folder by its owner; the user by the folder's write bit.
    [ "$inplace" = 1 ] && [ "$(id -u)" -ne 0 ] && chmod 555 "$folder"
    for ((k = 1; k <= kills; k++)); do
        old=$(sum "$file")
        # The typed letter goes in at the caret, at the start of the text.
        new=$( { printf x; cat "$file"; } | sha256sum | cut -d' ' -f1)
        start_padmulti "$file"
        frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
        e2e_type "$frame" x
        rm -f "$E2E_DIR/seen"
        # Watch for the save to show itself (its temporary file; in place, the description of
        # the save, the last thing written before the file itself) from before the key is
        # pressed, then kill at a random moment within the next few tens of milliseconds (in
        # place: the few milliseconds the file's own write takes, mostly); a save not seen
        # within 3 s is killed anyway.
        (
            # A tight loop without a process per round, so a save of a few tens of
            # milliseconds is not missed on a busy machine.
            shopt -s nullglob
            deadline=$((SECONDS + 3))
            while [ "$SECONDS" -lt "$deadline" ]; do
                if [ "$inplace" = 1 ]; then set -- "$CACHE"/*.info; else set -- "$folder"/.doc.txt.dadodez-save-*; fi
                if [ $# -gt 0 ]; then
                    echo seen >"$E2E_DIR/seen"
                    break
                fi
            done
            if [ "$inplace" = 1 ] && [ $((RANDOM % 2)) -eq 0 ]; then
                : # at once
            elif [ "$inplace" = 1 ]; then
                sleep "$(printf '0.%03d' $((RANDOM % 20)))"
            else
                sleep "$(printf '0.%03d' $((RANDOM % 60)))"
            fi
            kill -KILL "$E2E_PID" 2>/dev/null || true
        ) &
        killer=$!
        e2e_keys "$frame" ctrl+s
        wait "$killer" || true
        [ -f "$E2E_DIR/seen" ] && hit_save=$((hit_save + 1))
        kill -KILL "$E2E_PID" 2>/dev/null || true
        forget_pid "$E2E_PID"

        now=$(sum "$file")
        if [ "$now" = "$old" ]; then
            whole_old=$((whole_old + 1))
        elif [ "$now" = "$new" ]; then
            whole_new=$((whole_new + 1))
        else
            [ "$inplace" = 1 ] || e2e_fail "$label kill $k: the file is neither the old nor the new one"
            # Cut in the middle of a save in place: the next start settles it before anything
            # else and says what it did.
            [ "$(copies | grep -c .)" = 1 ] || e2e_fail "$label kill $k: no single record of the save ($(copies))"
            start_padmulti
            box=$(e2e_wait_window "$E2E_PID" '^Tevrin Dadodez$')
            e2e_screenshot "interrupted-$label-$k.png" >/dev/null
            e2e_keys "$box" Return
            kill -KILL "$E2E_PID" 2>/dev/null || true
            forget_pid "$E2E_PID"
            after=$(sum "$file")
            if [ "$after" = "$new" ]; then
                finished=$((finished + 1))
            elif [ "$after" = "$old" ]; then
                undone=$((undone + 1))
            else
                e2e_fail "$label kill $k: after the next start the file is still neither the old nor the new one"
            fi
            [ -z "$(copies)" ] || e2e_fail "$label kill $k: the settled save left copies ($(copies))"
        fi
        [ -z "$(temps_of "$file")" ] || temps_left=$((temps_left + 1))
    done

    # The next save, left to finish, removes what the killed ones left behind.
    # The file's sum before the save, so a save that finishes at once is still seen.
    local last
    last=$(sum "$file")
    start_padmulti "$file"
    frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
    e2e_type "$frame" x
    e2e_keys "$frame" ctrl+s
    saved_clean() { [ -z "$(temps_of "$file")" ] && [ -z "$(copies)" ] && [ "$(sum "$file")" != "$last" ]; }
    e2e_poll saved_clean || e2e_fail "$label: after the next save: temporary files '$(temps_of "$file")', copies '$(copies)'"
    kill -KILL "$E2E_PID" 2>/dev/null || true
    forget_pid "$E2E_PID"
    e2e_log "$label: $kills kills ($hit_save seen saving): $whole_old whole old, $whole_new whole new;" \
        "cut in place and settled at the next start: $finished finished, $undone undone;" \
        "temporary files left by $temps_left, none after the next save"
}

# The ordinary path: a folder the program may write in.
mkdir -p "$E2E_DIR/open"
chown "$OWNER" "$E2E_DIR/open"
run_path rename "$E2E_DIR/open" 0 "$RENAME_KILLS"

# In place: the folder belongs to someone else (root, or the user with the write bit off).
mkdir -p "$E2E_DIR/locked"
chmod 755 "$E2E_DIR/locked"
run_path inplace "$E2E_DIR/locked" 1 "$INPLACE_KILLS"
chmod 755 "$E2E_DIR/locked" # so the harness can clean up

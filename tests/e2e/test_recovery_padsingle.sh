#!/usr/bin/env bash
# padsingle keeps a snapshot of its unsaved text: killed with SIGKILL after typing, the next
# start offers it back (here in Russian, as the presets say) and Recover puts the text in
# place of the untitled one, modified, so closing asks the save question; the saved file holds
# the recovered text, and a normal exit leaves no record.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

export XDG_STATE_HOME="$E2E_DIR/state"
RECOVERY="$XDG_STATE_HOME/dadodez/recovery"
printf '0\r\n16777215\r\n12\r\nTimes New Roman\r\nrussian\r\n' >"$DADODEZ_PRESETS"
cd "$E2E_DIR"
records() { compgen -G "$RECOVERY/*.journal" || true; }
leftovers() { compgen -G "$RECOVERY/*" || true; }
has_records() { [ -n "$(records)" ]; }

e2e_start padsingle
win=$(e2e_wait_window "$E2E_PID" '^untitled - Tevrin Dadodez$')
e2e_type "$win" "kept text"
e2e_poll has_records || e2e_fail "no record of the typing"
sleep 2
kill -KILL "$E2E_PID"
wait "$E2E_PID" 2>/dev/null || true
e2e_forget_pid "$E2E_PID"

e2e_start padsingle
win=$(e2e_wait_window "$E2E_PID" '^untitled - Tevrin Dadodez$')
question=$(e2e_wait_window "$E2E_PID" '^Восстановление несохранённой работы$')
e2e_screenshot recovery_question_ru.png >/dev/null
e2e_keys "$question" Return # Восстановить, the default
gone() { ! find_window "$E2E_PID" '^Восстановление' >/dev/null; }
e2e_poll gone || e2e_fail "the question stayed"

# Recovered and modified: closing asks the save question; Yes asks for a name.
e2e_keys "$win" alt+F4
confirm=$(e2e_wait_window "$E2E_PID" '^Confirm$')
e2e_keys "$confirm" Return
dialog=$(e2e_wait_window "$E2E_PID" '^Save As$')
e2e_type "$dialog" "$E2E_DIR/kept.rtf"
e2e_keys "$dialog" Return
e2e_wait_exit "$E2E_PID"
dump=$("$DADODEZ_BIN/rtf_dump" "$E2E_DIR/kept.rtf") || e2e_fail "rtf_dump failed"
[ "$(sed -n 1p <<<"$dump")" = "kept text" ] || e2e_fail "kept.rtf holds: $dump"
[ -z "$(leftovers)" ] || e2e_fail "a normal exit left: $(leftovers)"

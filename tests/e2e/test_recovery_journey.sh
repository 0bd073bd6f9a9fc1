#!/usr/bin/env bash
# Unsaved work survives a kill: padmulti is killed with SIGKILL while two documents are
# modified (one loaded from a file, one untitled); the next start offers them back, Recover
# brings both texts back, modified, and the file on disk is untouched until the user saves.
# Discard leaves no record, Later keeps them for the next start, and a normal exit leaves none.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

# The harness gives the journey a home of its own; the state folder is made private too.
export XDG_STATE_HOME="$E2E_DIR/state"
RECOVERY="$XDG_STATE_HOME/dadodez/recovery"
cd "$E2E_DIR"
printf 'line one\r\nline two' >doc.txt
cp doc.txt doc.orig

records() { compgen -G "$RECOVERY/*.journal" || true; }
leftovers() { compgen -G "$RECOVERY/*" || true; }
has_records() { [ -n "$(records)" ]; }
no_records() { [ -z "$(records)" ]; }
killed() {
    kill -KILL "$1"
    wait "$1" 2>/dev/null || true
    e2e_forget_pid "$1"
}
question_up() { find_window "$E2E_PID" '^(Recover unsaved work|Восстановление несохранённой работы)$' >/dev/null; }
no_question() { ! question_up; }

# --- two modified documents, then a kill -----------------------------------------------------
e2e_start padmulti doc.txt
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
title_has() { [[ "$(e2e_window_title "$frame")" == *"$1"* ]]; }
e2e_poll title_has doc.txt || e2e_fail "title is '$(e2e_window_title "$frame")'"
e2e_type "$frame" "ABC"
e2e_keys "$frame" ctrl+n
e2e_poll title_has untitled || e2e_fail "no new document: '$(e2e_window_title "$frame")'"
e2e_type "$frame" "fresh text"
sleep 3
[ "$(records | wc -l)" -eq 2 ] || e2e_fail "expected two records, found: $(leftovers)"
e2e_expect_eq "$(stat -c %a "$RECOVERY")" 700 "recovery folder mode"
# Our own files are private, the base of doc.txt too: a copy of it as it was loaded, inside
# the private folder.
for f in $(leftovers); do
    e2e_expect_eq "$(stat -c %a "$f")" 600 "mode of $f"
done
cmp -s "$(compgen -G "$RECOVERY/*.base")" doc.orig || e2e_fail "the base of doc.txt is not its copy: $(leftovers)"
killed "$E2E_PID"
cmp -s doc.txt doc.orig || e2e_fail "the kill changed doc.txt"

# --- start again: the question, Recover ----------------------------------------------------
e2e_start padmulti
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
e2e_poll question_up || e2e_fail "no recovery question"
question=$(find_window "$E2E_PID" '^Recover unsaved work$')
e2e_screenshot recovery_question.png >/dev/null
e2e_keys "$question" alt+r
e2e_poll no_question || e2e_fail "the question stayed"
cmp -s doc.txt doc.orig || e2e_fail "recovering wrote to doc.txt"

# Both recovered documents are modified: closing asks about each, most recent first (the
# untitled one, which Save as puts in a file of its own, then doc.txt, saved in place).
e2e_keys "$frame" alt+F4
confirm=$(e2e_wait_window "$E2E_PID" '^Confirm$')
e2e_keys "$confirm" Return
dialog=$(e2e_wait_window "$E2E_PID" '^Save As$')
e2e_type "$dialog" "$E2E_DIR/fresh.txt"
e2e_keys "$dialog" Return
confirm_gone() { ! find_window "$E2E_PID" '^(Confirm|Save As)$' >/dev/null; }
second_confirm() { find_window "$E2E_PID" '^Confirm$' >/dev/null; }
e2e_poll second_confirm || e2e_fail "no question about the second recovered document"
confirm=$(find_window "$E2E_PID" '^Confirm$')
e2e_keys "$confirm" Return
e2e_wait_exit "$E2E_PID"
e2e_expect_bytes "$E2E_DIR/fresh.txt" 'fresh text'
e2e_expect_bytes "$E2E_DIR/doc.txt" 'ABCline one\r\nline two'
[ -z "$(leftovers)" ] || e2e_fail "a normal exit left: $(leftovers)"

# --- Later keeps the record, Discard removes it ---------------------------------------------
e2e_start padmulti
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
e2e_type "$frame" "discard me"
e2e_poll has_records || e2e_fail "no record of the typing"
sleep 2
killed "$E2E_PID"

e2e_start padmulti
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
e2e_poll question_up || e2e_fail "no recovery question"
question=$(find_window "$E2E_PID" '^Recover unsaved work$')
e2e_keys "$question" Escape # Later
e2e_poll no_question || e2e_fail "the question stayed"
e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"
[ "$(records | wc -l)" -eq 1 ] || e2e_fail "Later did not keep the record: $(leftovers)"

e2e_start padmulti
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
e2e_poll question_up || e2e_fail "no recovery question after Later"
question=$(find_window "$E2E_PID" '^Recover unsaved work$')
e2e_keys "$question" alt+d
e2e_poll no_question || e2e_fail "the question stayed"
# The question's window goes before the records do.
e2e_poll no_records || e2e_fail "Discard left: $(leftovers)"
e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"
[ -z "$(leftovers)" ] || e2e_fail "left after Discard and exit: $(leftovers)"

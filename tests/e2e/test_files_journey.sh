#!/usr/bin/env bash
# Create a document, type, Save as through the real file dialog and check the file's bytes;
# open it again, replace a word through the real Replace dialog, save and check again.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

cd "$E2E_DIR"
e2e_start padmulti
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
title_has() { [[ "$(e2e_window_title "$frame")" == *"$1"* ]]; }
e2e_poll title_has untitled || e2e_fail "title is '$(e2e_window_title "$frame")'"

# Type two lines into the untitled document and save it: Save asks for a name.
e2e_type "$frame" "hello world"
e2e_keys "$frame" Return
e2e_type "$frame" "second line"
e2e_keys "$frame" ctrl+s
dialog=$(e2e_wait_window "$E2E_PID" '^Save As$')
# No extension typed: ".txt" is added.
e2e_type "$dialog" "$E2E_DIR/journey"
e2e_keys "$dialog" Return
e2e_poll title_has journey.txt || e2e_fail "title after Save as is '$(e2e_window_title "$frame")'"
e2e_expect_bytes "$E2E_DIR/journey.txt" 'hello world\r\nsecond line'

# Open the file again in a second window and replace a word in it.
e2e_keys "$frame" ctrl+o
dialog=$(e2e_wait_window "$E2E_PID" '^Open$')
e2e_type "$dialog" "$E2E_DIR/journey.txt"
e2e_keys "$dialog" Return
opened() { ! find_window "$E2E_PID" '^Open$' >/dev/null; }
e2e_poll opened || e2e_fail "the open dialog stayed"
e2e_keys "$frame" ctrl+h
replace=$(e2e_wait_window "$E2E_PID" '^Replace$')
e2e_type "$replace" "world"
e2e_keys "$replace" Tab
e2e_type "$replace" "there"
e2e_keys "$replace" alt+a Escape
e2e_keys "$frame" ctrl+s
saved() { cmp -s "$E2E_DIR/journey.txt" <(printf 'hello there\r\nsecond line'); }
e2e_poll saved || e2e_expect_bytes "$E2E_DIR/journey.txt" 'hello there\r\nsecond line'

# Both documents are saved: the program ends without a question.
e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"

#!/usr/bin/env bash
# The text areas' desktop behaviour under X11, where the primary selection exists: the GUI test
# program tst_text_area_desktop on Xvfb, every case run and none skipped.
. "$(dirname "$0")/lib/harness.sh"
e2e_begin

program="$DADODEZ_BIN/tst_text_area_desktop"
[ -x "$program" ] || e2e_fail "$program is not built"
log="$E2E_DIR/tst_text_area_desktop.log"
status=0
QT_QPA_PLATFORM=xcb "$program" >"$log" 2>&1 || status=$?
cat "$log" >&2
[ "$status" -eq 0 ] || e2e_fail "tst_text_area_desktop failed under X11 (status $status)"
! grep -q '^SKIP' "$log" || e2e_fail "cases were skipped under X11"
grep -q '^PASS   : TextAreaDesktopTest::PrimarySelectionAndMiddleClick(plain)' "$log" ||
    e2e_fail "the primary selection cases did not run"

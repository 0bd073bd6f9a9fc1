#!/usr/bin/env bash
# Print a small document through the real print dialog to "Print to File" (the only printer
# of a machine without one, and so the default) and read the PDF back: the job named after
# the document, every line in order, a line wider than the page continued at the left edge, a
# form feed starting a new page, and full pages holding as many lines as the page-end rule
# allows. One page is rendered to a picture (kept with E2E_KEEP=1). Then Printer setup
# chooses another file and landscape paper, and the next job prints on them.
. "$(dirname "$0")/lib/harness.sh"
e2e_require pdftotext pdftoppm pdfinfo convert
e2e_begin

lines=150
digits=$(printf '0123456789%.0s' $(seq 1 40)) # 400 characters: several printed lines
doc="$E2E_DIR/print me.txt"
{
    for i in $(seq 1 "$lines"); do printf 'line %d\r\n' "$i"; done
    printf '%s\r\n' "$digits"
    printf 'before\fafter\r\nend\r\n'
} >"$doc"

# Red text on a yellow background: the text prints in its colour, the background not at all.
printf '255\r\n65535\r\n12\r\nTimes New Roman\r\nenglish\r\n' >"$DADODEZ_PRESETS"

e2e_start padmulti "$doc"
frame=$(e2e_wait_window "$E2E_PID" 'Tevrin Zezaze')
title_shows_document() { [[ "$(e2e_window_title "$frame")" == *"print me.txt"* ]]; }
e2e_poll title_shows_document || e2e_fail "title is '$(e2e_window_title "$frame")'"

e2e_keys "$frame" ctrl+p
dialog=$(e2e_wait_window "$E2E_PID" '^Print')
sleep 0.5
e2e_screenshot print-dialog.png >/dev/null
# The dialog offers "Print to File" writing to ~/print.pdf; Return prints.
e2e_keys "$dialog" Return
pdf="$HOME/print.pdf"
pdf_complete() { [ -s "$pdf" ] && tail -c 16 "$pdf" | grep -q '%%EOF'; }
e2e_poll pdf_complete || e2e_fail "no complete $pdf"

pdftotext -layout "$pdf" "$E2E_DIR/print.txt" || e2e_fail "pdftotext cannot read $pdf"
e2e_expect_eq "$(pdfinfo "$pdf" | sed -n 's/^Title: *//p')" "print me.txt" "the job's title"
pdftoppm -r 50 -f 1 -l 1 -png "$pdf" "$E2E_DIR/page" || e2e_fail "pdftoppm cannot render $pdf"
share() { convert "$E2E_DIR/page-1.png" -fx "$1" -format '%[fx:mean]' info:; }
red=$(share 'r > 0.6 && g < 0.4 && b < 0.4')
yellow=$(share 'r > 0.6 && g > 0.6 && b < 0.4')
awk -v red="$red" -v yellow="$yellow" 'BEGIN { exit !(red > 0 && yellow == 0) }' ||
    e2e_fail "page 1 has $red of red and $yellow of yellow pixels (red text, no background)"

# The pages as lines of words: one line of text per printed line, pages separated by "@@".
pages=$(awk 'BEGIN { RS = "\f" } NR > 1 { print "@@" } { print }' "$E2E_DIR/print.txt" |
    sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' | grep -v '^$' || true)

# Every "line N" once, in order.
numbered=$(grep -E '^line [0-9]+$' <<<"$pages" | sed 's/^line //' | tr '\n' ' ')
e2e_expect_eq "$numbered" "$(seq 1 "$lines" | tr '\n' ' ')" "numbered lines in order"

# Pages 1 and 2 are full: they hold the same number of lines, more than one.
per_page=$(awk '/^@@$/ { print n; n = 0; next } { n++ }' <<<"$pages")
first=$(sed -n 1p <<<"$per_page")
second=$(sed -n 2p <<<"$per_page")
[ "$first" -gt 1 ] || e2e_fail "page 1 holds $first lines"
e2e_expect_eq "$second" "$first" "lines on page 2 (as on page 1)"
e2e_log "lines per page: $first"

# And page 1 ends where the page-end rule puts the break: a new page once y > H - 2h, with
# h the line advance and H the printable height (the page less its equal top and bottom
# margins, the top one being where line 1 starts), all read back from the PDF in points.
allowed=$(pdftotext -bbox -f 1 -l 1 "$pdf" - | awk -F'"' '
    /<page / { height = $4 }
    /<word / && n < 2 && $0 ~ />line</ { top[n++] = $4 }
    END {
        h = top[1] - top[0]; printable = height - 2 * top[0]
        print int((printable - 2 * h) / h) + 1
    }')
e2e_expect_eq "$first" "$allowed" "lines on page 1 by the page-end rule"

# The long line continues at the left edge over several printed lines, nothing lost.
pieces=$(grep -E '^[0-9]{2,}$' <<<"$pages")
e2e_expect_eq "$(tr -d '\n' <<<"$pieces")" "$digits" "the long line, its pieces joined"
[ "$(wc -l <<<"$pieces")" -gt 1 ] || e2e_fail "the long line was not continued"

# The form feed: "before" ends a page and "after" begins the next; "end" follows it.
e2e_expect_eq "$(grep -A3 '^before$' <<<"$pages" | tr '\n' ' ')" "before @@ after end " \
    "text around the form feed"

# Printer setup: another file and landscape paper, used by the next job.
e2e_keys "$frame" alt+f Down Down Down Down Return # Create, Open, Save, Save as, Printer setup
setup=$(e2e_wait_window "$E2E_PID" '^Printer setup$')
e2e_keys "$setup" alt+f ctrl+a
e2e_type "$setup" "$E2E_DIR/landscape.pdf"
e2e_keys "$setup" alt+l
sleep 0.5 # an access key clicks its button after a short animation
e2e_keys "$setup" Return
closed() { ! find_window "$E2E_PID" '^Printer setup$' >/dev/null; }
e2e_poll closed || e2e_fail "the printer setup form stayed"
e2e_keys "$frame" ctrl+p
dialog=$(e2e_wait_window "$E2E_PID" '^Print')
e2e_keys "$dialog" Return
pdf="$E2E_DIR/landscape.pdf"
e2e_poll pdf_complete || e2e_fail "no complete $pdf"
size=$(pdfinfo "$pdf" | sed -n 's/^Page size: *\([0-9.]*\) x \([0-9.]*\).*/\1 \2/p')
read -r width height <<<"$size"
[ "${width%.*}" -gt "${height%.*}" ] || e2e_fail "the page after Printer setup is $size, not landscape"

e2e_keys "$frame" alt+F4
e2e_wait_exit "$E2E_PID"

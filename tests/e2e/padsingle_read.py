#!/usr/bin/python3
"""Reads padsingle's text area through the accessibility bus: prints its text, then whether
the character at OFFSET shows bold ("bold" or "regular").

Usage:  /usr/bin/python3 padsingle_read.py PID OFFSET
"""
import sys

import atspi_read as A
from gi.repository import Atspi


def weight_is_bold(attributes):
    for key in ('weight', 'font-weight'):
        value = str(attributes.get(key, '')).lower()
        if value == 'bold' or (value.isdigit() and int(value) >= 600):
            return True
    return False


def main():
    pid, offset = int(sys.argv[1]), int(sys.argv[2])
    app = A.find_app(pid)
    memo = A.find(app, 'text', 'memo1', timeout=10)
    print(A.read_text(memo) or '')
    attributes, _, _ = Atspi.Text.get_attribute_run(memo, offset, True)
    print('bold' if weight_is_bold(attributes) else 'regular')
    print(attributes, file=sys.stderr)
    return 0


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/python3
"""padmulti as a screen reader sees it, through the accessibility bus.

Usage: a11y_padmulti.py PID DOCUMENT WINDOW
PID is a padmulti started on DOCUMENT, a file holding "first line\\nsecond line\\n", with
its window (X id WINDOW) active. Reads the window titles, the document's text area, the menus with their
enabled states and the status bar; follows typing through the text-changed and caret events;
sets the text through the editable-text interface and saves it; uses the go-to dialog without
a mouse. Anything that differs is a fault (exit status 1).
"""
import os
import re
import subprocess
import sys
import time
import warnings

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_read as A  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

# The boundary queries that Qt answers are the ones Atspi calls deprecated.
warnings.simplefilter('ignore', DeprecationWarning)


class Fault(Exception):
    pass


def log(msg):
    print('[a11y] ' + msg, file=sys.stderr, flush=True)


def check(ok, what):
    if not ok:
        raise Fault(what)


def pump(until, timeout=5.0):
    """Runs the event loop (which delivers bus events) until until() holds."""
    ctx = GLib.MainContext.default()
    end = time.monotonic() + timeout
    while True:
        while ctx.iteration(False):
            pass
        try:
            if until():
                return True
        except GLib.Error:
            pass
        if time.monotonic() >= end:
            return False
        time.sleep(0.02)


def is_editable_text(acc):
    return {'Text', 'EditableText'} <= A.interfaces(acc)


def text_area(app, name):
    return A.find(app, None, name, pred=is_editable_text, timeout=10)


def entries(menu):
    """The items of a menu-bar menu (Qt puts them in a popup menu below the bar's item)."""
    popups = [c for c in A.children(menu) if A.role(c) == 'popup menu']
    return A.children(popups[0]) if popups else []


def menu_items(menu):
    return [(A.name(i), 'enabled' in A.states(i)) for i in entries(menu)]


MENUS = [
    ('File', ['Create', 'Open', 'Save', 'Save as...', re.compile(r'^Printer [Ss]etup(\.\.\.)?$'),
              'Print', 'Exit']),
    ('Edit', ['Undo', 'Cut', 'Copy', 'Paste', 'Find', 'Replace', 'Go to...', 'Select all']),
    ('Format', ['Font', 'Word wrap', 'Text color']),
    ('View', ['Status bar', 'Background', 'Language', 'Fullscreen']),
    ('Help', ['About']),
]


def name_matches(got, want):
    return bool(want.search(got)) if isinstance(want, re.Pattern) else got == want


def find_menu(app):
    bars = A.find_all(app, 'menu bar')
    if not bars:
        return None, {}
    menus = {A.name(m): m for m in A.children(bars[0])}
    return bars[0], menus


def check_menus(app):
    bar, menus = find_menu(app)
    check(bar is not None and 'File' in menus, 'no main menu with a File menu')
    check([A.name(m) for m in A.children(bar)] == [m for m, _ in MENUS],
          'menu bar reads %r' % [A.name(m) for m in A.children(bar)])
    for title, want in MENUS:
        got = menu_items(menus[title])
        check('enabled' in A.states(menus[title]), '%s menu is disabled with a document open' % title)
        check(len(got) == len(want) and all(name_matches(g, w) for (g, _), w in zip(got, want)),
              '%s menu reads %r' % (title, [g for g, _ in got]))
        check(all(enabled for _, enabled in got),
              '%s menu has disabled items with a document open: %r' % (title, got))
    log('menus: %s' % '; '.join('%s: %s' % (t, ', '.join(A.name(i) for i in entries(menus[t])))
                                for t, _ in MENUS))
    return menus


def item(menus, title, name):
    for i in entries(menus[title]):
        if name_matches(A.name(i), name):
            return i
    raise Fault('no item %r in the %s menu' % (name, title))


def status_text(app):
    bars = A.find_all(app, 'status bar')
    check(bars, 'no status bar')
    texts = [A.name(a) for _, a in A.walk(bars[0]) if a is not bars[0] and A.name(a)]
    return texts[0] if texts else ''


def main(pid, doc, window):
    doc_name = os.path.basename(doc)
    app = A.find_app(pid, timeout=15)
    app.set_cache_mask(Atspi.Cache.NONE)  # states change under us: always ask the program

    # --- windows and the document's text area -------------------------------------------------
    frame = A.wait_for(lambda: next(w for w in A.children(app)
                                    if A.role(w) == 'frame' and doc_name in A.name(w)), timeout=10)
    log('windows: %r' % [(r, n) for r, n, _ in A.windows(app)])
    memo = text_area(app, doc_name)
    st = A.states(memo)
    log('text area: role %r, name %r, states %s' % (A.role(memo), A.name(memo), sorted(st)))
    check({'multi-line', 'editable', 'focusable'} <= st, 'text area states: %s' % sorted(st))
    check(A.read_text(memo) == 'first line\r\nsecond line\r\n',
          'text area reads %r' % A.read_text(memo))
    check(memo.get_character_count() == 25, 'character count %d' % memo.get_character_count())
    line = memo.get_text_at_offset(13, Atspi.TextBoundaryType.LINE_START)
    check((line.content, line.start_offset, line.end_offset) == ('second line\r\n', 12, 25),
          'line at 13: %r %d %d' % (line.content, line.start_offset, line.end_offset))

    menus = check_menus(app)
    # Reachable by keyboard: the access key opens the menu with its first item focused.
    subprocess.run(['xdotool', 'key', 'alt+f'], check=True)
    popup = lambda: [c for c in A.children(menus['File']) if A.role(c) == 'popup menu'][0]  # noqa: E731
    check(pump(lambda: 'showing' in A.states(popup()), 5), 'Alt+F did not open the File menu')
    check(pump(lambda: 'focused' in A.states(entries(menus['File'])[0]), 5),
          'Alt+F left Create without the focus')
    subprocess.run(['xdotool', 'key', 'Escape', 'Escape'], check=True)
    check(pump(lambda: 'showing' not in A.states(popup()), 5), 'Escape left the File menu open')

    status = A.wait_for(lambda: status_text(app) or None, timeout=5)
    log('status bar: %r' % status)
    check(re.search(r' Total strings: 2; String: 1; Column: 1 {5}df$', status),
          'status bar reads %r' % status)

    # --- typing is followed: inserted text and caret moves reach the bus ----------------------
    events = []

    def on_event(ev):
        data = ev.any_data if isinstance(ev.any_data, str) else None
        events.append((ev.type, ev.detail1, data))

    listener = Atspi.EventListener.new(on_event)
    for kind in ('object:text-changed:insert', 'object:text-changed:delete',
                 'object:text-caret-moved', 'object:text-selection-changed'):
        listener.register(kind)
    # The program learns asynchronously who listens to what; the kind registered last showing
    # up means it knows about all of them.
    selection_seen = lambda: any(e[0] == 'object:text-selection-changed' for e in events)  # noqa: E731
    for width in range(1, 40):
        memo.set_selection(0, 0, width)
        if pump(selection_seen, 0.25):
            break
    check(selection_seen(), 'no selection events reach the bus')
    check(A.do_action(memo, 'SetFocus'), 'SetFocus refused')
    check(pump(lambda: 'focused' in A.states(memo), 5), 'the text area did not take the focus')
    memo.set_caret_offset(0)
    pump(lambda: memo.get_caret_offset() == 0, 2)
    del events[:]
    subprocess.run(['xdotool', 'type', '--delay', '40', 'Hi'], check=True)
    want = [('object:text-changed:insert', 0, 'H'), ('object:text-changed:insert', 1, 'i')]
    check(pump(lambda: [e for e in events if e[0].endswith('insert')] == want, 5),
          'typing "Hi" reported %r' % events)
    check(pump(lambda: ('object:text-caret-moved', 2, None) in events, 5),
          'no caret move to 2 in %r' % events)
    check(A.read_text(memo).startswith('Hifirst line\r\n'), 'after typing: %r' % A.read_text(memo))
    subprocess.run(['xdotool', 'key', 'BackSpace'], check=True)
    check(pump(lambda: ('object:text-changed:delete', 1, 'i') in events, 5),
          'Backspace reported %r' % events)
    log('typing followed: %r' % events)

    # --- selection and caret set from outside --------------------------------------------------
    del events[:]
    check(memo.set_selection(0, 3, 8), 'SetSelection refused')
    sel = memo.get_selection(0)
    check((sel.start_offset, sel.end_offset) == (3, 8), 'selection %d-%d' % (sel.start_offset, sel.end_offset))
    check(pump(lambda: any(e[0] == 'object:text-selection-changed' for e in events), 5),
          'no selection event in %r' % events)
    memo.set_caret_offset(13)
    check(memo.get_caret_offset() == 13 and memo.get_n_selections() == 0, 'caret not set to 13')

    # --- editable text: set, insert, delete; then save ------------------------------------------
    check(A.set_text(memo, 'new text\nline two'), 'SetTextContents refused')
    check(memo.insert_text(memo.get_character_count(), '!', 1), 'InsertText refused')
    check(memo.delete_text(0, 4), 'DeleteText refused')
    check(memo.insert_text(0, 'new ', 4), 'InsertText refused')
    expected = 'new text\r\nline two!'
    check(A.read_text(memo) == expected, 'after editing: %r' % A.read_text(memo))
    A.do_action_nowait(item(menus, 'File', 'Save'))
    saved = lambda: open(doc, 'rb').read() == expected.encode()  # noqa: E731
    check(pump(saved, 5), 'File > Save wrote %r' % open(doc, 'rb').read())
    log('saved through File > Save: %r' % open(doc, 'rb').read())

    # --- the go-to dialog without a mouse ------------------------------------------------------
    A.do_action_nowait(item(menus, 'Edit', 'Go to...'))
    dialog = A.wait_for(lambda: next(w for w in A.children(app) if A.name(w) == 'Go to string'
                                     and 'showing' in A.states(w)), timeout=5)
    field = A.find(dialog, None, None, pred=is_editable_text)
    check(A.name(field) == 'Enter string number', 'go-to field is named %r' % A.name(field))
    check(A.set_text(field, '2'), 'go-to field refused its text')
    A.do_action_nowait(A.find(dialog, 'push button', 'Ok'), 'Press')
    check(pump(lambda: memo.get_caret_offset() == 10, 5),
          'Go to 2 left the caret at %d' % memo.get_caret_offset())
    log('go-to dialog: field %r, caret at line 2' % A.name(field))

    # --- Find by keyboard: its field is named by its label and has the focus; Escape leaves -----
    subprocess.run(['xdotool', 'windowactivate', '--sync', window], check=True)
    A.do_action(memo, 'SetFocus')
    subprocess.run(['xdotool', 'key', 'ctrl+f'], check=True)
    find = A.wait_for(lambda: next(w for w in A.children(app) if A.name(w) == 'Find'
                                   and 'showing' in A.states(w)), timeout=5)
    field = A.find(find, None, None, pred=is_editable_text)
    check(A.name(field) == 'Find what:', 'find field is named %r' % A.name(field))
    check(pump(lambda: 'focused' in A.states(field), 5), 'the find field lacks the focus')
    subprocess.run(['xdotool', 'key', 'Escape'], check=True)
    check(pump(lambda: 'showing' not in A.states(find), 5), 'Escape left Find open')
    log('find dialog: field %r focused, closed by Escape' % A.name(field))

    # --- with no document open the document commands are disabled ------------------------------
    subprocess.run(['xdotool', 'windowactivate', '--sync', window], check=True)
    A.do_action(memo, 'SetFocus')
    closed = lambda: not A.find_all(app, None, doc_name, pred=is_editable_text)  # noqa: E731
    subprocess.run(['xdotool', 'key', 'ctrl+F4'], check=True)
    check(pump(closed, 5), 'Ctrl+F4 did not close the document window')
    _, menus = find_menu(app)
    off = lambda: 'enabled' not in A.states(item(menus, 'File', 'Save'))  # noqa: E731
    check(pump(off, 5), 'Save stays enabled with no document')
    for title, enabled in (('Edit', False), ('Format', False), ('File', True), ('View', True)):
        check(('enabled' in A.states(menus[title])) == enabled,
              '%s menu enabled=%s with no document' % (title, not enabled))
    check('enabled' in A.states(item(menus, 'File', 'Create')), 'Create disabled')
    check('enabled' not in A.states(item(menus, 'View', 'Background')), 'Background enabled')
    log('no document: Save, Edit, Format and Background disabled')
    # A new document's text area is named after it and takes the keyboard.
    subprocess.run(['xdotool', 'key', 'ctrl+n'], check=True)
    fresh = text_area(app, 'untitled')
    check(pump(lambda: 'focused' in A.states(fresh), 5), 'the new document lacks the focus')
    check(A.read_text(fresh) == '', 'a new document reads %r' % A.read_text(fresh))
    check(pump(lambda: 'enabled' in A.states(item(menus, 'File', 'Save')), 5),
          'Save stays disabled with a new document')
    listener.deregister('object:text-changed:insert')


if __name__ == '__main__':
    try:
        main(int(sys.argv[1]), sys.argv[2], sys.argv[3])
    except (Fault, LookupError, TimeoutError, GLib.Error) as e:
        log('FAULT: %s' % e)
        sys.exit(1)
    log('all checks passed')

#include "platform/text/rich/TRichEdit.h"
#include "platform/text/CaseFold.h"

#include "platform/base/Errors.h"
#include "platform/text/rich/RichLineIndex.h"
#include "platform/text/rich/RichPaste.h"
#include "platform/text/rich/RichReplace.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWheelEvent>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace dz {

// Changes the program makes to the area's content or look, which do not count as the
// user's edits (Modified stays as it was).
class TRichEdit::Programmatic {
public:
    explicit Programmatic(TRichEdit& edit) : edit_(edit) { ++edit_.programmatic_; }
    ~Programmatic() { --edit_.programmatic_; }

private:
    TRichEdit& edit_;
};

namespace {

// How long one slice of background line counting may keep the event loop.
constexpr int SliceMs = 20;

// The first text position of a block: each block before it ends in CR LF.
int StartOf(const QTextBlock& block) { return block.position() + block.blockNumber(); }

// The block holding text position pos (a position inside a line end belongs to the line it
// ends).
QTextBlock BlockAt(const QTextDocument* document, int pos) {
    const int last = document->characterCount() - 1;
    // A block's text position is never before its document position, so the block holding
    // document position pos is at or after the one sought (hi); and the document position of
    // pos is at most pos less the number of the block sought, so the block holding pos - hi
    // is at or before it (lo), and the one holding pos - lo at or after it again. A few such
    // steps close in on it, then halving finds it.
    int hi = document->findBlock(std::clamp(pos, 0, last)).blockNumber();
    int lo = 0;
    for (int step = 0; step < 3 && lo < hi; ++step) {
        lo = std::max(lo, std::min(hi, document->findBlock(std::clamp(pos - hi, 0, last)).blockNumber()));
        hi = std::min(hi, document->findBlock(std::clamp(pos - lo, 0, last)).blockNumber());
    }
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (StartOf(document->findBlockByNumber(mid)) <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    return document->findBlockByNumber(lo);
}

int TextLengthOf(const QTextBlock& block) { return block.length() - 1; }

// Line separators inside a paragraph have no place here: every line is a block of its own.
QString WithParagraphBreaks(QString text) {
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

TRichEdit::TRichEdit(QWidget* parent) : QPlainTextEdit(parent), lines_(new RichLineIndex(document())) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // As an edit control wraps: at a blank, or inside a word longer than the line.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    connect(document(), &QTextDocument::contentsChange, this, &TRichEdit::ContentsChange);
    // Display lines not yet counted are counted in slices while the program is idle.
    layoutTimer_ = new QTimer(this);
    layoutTimer_->setSingleShot(true);
    connect(layoutTimer_, &QTimer::timeout, this, [this] {
        if (WordWrap() && lines_->CountSome(SliceMs))
            layoutTimer_->start(0);
    });
    searchLineTimer_ = new QTimer(this);
    searchLineTimer_->setSingleShot(true);
    connect(searchLineTimer_, &QTimer::timeout, this, [this] { ForgetSearchLine(); });
    lines_->Width = [this] { return viewport()->width(); };
    lines_->OnEstimate = [this] {
        if (!layoutTimer_->isActive())
            layoutTimer_->start(0);
    };
    ApplyPalette();
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::ContentsChange(int from, int removed, int added) {
    ForgetSearchLine();
    lines_->ContentsChanged(from, removed, added);
    if (programmatic_ > 0)
        return;
    modified_ = true;
    // The document may count its closing paragraph mark in a change (the first insertion
    // into an empty document, a change of the last block's format): that mark is in the old
    // and the new text alike, and no position of ours.
    const int excess = from + added - DocumentLength();
    if (excess > 0) {
        added -= excess;
        removed = std::max(0, removed - excess);
    }
    emit DocumentEdited(from, removed, std::max(0, added));
    emit Changed();
}

int TRichEdit::DocumentLength() const { return document()->characterCount() - 1; }

std::u16string TRichEdit::DocumentRange(int from, int count) const {
    from = std::clamp(from, 0, DocumentLength());
    count = std::clamp(count, 0, DocumentLength() - from);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(from + count, QTextCursor::KeepAnchor);
    return cursor.selectedText().toStdU16String();
}

bool TRichEdit::ReplaceDocumentRange(int from, int removed, const std::u16string& text) {
    if (from < 0 || removed < 0 || from > DocumentLength() || removed > DocumentLength() - from)
        return false;
    Programmatic programmatic(*this);
    QTextCursor cursor(document());
    cursor.setPosition(from);
    cursor.setPosition(from + removed, QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromStdU16String(text));
    document()->clearUndoRedoStacks();
    return true;
}

// --- positions -----------------------------------------------------------------------------

int TRichEdit::ToDocument(int pos) const {
    const QTextDocument* doc = document();
    pos = std::clamp(pos, 0, TextLength());
    const QTextBlock block = BlockAt(doc, pos);
    // Inside or right after the CR of a line end: before the pair.
    const int offset = std::min(pos - StartOf(block), TextLengthOf(block));
    int position = block.position() + offset;
    // Never between the two halves of a surrogate pair.
    if (offset > 0 && doc->characterAt(position).isLowSurrogate() &&
        doc->characterAt(position - 1).isHighSurrogate())
        --position;
    return position;
}

int TRichEdit::FromDocument(int position) const {
    position = std::clamp(position, 0, document()->characterCount() - 1);
    return position + document()->findBlock(position).blockNumber();
}

// --- text ----------------------------------------------------------------------------------

std::u16string TRichEdit::Text() const { return TextRange(0, TextLength()); }

void TRichEdit::SetText(const std::u16string& text) {
    if (text.size() > static_cast<size_t>(Capacity))
        throw EOutOfResources("Text exceeds memo capacity");
    const QString plain = WithParagraphBreaks(QString::fromStdU16String(text));
    SetContent([&plain](QTextCursor& cursor) { cursor.insertText(plain); });
}

void TRichEdit::SetContent(const std::function<void(QTextCursor&)>& fill) {
    Programmatic programmatic(*this);
    QTextDocument* doc = document();
    doc->setUndoRedoEnabled(false); // also empties the history
    {
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.setCharFormat(QTextCharFormat());
        fill(cursor);
        cursor.endEditBlock();
    }
    doc->setUndoRedoEnabled(true);
    setTextCursor(QTextCursor(doc));
    setCurrentCharFormat(textCursor().charFormat());
    lines_->Reset();
}

int TRichEdit::TextLength() const { return document()->characterCount() - 2 + document()->blockCount(); }

std::u16string TRichEdit::TextRange(int start, int count) const {
    const int length = TextLength();
    start = std::clamp(start, 0, length);
    const int end = start + std::clamp(count, 0, length - start);
    std::u16string out;
    out.reserve(end - start);
    int pos = start;
    for (QTextBlock block = BlockAt(document(), start); block.isValid() && pos < end; block = block.next()) {
        const int blockStart = StartOf(block);
        const int blockLength = TextLengthOf(block);
        if (pos < blockStart + blockLength) {
            const QString text = block.text();
            const int from = pos - blockStart;
            const int take = std::min(blockLength - from, end - pos);
            out.append(reinterpret_cast<const char16_t*>(text.utf16()) + from, take);
            pos += take;
        }
        if (!block.next().isValid())
            break;
        if (pos < end && pos == blockStart + blockLength) {
            out += u'\r';
            ++pos;
        }
        if (pos < end && pos == blockStart + blockLength + 1) {
            out += u'\n';
            ++pos;
        }
    }
    return out;
}

// --- selection -----------------------------------------------------------------------------

int TRichEdit::SelStart() const { return FromDocument(textCursor().selectionStart()); }

int TRichEdit::SelLength() const {
    const QTextCursor cursor = textCursor();
    return FromDocument(cursor.selectionEnd()) - FromDocument(cursor.selectionStart());
}

void TRichEdit::SetSelStart(int pos) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(ToDocument(pos));
    setTextCursor(cursor);
}

void TRichEdit::SetSelLength(int len) {
    const int start = SelStart();
    SetSel(start, std::min(start + std::max(len, 0), TextLength()));
    ensureCursorVisible();
}

std::u16string TRichEdit::SelText() const { return TextRange(SelStart(), SelLength()); }

void TRichEdit::SetSel(int start, int end) {
    if (end < 0)
        end = TextLength();
    QTextCursor cursor = textCursor();
    cursor.setPosition(ToDocument(start));
    cursor.setPosition(ToDocument(end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool TRichEdit::ReplaceSel(const std::u16string& text, bool canUndo) {
    if (isReadOnly())
        return false;
    QTextCursor cursor = textCursor();
    cursor.insertText(WithParagraphBreaks(QString::fromStdU16String(text)));
    setTextCursor(cursor);
    if (!canUndo)
        document()->clearUndoRedoStacks();
    return true;
}

void TRichEdit::ScrollCaret() { ensureCursorVisible(); }

bool TRichEdit::ReplaceEach(const std::vector<int>& starts, int length, const std::u16string& with) {
    if (isReadOnly())
        return false;
    if (starts.empty())
        return true;
    std::vector<DocumentSpan> spans;
    spans.reserve(starts.size());
    for (int start : starts)
        spans.push_back({ToDocument(start), ToDocument(start + length)});
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    ReplaceSpans(cursor, spans, WithParagraphBreaks(QString::fromStdU16String(with)));
    cursor.endEditBlock();
    ForgetSearchLine(); // changes inside a Replace All are reported only at its end
    if (replaceAll_)
        replaceAll_->setPosition(cursor.position()); // the caret goes there at its end
    else
        setTextCursor(cursor);
    return true;
}

// The view and the line counts hear of a Replace All's edits once, at its end.
void TRichEdit::BeginReplaceAll() {
    replaceAll_ = std::make_unique<QTextCursor>(textCursor());
    replaceAll_->beginEditBlock();
}

void TRichEdit::EndReplaceAll() {
    if (!replaceAll_)
        return;
    const std::unique_ptr<QTextCursor> cursor = std::move(replaceAll_);
    cursor->endEditBlock();
    setTextCursor(*cursor);
}

// --- search --------------------------------------------------------------------------------

int TRichEdit::FindText(const std::u16string& what, int from, bool matchCase, bool down) const {
    const int m = static_cast<int>(what.size());
    const int n = TextLength();
    if (m == 0 || m > n)
        return -1;
    from = std::clamp(from, 0, n);
    const char16_t* fold = matchCase ? nullptr : CaseFoldTable();
    std::u16string pattern = what;
    if (fold)
        for (char16_t& c : pattern)
            c = fold[c];
    auto matchesAt = [&](const std::u16string& window, int i) {
        for (int k = 0; k < m; ++k) {
            const char16_t c = window[i + k];
            if ((fold ? fold[c] : c) != pattern[k])
                return false;
        }
        return true;
    };
    // The text is searched a line at a time, each line with its line end, behind the last
    // m - 1 characters of the lines already searched, so a match may span line ends.
    auto lineWithEnd = [](const QTextBlock& block) {
        std::u16string line = block.text().toStdU16String();
        if (block.next().isValid())
            line += u"\r\n";
        return line;
    };
    if (down) {
        QTextBlock block = BlockAt(document(), from);
        std::u16string carried; // the characters a match may still start in
        int windowStart = StartOf(block); // where carried, then the line, starts
        char16_t before = 0; // the character just before the window, 0 at a line start
        for (; block.isValid(); block = block.next()) {
            // The window, carried characters and the line, ends at a line end or at the end of
            // the text: no pair goes past it. The line is read in place, not copied.
            const std::u16string& line = SearchLine(block);
            const int kept = static_cast<int>(carried.size());
            const int size = kept + static_cast<int>(line.size());
            auto at = [&](int i) { return i < kept ? carried[size_t(i)] : line[size_t(i - kept)]; };
            for (int i = std::max(0, from - windowStart); i + m <= size; ++i) {
                bool matches = true;
                for (int k = 0; k < m && matches; ++k) {
                    const char16_t c = at(i + k);
                    matches = (fold ? fold[c] : c) == pattern[size_t(k)];
                }
                if (matches && !InsidePair(i > 0 ? at(i - 1) : before, at(i)) &&
                    !(i + m < size && InsidePair(at(i + m - 1), at(i + m))))
                    return windowStart + i;
            }
            const int keep = std::min(m - 1, size);
            before = keep < size ? at(size - keep - 1) : before;
            std::u16string next;
            for (int i = size - keep; i < size; ++i)
                next += at(i);
            carried.swap(next);
            windowStart += size - keep;
        }
        return -1;
    }
    // Up: the last match that ends at from or before, lines taken from from backwards.
    QTextBlock block = BlockAt(document(), std::max(0, from - 1));
    std::u16string window;
    int windowStart = 0;
    bool cut = false; // whether the window ends before the text does
    for (; block.isValid(); block = block.previous()) {
        // The window starts at a line start and holds the m characters after this line, one
        // more than a match can reach into them, so that its end can be checked as well; a
        // match that ends at a cut end lies in the kept characters and was judged before.
        std::u16string line = lineWithEnd(block);
        window.insert(0, line);
        windowStart = StartOf(block);
        const int size = static_cast<int>(window.size());
        const int usable = std::min(size, from - windowStart);
        for (int i = usable - m; i >= 0; --i)
            if (matchesAt(window, i) && !(i > 0 && InsidePair(window[i - 1], window[i])) &&
                (i + m < size ? !InsidePair(window[i + m - 1], window[i + m]) : !cut))
                return windowStart + i;
        cut = cut || window.size() > size_t(m);
        window.erase(std::min<size_t>(window.size(), m));
    }
    return -1;
}

const std::u16string& TRichEdit::SearchLine(const QTextBlock& block) const {
    if (block.blockNumber() != searchLineBlock_) {
        searchLine_ = block.text().toStdU16String();
        if (block.next().isValid())
            searchLine_ += u"\r\n";
        searchLineBlock_ = block.blockNumber();
        searchLineTimer_->start(0);
    }
    return searchLine_;
}

void TRichEdit::ForgetSearchLine() const {
    if (searchLineBlock_ < 0)
        return;
    searchLineBlock_ = -1;
    std::u16string().swap(searchLine_);
}

// --- lines ---------------------------------------------------------------------------------

int TRichEdit::LineCount() const {
    return WordWrap() ? lines_->Count() : document()->blockCount();
}

int TRichEdit::LineFromChar(int pos) const {
    if (pos < 0)
        pos = SelStart();
    const QTextBlock block = BlockAt(document(), std::clamp(pos, 0, TextLength()));
    if (!WordWrap())
        return block.blockNumber();
    const int offset = std::min(pos - StartOf(block), TextLengthOf(block));
    const QTextLayout* layout = block.layout();
    int inBlock = 0;
    if (layout && layout->lineCount() > 0)
        inBlock = std::max(0, layout->lineForTextPosition(offset).lineNumber());
    return lines_->FirstLineOf(block.blockNumber()) + inBlock;
}

int TRichEdit::LineIndex(int line) const {
    if (line == -1)
        line = LineFromChar(FromDocument(textCursor().position()));
    if (line < 0 || line >= LineCount())
        return -1;
    if (!WordWrap())
        return StartOf(document()->findBlockByNumber(line));
    int inBlock = 0;
    const QTextBlock block = document()->findBlockByNumber(lines_->BlockOfLine(line, &inBlock));
    const QTextLayout* layout = block.layout();
    const int offset = layout && inBlock < layout->lineCount() ? layout->lineAt(inBlock).textStart() : 0;
    return StartOf(block) + offset;
}

int TRichEdit::LineLength(int pos) const {
    if (pos < 0)
        pos = FromDocument(textCursor().position());
    const QTextBlock block = BlockAt(document(), std::clamp(pos, 0, TextLength()));
    const int blockLength = TextLengthOf(block);
    const QTextLayout* layout = block.layout();
    if (!WordWrap() || !layout || layout->lineCount() <= 1)
        return blockLength;
    const int offset = std::min(pos - StartOf(block), blockLength);
    const int k = std::max(0, layout->lineForTextPosition(offset).lineNumber());
    const int lineStart = layout->lineAt(k).textStart();
    const int next = k + 1 < layout->lineCount() ? layout->lineAt(k + 1).textStart() : blockLength;
    return next - lineStart;
}

void TRichEdit::FinishLayout() {
    if (WordWrap())
        lines_->FinishLayout();
}

int TRichEdit::LinesCount() const {
    const int count = document()->blockCount();
    return TextLengthOf(document()->lastBlock()) == 0 ? count - 1 : count;
}

std::u16string TRichEdit::Line(int index) const {
    const QTextBlock block = document()->findBlockByNumber(index);
    return block.isValid() ? block.text().toStdU16String() : std::u16string();
}

// --- editing commands ----------------------------------------------------------------------

bool TRichEdit::CanUndo() const { return document()->isUndoAvailable(); }

void TRichEdit::Undo() {
    if (!isReadOnly())
        undo();
}

void TRichEdit::ClearUndo() { document()->clearUndoRedoStacks(); }

void TRichEdit::CutToClipboard() { cut(); }

void TRichEdit::CopyToClipboard() { copy(); }

void TRichEdit::PasteFromClipboard() { paste(); }

void TRichEdit::SelectAll() {
    // The view stays where it is, so the user keeps their place.
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    selectAll();
    horizontalScrollBar()->setValue(x);
    verticalScrollBar()->setValue(y);
}

void TRichEdit::SetReadOnly(bool readOnly) {
    setReadOnly(readOnly);
    // A read-only text can still be walked and selected with the keys.
    if (readOnly)
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

void TRichEdit::SetFocus() { setFocus(Qt::OtherFocusReason); }

// --- appearance ----------------------------------------------------------------------------

bool TRichEdit::WordWrap() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }

void TRichEdit::SetWordWrap(bool wordWrap) {
    Programmatic programmatic(*this);
    setLineWrapMode(wordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    lines_->Reset();
}

QFont TRichEdit::Font() const { return document()->defaultFont(); }

void TRichEdit::SetFont(const QFont& font) {
    Programmatic programmatic(*this);
    setFont(font); // the area's font is its document's default font
    document()->setDefaultFont(font);
    lines_->Reset();
}

void TRichEdit::SetFontColor(TColor color) {
    fontColor_ = color;
    ApplyPalette();
}

void TRichEdit::SetColor(TColor color) {
    color_ = color;
    ApplyPalette();
}

void TRichEdit::ApplyPalette() {
    QPalette p = palette();
    const QColor text = ColorToQColor(fontColor_), base = ColorToQColor(color_);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::Base, base);
    }
    setPalette(p);
}

// --- typing, input methods and pasting -----------------------------------------------------

int TRichEdit::RoomForTyping() const {
    const int limit = maxLength_ > 0 ? std::min(maxLength_, Capacity) : Capacity;
    return std::max(0, limit - (TextLength() - SelLength()));
}

void TRichEdit::keyPressEvent(QKeyEvent* event) {
    // Redo by both of the keys Linux programs use for it.
    const QKeyCombination combination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key()));
    if (combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
        combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        if (!isReadOnly())
            redo();
        event->accept();
        return;
    }
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Shift+Enter would break the line inside its paragraph: here it ends the line as Enter does.
    if (enter && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    const QString text = event->text();
    const bool command = event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool inserts = !isReadOnly() && !command &&
                         (enter || (!text.isEmpty() && (text.at(0).isPrint() || text.at(0) == u'\t')));
    if (inserts && RoomForTyping() < (enter ? 2 : text.size())) {
        QApplication::beep();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TRichEdit::wheelEvent(QWheelEvent* event) {
    // The text area would zoom with Ctrl and change the font that is the user's setting: the
    // wheel with Ctrl does nothing.
    if (event->modifiers() & Qt::ControlModifier) {
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent* event) {
    const int room = RoomForTyping() + std::max(0, event->replacementLength());
    if (event->commitString().size() <= room) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QString commit = event->commitString().left(room);
    if (!commit.isEmpty() && commit.back().isHighSurrogate())
        commit.chop(1);
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    fitted.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&fitted);
    event->setAccepted(fitted.isAccepted());
}

QMimeData* TRichEdit::createMimeDataFromSelection() const {
    // Other programs get the formatting along with the text.
    auto* data = new QMimeData;
    const QTextCursor cursor = textCursor();
    // The plain text keeps every character (a no-break space, a line separator); only the
    // breaks between lines become line feeds.
    QString plain = cursor.selectedText();
    plain.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    data->setText(plain);
    data->setHtml(QTextDocumentFragment(cursor).toHtml());
    return data;
}

bool TRichEdit::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasHtml();
}

void TRichEdit::insertFromMimeData(const QMimeData* source) {
    if (isReadOnly())
        return;
    QTextCursor cursor = textCursor();
    InsertPasted(cursor, *source, true, RoomForTyping());
    setTextCursor(cursor);
    ensureCursorVisible();
}


} // namespace dz

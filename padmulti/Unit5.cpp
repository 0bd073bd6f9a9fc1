#include "padmulti/Unit5.h"

#include "padmulti/Unit1.h"
#include "padmulti/Unit4.h"
#include "platform/app/Application.h"
#include "platform/base/Colors.h"
#include "platform/text/edit/TMemo.h"
#include "recovery/DocumentJournal.h"
#include "shared/MenuItem.h"

#include <QChar>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

TForm5* Form5 = nullptr;

namespace {

// Texts are copied and compared a piece at a time, so that no step copies a large text whole.
constexpr int Piece = 1 << 18;

// The length of the common part of a and b that starts at from, looked for up to limit.
int SameFrom(const dz::TMemo& a, const dz::TMemo& b, int from, int limit) {
    int same = from;
    while (same < limit) {
        const int count = std::min(Piece, limit - same);
        const std::u16string x = a.TextRange(same, count), y = b.TextRange(same, count);
        const auto diff = std::mismatch(x.begin(), x.end(), y.begin());
        same += static_cast<int>(diff.first - x.begin());
        if (diff.first != x.end())
            break;
    }
    return same - from;
}

// The same from the ends of a and b, skipping their last skip characters.
int SameBefore(const dz::TMemo& a, const dz::TMemo& b, int skip, int limit) {
    const int endA = a.TextLength(), endB = b.TextLength();
    int same = skip;
    while (same < limit) {
        const int count = std::min(Piece, limit - same);
        const std::u16string x = a.TextRange(endA - same - count, count);
        const std::u16string y = b.TextRange(endB - same - count, count);
        const auto diff = std::mismatch(x.rbegin(), x.rend(), y.rbegin());
        same += static_cast<int>(diff.first - x.rbegin());
        if (diff.first != x.rend())
            break;
    }
    return same - skip;
}

// A boundary between CR and LF or inside a surrogate pair: the text area would move a
// selection end placed there back by one.
bool SplitsACharacter(const dz::TMemo& memo, int pos) {
    if (pos <= 0 || pos >= memo.TextLength())
        return false;
    const std::u16string around = memo.TextRange(pos - 1, 2);
    return (around[0] == u'\r' && around[1] == u'\n') ||
           (QChar::isHighSurrogate(around[0]) && QChar::isLowSurrogate(around[1]));
}

} // namespace

bool CarryText(const dz::TMemo& from, dz::TMemo& to, int samePrefix, int sameSuffix) {
    const int n = from.TextLength(), m = to.TextLength(), shorter = std::min(n, m);
    samePrefix = std::clamp(samePrefix, 0, shorter);
    sameSuffix = std::clamp(sameSuffix, 0, shorter - samePrefix);
    int prefix = samePrefix + SameFrom(from, to, samePrefix, shorter - sameSuffix);
    if (prefix == n && n == m)
        return false;
    int suffix = sameSuffix + SameBefore(from, to, sameSuffix, shorter - prefix);
    // Only the part between the common start and the common end is replaced; its ends must
    // fall between characters of the target.
    if (SplitsACharacter(to, prefix))
        --prefix;
    if (SplitsACharacter(to, m - suffix))
        --suffix;
    to.SetSel(prefix, m - suffix);
    const bool replaced = to.ReplaceSel(from.TextRange(prefix, n - prefix - suffix), false);
    if (!replaced || to.TextLength() != n)
        to.SetText(from.Text()); // a read-only target: the program's text still goes in
    to.SetSel(0, 0);
    to.SetModified(true);
    return true;
}

void CarryAppearance(const dz::TMemo& from, dz::TMemo& to) {
    to.SetFont(from.Font());
    to.SetFontColor(from.FontColor());
    to.SetColor(from.Color());
    to.SetFontColor(from.FontColor());
}

TForm5::TForm5(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), Memo1(new dz::TMemo) {
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Form5"));
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, dz::ColorToQColor(dz::clBtnFace));
    setPalette(palette);

    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->SetFont(font);
    Memo1->SetWordWrap(true);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->SetText(u"Memo1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);
    setFocusProxy(Memo1);

    connect(Memo1, &dz::TMemo::TextEdited, this,
            [this](int start, int, int inserted) { ViewEdited(start, inserted); });
    connect(Memo1, &dz::TMemo::Changed, this, [this] { ViewChanged(); });

    // Key preview: the form sees the keys before its text area.
    Memo1->installEventFilter(this);
    installEventFilter(this);
    Form5 = this;
}

TForm5::~TForm5() {
    if (Form5 == this)
        Form5 = nullptr;
}

void TForm5::ShowDocument(TForm4& document) {
    dz::TMemo& memo = *document.Memo1;
    if (!journal_ && Form1 && Form1->Recovery && document.Journal) {
        journal_ = new dz::recovery::DocumentJournal(
            Form1->Recovery,
            {[this] { return Memo1->TextLength(); }, [this](int start, int count) { return Memo1->TextRange(start, count); }},
            this);
        connect(Memo1, &dz::TMemo::TextEdited, journal_, &dz::recovery::DocumentJournal::Edited);
    }
    if (journal_)
        journal_->BeginLoad();
    // The old text goes before the copy is made, so a large document is held at most twice.
    ReleaseText();
    // The view's own copy, block by block as the document keeps it (text read straight from
    // its file is read from there again, not copied).
    Memo1->SetText(memo.CopyText());
    CarryAppearance(memo, *Memo1);
    if (journal_) {
        if (document.Journal)
            journal_->Follow(*document.Journal);
        else
            journal_->Loaded(QString());
    }
    // From here on the view's edits narrow what is known to be the same as the document.
    disconnect(sourceEdits_);
    source_ = &document;
    sourceEdited_ = false;
    viewEdited_ = false;
    sourceEdits_ = connect(&memo, &dz::TMemo::TextEdited, this, [this] { sourceEdited_ = true; });
    samePrefix_ = sameSuffix_ = Memo1->TextLength();
    // Full screen is how a window covers the screen on top of the others here: the window
    // manager takes its frame away and stacks it above every window, panels included.
    QScreen* screen = QGuiApplication::primaryScreen();
    setGeometry(screen->geometry());
    showFullScreen();
    raise();
    activateWindow();
    Memo1->setFocus();
    stacking_.Start(this, Form1);
}

void TForm5::ReleaseText() {
    // An empty string short enough to live inside the string object would be copied into
    // the text area's buffer, which would then keep its size; one with a buffer of its own
    // takes the old buffer's place, and the old one is freed.
    std::u16string empty;
    empty.reserve(64);
    Memo1->SetText(std::move(empty));
}

void TForm5::ViewEdited(int start, int inserted) {
    editReported_ = true;
    viewEdited_ = true;
    samePrefix_ = std::min(samePrefix_, start);
    sameSuffix_ = std::min(sameSuffix_, Memo1->TextLength() - (start + inserted));
}

void TForm5::ViewChanged() {
    // A change that came without its details: nothing is known to be the same any more.
    if (!editReported_)
        samePrefix_ = sameSuffix_ = 0;
    editReported_ = false;
    viewEdited_ = true;
}

void TForm5::FormKeyPress(char16_t& key) {
    if (key != 27)
        return;
    key = 0;
    CloseView();
}

void TForm5::CloseView() {
    if (!isVisible())
        return;
    // The view stays until its text is in a document: should that fail (no memory), the
    // error is shown and the text is still here.
    TForm4* target = source_;
    // A document window that was closed may be released only later.
    if (target && (!Form1 || !Form1->Documents().contains(target)))
        target = nullptr;
    if (!target && viewEdited_ && Form1) {
        // The document was closed while the view was shown: what was typed is not dropped.
        Form1->Create1Click();
        target = Form1->ActiveDocument();
        // Should the carry fail, the next try goes to the same new document.
        source_ = target;
        sourceEdited_ = true;
    }
    if (target) {
        dz::TMemo& memo = *target->Memo1;
        // What the view's edits left alone is known to be the same in the document it was
        // copied from, as long as nothing changed that document meanwhile.
        const bool known = target == source_ && !sourceEdited_;
        CarryText(*Memo1, memo, known ? samePrefix_ : 0, known ? sameSuffix_ : 0);
        CarryAppearance(*Memo1, memo);
        // The document's record takes the text over before the view's goes.
        if (target->Journal)
            target->Journal->Flush();
        if (Form1)
            Form1->ClientArea->setActiveSubWindow(target);
    }
    Hide();
}

void TForm5::Hide() {
    stacking_.Stop();
    hide();
    // Nothing shows the hidden view's text and the next opening replaces it: a large text
    // is not kept twice meanwhile. Its record goes with it.
    if (journal_)
        journal_->BeginLoad();
    ReleaseText();
    if (journal_)
        journal_->Loaded(QString());
    disconnect(sourceEdits_);
    source_ = nullptr;
    if (Form1) {
        Form1->raise();
        Form1->activateWindow();
    }
}

void TForm5::closeEvent(QCloseEvent* event) {
    // The window's own close (Alt+F4) closes the view as Esc does.
    if (dz::TApplication::Guard([this] { CloseView(); }))
        event->accept();
    else
        event->ignore();
}

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // The main menu's shortcuts act on the frame's documents, as when the frame is in front.
    const int word = dz::ShortCutWord(QKeySequence(key->keyCombination()));
    dz::TMenuItem* item = nullptr;
    if (word != 0 && Form1 && Form1->MainMenu1) {
        for (dz::TMenuItem* candidate : Form1->MainMenu1->AllItems())
            if (candidate->ShortCut() == word && !candidate->Menu()) {
                item = candidate;
                break;
            }
    }
    if (type == QEvent::ShortcutOverride) {
        if (item)
            event->accept(); // comes as a key press, which the menu item takes
        return false;
    }
    if (item) {
        item->Click();
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        char16_t character = 27;
        dz::TApplication::Guard([&] { FormKeyPress(character); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

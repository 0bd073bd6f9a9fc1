// Lines that need shaping are known to fit on one display line from the widths of their
// segments where those decide it: the wrap must be exactly that of one layout of the whole
// line, for any mix of scripts, marks, emoji and blanks, at any width, in fonts that have the
// glyphs and in fonts that fall back for them. And a shaped text typed into while it wraps in the background
// ends with the counts of a fresh wrap.

#include "platform/text/edit/QtMetrics.h"
#include "platform/text/edit/TMemo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRandomGenerator>
#include <QTest>

using namespace dz;

namespace {

std::u16string U(const char* s) { return QString::fromUtf8(s).toStdU16String(); }

// Pieces of real text in many scripts, joined at random with blanks of different counts.
const char* const Pieces[] = {
    "word", "lorem", "ipsum-dolor", "état", "Straße", "съешь", "ещё", "этих", "Ελληνικά", "λέξη",
    "مرحبا", "بالعالم", "שלום", "עולם", "नमस्ते", "हिन्दी", "ภาษาไทย", "สวัสดีครับ", "日本語の文章",
    "中文", "한국어", "e\u0301", "a\u0308\u0323", "n\u0303o", "\U0001F600", "\U0001F44D\U0001F3FD",
    "\U0001F468\u200D\U0001F469\u200D\U0001F467", "\U0001F1FA\U0001F1E6", "x\u200By", "(a)", "1,234.5",
    "\u00A0nbsp", "don't", "…", "—", "\u0640\u0640"};

// Lines as most files hold them: one script's words with Latin, emoji and marks.
const char* const Everyday[] = {"word", "état", "Straße", "съешь", "ещё", "Ελληνικά", "e\u0301", "a\u0308\u0323",
                                "n\u0303o", "\U0001F600", "\U0001F468\u200D\U0001F469\u200D\U0001F467", "don't",
                                "(a)", "1,234.5", "日本語の文章", "مرحبا", "שלום"};

std::u16string RandomLine(QRandomGenerator& random, bool everyday = false) {
    std::u16string line;
    if (!everyday && random.bounded(5) == 0)
        line += U("   ");
    const int words = 1 + random.bounded(40);
    for (int i = 0; i < words; ++i) {
        line += everyday ? U(Everyday[random.bounded(int(std::size(Everyday)))])
                         : U(Pieces[random.bounded(int(std::size(Pieces)))]);
        const int blanks = random.bounded(8) == 0 ? 0 : random.bounded(6) == 0 ? 3 : 1;
        line += std::u16string(size_t(blanks), u' ');
    }
    return line;
}

struct Shown {
    TMemo Memo;
    explicit Shown(QSize size) {
        QFont font("DejaVu Sans");
        font.setPixelSize(13);
        Memo.SetFont(font);
        Memo.SetWordWrap(true);
        Memo.resize(size);
        Memo.show();
        QCoreApplication::processEvents();
    }
};

} // namespace

class TestShapedWrap : public QObject {
    Q_OBJECT
private slots:
    void segmentsGiveTheBreaksOfOneLayout();
    void typingWhileShapedTextWrapsEndsAsAFreshWrap();
};

void TestShapedWrap::segmentsGiveTheBreaksOfOneLayout() {
    QRandomGenerator random(20261218);
    int decided = 0, single = 0;
    for (const char* family : {"DejaVu Sans", "Liberation Serif", "DejaVu Sans Mono"}) {
        QFont font(family);
        font.setPixelSize(family[0] == 'L' ? 15 : 12);
        QtMetrics metrics(QtMetrics::DrawingFont(font));
        for (int i = 0; i < 3000; ++i) {
            const bool everyday = i % 2 == 1;
            const std::u16string line = RandomLine(random, everyday);
            const float width = float(20 + random.bounded(1200)) + float(random.bounded(64)) / 64;
            std::vector<int32_t> expected, viaMetrics;
            const int count = metrics.LayoutWrap(line, width, expected);
            const int viaCount = metrics.ShapeWrap(line, width, viaMetrics);
            if (viaCount != count || viaMetrics != expected) {
                QString hex;
                for (char16_t c : line)
                    hex += QString::number(int(c), 16) + ' ';
                QFAIL(qPrintable(QStringLiteral("%1 %2 px, %3: %4 display lines, the layout's %5")
                                     .arg(family).arg(width).arg(hex).arg(viaCount).arg(count)));
            }
            if (everyday && count == 1) {
                ++single;
                std::vector<int32_t> again;
                const long long before = metrics.LinesLaidOut();
                metrics.ShapeWrap(line, width, again);
                decided += metrics.LinesLaidOut() == before;
            }
        }
    }
    // Most everyday lines that fit are known to fit from their segments; the rest end within
    // the margin of the edge or start with digits, punctuation or emoji after another script.
    QVERIFY2(decided * 10 > single * 7, qPrintable(QStringLiteral("%1 of %2").arg(decided).arg(single)));
}

void TestShapedWrap::typingWhileShapedTextWrapsEndsAsAFreshWrap() {
    std::u16string text;
    QRandomGenerator random(7);
    while (text.size() < 1200000)
        text += RandomLine(random) + u"\r\n";
    Shown shown(QSize(300, 300));
    TMemo& m = shown.Memo;
    m.SetText(std::u16string(text));
    QVERIFY(m.WrapPending());
    // Typing in the middle of the text and near its end while the wrap is on its way.
    for (int at : {int(text.size()) / 2, int(text.size()) - 100}) {
        m.SetSelStart(at);
        for (const QString& typed : {QStringLiteral("ضغط"), QStringLiteral(" e\u0301"), QStringLiteral(" \U0001F600"),
                                     QStringLiteral(" words")}) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
            QApplication::sendEvent(&m, &press);
        }
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m.WrapPending(), 60000);
    Shown fresh(QSize(300, 300));
    fresh.Memo.SetText(m.Text());
    fresh.Memo.FinishWrap();
    QCOMPARE(m.LineCount(), fresh.Memo.LineCount());
    for (int line : {1, m.LineCount() / 2, m.LineCount() - 2})
        QCOMPARE(m.LineIndex(line), fresh.Memo.LineIndex(line));
}

QTEST_MAIN(TestShapedWrap)
#include "tst_shaped_wrap.moc"

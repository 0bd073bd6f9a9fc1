/*
 * Measures, wraps, shapes and draws text through Qt, with one shared object for each font in use.
 * A wrap request first asks segments_, which the constructor equips with callbacks for a full
 * layout's width, for the scripts the font covers and for a plain sum of advances; when it does
 * not report a fit, QTextLayout finds the breaks. Wrapping and shaped runs both go through Layout,
 * so they agree on font, tab stops and direction. Control characters are replaced one for one
 * before layout, which keeps offsets in the layout equal to offsets in the caller's text.
 */
#include "platform/text/edit/QtMetrics.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <map>

namespace dz {

namespace {

// The writing system a font must support for its glyphs to serve a script (Any where there
// is none to ask).
QFontDatabase::WritingSystem WritingSystemOf(QChar::Script script) {
    switch (script) {
    case QChar::Script_Latin: return QFontDatabase::Latin;
    case QChar::Script_Greek: return QFontDatabase::Greek;
    case QChar::Script_Cyrillic: return QFontDatabase::Cyrillic;
    case QChar::Script_Armenian: return QFontDatabase::Armenian;
    case QChar::Script_Hebrew: return QFontDatabase::Hebrew;
    case QChar::Script_Arabic: return QFontDatabase::Arabic;
    case QChar::Script_Syriac: return QFontDatabase::Syriac;
    case QChar::Script_Thaana: return QFontDatabase::Thaana;
    case QChar::Script_Devanagari: return QFontDatabase::Devanagari;
    case QChar::Script_Bengali: return QFontDatabase::Bengali;
    case QChar::Script_Gurmukhi: return QFontDatabase::Gurmukhi;
    case QChar::Script_Gujarati: return QFontDatabase::Gujarati;
    case QChar::Script_Oriya: return QFontDatabase::Oriya;
    case QChar::Script_Tamil: return QFontDatabase::Tamil;
    case QChar::Script_Telugu: return QFontDatabase::Telugu;
    case QChar::Script_Kannada: return QFontDatabase::Kannada;
    case QChar::Script_Malayalam: return QFontDatabase::Malayalam;
    case QChar::Script_Sinhala: return QFontDatabase::Sinhala;
    case QChar::Script_Thai: return QFontDatabase::Thai;
    case QChar::Script_Lao: return QFontDatabase::Lao;
    case QChar::Script_Tibetan: return QFontDatabase::Tibetan;
    case QChar::Script_Myanmar: return QFontDatabase::Myanmar;
    case QChar::Script_Georgian: return QFontDatabase::Georgian;
    case QChar::Script_Khmer: return QFontDatabase::Khmer;
    case QChar::Script_Hangul: return QFontDatabase::Korean;
    case QChar::Script_Ogham: return QFontDatabase::Ogham;
    case QChar::Script_Runic: return QFontDatabase::Runic;
    case QChar::Script_Nko: return QFontDatabase::Nko;
    default: return QFontDatabase::Any; // never listed by a font: not its own
    }
}

} // namespace

QFont QtMetrics::DrawingFont(const QFont& font) {
    QFont f(font);
    // Kerning would make an advance depend on the neighbouring character, and a sum of single
    // advances would no longer match the width of the laid-out text.
    f.setKerning(false);
    return f;
}

std::shared_ptr<QtMetrics> QtMetrics::For(const QFont& font) {
    // The weak pointers do not keep metrics alive: once the last user lets go, lock gives null and
    // the entry is filled anew.
    static std::map<QString, std::weak_ptr<QtMetrics>> cache;
    const QFont drawing = DrawingFont(font);
    const QString key = drawing.key();
    if (auto found = cache[key].lock())
        return found;
    auto metrics = std::make_shared<QtMetrics>(drawing);
    cache[key] = metrics;
    return metrics;
}

// The callbacks given to segments_ capture this, so the object must stay at its address.
// Initializers read metrics_ and lineHeight_, so the class must declare these before the members
// that use them. The edge allowance is a quarter of the line height but at least 3: a height of 20
// gives 5, a height of 8 gives 3.
QtMetrics::QtMetrics(const QFont& font)
    : font_(font), labelFont_(font), metrics_(font), ascent_(metrics_.ascent()),
      lineHeight_(std::max(1, static_cast<int>(std::ceil(metrics_.height())))),
      segments_([this](std::u16string_view text) { return UnwrappedWidth(text); },
                // The last glyph's overhang, which the layout weighs at the edge, stays well
                // within a quarter of the line's height.
                int64_t(std::max(3, lineHeight_ / 4)) * Unit,
                [systems = QFontDatabase::writingSystems(QFontInfo(font).family())](int script) {
                    return systems.contains(WritingSystemOf(QChar::Script(script)));
                },
                [this](std::u16string_view text) {
                    int64_t width = 0;
                    for (char16_t c : text) {
                        // A tab's width depends on where it stands, so it has no fixed advance to
                        // add. One negative value gives up the whole sum, and -1 says so.
                        const int32_t a = c == u'\t' ? NeedsShaping : AdvanceFixed(c);
                        if (a < 0)
                            return int64_t(-1);
                        width += a;
                    }
                    return width;
                }) {
    labelFont_.setBold(false);
    labelFont_.setItalic(false);
    labelFont_.setUnderline(false);
    labelFont_.setStrikeOut(false);
    // pixelSize is -1 for a font sized in points, so the label is scaled in the unit the font was
    // given in. 20 pixels give 14; 8 would give 5 and is raised to 6.
    if (font.pixelSize() > 0)
        labelFont_.setPixelSize(std::max(6, font.pixelSize() * 7 / 10));
    else
        labelFont_.setPointSizeF(std::max(5.0, font.pointSizeF() * 0.7));
    averageWidth_ = static_cast<float>(metrics_.averageCharWidth());
    // An average of zero would put the tab stops at zero distance, so the width of x stands in.
    if (averageWidth_ <= 0)
        averageWidth_ = static_cast<float>(metrics_.horizontalAdvance(QLatin1Char('x')));
    // The classic edit control's tab stops: every 8 average character widths.
    SetTabWidth(8 * averageWidth_);
}

float QtMetrics::Measure(char16_t c) {
    // A label 15.2 wide measures 22: rounded up to 16, plus 6. DrawControl takes 1 off each side
    // of that for the gap, so the two numbers belong together.
    if (IsControlChar(c)) {
        // The label's width plus a margin on each side and a gap to the neighbours.
        return static_cast<float>(
            std::ceil(QFontMetricsF(labelFont_).horizontalAdvance(ControlLabel(c))) + 6);
    }
    return static_cast<float>(metrics_.horizontalAdvance(QChar(c)));
}

QString ControlLabel(char16_t c) {
    static const char* const names[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // The code is the index into names, so the 32 entries must stay in code order.
    if (c < 0x20)
        return QLatin1String(names[c]);
    if (c == 0x7F)
        return QStringLiteral("DEL");
    if (c == 0x2028)
        return QStringLiteral("LS");
    if (c == 0x2029)
        return QStringLiteral("PS");
    // toUpper also raises the leading x, and the replace lowers it again: 0x9F becomes x9f, X9F,
    // then x9F. Hex digits hold no X, so only the prefix changes.
    return QStringLiteral("x%1").arg(int(c), 2, 16, QLatin1Char('0')).toUpper().replace('X', 'x');
}

void QtMetrics::DrawControl(QPainter& painter, qreal x, qreal top, char16_t c,
                            const QColor& color) {
    // A filled box in the text colour with the name knocked out, as editors show them.
    const qreal width = Advance(c);
    const QRectF box(x + 1, top + 2, width - 2, lineHeight_ - 4);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(box, 2, 2);
    painter.setFont(labelFont_);
    // Lightness runs from 0 to 255, so a dark text colour gets white letters on its box and a
    // light one black.
    const QColor back = color.lightness() > 128 ? Qt::black : Qt::white;
    painter.setPen(back);
    painter.drawText(box, Qt::AlignCenter, ControlLabel(c));
    painter.restore();
}

QString VisibleText(std::u16string_view text) {
    QString s(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    QChar* p = s.data();
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (IsControlChar(c))
            p[i] = QChar(VisibleChar(c));
    }
    return s;
}

void QtMetrics::Layout(QTextLayout& layout, std::u16string_view line, float width) const {
    layout.setText(VisibleText(line));
    layout.setFont(font_);
    QTextOption option;
    // Every line, and every run of a long line, reads left to right as a whole (right-to-left
    // text is reordered within it) and starts at the left edge, so lines and the runs of one
    // line never change direction with the text they begin with.
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                 : QTextOption::NoWrap);
    option.setTabStopDistance(TabWidth());
    layout.setTextOption(option);
    // Keeps the shaping results after endLayout, so later cursor queries and drawing need not
    // shape the text again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (;;) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        // A width of 0 asks for a single row. The line still needs a width to be filled, so it
        // gets one far beyond ordinary text.
        textLine.setLineWidth(width > 0 ? width : 1e9);
    }
    layout.endLayout();
}

// Returns the number of rows and appends the start of each row after the first to breaks; a line
// that fits returns 1 and leaves breaks untouched.
int QtMetrics::ShapeWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks) {
    if (segments_.Fits(line, std::llround(double(std::max(width, 1.f)) * Unit)))
        return 1;
    ++laidOut_;
    return LayoutWrap(line, width, breaks);
}

int64_t QtMetrics::UnwrappedWidth(std::u16string_view text) const {
    QTextLayout layout;
    Layout(layout, text, 0);
    return layout.lineCount() > 0 ? std::llround(layout.lineAt(0).horizontalAdvance() * Unit) : 0;
}

int QtMetrics::LayoutWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks) const {
    QTextLayout layout;
    // Layout takes 0 as no wrapping, so a zero or negative width is raised to 1 to keep the wrap
    // on.
    Layout(layout, line, std::max(width, 1.f));
    // Rows starting at 0, 40 and 81 append 40 and 81, and the result is 3.
    for (int i = 1; i < layout.lineCount(); ++i)
        breaks.push_back(layout.lineAt(i).textStart());
    return std::max(1, layout.lineCount());
}

namespace {

// One unwrapped row kept for cursor queries and drawing. line_ is only a handle into layout_, so
// it is valid just as long as this object; the text itself is copied into the layout, and the
// caller's view may go.
class LayoutRun : public ShapedRun {
public:
    LayoutRun(const QtMetrics& metrics, std::u16string_view text)
        : length_(static_cast<int>(text.size())) {
        metrics.Layout(layout_, text, 0);
        line_ = layout_.lineAt(0);
    }
    int Length() const override { return length_; }
    int64_t Width() const override { return Fixed(line_.horizontalAdvance()); }
    int64_t X(int offset) const override { return Fixed(line_.cursorToX(offset)); }
    // Picks the cursor position nearest to x, so a point on the right half of a left-to-right
    // character gives the offset after it.
    int Hit(int64_t x) const override {
        return line_.xToCursor(double(x) / TextMetrics::Unit, QTextLine::CursorBetweenCharacters);
    }
    // Steps over whole characters as the cursor sees them: from 0, a surrogate pair leads to 2.
    int NextCursor(int offset) const override { return layout_.nextCursorPosition(offset); }
    int PrevCursor(int offset) const override { return layout_.previousCursorPosition(offset); }
    const QTextLayout& Layout() const { return layout_; }

private:
    static int64_t Fixed(qreal v) { return std::llround(v * TextMetrics::Unit); }
    QTextLayout layout_;
    QTextLine line_;
    int length_;
};

} // namespace

std::unique_ptr<ShapedRun> QtMetrics::Shape(std::u16string_view run) {
    return std::make_unique<LayoutRun>(*this, run);
}

const QTextLayout& QtMetrics::LayoutOf(const ShapedRun& run) {
    // The cast is unchecked, so run must come from Shape; the reference lasts only as long as the
    // run.
    return static_cast<const LayoutRun&>(run).Layout();
}

} // namespace dz

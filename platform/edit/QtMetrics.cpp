/*
 * Supplies the character advances and shaped row breaks that wrapping and drawing use, all from
 * one unkerned font. Fonts with the same key share one instance through For. Control characters
 * are swapped for visible ones before both measuring and layout, so the two agree.
 */
#include "platform/edit/QtMetrics.h"

#include <QTextLayout>
#include <QTextOption>
#include <cmath>
#include <map>

namespace dz {

QFont QtMetrics::DrawingFont(const QFont& font) {
    QFont f(font);
    // With kerning off, an advance does not depend on the neighbouring character, so advances can
    // simply be summed.
    f.setKerning(false);
    return f;
}

std::shared_ptr<QtMetrics> QtMetrics::For(const QFont& font) {
    // Weak pointers let an instance go with its last user; an expired entry is then filled again
    // under the same key.
    static std::map<QString, std::weak_ptr<QtMetrics>> cache;
    const QFont drawing = DrawingFont(font);
    const QString key = drawing.key();
    if (auto found = cache[key].lock())
        return found;
    auto metrics = std::make_shared<QtMetrics>(drawing);
    cache[key] = metrics;
    return metrics;
}

QtMetrics::QtMetrics(const QFont& font)
    : font_(font), metrics_(font), ascent_(metrics_.ascent()),
      lineHeight_(std::max(1, static_cast<int>(std::ceil(metrics_.height())))) {
    averageWidth_ = static_cast<float>(metrics_.averageCharWidth());
    if (averageWidth_ <= 0)
        averageWidth_ = static_cast<float>(metrics_.horizontalAdvance(QLatin1Char('x')));
    // The classic edit control's tab stops: every 8 average character widths.
    SetTabWidth(8 * averageWidth_);
}

float QtMetrics::Measure(char16_t c) {
    return static_cast<float>(metrics_.horizontalAdvance(QChar(VisibleChar(c))));
}

QString VisibleText(std::u16string_view text) {
    QString s(reinterpret_cast<const QChar*>(text.data()), static_cast<int>(text.size()));
    QChar* p = s.data();
    for (int i = 0; i < s.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c != u'\t') {
            // One unit replaces one unit, so positions in the result match those in text. Tabs
            // stay, for the layout to apply its tab stops.
            const char16_t v = VisibleChar(c);
            if (v != c)
                p[i] = QChar(v);
        }
    }
    return s;
}

void QtMetrics::Layout(QTextLayout& layout, std::u16string_view line, float width) const {
    layout.setText(VisibleText(line));
    layout.setFont(font_);
    QTextOption option;
    option.setWrapMode(width > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere
                                 : QTextOption::NoWrap);
    option.setTabStopDistance(TabWidth());
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    for (;;) {
        QTextLine textLine = layout.createLine();
        if (!textLine.isValid())
            break;
        // Without wrapping, a huge width keeps the text on one row.
        textLine.setLineWidth(width > 0 ? width : 1e9);
    }
    layout.endLayout();
}

int QtMetrics::ShapeWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks) {
    QTextLayout layout;
    // At least 1, because Layout takes a width of zero or less as no wrapping.
    Layout(layout, line, std::max(width, 1.f));
    // Row 0 needs no break. The appended offsets count from the start of line, not of the whole
    // text.
    for (int i = 1; i < layout.lineCount(); ++i)
        breaks.push_back(layout.lineAt(i).textStart());
    return std::max(1, layout.lineCount());
}

} // namespace dz

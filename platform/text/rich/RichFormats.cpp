/*
 * Hides text by giving its character format a tiny size and a transparent colour, and reduces
 * pasted formats to a small set of attributes. HideText stores the size and colour it overwrites
 * in user properties of the same format, and UnhiddenFormat puts them back from there, so no state
 * is kept outside the format. StatableFormat works independently of the two.
 */
#include "platform/text/rich/RichFormats.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <cmath>

namespace dz {

namespace {

// User properties of the area's formats (RichRtf.cpp uses UserProperty + 1 and + 2).
constexpr int HiddenProperty = QTextFormat::UserProperty + 3;
// This and the colour below are set only when the format had such a value itself; a missing one
// means there is nothing to restore.
constexpr int HiddenSizeProperty = QTextFormat::UserProperty + 4;  // its own point size
constexpr int HiddenColorProperty = QTextFormat::UserProperty + 5; // its own colour
// Small enough that a line of hidden characters measures nothing, large enough to be a size.
constexpr double HiddenPointSize = 0.01;

// A colour as it will be saved: none when it cannot be seen, otherwise without transparency.
bool StatableColor(const QBrush& brush, QColor& color) {
    if (brush.style() == Qt::NoBrush || brush.color().alpha() == 0)
        return false;
    color = brush.color();
    // A colour with alpha 128 thus becomes fully opaque.
    color.setAlpha(255);
    return true;
}

} // namespace

void HideText(QTextCharFormat& format) {
    // A second pass would store the tiny size and the transparent colour as the text's own.
    if (IsHiddenText(format))
        return;
    format.setProperty(HiddenProperty, true);
    if (format.hasProperty(QTextFormat::FontPointSize))
        format.setProperty(HiddenSizeProperty, format.fontPointSize());
    // Only the brush's colour is kept, so a pattern comes back as a solid fill.
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        format.setProperty(HiddenColorProperty, format.foreground().color());
    format.setFontPointSize(HiddenPointSize);
    format.setForeground(Qt::transparent);
}

bool IsHiddenText(const QTextCharFormat& format) { return format.boolProperty(HiddenProperty); }

QTextCharFormat UnhiddenFormat(const QTextCharFormat& format) {
    if (!IsHiddenText(format))
        return format;
    QTextCharFormat shown = format;
    shown.clearProperty(HiddenProperty);
    // Cleared even when nothing was stored, so that text without a size of its own inherits one
    // again.
    shown.clearProperty(QTextFormat::FontPointSize);
    shown.clearProperty(QTextFormat::ForegroundBrush);
    if (format.hasProperty(HiddenSizeProperty))
        shown.setFontPointSize(format.doubleProperty(HiddenSizeProperty));
    if (format.hasProperty(HiddenColorProperty))
        shown.setForeground(format.colorProperty(HiddenColorProperty));
    shown.clearProperty(HiddenSizeProperty);
    shown.clearProperty(HiddenColorProperty);
    return shown;
}

// Starts from an empty format, so whatever is not copied below is dropped. The font shown supplies
// only the size, and only when pasted sets one in some form.
QTextCharFormat StatableFormat(const QTextCharFormat& pasted, const QFont& shown) {
    QTextCharFormat format;
    const QStringList families = pasted.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        format.setFontFamilies({families.first()});
    if (pasted.hasProperty(QTextFormat::FontPointSize) || pasted.hasProperty(QTextFormat::FontPixelSize) ||
        pasted.hasProperty(QTextFormat::FontSizeAdjustment)) {
        // A CSS pixel is 3/4 of a point.
        const double points = shown.pointSizeF() > 0 ? shown.pointSizeF() : shown.pixelSize() * 0.75;
        // Rounds to the nearest half point: 15 pixels are 11.25 points, 22.5 halves, rounded to
        // 23, so 11.5 points.
        const double halfPoints = std::round(points * 2);
        if (halfPoints > 0)
            format.setFontPointSize(halfPoints / 2);
    }
    // Weights from DemiBold up become Bold; lighter ones are left out.
    if (pasted.hasProperty(QTextFormat::FontWeight) && pasted.fontWeight() >= QFont::DemiBold)
        format.setFontWeight(QFont::Bold);
    if (pasted.fontItalic())
        format.setFontItalic(true);
    if (pasted.fontUnderline())
        format.setFontUnderline(true);
    if (pasted.fontStrikeOut())
        format.setFontStrikeOut(true);
    if (pasted.fontFixedPitch())
        format.setFontFixedPitch(true);
    const QTextCharFormat::VerticalAlignment vertical = pasted.verticalAlignment();
    if (vertical == QTextCharFormat::AlignSuperScript || vertical == QTextCharFormat::AlignSubScript)
        format.setVerticalAlignment(vertical);
    if (pasted.hasProperty(QTextFormat::FontCapitalization) && pasted.fontCapitalization() == QFont::AllUppercase)
        format.setFontCapitalization(QFont::AllUppercase);
    QColor color;
    // An unset foreground has no brush style, so it leaves the new format without a colour too.
    if (StatableColor(pasted.foreground(), color))
        format.setForeground(color);
    if (StatableColor(pasted.background(), color))
        format.setBackground(color);
    return format;
}

} // namespace dz

#pragma once
// Character advances of a Qt font for the wrap, shared by every control using that font, and
// the text layout of lines that need shaping (built the same way for wrapping and drawing).

#include "platform/text/edit/model/SegmentWidths.h"
#include "platform/text/edit/model/WrapEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QString>
#include <memory>

class QPainter;
class QColor;
class QTextLayout;

namespace dz {

class QtMetrics : public TextMetrics {
public:
    // The metrics of font (kerning off, so a run draws exactly as its advances add up).
    static std::shared_ptr<QtMetrics> For(const QFont& font);
    // The font as the control draws it.
    static QFont DrawingFont(const QFont& font);

    explicit QtMetrics(const QFont& font);
    const QFont& Font() const { return font_; }
    qreal Ascent() const { return ascent_; }
    int LineHeight() const { return lineHeight_; }

    // The small font of control-character labels, and a label's box width in pixels.
    const QFont& LabelFont() const { return labelFont_; }
    // Draws the box of control character c with its top left at (x, top).
    void DrawControl(QPainter& painter, qreal x, qreal top, char16_t c, const QColor& color);

    // One display line where the widths of the line's segments say it fits (SegmentWidths.h),
    // else through a layout of the whole line: either way the breaks of LayoutWrap.
    int ShapeWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks) override;
    // The wrap of one layout of the whole line.
    int LayoutWrap(std::u16string_view line, float width, std::vector<int32_t>& breaks) const;
    // How many lines ShapeWrap has laid out whole (tests, benchmarks).
    long long LinesLaidOut() const { return laidOut_; }
    std::unique_ptr<ShapedRun> Shape(std::u16string_view run) override;
    // The layout of a run this class shaped, for drawing it.
    static const QTextLayout& LayoutOf(const ShapedRun& run);
    // Lays out a whole hard line (control characters made visible); wrapped at width when
    // width > 0, else one line.
    void Layout(QTextLayout& layout, std::u16string_view line, float width) const;

protected:
    float Measure(char16_t c) override;

private:
    // The width of text laid out alone as one line, in 1/64 pixel.
    int64_t UnwrappedWidth(std::u16string_view text) const;

    QFont font_;
    QFont labelFont_;
    QFontMetricsF metrics_;
    qreal ascent_;
    int lineHeight_;
    SegmentWidths segments_;
    long long laidOut_ = 0;
};

// The text given to a layout: control characters replaced by a visible square.
QString VisibleText(std::u16string_view text);
// The label of a control character: its ASCII name ("NUL", "CR", "ESC"...) or hex for C1.
QString ControlLabel(char16_t c);

} // namespace dz

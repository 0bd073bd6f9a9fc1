#include "resources/AboutLogo.h"

#include <QBitmap>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

// The resource file lives in a static library, so its registration has to be pulled in
// explicitly; Q_INIT_RESOURCE must be used outside any namespace.
static void InitAboutLogo() {
    static const bool done = [] {
        Q_INIT_RESOURCE(AboutLogo);
        return true;
    }();
    (void)done;
}

namespace dz {

QPixmap AboutLogo() {
    InitAboutLogo();
    // Drawn as the 24-bit picture it stands for, on black; then the black is masked out.
    QImage image(91, 104, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/about/logo.svg")).render(&painter);
    painter.end();
    QPixmap logo = QPixmap::fromImage(image);
    logo.setMask(logo.createMaskFromColor(Qt::black));
    return logo;
}

} // namespace dz

#include "resources/AboutLogo.h"

#include <QBitmap>
#include <QGuiApplication>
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
    // Drawn as the 24-bit picture it stands for, on black; then the black is masked out. On a
    // scaled screen it is drawn with as many pixels as the screen shows for it, so it stays
    // sharp.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QImage image(QSize(91, 104) * ratio, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    QSvgRenderer(QStringLiteral(":/about/logo.svg")).render(&painter);
    painter.end();
    image.setDevicePixelRatio(ratio);
    QPixmap logo = QPixmap::fromImage(image);
    logo.setMask(logo.createMaskFromColor(Qt::black));
    return logo;
}

} // namespace dz

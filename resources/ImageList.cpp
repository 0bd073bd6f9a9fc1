#include "resources/ImageList.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <array>

// The resource file lives in a static library, so its registration has to be pulled in
// explicitly; Q_INIT_RESOURCE must be used outside any namespace.
static void InitMenuImages() {
    static const bool done = [] {
        Q_INIT_RESOURCE(MenuImages);
        return true;
    }();
    (void)done;
}

namespace dz {

QString ImageListPath(int index) {
    if (index < 0 || index >= ImageListCount)
        return {};
    return QStringLiteral(":/menu/%1.svg").arg(index, 2, 10, QLatin1Char('0'));
}

QIcon ImageListIcon(int index) {
    const QString path = ImageListPath(index);
    if (path.isEmpty())
        return {};
    InitMenuImages();
    // Rendered here rather than through Qt's SVG icon plugin, which may be missing at run time.
    static std::array<QIcon, ImageListCount> cache;
    QIcon& icon = cache[index];
    if (icon.isNull()) {
        QSvgRenderer renderer(path);
        for (int size : {16, 32}) {
            QPixmap pixmap(size, size);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer.render(&painter);
            painter.end();
            icon.addPixmap(pixmap);
        }
    }
    return icon;
}

} // namespace dz

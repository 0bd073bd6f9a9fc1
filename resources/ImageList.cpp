#include "resources/ImageList.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <array>
#include <initializer_list>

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

// Rendered here rather than through Qt's SVG icon plugin, which may be missing at run time.
static QIcon RenderedIcon(const QString& path, std::initializer_list<int> sizes) {
    InitMenuImages();
    QIcon icon;
    QSvgRenderer renderer(path);
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon ImageListIcon(int index) {
    const QString path = ImageListPath(index);
    if (path.isEmpty())
        return {};
    static std::array<QIcon, ImageListCount> cache;
    QIcon& icon = cache[index];
    if (icon.isNull())
        icon = RenderedIcon(path, {16, 32});
    return icon;
}

QIcon ProgramIcon() { return RenderedIcon(QStringLiteral(":/program/icon.svg"), {16, 32, 48, 64}); }

} // namespace dz

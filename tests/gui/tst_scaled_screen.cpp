// A screen scaled to 200 %: the pictures the programs draw themselves (About logo, the boxes'
// question and error pictures, the menu pictures) come with as many pixels as the screen
// shows for them, rather than a small bitmap blown up.

#include "platform/app/Application.h"
#include "platform/app/Dialogs.h"
#include "resources/AboutLogo.h"
#include "resources/ImageList.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

class ScaledScreenTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(qApp->devicePixelRatio(), 2.0); }

    void AboutLogoAndMenuPicturesHaveTheScreensPixels() {
        const QPixmap logo = dz::AboutLogo();
        QCOMPARE(logo.devicePixelRatio(), 2.0);
        QCOMPARE(logo.deviceIndependentSize().toSize(), QSize(91, 104));
        // The logo's black is see-through at the finer scale too.
        QVERIFY(!logo.mask().isNull());
        QCOMPARE(dz::ImageListIcon(4).pixmap(QSize(16, 16), 2.0).size(), QSize(32, 32));
    }

    void BoxPicturesHaveTheScreensPixels_data() {
        QTest::addColumn<bool>("question");
        QTest::newRow("save question") << true;
        QTest::newRow("error box") << false;
    }
    void BoxPicturesHaveTheScreensPixels() {
        QFETCH(bool, question);
        dz::QtDialogs dialogs;
        qreal ratio = 0;
        QSize size;
        // Looked at while it is shown, then answered.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            ratio = box->iconPixmap().devicePixelRatio();
            size = box->iconPixmap().size();
            box->reject();
        });
        if (question)
            dialogs.Confirm(nullptr, QStringLiteral("Do you want to save file ?"));
        else
            dialogs.ShowError(nullptr, QStringLiteral("Tevrin Dadodez"), QStringLiteral("Stream write error."));
        QCOMPARE(ratio, 2.0);
        QCOMPARE(size, QSize(64, 64));
    }
};

int main(int argc, char** argv) {
    qputenv("QT_SCALE_FACTOR", "2");
    dz::TApplication app(argc, argv);
    ScaledScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scaled_screen.moc"

#include "platform/app/Application.h"
#include "platform/base/Errors.h"
#include "platform/app/KeyPreview.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace dz;

// A window as a frame has them: controls that pass keys and clicks on to their parents (plain
// widgets) and one that keeps them (an edit field).
struct PreviewedWindow {
    PreviewedWindow() : inner(new QWidget), passing(new QWidget(inner)), edit(new QLineEdit) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(inner);
        layout->addWidget(edit);
        passing->setFixedSize(40, 40);
        inner->setMinimumSize(60, 60);
        window.resize(200, 200);
    }
    QWidget window;
    QWidget* const inner;
    QWidget* const passing; // inside inner
    QLineEdit* const edit;
};

class KeyPreviewTest : public QObject {
    Q_OBJECT
private slots:
    // Each press reaches the handlers exactly once: a press passed on to the parents is not
    // seen again, and the next press is not mistaken for it when it comes at the same address.
    void EveryPressIsSeenExactlyOnce() {
        PreviewedWindow w;
        QWidget other;
        QStringList seen;
        TKeyPreview preview(
            &w.window, [&](QKeyEvent* e) { seen << QKeySequence(e->key()).toString(); },
            [&](QMouseEvent* e) { seen << QString("click %1").arg(e->button() == Qt::LeftButton ? "left" : "right"); });
        w.window.show();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QVERIFY(QTest::qWaitForWindowExposed(&other));

        QTest::keyClick(w.passing, Qt::Key_A); // passed on up to the window
        QTest::keyClick(w.passing, Qt::Key_B);
        QTest::keyClick(w.inner, Qt::Key_C); // a parent of the last receiver
        QTest::keyClick(&w.window, Qt::Key_D);
        QTest::keyClick(w.edit, Qt::Key_E); // kept by the control
        QTest::keyClick(w.edit, Qt::Key_F);
        QTest::keyClick(&other, Qt::Key_G); // another window
        QCOMPARE(seen, QStringList({"A", "B", "C", "D", "E", "F"}));

        seen.clear();
        QTest::mouseClick(w.passing, Qt::LeftButton); // passed on as copies of the event
        QTest::mouseClick(w.passing, Qt::RightButton);
        QTest::mouseClick(&w.window, Qt::LeftButton);
        QTest::mouseClick(w.edit, Qt::LeftButton);
        QTest::mouseClick(&other, Qt::LeftButton);
        QCOMPARE(seen, QStringList({"click left", "click right", "click left", "click left"}));
    }

    // A handler that delivers a press of its own: both are seen once, and the outer press,
    // travelling on to the parents afterwards, is not seen again.
    void APressDeliveredFromAHandlerIsSeenOnItsOwn() {
        PreviewedWindow w;
        QStringList seen;
        TKeyPreview preview(
            &w.window,
            [&](QKeyEvent* e) {
                seen << QKeySequence(e->key()).toString();
                if (e->key() == Qt::Key_A)
                    QTest::keyClick(w.passing, Qt::Key_B);
            },
            nullptr);
        QTest::keyClick(w.passing, Qt::Key_A);
        QTest::keyClick(w.passing, Qt::Key_C);
        QCOMPARE(seen, QStringList({"A", "B", "C"}));
    }

    // The handlers run in the guard: a failing one does not stop the press or the next ones.
    void AFailingHandlerDoesNotStopThePress() {
        PreviewedWindow w;
        int seen = 0;
        TKeyPreview preview(&w.window, [&](QKeyEvent*) { ++seen; Abort(); }, nullptr);
        QTest::keyClicks(w.edit, "xy");
        QCOMPARE(seen, 2);
        QCOMPARE(w.edit->text(), QString("xy"));
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    KeyPreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_keypreview.moc"

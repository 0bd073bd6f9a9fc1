#include "platform/Application.h"
#include "platform/Colors.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFontInfo>
#include <QPushButton>
#include <QtTest>

using namespace dz;

class ThrowingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    int Presses = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        ++Presses;
        QPushButton::mousePressEvent(e);
        throw EFCreateError("/no/such/dir/a.txt", SystemErrorText(ENOENT));
    }
};

class PlatformApplicationTest : public QObject {
    Q_OBJECT
private slots:
    void AnExceptionInAHandlerIsShownAndTheLoopGoesOn() {
        ScriptedDialogs dialogs;
        Application()->SetTitle("Test title");
        ThrowingButton button("x");
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(button.Presses, 2);
        QCOMPARE(dialogs.Errors().size(), 2);
        QCOMPARE(dialogs.Asked[0].Caption, QString("Test title"));
        QCOMPARE(dialogs.Errors()[0],
                 QString("Cannot create file \"/no/such/dir/a.txt\". No such file or directory."));

        // A timer handler throwing EAbort stays silent, and the loop keeps delivering events.
        bool later = false;
        QTimer::singleShot(0, [] { Abort(); });
        QTimer::singleShot(5, [&] { later = true; });
        QTRY_VERIFY(later);
        QCOMPARE(dialogs.Errors().size(), 2);
    }

    void SystemColoursFollowThePalette() {
        QPalette palette = QGuiApplication::palette();
        palette.setColor(QPalette::Base, QColor(1, 2, 3));
        palette.setColor(QPalette::Text, QColor(4, 5, 6));
        palette.setColor(QPalette::Button, QColor(7, 8, 9));
        QGuiApplication::setPalette(palette);
        QCOMPARE(ColorToQColor(clWindow), QColor(1, 2, 3));
        QCOMPARE(ColorToQColor(clWindowText), QColor(4, 5, 6));
        QCOMPARE(ColorToQColor(clBtnFace), QColor(7, 8, 9));
    }

    void WindowsFontNamesResolveToInstalledFaces() {
        const std::pair<const char*, const char*> cases[] = {
            {"Times New Roman", "Liberation Serif"},
            {"MS Sans Serif", "Liberation Sans"},
        };
        for (auto [asked, expected] : cases) {
            QFont font(asked, 12);
            QCOMPARE(QFontInfo(font).family(), QString(expected));
        }
    }
};

int main(int argc, char** argv) {
    TApplication app(argc, argv);
    PlatformApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_application.moc"

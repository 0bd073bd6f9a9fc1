#include "platform/app/Application.h"
#include "platform/base/Colors.h"
#include "platform/base/Errors.h"
#include "tests/support/ScriptedDialogs.h"

#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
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

// Acts on the next modal dialog once it is up and has its focus (creating one may take a while).
void OnNextModal(std::function<void(QWidget*)> act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* focus = QApplication::focusWidget();
        if (!modal || !modal->isVisible() || !focus || focus->window() != modal)
            return; // not settled yet: keys would go nowhere
        poll->stop();
        poll->deleteLater();
        act(focus);
    });
    poll->start(10);
}

// Run as a child of this test program: test functions that meet dialogs they did not script.
class UnscriptedDialogsChild : public QObject {
    Q_OBJECT
private slots:
    void AQuestion() {
        TApplication::Guard([] { Dialogs().Confirm(nullptr, "Save changes?"); });
        QVERIFY(true);
    }
    void AnErrorBoxFromTheEventLoop() {
        bool thrown = false;
        QTimer::singleShot(0, [&] {
            thrown = true;
            throw EWriteError();
        });
        QTRY_VERIFY(thrown);
    }
};

class PlatformApplicationTest : public QObject {
    Q_OBJECT
private slots:
    // Without scripted dialogs any dialog fails the test at once: no real box waits for a
    // click until the time-out, and no error box is swallowed by the guard unseen.
    void AnUnscriptedDialogFailsTheTestAtOnce() {
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), {"--unscripted-dialogs-child"});
        QVERIFY(child.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        QCOMPARE(child.exitCode(), 2); // both functions failed
        QVERIFY2(output.contains("Unexpected confirm dialog in a test without scripted dialogs: Save changes?"),
                 qPrintable(output));
        QVERIFY2(output.contains("Unexpected error box in a test without scripted dialogs: Test title: Stream write error."),
                 qPrintable(output));
    }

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

    // The real boxes, answered by key presses once they are up.
    void RealConfirmBoxKeys() {
        QtDialogs real;
        const std::pair<Qt::Key, TModalResult> cases[] = {
            {Qt::Key_Return, TModalResult::mrYes}, // Yes is the default
            {Qt::Key_Escape, TModalResult::mrCancel},
            {Qt::Key_N, TModalResult::mrNo},
        };
        for (auto [key, expected] : cases) {
            QString caption;
            OnNextModal([&, key = key](QWidget* focus) {
                caption = QApplication::activeModalWidget()->windowTitle();
                QTest::keyClick(focus, key, key == Qt::Key_N ? Qt::AltModifier : Qt::NoModifier);
            });
            QCOMPARE(real.Confirm(nullptr, "Do you want to save file ?"), expected);
            QCOMPARE(caption, QString("Confirm"));
        }
    }

    // A question with buttons of its own: Enter presses the default the caller named, Esc the
    // last button.
    void RealChooseBoxKeys() {
        QtDialogs real;
        const QStringList buttons{"&Yes", "&No", "&Later"};
        const struct {
            int DefaultButton;
            Qt::Key Key;
            int Expected;
        } cases[] = {{1, Qt::Key_Return, 1}, {0, Qt::Key_Return, 0}, {1, Qt::Key_Escape, 2}};
        for (const auto& c : cases) {
            OnNextModal([&](QWidget* focus) { QTest::keyClick(focus, c.Key); });
            QCOMPARE(real.Choose(nullptr, "Confirm", "Save it anyway?", buttons, c.DefaultButton), c.Expected);
        }
    }

    void RealFontDialogKeepsAColourTheUserDidNotPick() {
        QtDialogs real;
        OnNextModal([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Escape); });
        QVERIFY(!real.ChooseFont(nullptr, {QFont("Times New Roman", 12), clWindowText}));
        // Enter where the focus is (the face name box) is OK.
        OnNextModal([](QWidget* focus) { QTest::keyClick(focus, Qt::Key_Return); });
        std::optional<FontChoice> choice = real.ChooseFont(nullptr, {QFont("Times New Roman", 12), clWindowText});
        QVERIFY(choice);
        QCOMPARE(choice->Color, clWindowText);
        QCOMPARE(choice->Font.pointSize(), 12);
        QCOMPARE(choice->Font.family(), QString("Times New Roman")); // the face was not changed
    }

    // The sample shows the text in the colour the colour list holds, and follows the list.
    void RealFontDialogSampleShowsTheColourChosen() {
        QtDialogs real;
        QColor initial, changed;
        OnNextModal([&](QWidget* focus) {
            QWidget* dialog = QApplication::activeModalWidget();
            QLineEdit* sample = nullptr;
            for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
                if (!sample)
                    sample = box->findChild<QLineEdit*>();
            auto* colors = dialog->findChild<QComboBox*>("FontColor");
            if (sample && colors) {
                initial = sample->palette().color(QPalette::Text);
                colors->setCurrentIndex(colors->findData(QVariant(0xFF0000))); // blue
                changed = sample->palette().color(QPalette::Text);
            }
            QTest::keyClick(focus, Qt::Key_Escape);
        });
        QVERIFY(!real.ChooseFont(nullptr, {QFont("Times New Roman", 12), clRed}));
        QCOMPARE(initial, QColor(255, 0, 0));
        QCOMPARE(changed, QColor(0, 0, 255));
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
    app.SetTitle("Test title");
    if (argc > 1 && qstrcmp(argv[1], "--unscripted-dialogs-child") == 0) {
        UnscriptedDialogsChild child;
        return QTest::qExec(&child, QStringList{argv[0]});
    }
    PlatformApplicationTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_platform_application.moc"

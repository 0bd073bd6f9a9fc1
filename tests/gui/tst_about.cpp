// The About box of both editions: the memory figures, the keys, the frame and place, and
// texts that fit whatever the language.

#include "platform/app/Application.h"
#include "presets/Presets.h"
#include "shared/LanguageTargets.h"
#include "shared/Unit3.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QtTest>

using dz::TEdition;
using dz::TForm3;

namespace {

// The form is not passed in: the table reaches it through the global dz::Form3, so a TForm3 must
// be alive when this is called. The other two targets are null and take no texts.
void ApplyTable(TEdition edition, bool russian) {
    dz::TFormTextTargets targets(nullptr, dz::Form3, nullptr);
    if (russian)
        dz::ApplyRussianTexts(edition, targets);
    else
        dz::ApplyEnglishTexts(edition, targets);
}

// Every text shows whole and no two controls overlap; all stay inside the client area.
void VerifyTextsFit(const TForm3& about) {
    // The picture, two labels and button make 12 controls with the eight static texts. The overlap
    // loop below needs them in one list, so a control added to the form must be added here to be
    // checked.
    QList<QWidget*> controls = {about.Image1, about.Label1, about.Label2, about.Button1};
    for (int n = 1; n <= 8; ++n)
        controls.append(about.StaticText(n));
    for (int n = 1; n <= 8; ++n) {
        const QLabel* text = about.StaticText(n);
        const int needed = text->fontMetrics().horizontalAdvance(text->text());
        QVERIFY2(text->width() >= needed, qPrintable(QStringLiteral("StaticText%1 \"%2\": %3 < %4")
                                                         .arg(n).arg(text->text()).arg(text->width()).arg(needed)));
    }
    for (const QLabel* label : {about.Label1, about.Label2})
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
    // j starts after i, so each pair is compared once and no control with itself: 12 controls give
    // 66 pairs. Rectangles that merely touch do not intersect and so pass.
    for (int i = 0; i < controls.size(); ++i) {
        QVERIFY2(about.rect().contains(controls[i]->geometry()), qPrintable(controls[i]->objectName()));
        for (int j = i + 1; j < controls.size(); ++j)
            QVERIFY2(!controls[i]->geometry().intersects(controls[j]->geometry()),
                     qPrintable(controls[i]->objectName() + " overlaps " + controls[j]->objectName()));
    }
}

} // namespace

class AboutTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function, so presets changed by one test do not reach the
    // next.
    void init() { dz::Presets = dz::TPresets(); }

    void MemoryFigureText() {
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        const QLocale german(QLocale::German, QLocale::Germany);
        struct Case {
            uint64_t Bytes;
            QLocale Locale;
            const char* Expected;
        };
        // The figure is bytes / 1024, rounded to nearest: 4294967295 gives 4194303.999, shown as
        // 4,194,304, while 1023 goes up to 1 and 511 (0.499) down to 0. The grouping sign comes
        // from the locale passed in, a comma or a dot.
        const Case cases[] = {
            {512ull << 20, english, "524,288 KB"},
            {4294967295ull, english, "4,194,304 KB"}, // the largest 32-bit figure, rounded
            {24ull << 30, english, "25,165,824 KB"},  // beyond 32 bits: not clamped
            {1023, english, "1 KB"},
            {511, english, "0 KB"},
            {512ull << 20, german, "524.288 KB"},
        };
        for (const Case& c : cases)
            QCOMPARE(dz::TotalMemoryText(c.Bytes, c.Locale), QString(c.Expected));
        QCOMPARE(dz::MemoryLoadText(37), QString("37 %"));
        QCOMPARE(dz::MemoryLoadText(100), QString("100 %"));
    }

    void FiguresAreTakenOnceAtCreation() {
        TForm3 about;
        QVERIFY(about.Label1->text().endsWith(" KB"));
        QVERIFY(about.Label2->text().endsWith(" %"));
        // A marker no real figure could equal: if showing the form took the figures again, the
        // marker would be overwritten.
        about.Label1->setText("at start");
        about.show();
        about.hide();
        about.show();
        QCOMPARE(about.Label1->text(), QString("at start"));
    }

    void EnterClosesEscDoesNotAndOnlyOkTakesTheFocus() {
        TForm3 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        about.activateWindow();
        // Activation is asynchronous, so the focus is waited for, not read at once.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(about.Button1));
        for (QWidget* child : about.findChildren<QWidget*>())
            if (child != about.Button1)
                QCOMPARE(child->focusPolicy(), Qt::NoFocus);
        QVERIFY(!about.isModal());
        // Both keys go to the form itself and not to the button. Escape comes first because Return
        // hides the form.
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(about.isVisible());
        QTest::keyClick(&about, Qt::Key_Return);
        QVERIFY(!about.isVisible());
        about.show();
        about.Button1->click();
        QVERIFY(!about.isVisible());
    }

    void ReopensWhereItWasLeft() {
        TForm3 about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about));
        // An uneven shift makes it unlikely that a default placement would give the same point by
        // chance.
        about.move(about.pos() + QPoint(37, 23));
        const QPoint left = about.pos();
        about.hide();
        about.show();
        QCOMPARE(about.pos(), left);
    }

    void EditionSettings() {
        TForm3 multi(TEdition::Padmulti);
        QCOMPARE(multi.size(), QSize(451, 291));
        QCOMPARE(multi.minimumSize(), multi.maximumSize()); // not resizable
        QCOMPARE(multi.StaticText2->text(), QString("Dadodez v1.1"));
        QCOMPARE(multi.StaticText4->text(), QString("Version 1.1"));
        QVERIFY(!multi.Image1->pixmap().isNull());
        QCOMPARE(multi.Image1->pixmap().size(), QSize(91, 104));
        QVERIFY(!multi.Image1->pixmap().mask().isNull()); // black drawn transparent

        TForm3 single(TEdition::Padsingle);
        QVERIFY(single.minimumSize() != single.maximumSize());
        QCOMPARE(single.pos(), QPoint(174, 165));
        QCOMPARE(single.StaticText2->text(), QString("Dadodez v1.0"));
        QCOMPARE(single.StaticText4->text(), QString("Version 1.0"));
        single.show();
        // Both forms are alive here, and the global must lead to the one made last for this to
        // change single.
        ApplyTable(TEdition::Padsingle, true);
        QCOMPARE(single.windowTitle(), QString("About")); // no row for it in this edition
        QCOMPARE(single.StaticText2->text(), QString("Dadodez в1.0"));
    }

    void TextsFitInBothLanguagesAndChangeWhileOpen() {
        for (TEdition edition : {TEdition::Padmulti, TEdition::Padsingle}) {
            TForm3 about(edition);
            about.show();
            // Russian, English and Russian again: the second switch to Russian starts from a
            // layout already changed twice, so sizes left over from an earlier language would show
            // up.
            for (bool russian : {true, false, true}) {
                ApplyTable(edition, russian);
                QCOMPARE(about.StaticText7->text(), russian ? QString("Всего памяти:") : QString("Total memory:"));
                VerifyTextsFit(about);
                // A failed QVERIFY returns only from VerifyTextsFit, so the loop has to stop by
                // itself.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }
};

// The program's own application class is used, so QTEST_MAIN does not fit. It must exist before a
// test makes a widget.
int main(int argc, char** argv) {
    dz::TApplication app(argc, argv);
    AboutTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_about.moc"

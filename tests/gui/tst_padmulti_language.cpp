// padmulti's languages: the tables on the real menu, About box and go-to dialog, the check
// marks, the activation and start-up steps, the choice kept through the presets file, and
// the status line that follows the language.

#include "PadmultiFixture.h"

#include "platform/text/edit/TMemo.h"
#include "resources/ImageList.h"
#include "shared/MenuItem.h"
#include "shared/Unit2.h"
#include "shared/Unit3.h"

#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <functional>

namespace {

// A frame with the program's go-to dialog and About box, created as main() creates them.
struct Program {
    // Held by pointer so that the constructor body can build the frame after Goto and About, which
    // are members. Declared first, it is also destroyed last, after both dialogs.
    std::unique_ptr<TForm1> Frame;
    dz::TGoto_dialog Goto;
    dz::TForm3 About;
    explicit Program(const QStringList& arguments = {}) {
        // The dialogs must exist before the first activation applies the stored language.
        Frame = std::make_unique<TForm1>();
        Frame->SetCommandLine(arguments);
        Frame->show();
        // Runs the event loop until start-up reports itself done, for at most five seconds. A
        // timeout only warns, so the test goes on and its own checks show what was not set up.
        if (!QTest::qWaitFor([&] { return Frame->StartupDone; }, 5000))
            qWarning("the frame did not finish its first activation");
    }
    // The name must be one that the menu has, because the result of Find is used at once.
    QString Menu(const char* name) const { return Frame->MainMenu1->Find(name)->Caption(); }
};

// One row per text that a language changes: its key in the language table, a way to read it from
// the running program, and the expected wording.
struct Target {
    const char* Name;
    // Takes the Program at call time, so the one static list serves every test's own instance.
    std::function<QString(const Program&)> Caption;
    // Null here and in Russian means that no wording is fixed: VerifyLanguage then looks the
    // expected text up with TableText.
    const char* English;
    const char* Russian;
};

std::function<QString(const Program&)> MenuItem(const char* name) {
    // The lambda keeps the pointer and not a copy of the text, so the name has to outlive it; the
    // callers pass string literals.
    return [name](const Program& p) { return p.Menu(name); };
}
std::function<QString(const Program&)> AboutText(int n) {
    return [n](const Program& p) { return p.About.StaticText(n)->text(); };
}

// The targets with the texts the user sees; the author and copyright lines only have to be
// set per language, so they are compared with the English and Russian table's rows.
const std::vector<Target>& Targets() {
    // Built on the first call and shared afterwards; the rows hold no reference to a Program.
    static const std::vector<Target> targets = {
        {"File1", MenuItem("File1"), "File", "Файл"},
        {"Create1", MenuItem("Create1"), "Create", "Создать"},
        {"Open1", MenuItem("Open1"), "Open", "Открыть"},
        {"Save1", MenuItem("Save1"), "Save", "Сохранить"},
        {"Saveas1", MenuItem("Saveas1"), "Save as...", "Сохранить как..."},
        {"PrinterSetup1", MenuItem("PrinterSetup1"), "Printer setup...", "Параметры страницы..."},
        {"Print1", MenuItem("Print1"), "Print", "Печать"},
        {"Exit1", MenuItem("Exit1"), "Exit", "Выход"},
        {"Eidt1", MenuItem("Eidt1"), "Edit", "Правка"},
        {"Undo1", MenuItem("Undo1"), "Undo", "Отменить"},
        {"Cut1", MenuItem("Cut1"), "Cut", "Вырезать"},
        {"Copy1", MenuItem("Copy1"), "Copy", "Копировать"},
        {"Paste1", MenuItem("Paste1"), "Paste", "Вставить"},
        {"Find1", MenuItem("Find1"), "Find", "Найти"},
        {"Replace1", MenuItem("Replace1"), "Replace", "Заменить"},
        {"Goto1", MenuItem("Goto1"), "Go to...", "Перейти к..."},
        {"Selectall1", MenuItem("Selectall1"), "Select all", "Выделить всё"},
        {"Format1", MenuItem("Format1"), "Format", "Формат"},
        {"Font1", MenuItem("Font1"), "Font", "Шрифт"},
        {"Wordwrap1", MenuItem("Wordwrap1"), "Word wrap", "Перенос по словам"},
        {"Language1", MenuItem("Language1"), "Language", "Язык"},
        {"English1", MenuItem("English1"), "English", "Английский"},
        {"Russian1", MenuItem("Russian1"), "Russian", "Русский"},
        {"View1", MenuItem("View1"), "View", "Вид"},
        {"Statusbar2", MenuItem("Statusbar2"), "Status bar", "Строка состояния"},
        {"Background1", MenuItem("Background1"), "Background", "Фон"},
        {"extcolor1", MenuItem("extcolor1"), "Text color", "Цвет текста"},
        {"Help1", MenuItem("Help1"), "Help", "Справка"},
        {"About1", MenuItem("About1"), "About", "О программе"},
        {"Form3", [](const Program& p) { return p.About.windowTitle(); }, "About", "О программе"},
        {"Form3.StaticText2", AboutText(2), "Dadodez v1.1", "Dadodez в1.1"},
        {"Form3.StaticText3", AboutText(3), "Tevrin Dadodez", "Теврин Dadodez"},
        {"Form3.StaticText4", AboutText(4), "Version 1.1", "Версия 1.1"},
        {"Form3.StaticText5", AboutText(5), nullptr, nullptr},
        {"Form3.StaticText6", AboutText(6), nullptr, nullptr},
        {"Form3.StaticText7", AboutText(7), "Total memory:", "Всего памяти:"},
        {"Form3.StaticText8", AboutText(8), "Memory load:", "Загружено памяти:"},
        {"Goto_dialog.Label1", [](const Program& p) { return p.Goto.Label1->text(); }, "Enter string number",
         "Введите номер строки"},
        {"Goto_dialog", [](const Program& p) { return p.Goto.windowTitle(); }, "Go to string", "Перейти к строке"},
    };
    return targets;
}

QString TableText(const char* target, bool russian) {
    // Compares the characters of the keys, not their addresses, and takes the first matching row.
    for (const dz::TTextRow& row : dz::LanguageTable(dz::TEdition::Padmulti))
        if (QLatin1String(row.Target) == QLatin1String(target))
            return QString::fromUtf8(russian ? row.Russian : row.English);
    // A target without a row gives a null string, so a caption with text in it fails the
    // comparison in VerifyLanguage.
    return {};
}

// The texts outside the tables, the same in both languages.
void VerifyUntranslated(const Program& p) {
    QCOMPARE(p.Menu("Fullscreen1"), QString("Fullscreen"));
    QCOMPARE(p.About.StaticText1->text(), QString("Tevrin Company"));
    QCOMPARE(p.About.Button1->text(), QString("OK"));
    QCOMPARE(p.Goto.Button1->text(), QString("Ok"));
    // Only the start of the title is fixed here; whatever follows it is not compared.
    QVERIFY(p.Frame->windowTitle().startsWith("Tevrin Zezaze"));
}

// QFAIL and QCOMPARE return from this function only, not from the test that called it. The first
// mismatch therefore ends this check and marks the test as failed, but the caller's next steps may
// still run.
void VerifyLanguage(const Program& p, bool russian) {
    for (const Target& t : Targets()) {
        const char* expected = russian ? t.Russian : t.English;
        const QString want = expected ? QString::fromUtf8(expected) : TableText(t.Name, russian);
        if (t.Caption(p) != want)
            QFAIL(qPrintable(QStringLiteral("%1: \"%2\", expected \"%3\"").arg(t.Name, t.Caption(p), want)));
    }
    // One item carries the mark and the other has no image: with Russian on, English1 has -1 and
    // Russian1 has CheckImage.
    QCOMPARE(p.Frame->English1->ImageIndex(), russian ? -1 : dz::CheckImage);
    QCOMPARE(p.Frame->Russian1->ImageIndex(), russian ? dz::CheckImage : -1);
    VerifyUntranslated(p);
}

} // namespace

// Each test declares its PresetsSandbox before its Program, so the frame and dialogs are gone
// before the sandbox is.
class PadmultiLanguageTest : public QObject {
    Q_OBJECT
private slots:
    void RussianAndEnglishCommandsSetEveryTargetAndTheMarks() {
        PresetsSandbox sandbox;
        Program p;
        VerifyLanguage(p, false); // the stored default, applied at start-up
        p.Frame->Russian1->Click();
        QCOMPARE(QByteArray::fromStdString(dz::Presets.Language), QByteArray("russian"));
        VerifyLanguage(p, true);
        p.Frame->Russian1->Click(); // again: nothing changes
        VerifyLanguage(p, true);
        p.Frame->English1->Click();
        QCOMPARE(QByteArray::fromStdString(dz::Presets.Language), QByteArray("english"));
        VerifyLanguage(p, false);
    }

    void ChoiceSurvivesARestartThroughThePresetsFile() {
        PresetsSandbox sandbox;
        {
            // The inner scope ends the first program completely before the second one is created.
            Program p;
            p.Frame->Russian1->Click();
            // Closing the frame is what writes the presets, so the file can be checked after this.
            QVERIFY(p.Frame->close());
        }
        QVERIFY(sandbox.PresetsBytes().endsWith("\r\nrussian\r\n"));
        // Presets is a global that still holds "russian" from the first run. Resetting it leaves
        // the file as the only source for the second run's language.
        dz::Presets = dz::TPresets(); // a new run
        Program again;
        VerifyLanguage(again, true);
    }

    void UnknownLanguageAppliesNothingAndKeepsTheDesignMarks() {
        PresetsSandbox sandbox;
        // The language is matched by exact case: "English" is not "english", so neither table is
        // applied.
        sandbox.WritePresets("0\r\n16777215\r\n12\r\nTimes New Roman\r\nEnglish\r\n");
        Program p;
        // This is the telling check, since the English table would have given "Printer setup...".
        // The next two captions read the same in the design and in English, so they only rule out
        // Russian.
        QCOMPARE(p.Menu("PrinterSetup1"), QString("Printer Setup")); // the design caption
        QCOMPARE(p.Menu("Selectall1"), QString("Select all"));
        QCOMPARE(p.About.StaticText7->text(), QString("Total memory:"));
        QCOMPARE(p.Frame->English1->ImageIndex(), dz::CheckImage);
        QCOMPARE(p.Frame->Russian1->ImageIndex(), -1);
        // ... and the status line has no labels to show.
        p.Frame->Timer1Timer();
        QCOMPARE(p.Frame->StatusPanel->Text(), QString());
        VerifyUntranslated(p);
    }

    void ActivationAppliesTheCurrentLanguageAgain() {
        PresetsSandbox sandbox;
        sandbox.WritePresets("0\r\n16777215\r\n12\r\nTimes New Roman\r\nrussian\r\n");
        Program p;
        VerifyLanguage(p, true);
        // Spoils one menu caption and one dialog title while the language stays the same, so only
        // a full new application of the table can restore them.
        p.Frame->MainMenu1->Find("File1")->SetCaption("stale");
        p.About.SetCaption("stale");
        // Called directly, so the test does not depend on the window manager to move the focus.
        p.Frame->FormActivate();
        QCOMPARE(p.Menu("File1"), QString("Файл"));
        QCOMPARE(p.About.windowTitle(), QString("О программе"));
    }

    void StatusLineFollowsTheDocumentAndTheLanguage() {
        PresetsSandbox sandbox;
        Program p;
        dz::TMemo* memo = p.Frame->ActiveDocument()->Memo1;
        memo->SetText(u"one\r\ntwo\r\n");
        // Offset 5 is the start of "two": three letters, CR and LF come before it. The status line
        // reports this end of the selection, hence String 2, Column 1.
        memo->SetSel(7, 5); // backwards, from the end of "two" to its start
        p.Frame->Timer1Timer();
        const QString english = p.Frame->StatusPanel->Text();
        // Only the two ends of the line are compared, because the clock and load values between
        // them vary.
        QVERIFY2(english.startsWith("Time:"), qPrintable(english));
        // The empty line after the last CR LF is not counted in the total, so the text has 2
        // strings.
        QVERIFY2(english.endsWith(" Total strings: 2; String: 2; Column: 1     df"), qPrintable(english));

        p.Frame->Russian1->Click();
        p.Frame->Timer1Timer();
        const QString russian = p.Frame->StatusPanel->Text();
        QVERIFY2(russian.startsWith("Время:"), qPrintable(russian));
        QVERIFY2(russian.endsWith(" Всего строк: 2; Строка: 2; Столбец: 1     df"), qPrintable(russian));

        // A key press on the frame refreshes it at once.
        memo->SetSelStart(memo->TextLength());
        // Shift types nothing, so the text and the caret stay as they are while the frame still
        // sees a key press.
        QTest::keyClick(memo, Qt::Key_Shift);
        QVERIFY(p.Frame->StatusPanel->Text().endsWith("; Строка: 3; Столбец: 1     df"));

        // With every document closed: zeros, the clock and the load still there.
        p.Frame->ActiveDocument()->Memo1->SetModified(false);
        p.Frame->ClientArea->closeAllSubWindows();
        // Closed windows may leave the list only once events have run, so this polls instead of
        // checking once.
        QTRY_VERIFY(p.Frame->Documents().isEmpty());
        p.Frame->Timer1Timer();
        QVERIFY(p.Frame->StatusPanel->Text().endsWith(" Всего строк: 0; Строка: 0; Столбец: 0     df"));
    }
};

DADODEZ_GUI_TEST_MAIN(PadmultiLanguageTest)
#include "tst_padmulti_language.moc"

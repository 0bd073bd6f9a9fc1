// Font, Text color, Background, Word wrap and Status bar of padmulti: every document window
// takes the change, the presets record it, and the dialogs open on their own last result.

#include "tests/support/ScriptedDialogs.h"
#include "PadmultiFixture.h"

#include "platform/app/Dialogs.h"
#include "platform/text/edit/TMemo.h"
#include "resources/ImageList.h"
#include "shared/MenuItem.h"

#include <QMdiArea>
#include <QStatusBar>
#include <optional>
#include <vector>

namespace {

// TColor holds blue in the high byte and red in the low one, so Blue is 0xFF0000. Cancel is no
// colour any case answers with, which lets one field carry either a colour or a refusal.
constexpr dz::TColor Red = 0x0000FF, Green = 0x008000, Blue = 0xFF0000, Cancel = -1;

// One command with the dialog's answer: 'T' Text color, 'B' Background (a colour, or
// Cancel); 'F' Font: "cancel", "untouched" (OK on what the dialog opened with) or
// "bold16" (DejaVu Sans, bold, 16 points, in the colour given).
struct Step {
    char Command;
    // For 'F' this is read only with "bold16", where the font dialog returns a colour along with
    // the font; "cancel" and "untouched" ignore it.
    dz::TColor Color = Cancel;
    const char* Font = "";
};

struct Expected {
    dz::TColor Text, Back;
    QString Family;
    // Checked on a window made after the steps and in the presets file.
    int PointSize;
    // Checked on the windows that were open during the steps. A window made later is never bold,
    // because the presets have no place for boldness.
    bool Bold;
    // The colour each colour dialog showed first, in step order, with cancelled dialogs included.
    // Comparing the whole list also checks how many dialogs were opened.
    std::vector<dz::TColor> ColorDialogOpenedOn;
    QStringList FontDialogOpenedOn;
};

struct Case {
    const char* Name;
    std::vector<Step> Steps;
    Expected After;
};

// What every window shows before any command: the default presets.
const Expected Initial{0, dz::clWhite, "Times New Roman", 12, false, {}, {}};

// The colour dialog and the font dialog each remember their own last result, apart from the
// presets. In the bold case the font dialog answers Green, Text color then sets Red, and an
// untouched OK in the font dialog brings Green back. Text color and Background share one memory,
// so after {'T', Red} the Background dialog opens on Red; a cancelled dialog leaves that memory
// alone, so both open on black.
const std::vector<Case> Cases = {
    {"text color", {{'T', Red}}, {Red, dz::clWhite, "Times New Roman", 12, false, {dz::clBlack}, {}}},
    {"background after text color opens on that colour",
     {{'T', Red}, {'B', Blue}},
     {Red, Blue, "Times New Roman", 12, false, {dz::clBlack, Red}, {}}},
    {"red, then font confirmed untouched: the window-text colour again",
     {{'T', Red}, {'F', Cancel, "untouched"}},
     {dz::clWindowText, dz::clWhite, "MS Sans Serif", 8, false, {dz::clBlack}, {"MS Sans Serif"}}},
    {"bold 16 pt; later the font dialog opens on it, not on the text colour",
     {{'F', Green, "bold16"}, {'T', Red}, {'F', Cancel, "untouched"}},
     {Green, dz::clWhite, "DejaVu Sans", 16, true, {dz::clBlack}, {"MS Sans Serif", "DejaVu Sans"}}},
    {"cancelled dialogs change nothing",
     {{'T', Cancel}, {'B', Cancel}, {'F', Cancel, "cancel"}},
     {0, dz::clWhite, "Times New Roman", 12, false, {dz::clBlack, dz::clBlack}, {"MS Sans Serif"}}},
};

// Five CR LF lines: text colour and background as decimal numbers, size, face, language. Red on
// Blue at 12 points gives 255, 16711680, 12, the face and english. The face is filled in last, so
// a percent sign in it could not be taken for a marker.
QByteArray PresetsFileFor(const Expected& e) {
    return QStringLiteral("%1\r\n%2\r\n%3\r\n%4\r\nenglish\r\n")
        .arg(e.Text)
        .arg(e.Back)
        .arg(e.PointSize)
        .arg(e.Family)
        .toUtf8();
}

} // namespace

class PadmultiAppearanceTest : public QObject {
    Q_OBJECT
private slots:
    // Runs each case on a frame with three documents, then checks the result in four places: the
    // open windows, the values the dialogs opened on, a window made afterwards, and the file
    // written on closing.
    void CommandsChangeEveryWindowAndThePresets() {
        for (const Case& c : Cases) {
            const QByteArray name(c.Name);
            // Declared before the frame, so that the frame is destroyed first, while the sandbox
            // and the scripted dialogs still exist.
            PresetsSandbox sandbox;
            dz::ScriptedDialogs dialogs;
            auto frame = StartFrame();
            frame->Create1Click();
            frame->Create1Click();
            TForm4* active = frame->Documents().at(1);
            frame->ClientArea->setActiveSubWindow(active);
            // Something else holds the focus, so Font must give it back to the document.
            frame->StatusPanel->setFocusPolicy(Qt::StrongFocus);
            frame->StatusPanel->setFocus();

            for (const Step& step : c.Steps) {
                if (step.Command == 'F') {
                    // Wrapped so that == compares the characters; on two plain char pointers it
                    // would compare addresses.
                    const QByteArray font(step.Font);
                    if (font == "cancel")
                        dialogs.FontAnswers.push_back(std::nullopt);
                    else if (font == "untouched")
                        dialogs.FontAnswers.push_back(frame->FontDialog1);
                    else {
                        QFont bold(QStringLiteral("DejaVu Sans"), 16);
                        bold.setBold(true);
                        // The answer is queued before the click, because the dialog runs inside
                        // the command. A font choice carries a colour too, so Font changes the
                        // text colour as well as the face.
                        dialogs.FontAnswers.push_back(dz::FontChoice{bold, step.Color});
                    }
                    frame->Font1->Click();
                    QVERIFY2(active->Memo1->hasFocus(), name);
                } else {
                    // The cast gives both branches a common type: nullopt and a bare TColor have
                    // none.
                    dialogs.ColorAnswers.push_back(step.Color == Cancel ? std::nullopt
                                                                        : std::optional<dz::TColor>(step.Color));
                    (step.Command == 'T' ? frame->extcolor1 : frame->Background1)->Click();
                }
            }
            QVERIFY2(dialogs.Errors().isEmpty(), qPrintable(dialogs.Errors().join('\n')));

            const Expected& e = c.After;
            QCOMPARE(frame->Documents().size(), 3);
            // The commands ran with one window active, yet all three must show the result.
            for (TForm4* document : frame->Documents()) {
                const dz::TMemo& memo = *document->Memo1;
                QVERIFY2(memo.FontColor() == e.Text, name);
                QVERIFY2(memo.Color() == e.Back, name);
                QVERIFY2(memo.Font().family() == e.Family, name);
                QVERIFY2(memo.Font().bold() == e.Bold, name);
            }
            std::vector<dz::TColor> colorInitials;
            QStringList fontInitials;
            // Asked mixes both kinds of dialog in one record. For a colour dialog Text is the
            // opening colour as a decimal number, for a font dialog the opening face.
            for (const auto& asked : dialogs.Asked) {
                if (asked.Kind == "color")
                    colorInitials.push_back(asked.Text.toInt());
                else if (asked.Kind == "font")
                    fontInitials << asked.Text;
            }
            QVERIFY2(colorInitials == e.ColorDialogOpenedOn, name);
            QCOMPARE(fontInitials, e.FontDialogOpenedOn);

            // A window made afterwards takes the presets: size, face and colours, no bold.
            frame->Create1Click();
            const dz::TMemo& fresh = *frame->ActiveDocument()->Memo1;
            QVERIFY2(fresh.FontColor() == e.Text && fresh.Color() == e.Back, name);
            QVERIFY2(fresh.Font().pointSize() == e.PointSize, name);
            QVERIFY2(fresh.Font().family() == e.Family && !fresh.Font().bold(), name);

            // And the presets file receives them when the program closes.
            QVERIFY2(frame->close(), name);
            // Read only after the close, which is what writes the file.
            QCOMPARE(sandbox.PresetsBytes(), PresetsFileFor(e));
        }
    }

    // QFont reports the family that was asked for, not the one the system substitutes, so an
    // unknown name can travel through the memo and the file. The Cyrillic letter shows that the
    // file holds UTF-8.
    void AFaceTheMachineLacksIsKeptByName() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        const QString missing = QStringLiteral("Nowhere Grotesk Ш");
        dialogs.FontAnswers.push_back(dz::FontChoice{QFont(missing, 11), Blue});
        frame->Font1->Click();
        QCOMPARE(frame->ActiveDocument()->Memo1->Font().family(), missing);
        QVERIFY(frame->close());
        // 16711680 is Blue, 0xFF0000; 16777215 is the white background, which the font dialog does
        // not touch.
        QCOMPARE(sandbox.PresetsBytes(), QByteArray("16711680\r\n16777215\r\n11\r\n") + missing.toUtf8() +
                                             "\r\nenglish\r\n");
        // Read back at the next start, the same name reaches the documents.
        auto again = StartFrame();
        QCOMPARE(again->ActiveDocument()->Memo1->Font().family(), missing);
    }

    // The new state is worked out once, from the active window, and then given to all. Toggling
    // each window by itself would turn off, false, on, false, the middle one, and leave the
    // windows different.
    void WordWrapTakesTheOppositeOfTheActiveWindowEverywhere() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        frame->Create1Click();
        frame->Create1Click();
        const QList<TForm4*> documents = frame->Documents(); // the active one first
        documents[0]->Memo1->SetWordWrap(false);
        documents[1]->Memo1->SetWordWrap(true);
        documents[2]->Memo1->SetWordWrap(false);
        dz::TMemo& memo = *documents[0]->Memo1;
        memo.SetText(u"one two\r\nthree");
        memo.SetSel(4, 4);
        // Inserts X before "two" as an undoable edit, so the memo is modified, has something to
        // undo and has its caret away from the start.
        memo.ReplaceSel(u"X", true);
        QVERIFY(memo.Modified() && memo.CanUndo());

        frame->Wordwrap1->Click();
        for (TForm4* document : documents)
            QVERIFY(document->Memo1->WordWrap());
        QCOMPARE(frame->Wordwrap1->ImageIndex(), dz::CheckImage);
        QCOMPARE(memo.Text(), std::u16string(u"one Xtwo\r\nthree"));
        QVERIFY(memo.Modified());
        // Switching the wrap keeps the text and the modified mark, but puts the caret back at the
        // start and drops the undo history.
        QCOMPARE(memo.SelStart(), 0);
        QVERIFY(!memo.CanUndo());

        frame->Wordwrap1->Click();
        for (TForm4* document : documents)
            QVERIFY(!document->Memo1->WordWrap());
        QCOMPARE(frame->Wordwrap1->ImageIndex(), -1);
        frame->Create1Click(); // a new window follows the mark
        QVERIFY(!frame->ActiveDocument()->Memo1->WordWrap());
        QVERIFY(dialogs.Asked.empty());
    }

    void StatusBarTogglesWithOrWithoutDocumentsAndTheOthersNeedOne() {
        PresetsSandbox sandbox;
        dz::ScriptedDialogs dialogs;
        auto frame = StartFrame();
        const int areaHeight = frame->ClientArea->height();
        frame->Statusbar2->Click();
        // isHidden tells whether the bar itself was hidden, whatever the state of the windows
        // around it.
        QVERIFY(frame->StatusBar1->isHidden());
        QCOMPARE(frame->Statusbar2->ImageIndex(), -1);
        // The layout is redone in the event loop, so the new height is waited for.
        QTRY_VERIFY(frame->ClientArea->height() > areaHeight); // the documents take the room
        const int withoutBar = frame->ClientArea->height();

        frame->ActiveDocument()->close();
        QVERIFY(frame->Documents().isEmpty());
        frame->Statusbar2->Click();
        QVERIFY(!frame->StatusBar1->isHidden());
        QCOMPARE(frame->Statusbar2->ImageIndex(), dz::CheckImage);
        QTRY_VERIFY(frame->ClientArea->height() < withoutBar);

        // With no document Font, the colours and Word wrap ask nothing and change nothing.
        frame->Font1Click();
        // The handlers are called directly, so their own check for a document is tested, whatever
        // state the menu items are in.
        frame->extcolor1Click();
        frame->Background1Click();
        frame->Wordwrap1Click();
        QVERIFY(dialogs.Asked.empty());
        // Word wrap starts with its mark set, and the call above must not have cleared it.
        QCOMPARE(frame->Wordwrap1->ImageIndex(), dz::CheckImage);
        QCOMPARE(dz::Presets.TextColor, 0);
    }
};

DADODEZ_GUI_TEST_MAIN(PadmultiAppearanceTest)
#include "tst_padmulti_appearance.moc"

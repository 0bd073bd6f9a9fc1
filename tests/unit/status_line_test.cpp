/*
 * Checks the status line that UpdateStatusLine writes into a label from the memo's caret, a time
 * and memory source, and the language in the global Presets. The tests set Presets.Language
 * themselves before refreshing, since it is shared and keeps its value from one test to the next.
 * Fakes cover the wording, the line counting and the skipping of unchanged text. The last test
 * polls StatusCaretPlace on the real control while it wraps a huge line, then compares the end
 * state with a fully wrapped control.
 */
#include "shared/StatusLine.h"

#include "platform/text/edit/TMemo.h"
#include "presets/Presets.h"
#include "FakeMemo.h"

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>
#include <memory>
#include <random>

using namespace dz;
using dz::testing::FakeMemo;

namespace {

// Must be called before a test creates a label or a memo, as Qt widgets need the application
// first. Repeated calls return the same one.
QApplication& App() {
    static int argc = 1;
    static char name[] = "status_line_test";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Lives until the process ends: destroyed at exit, after the windows' input devices, it
    // would crash.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A constant time and load, so the expected panel texts can be compared in full.
const TStatusSources Fixed{[] { return QStringLiteral("14:05:09"); }, [] { return 37; }};

// The unique_ptr makes a case movable but not copyable, so the loop over the table takes each by
// reference.
struct Case {
    const char* What;
    std::string Language;
    std::unique_ptr<FakeMemo> Memo; // nullptr: no document
    QString Expected;               // the panel afterwards
};

// Leaving selEnd at -2 gives a bare caret at selStart. An end below the start, as in 9 to 1, makes
// a backward selection.
std::unique_ptr<FakeMemo> Memo(std::u16string text, int selStart, int selEnd = -2, int wrap = 0) {
    auto memo = std::make_unique<FakeMemo>(std::move(text));
    memo->WrapWidth = wrap;
    memo->SetSel(selStart, selEnd == -2 ? selStart : selEnd);
    return memo;
}

// Put in the panel before the refresh, so a case that must write nothing can be told from one that
// writes an empty text.
const QString Before = QStringLiteral("as it was");

} // namespace

TEST(StatusLine, TextForEachDocumentStateAndLanguage) {
    App();
    // Caret 5 lies on the line starting at 4, so it is String 2, Column 5 - 4 + 1 = 2. Wrapped at
    // 4, "abcdefghij" takes three display lines and "xy" a fourth; caret 6 is then on the line
    // starting at 4, in column 3. The empty line after a final line end is not in the total, so
    // String can be one more than it.
    const std::u16string threeLines = u"ab\r\ncd\r\nef"; // line starts 0, 4, 8
    Case cases[] = {
        {"English", "english", Memo(threeLines, 5),
         "Time:14:05:09 Memory load: 37 % Total strings: 3; String: 2; Column: 2     df"},
        {"Russian", "russian", Memo(threeLines, 5),
         "Время:14:05:09 Загрузка памяти: 37 % Всего строк: 3; Строка: 2; Столбец: 2     df"},
        {"empty document", "english", Memo(u"", 0),
         "Time:14:05:09 Memory load: 37 % Total strings: 0; String: 1; Column: 1     df"},
        {"caret after a final line end", "english", Memo(u"ab\r\ncd\r\n", 8),
         "Time:14:05:09 Memory load: 37 % Total strings: 2; String: 3; Column: 1     df"},
        {"backward selection: its start counts", "english", Memo(threeLines, 9, 1),
         "Time:14:05:09 Memory load: 37 % Total strings: 3; String: 1; Column: 2     df"},
        {"wrapped display lines", "english", Memo(u"abcdefghij\r\nxy", 6, -2, 4),
         "Time:14:05:09 Memory load: 37 % Total strings: 4; String: 2; Column: 3     df"},
        {"wrapped text ending in a break", "russian", Memo(u"abcdefgh\r\n", 10, -2, 4),
         "Время:14:05:09 Загрузка памяти: 37 % Всего строк: 2; Строка: 3; Столбец: 1     df"},
        {"no document", "english", nullptr,
         "Time:14:05:09 Memory load: 37 % Total strings: 0; String: 0; Column: 0     df"},
        {"unknown language", "English", Memo(threeLines, 5), Before},
        {"no language yet", "", nullptr, Before},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.What);
        Presets.Language = c.Language;
        QLabel panel(Before);
        // Building the memo may already have copied the text, so only copies made by the refresh
        // are counted.
        const int copiesBefore = c.Memo ? c.Memo->WholeTextCopies : 0;
        UpdateStatusLine(c.Memo.get(), panel, Fixed);
        EXPECT_EQ(panel.text().toStdString(), c.Expected.toStdString());
        if (c.Memo) {
            EXPECT_EQ(c.Memo->WholeTextCopies, copiesBefore) << "the text was copied";
        }
    }
}

TEST(StatusLine, PanelIsSetOnlyWhenTheTextChanges) {
    App();
    Presets.Language = "english";
    FakeMemo memo(u"ab\r\ncd", 0);
    QLabel panel;
    QString time = QStringLiteral("10:00:00");
    // Captures time by reference, so assigning to it below moves the clock for the next refresh.
    const TStatusSources clock{[&] { return time; }, [] { return 5; }};

    EXPECT_TRUE(UpdateStatusLine(&memo, panel, clock));
    EXPECT_FALSE(UpdateStatusLine(&memo, panel, clock)) << "same text set again";
    time = QStringLiteral("10:00:01");
    EXPECT_TRUE(UpdateStatusLine(&memo, panel, clock));
    memo.SetSelStart(4);
    EXPECT_TRUE(UpdateStatusLine(&memo, panel, clock));
    EXPECT_NE(panel.text().indexOf(QStringLiteral("; String: 2; Column: 1")), -1);
    Presets.Language = "russian"; // the labels follow the language from the next refresh on
    EXPECT_TRUE(UpdateStatusLine(&memo, panel, clock));
    EXPECT_TRUE(panel.text().startsWith(QStringLiteral("Время:10:00:01")));
}

TEST(StatusLine, TheRealControlShowsTheCaretsPlaceWhileALongLineWrapsInTheBackground) {
    // A single line of 16 M characters of words: too long to wrap at once, so the control wraps
    // it in the background, the caret in the middle and the view scrolled far from it, while
    // the status line is refreshed. Every refresh shows the caret within its line, at one
    // column until the exact wrap reaches it, and a line count that never goes down and ends
    // as a control that wrapped it all at once has it.
    App();
    Presets.Language = "english";
    static const char16_t* const Words[] = {u"lorem", u"ipsum", u"dolor", u"sit", u"amet", u"adipiscing", u"elit"};
    std::mt19937 rng(3);
    std::u16string text;
    while (text.size() < (16u << 20)) {
        text += Words[std::uniform_int_distribution<int>(0, 6)(rng)];
        text += u' ';
    }
    // The size is set before the text, and both memos go through here, because line counts agree
    // only when the wrapping width does.
    auto shown = [&](TMemo& memo) {
        memo.resize(300, 200);
        memo.show();
        memo.SetText(text);
    };
    TMemo memo;
    shown(memo);
    const int caret = static_cast<int>(text.size() / 2) + 7;
    memo.SetSelStart(caret);
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum() * 9 / 10);
    // If the wrap were already finished, the loop would take a single place and test nothing of
    // the background work.
    ASSERT_TRUE(memo.WrapPending());
    std::vector<TCaretPlace> places;
    int columns = 0;
    for (;;) {
        // Read before the place is taken, so the pass that ends the loop has recorded a place from
        // the finished wrap.
        const bool pending = memo.WrapPending();
        const TCaretPlace place = StatusCaretPlace(&memo);
        ASSERT_GE(place.Column, 1);
        ASSERT_LE(place.Column, memo.LineLength(caret) + 1);
        // Goes back from line and column to the offset: the start of the line, whose index counts
        // from 0, plus the column less 1 must be the caret.
        ASSERT_EQ(memo.LineIndex(place.Line - 1) + place.Column - 1, caret);
        if (!places.empty()) {
            ASSERT_GE(place.Lines, places.back().Lines) << "the line count went down";
        }
        // Counts the first column and each later change, so 2 means it moved once.
        columns += places.empty() || place.Column != places.back().Column;
        places.push_back(place);
        if (!pending)
            break;
        // Handles queued events between refreshes, so the control gets its turn while this loop
        // runs.
        QCoreApplication::processEvents();
    }
    EXPECT_GT(places.size(), 2u);
    EXPECT_LE(columns, 2) << "the settled column, then the exact one";
    TMemo fresh;
    shown(fresh);
    // Completes the wrap at once, giving exact numbers to hold the last polled place against.
    fresh.FinishWrap();
    fresh.SetSelStart(caret);
    const TCaretPlace exact = StatusCaretPlace(&fresh);
    EXPECT_EQ(places.back().Lines, exact.Lines);
    EXPECT_EQ(places.back().Line, exact.Line);
    EXPECT_EQ(places.back().Column, exact.Column);
}

/*
 * Checks error texts, the default title, the exception guard, the dialog doubles, file filters and
 * colours. Guard tests install a ScriptedDialogs and read its boxes through Errors(), since an
 * unread box fails the test. Tests of the doubles hold a CapturedFailures that outlives the
 * dialogs, so failures provoked on purpose, even from a destructor, are collected and not charged
 * to the test.
 */
#include "platform/app/Application.h"
#include "platform/base/Colors.h"
#include "platform/base/Errors.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/StrictDialogs.h"
#include "tests/support/TestFailure.h"

#include <gtest/gtest.h>

#include <new>

using namespace dz;

TEST(ErrorBox, AddsAFullStopOnlyWhenMissing) {
    // Only a full stop counts as an ending: "Done!" still gains one, while an empty message stays
    // empty.
    const std::pair<const char*, const char*> cases[] = {
        {"File not found", "File not found."},
        {"Stream write error.", "Stream write error."},
        {"Cannot open file \"/a.txt\". No such file or directory.",
         "Cannot open file \"/a.txt\". No such file or directory."},
        {"'12a' is not a valid integer value", "'12a' is not a valid integer value."},
        {"Done!", "Done!."},
        {"", ""},
    };
    for (auto [message, text] : cases)
        EXPECT_EQ(ErrorBoxText(message), text) << message;
}

TEST(ApplicationTitle, DefaultsToTheProgramFileName) {
    // Up to the first dot, the first letter in upper case and the others in lower case.
    EXPECT_EQ(dz::DefaultApplicationTitle("padsingle").toStdString(), "Padsingle");
    EXPECT_EQ(dz::DefaultApplicationTitle("PADSINGLE.EXE").toStdString(), "Padsingle");
    EXPECT_EQ(dz::DefaultApplicationTitle("my.pad.exe").toStdString(), "My");
    EXPECT_EQ(dz::DefaultApplicationTitle("").toStdString(), "");
}

TEST(Guard, SwallowsTheSilentAbortAndShowsEverythingElse) {
    ScriptedDialogs dialogs;
    EXPECT_TRUE(TApplication::Guard([] {}));
    // Guard returns false for any exception here, but Abort() leaves no box, which the empty Asked
    // list shows.
    EXPECT_FALSE(TApplication::Guard([] { Abort(); }));
    EXPECT_TRUE(dialogs.Asked.empty());

    EXPECT_FALSE(TApplication::Guard([] { throw EInOutError(5); }));
    EXPECT_FALSE(TApplication::Guard([] { throw std::bad_alloc(); }));
    EXPECT_FALSE(TApplication::Guard([] { throw std::runtime_error("Boom."); }));
    // An int carries no message, so the guard has to fall back on a fixed text.
    EXPECT_FALSE(TApplication::Guard([] { throw 42; }));
    EXPECT_EQ(dialogs.Errors(),
              QStringList({"File access denied.", "Out of memory.", "Boom.", "Unknown error."}));

    int seen = 0;
    auto slot = Guarded([&](int v) { seen = v; });
    slot(7);
    EXPECT_EQ(seen, 7);
    auto noArgs = Guarded([&] { throw EWriteError(); });
    noArgs(true); // signal arguments the handler does not take are dropped
    // This second reading is needed as well as a check: the box from noArgs is new, and left
    // unread it would fail the test when dialogs is destroyed.
    EXPECT_EQ(dialogs.Errors().back(), "Stream write error.");
}

TEST(ScriptedDialogs, AnswersFromTheQueueAndFailsTheTestOnAnUnscriptedQuestion) {
    // Kept to compare at the end, when both scripted layers must have put back what they found.
    ModalDialogs* const before = &Dialogs();
    EXPECT_NE(dynamic_cast<StrictDialogs*>(before), nullptr) << "tests start with the strict dialogs";
    {
        // Declared before dialogs and so destroyed after it, which keeps the capture active during
        // that destructor.
        test::CapturedFailures failures;
        ScriptedDialogs dialogs;
        EXPECT_EQ(&Dialogs(), &dialogs);
        dialogs.ConfirmAnswers = {TModalResult::mrNo};
        EXPECT_EQ(Dialogs().Confirm(nullptr, "Save?"), TModalResult::mrNo);
        EXPECT_TRUE(failures.Messages.isEmpty());
        // The one scripted answer is used up, so the same call now records a failure and throws
        // EAbort.
        EXPECT_THROW(Dialogs().Confirm(nullptr, "Again?"), EAbort);
        EXPECT_THROW(Dialogs().OpenFile(nullptr, {"Open", "Text|*.txt", 1, {}, {}}), EAbort);
        // ASSERT stops the test here, because the next lines index into the list.
        ASSERT_EQ(failures.Messages.size(), 2);
        EXPECT_TRUE(failures.Messages[0].contains("confirm dialog (Again?)")) << failures.Messages[0].toStdString();
        EXPECT_TRUE(failures.Messages[1].contains("open dialog")) << failures.Messages[1].toStdString();
        // Unscripted questions are recorded too: one answered and two refused make 3.
        ASSERT_EQ(dialogs.Asked.size(), 3u);
        EXPECT_EQ(dialogs.Asked[0].Caption, "Confirm");
        EXPECT_EQ(dialogs.Asked[1].Text, "Again?");
        {
            ScriptedDialogs inner;
            EXPECT_EQ(&Dialogs(), &inner);
        }
        EXPECT_EQ(&Dialogs(), &dialogs);
    }
    EXPECT_EQ(&Dialogs(), before);
}

TEST(ScriptedDialogs, AnErrorBoxTheTestNeverReadFailsIt) {
    test::CapturedFailures failures;
    {
        ScriptedDialogs dialogs;
        // The box is shown but Errors() is not called, so the failure comes when dialogs goes out
        // of scope.
        EXPECT_FALSE(TApplication::Guard([] { throw EWriteError(); }));
    }
    ASSERT_EQ(failures.Messages.size(), 1);
    EXPECT_TRUE(failures.Messages[0].contains("Stream write error.")) << failures.Messages[0].toStdString();
    {
        ScriptedDialogs dialogs;
        EXPECT_FALSE(TApplication::Guard([] { throw EWriteError(); }));
        EXPECT_EQ(dialogs.Errors(), QStringList{"Stream write error."});
    }
    // Still 1: the second block read its box, so its destructor added nothing.
    EXPECT_EQ(failures.Messages.size(), 1);
}

TEST(StrictDialogs, EveryDialogFailsTheTestAtOnce) {
    test::CapturedFailures failures;
    // No ScriptedDialogs is installed, so these calls reach the strict dialogs that tests start
    // with.
    EXPECT_THROW(Dialogs().Confirm(nullptr, "Save changes?"), EAbort);
    EXPECT_THROW(Dialogs().SaveFile(nullptr, {"Save as", "Text|*.txt", 1, {}, {}}), EAbort);
    EXPECT_THROW(Dialogs().ShowMessage(nullptr, "Find", "Cannot find \"x\""), EAbort);
    // The guard's own error box must not throw: it fails the test and the guard goes on.
    EXPECT_FALSE(TApplication::Guard([] { throw EInOutError(5); }));
    // Three dialogs that threw and the guard's error box, in the order they were asked.
    ASSERT_EQ(failures.Messages.size(), 4);
    EXPECT_TRUE(failures.Messages[0].contains("Save changes?"));
    EXPECT_TRUE(failures.Messages[1].contains("save dialog"));
    EXPECT_TRUE(failures.Messages[2].contains("Cannot find"));
    EXPECT_TRUE(failures.Messages[3].contains("File access denied.")) << failures.Messages[3].toStdString();
}

TEST(FileDialogFilter, BecomesQtNameFilters) {
    // Semicolons between patterns become spaces, and *.* becomes *, which also matches names
    // without a dot.
    EXPECT_EQ(QtNameFilters("Допустимые типы|*.txt;*.htm*|Все файлы|*.*"),
              QStringList({"Допустимые типы (*.txt *.htm*)", "Все файлы (*)"}));
    // A last label with no pattern after it gets *.
    EXPECT_EQ(QtNameFilters("Текстовый файл|*.txt|Любой файл"),
              QStringList({"Текстовый файл (*.txt)", "Любой файл (*)"}));
    EXPECT_EQ(QtNameFilters(""), QStringList());
}

TEST(Colors, PlainValuesAndSystemColours) {
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    // TColor keeps red in the lowest byte and blue in the third: 0x00804020 is red 0x20, green
    // 0x40, blue 0x80.
    EXPECT_EQ(ColorToQColor(0x00804020), QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(QColorToColor(QColor(0x20, 0x40, 0x80)), 0x00804020);
    EXPECT_EQ(QColorToColor(ColorToQColor(clWhite)), clWhite);
    // Without an application there is no palette: the classic values stand in.
    EXPECT_EQ(ColorToQColor(clWindowText), QColor(Qt::black));
    EXPECT_EQ(ColorToQColor(clWindow), QColor(Qt::white));
}

TEST(Colors, SystemColourConstantsUseTheStoredEncoding) {
    // These values are written to the presets file as they stand.
    EXPECT_EQ(clWindowText, -16777208);
    // Negative because the top bit is set in a signed 32-bit value: -16777211 is 0xFF000005.
    EXPECT_EQ(clWindow, -16777211);
    EXPECT_EQ(clBtnFace, -16777201);
}

// The headless editor: typing over the selection, the typing limit and the capacity, undo and
// redo sequences, positions kept off CR LF and surrogate pairs, word steps, and what the
// listener hears of each change.

#include "platform/text/CustomMemo.h"
#include "platform/base/Errors.h"
#include "platform/text/edit/model/TextEditor.h"
#include "tests/support/StoreMemoryFault.h"

#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace dz;

namespace {

std::string Show(const std::u16string& s) { return QString::fromStdU16String(s).toStdString(); }

// What the listener heard, in order, as one line each.
struct Recorder : TextEditor::Listener {
    TextEditor* Editor = nullptr;
    std::vector<std::string> Events;
    int Limits = 0;

    void TextChanging(int start, int removed) override {
        Events.push_back("changing " + std::to_string(start) + " " + std::to_string(removed) +
                         " [" + Show(Editor->Model().Store().Copy(start, removed)) + "]");
    }
    void TextChanged(const TextChange& c) override {
        Events.push_back("changed " + std::to_string(c.Start) + " " + std::to_string(c.Removed) +
                         " " + std::to_string(c.Inserted) + " lines " +
                         std::to_string(c.FirstLine) + "-" + std::to_string(c.LastLine) + " " +
                         std::to_string(c.LineDelta) + (c.Whole ? " whole" : "") + " [" +
                         Show(Editor->Model().Store().Copy(c.Start, c.Inserted)) + "]");
    }
    void Edited(int start, bool fromHistory) override {
        Events.push_back("edited " + std::to_string(start) + (fromHistory ? " history" : "") +
                         " sel " + std::to_string(Editor->Anchor()) + "," +
                         std::to_string(Editor->Caret()));
    }
    void LimitReached() override { ++Limits; }
};

struct Editing {
    TextModel Model;
    Recorder Heard;
    TextEditor Editor{Model, &Heard};

    explicit Editing(std::u16string text = {}, int anchor = 0, int caret = 0) {
        Heard.Editor = &Editor;
        Editor.SetText(std::move(text));
        Editor.SetSelection(anchor, caret);
        Heard.Events.clear();
    }
    std::u16string Text() const { return Model.Text(); }
};

// One step of a script run against the editor.
struct Op {
    enum Kind { Type, Paste, Replace, Select, Back, Delete, Undo, Redo } What;
    std::u16string Text;
    int A = 0, B = 0;
};
Op Type(std::u16string s) { return {Op::Type, std::move(s)}; }
Op Paste(std::u16string s) { return {Op::Paste, std::move(s)}; }
Op Replace(std::u16string s) { return {Op::Replace, std::move(s)}; }
Op Select(int a, int b) { return {Op::Select, {}, a, b}; }
const Op Back{Op::Back, {}}, Delete{Op::Delete, {}}, UndoOp{Op::Undo, {}}, RedoOp{Op::Redo, {}};

void Play(TextEditor& e, const std::vector<Op>& script) {
    for (const Op& op : script) {
        switch (op.What) {
        case Op::Type: // a key at a time, as typing arrives
            for (char16_t c : op.Text)
                e.InsertTyped(std::u16string(1, c));
            break;
        case Op::Paste: e.InsertPasted(op.Text); break;
        case Op::Replace: e.ReplaceSel(op.Text, true); break;
        case Op::Select: e.SetSelection(op.A, op.B); break;
        case Op::Back: e.EraseBack(); break;
        case Op::Delete: e.EraseForward(); break;
        case Op::Undo: e.Undo(); break;
        case Op::Redo: e.Redo(); break;
        }
    }
}

// --- typing, pasting and the limit --------------------------------------------------------------

TEST(TextEditor, TypingReplacesTheSelectionWithinTheLimit) {
    struct Case {
        const char* Name;
        std::u16string Text;
        int Anchor, Caret, Limit, Capacity;
        std::u16string Typed; // one call: a key, or a string an input method composed
        std::u16string Expected;
        int ExpectedCaret;
        bool Limited;
    } cases[] = {
        {"insert at the caret", u"abcd", 2, 2, 0, 100, u"x", u"abxcd", 3, false},
        {"overwrite a selection made backwards", u"abcd", 3, 1, 0, 100, u"xy", u"axyd", 3, false},
        {"the last character that fits", u"abcd", 4, 4, 5, 100, u"x", u"abcdx", 5, false},
        {"refused at the limit", u"abcd", 4, 4, 4, 100, u"x", u"abcd", 4, true},
        {"a selection makes room", u"abcd", 1, 3, 4, 100, u"xy", u"axyd", 3, false},
        {"a composed string cut to the room", u"abc", 3, 3, 5, 100, u"xyz", u"abcxy", 5, true},
        {"never half a surrogate pair", u"ab", 2, 2, 4, 100, u"x\U0001F600", u"abx", 3, true},
        {"the capacity without a limit", u"ab", 2, 2, 0, 3, u"xy", u"abx", 3, true},
        {"the smaller of limit and capacity", u"ab", 2, 2, 10, 3, u"xy", u"abx", 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editing ed(c.Text, c.Anchor, c.Caret);
        ed.Editor.SetLimit(c.Limit);
        ed.Editor.SetCapacity(c.Capacity);
        ed.Editor.InsertTyped(c.Typed);
        EXPECT_EQ(Show(ed.Text()), Show(c.Expected));
        EXPECT_EQ(ed.Editor.Anchor(), c.ExpectedCaret);
        EXPECT_EQ(ed.Editor.Caret(), c.ExpectedCaret);
        EXPECT_EQ(ed.Heard.Limits, c.Limited ? 1 : 0);
        const bool changed = ed.Text() != c.Text;
        EXPECT_EQ(ed.Editor.Modified(), changed);
        EXPECT_EQ(ed.Editor.CanUndo(), changed);
    }
}

TEST(TextEditor, PasteIsCutToTheRoomAndUndoneInOneStep) {
    struct Case {
        const char* Name;
        std::u16string Text;
        int Anchor, Caret, Limit;
        std::u16string Pasted, Expected;
        bool Limited;
    } cases[] = {
        {"over a selection", u"hello", 1, 4, 0, u"XY\r\nZ", u"hXY\r\nZo", false},
        {"cut to the limit", u"ab", 2, 2, 5, u"cdef", u"abcde", true},
        {"never half a line end", u"ab", 2, 2, 4, u"x\r\ny", u"abx", true},
        {"never half a surrogate pair", u"ab", 0, 0, 4, u"x\U0001F600", u"xab", true},
        {"the selection counts as room", u"abcd", 0, 4, 4, u"wxyz!", u"wxyz", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editing ed(c.Text, c.Anchor, c.Caret);
        ed.Editor.SetLimit(c.Limit);
        ed.Editor.InsertPasted(c.Pasted);
        EXPECT_EQ(Show(ed.Text()), Show(c.Expected));
        EXPECT_EQ(ed.Heard.Limits, c.Limited ? 1 : 0);
        // Typing after the paste is a step of its own.
        ed.Editor.SetLimit(0);
        ed.Editor.InsertTyped(u"!");
        ed.Editor.Undo();
        EXPECT_EQ(Show(ed.Text()), Show(c.Expected));
        ASSERT_TRUE(ed.Editor.Undo());
        EXPECT_EQ(Show(ed.Text()), Show(c.Text));
        EXPECT_EQ(ed.Editor.SelStart(), std::min(c.Anchor, c.Caret));
        EXPECT_EQ(ed.Editor.SelEnd(), std::max(c.Anchor, c.Caret));
        EXPECT_FALSE(ed.Editor.CanUndo());
    }
}

TEST(TextEditor, NothingFitsNothingChanges) {
    Editing ed(u"abcd", 4, 4);
    ed.Editor.SetLimit(4);
    ed.Editor.InsertPasted(u"xyz");
    ed.Editor.InsertTyped(u"x");
    EXPECT_EQ(Show(ed.Text()), "abcd");
    EXPECT_EQ(ed.Heard.Limits, 2);
    EXPECT_TRUE(ed.Heard.Events.empty());
    EXPECT_FALSE(ed.Editor.CanUndo());
    EXPECT_FALSE(ed.Editor.Modified());
    // Text set by the program is never held to the limit; only the capacity stops it.
    EXPECT_TRUE(ed.Editor.ReplaceSel(u"0123456789", true));
    EXPECT_EQ(Show(ed.Text()), "abcd0123456789");
    ed.Editor.SetCapacity(15);
    EXPECT_THROW(ed.Editor.ReplaceSel(u"xy", true), EOutOfResources);
    EXPECT_THROW(ed.Editor.SetText(std::u16string(16, u'x')), EOutOfResources);
    EXPECT_EQ(Show(ed.Text()), "abcd0123456789");
    EXPECT_TRUE(ed.Editor.CanUndo());
}

// --- undo and redo ------------------------------------------------------------------------------

TEST(TextEditor, UndoRedoSequences) {
    struct Case {
        const char* Name;
        std::u16string Text;
        std::vector<Op> Script;
        std::u16string Expected;
        int Anchor, Caret;
        bool CanUndo, CanRedo;
    } cases[] = {
        {"typing is undone a word at a time",
         u"", {Type(u"ab cd"), UndoOp}, u"ab ", 3, 3, true, true},
        {"down to nothing",
         u"", {Type(u"ab cd"), UndoOp, UndoOp}, u"", 0, 0, false, true},
        {"redo puts back in order",
         u"", {Type(u"ab cd"), UndoOp, UndoOp, RedoOp}, u"ab ", 3, 3, true, true},
        {"redo to the end",
         u"", {Type(u"ab cd"), UndoOp, UndoOp, RedoOp, RedoOp, RedoOp}, u"ab cd", 5, 5, true,
         false},
        {"a new change drops the redo",
         u"", {Type(u"ab cd"), UndoOp, Type(u"x"), RedoOp}, u"ab x", 4, 4, true, false},
        {"typing over a selection comes back selected",
         u"hello world", {Select(0, 5), Type(u"hi"), UndoOp}, u"hello world", 0, 5, false, true},
        {"a moved caret ends the typing step",
         u"", {Type(u"ab"), Select(0, 0), Type(u"x"), UndoOp}, u"ab", 0, 0, true, true},
        {"a run of Backspace is one step",
         u"abcdef", {Select(6, 6), Back, Back, Back, UndoOp}, u"abcdef", 3, 6, false, true},
        {"Backspace then Delete is one step",
         u"abcd", {Select(2, 2), Back, Delete, UndoOp}, u"abcd", 1, 3, false, true},
        {"erasing after typing is a step of its own",
         u"", {Type(u"abc"), Back, UndoOp}, u"abc", 2, 3, true, true},
        {"a paste is a step between typing",
         u"", {Type(u"a"), Paste(u"xyz"), Type(u"b"), UndoOp, UndoOp}, u"a", 1, 1, true, true},
        {"a line end comes back whole",
         u"a\r\nb", {Select(3, 3), Back, UndoOp}, u"a\r\nb", 1, 3, false, true},
        {"redo of a change that joined a CR to an LF",
         u"a\nb", {Select(1, 1), Replace(u"x\r"), UndoOp, RedoOp}, u"ax\r\nb", 2, 2, true, false},
        {"redo of a change that joined two halves of a pair",
         u"a\xDE00", {Select(1, 1), Replace(u"x\xD83D"), UndoOp, RedoOp}, u"ax\U0001F600", 2, 2,
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editing ed(c.Text);
        Play(ed.Editor, c.Script);
        EXPECT_EQ(Show(ed.Text()), Show(c.Expected));
        EXPECT_EQ(ed.Editor.Anchor(), c.Anchor);
        EXPECT_EQ(ed.Editor.Caret(), c.Caret);
        EXPECT_EQ(ed.Editor.CanUndo(), c.CanUndo);
        EXPECT_EQ(ed.Editor.CanRedo(), c.CanRedo);
    }
}

TEST(TextEditor, AnEditRefusedMemoryLeavesNoTrace) {
    // The store cannot have the memory a change needs: the change throws, and the text, its
    // lines, the history and the flags are as before it; Undo then takes back the step
    // before it. Pasted text needs blocks of its own; typing into a full block needs a larger
    // one; undoing a large deletion needs blocks for the text it brings back.
    const std::u16string line = u"0123456789abcdefghijklmnopqrstuvwxyz\r\n";
    std::u16string text;
    while (text.size() < 342000)
        text += line;
    const std::u16string big(200000, u'p');
    struct Case {
        const char* Name;
        std::vector<Op> Before; // done while memory is there
        std::vector<Op> Refused;
    } cases[] = {
        {"a large paste over a selection", {Select(1000, 1000), Type(u"ok"), Select(500, 510)}, {Paste(big)}},
        {"typing into a full block", {Select(1000, 1000), Type(u"ok"), Select(70000, 70000)}, {Type(u"x")}},
        {"undoing a large deletion", {Select(1000, 1000), Type(u"ok"), Select(0, 300000), Back}, {UndoOp}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editing ed(text);
        Play(ed.Editor, c.Before);
        ed.Editor.SetModified(false);
        const std::u16string before = ed.Text();
        const int lines = ed.Model.HardLineCount(), anchor = ed.Editor.Anchor(), caret = ed.Editor.Caret();
        const bool canUndo = ed.Editor.CanUndo(), canRedo = ed.Editor.CanRedo();
        {
            ScopedStoreMemoryFault fault(1024);
            EXPECT_THROW(Play(ed.Editor, c.Refused), std::bad_alloc);
            EXPECT_GT(fault.Refused(), 0);
        }
        EXPECT_TRUE(ed.Text() == before);
        EXPECT_EQ(ed.Model.HardLineCount(), lines);
        EXPECT_EQ(ed.Editor.Anchor(), anchor);
        EXPECT_EQ(ed.Editor.Caret(), caret);
        EXPECT_FALSE(ed.Editor.Modified());
        EXPECT_EQ(ed.Editor.CanUndo(), canUndo);
        EXPECT_EQ(ed.Editor.CanRedo(), canRedo);
        // Undo takes back what was done before, and nothing of the user's text goes.
        std::u16string expected = text;
        if (std::string(c.Name) == "undoing a large deletion") {
            ASSERT_TRUE(ed.Editor.Undo()); // with memory now: the deletion comes back
            expected.insert(1000, u"ok");
            EXPECT_TRUE(ed.Text() == expected);
        } else {
            ASSERT_TRUE(ed.Editor.Undo());
            EXPECT_TRUE(ed.Text() == text);
        }
        // The lines still follow the text.
        const std::u16string after = ed.Text();
        EXPECT_EQ(ed.Model.HardLineCount(), static_cast<int>(std::count(after.begin(), after.end(), u'\n')) + 1);
    }
}

TEST(TextEditor, ReplaceWithoutUndoEmptiesTheHistory) {
    Editing ed(u"abc", 3, 3);
    Play(ed.Editor, {Type(u"de"), UndoOp});
    ASSERT_TRUE(ed.Editor.CanRedo());
    EXPECT_TRUE(ed.Editor.ReplaceSel(u"X", false));
    EXPECT_FALSE(ed.Editor.CanUndo());
    EXPECT_FALSE(ed.Editor.CanRedo());
    EXPECT_EQ(Show(ed.Text()), "abcX");
}

TEST(TextEditor, ReadOnlyRefusesEveryChange) {
    Editing ed(u"ab\r\ncd", 0, 0);
    Play(ed.Editor, {Type(u"xy"), UndoOp});
    ed.Editor.SetModified(false);
    ed.Editor.SetReadOnly(true);
    ed.Editor.SetSelection(1, 4);
    ed.Heard.Events.clear();
    EXPECT_FALSE(ed.Editor.EraseSelection());
    Play(ed.Editor,
         {Type(u"q"), Paste(u"q"), Back, Delete, Select(0, 0), Back, Select(6, 6), Delete});
    EXPECT_FALSE(ed.Editor.ReplaceSel(u"q", true));
    EXPECT_FALSE(ed.Editor.Undo());
    EXPECT_FALSE(ed.Editor.Redo());
    EXPECT_EQ(Show(ed.Text()), "ab\r\ncd");
    EXPECT_TRUE(ed.Heard.Events.empty());
    EXPECT_FALSE(ed.Editor.Modified());
    EXPECT_TRUE(ed.Editor.CanRedo());
    EXPECT_EQ(ed.Heard.Limits, 0);
    // The selection still moves.
    EXPECT_EQ(ed.Editor.Caret(), 6);
    ed.Editor.SetReadOnly(false);
    EXPECT_TRUE(ed.Editor.Redo());
    EXPECT_EQ(Show(ed.Text()), "xyab\r\ncd");
}

// --- positions inside pairs ---------------------------------------------------------------------

TEST(TextEditor, SelectionIsKeptOffPairs) {
    // a \r \n b (high low) c
    const std::u16string text = u"a\r\nb\U0001F600c";
    struct Case {
        int Anchor, Caret, ExpectedAnchor, ExpectedCaret;
    } cases[] = {
        {2, 2, 1, 1}, {5, 5, 4, 4}, {2, 5, 1, 4}, {5, 2, 4, 1}, {-3, 99, 0, 7}, {3, 6, 3, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Anchor) + "," + std::to_string(c.Caret));
        Editing ed(text);
        ed.Editor.SetSelection(c.Anchor, c.Caret);
        EXPECT_EQ(ed.Editor.Anchor(), c.ExpectedAnchor);
        EXPECT_EQ(ed.Editor.Caret(), c.ExpectedCaret);
    }
}

TEST(TextEditor, ErasingAndEditingNeverSplitAPair) {
    struct Case {
        const char* Name;
        std::u16string Text;
        int Caret;
        std::vector<Op> Script;
        std::u16string Expected;
        int ExpectedCaret;
    } cases[] = {
        {"Backspace over a line end", u"a\r\nb", 3, {Back}, u"ab", 1},
        {"Delete over a line end", u"a\r\nb", 1, {Delete}, u"ab", 1},
        {"Backspace over a surrogate pair", u"a\U0001F600b", 3, {Back}, u"ab", 1},
        {"Delete over a surrogate pair", u"a\U0001F600b", 1, {Delete}, u"ab", 1},
        {"a lone CR is one character", u"a\rb", 2, {Back}, u"ab", 1},
        {"a caret asked inside a pair erases the whole pair", u"a\r\nb", 2, {Delete}, u"ab", 1},
        {"new text ending in a CR before an LF", u"a\nb", 1, {Replace(u"x\r")}, u"ax\r\nb", 2},
        {"erasing that joins a CR to an LF", u"\rx\n", 2, {Back}, u"\r\n", 0},
        {"typing a high surrogate before a low one", u"a\xDE00", 1, {Type(u"\xD83D")},
         u"a\U0001F600", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Editing ed(c.Text, c.Caret, c.Caret);
        Play(ed.Editor, c.Script);
        EXPECT_EQ(Show(ed.Text()), Show(c.Expected));
        EXPECT_EQ(ed.Editor.Caret(), c.ExpectedCaret);
        EXPECT_EQ(ed.Editor.Anchor(), c.ExpectedCaret);
    }
}

// --- word steps ---------------------------------------------------------------------------------

TEST(TextEditor, WordSteps) {
    //                           0    5    10     15
    const std::u16string text = u"foo  bar.,baz\r\n  qux";
    Editing ed(text);
    struct Case {
        int From, Next, Prev;
    } cases[] = {
        {0, 5, 0},    // past the word and its blanks
        {1, 5, 0},    // from inside a word
        {5, 8, 0},    // a word then punctuation: no blanks between
        {8, 10, 5},   // a run of punctuation is a word of its own
        {10, 13, 8},  //
        {13, 17, 10}, // a line end is one stop; the indent after it is skipped
        {17, 20, 13}, // back over the indent lands before the line end
        {20, 20, 17}, // the end of the text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.From);
        EXPECT_EQ(ed.Editor.NextWord(c.From), c.Next);
        EXPECT_EQ(ed.Editor.PrevWord(c.From), c.Prev);
    }
}

TEST(TextEditor, WordsHoldMarksAndPairs) {
    // A combining mark and a character outside the 16-bit range are part of the word.
    Editing ed(u"e\u0301t\U0001F600 x");
    EXPECT_EQ(ed.Editor.NextWord(0), 6);
    EXPECT_EQ(ed.Editor.PrevWord(5), 0);
    int a = -1, b = -1;
    ed.Editor.WordAt(2, &a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 6);
}

TEST(TextEditor, DoubleClickWords) {
    const std::u16string text = u"foo  bar.,\r\nx";
    Editing ed(text);
    struct Case {
        int At, Start, End;
    } cases[] = {
        {1, 0, 5},    // a word takes its blanks along
        {3, 3, 5},    // blanks alone
        {8, 8, 10},   // punctuation
        {13, 12, 13}, // at the end: the word before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.At);
        int a = -1, b = -1;
        ed.Editor.WordAt(c.At, &a, &b);
        EXPECT_EQ(a, c.Start);
        EXPECT_EQ(b, c.End);
    }
}

// --- what the listener hears --------------------------------------------------------------------

TEST(TextEditor, ListenerHearsEachChangeBeforeAndAfter) {
    Editing ed(u"a\r\nb\r\nc", 1, 4);
    ed.Editor.ReplaceSel(u"X", true);
    ed.Editor.Undo();
    ed.Editor.SetText(u"new\r\n");
    const std::vector<std::string> expected = {
        // The old text is still there before, the new one after; the lines the change
        // touched, and how many went.
        "changing 1 3 [\r\nb]",
        "changed 1 3 1 lines 0-1 -1 [X]",
        "edited 1 sel 2,2",
        "changing 1 1 [X]",
        "changed 1 1 3 lines 0-0 1 [\r\nb]",
        "edited 1 history sel 1,4",
        "changing 0 7 [a\r\nb\r\nc]",
        "changed 0 7 5 lines 0-2 -1 whole [new\r\n]",
    };
    EXPECT_EQ(ed.Heard.Events, expected);
    EXPECT_EQ(ed.Editor.Caret(), 0);
    EXPECT_FALSE(ed.Editor.CanUndo());
    EXPECT_TRUE(ed.Editor.Modified()); // SetText leaves it alone
}

} // namespace

// --- random sequences ---------------------------------------------------------------------------

namespace {

bool InsidePairAt(const std::u16string& s, int pos) {
    return pos > 0 && pos < static_cast<int>(s.size()) && InsidePair(s[pos - 1], s[pos]);
}

} // namespace

TEST(TextEditor, RandomEditsKeepTheCaretOffPairsAndUndoToTheStart) {
    // Texts of line ends, lone CRs and LFs, halves of surrogate pairs and blanks: every
    // position is next to a pair somewhere. After every step no end of the selection splits a
    // pair and typing never grows the text past the limit; at the end, undoing everything
    // gives back the text the history started from, and redoing as many steps the last one.
    const std::u16string alphabet = u"ab \r\n\r\n\xD83D\xDE00\U0001F600";
    std::mt19937 random(20261217);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    auto word = [&](int most) {
        std::u16string s;
        for (int n = pick(most + 1); n > 0; --n)
            s += alphabet[pick(static_cast<int>(alphabet.size()))];
        return s;
    };
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Editing ed(word(12));
        std::u16string start = ed.Text();
        for (int step = 0; step < 60; ++step) {
            const int n = ed.Editor.Length();
            const int limit = pick(3) == 0 ? n + pick(4) : 0;
            ed.Editor.SetLimit(limit);
            const int before = n;
            bool typed = false;
            switch (pick(9)) {
            case 0: ed.Editor.SetSelection(pick(n + 1), pick(n + 1)); break;
            case 1: ed.Editor.InsertTyped(word(3)); typed = true; break;
            case 2: ed.Editor.InsertPasted(word(6)); typed = true; break;
            case 3: ed.Editor.EraseBack(); break;
            case 4: ed.Editor.EraseForward(); break;
            case 5: ed.Editor.Undo(); break;
            case 6: ed.Editor.Redo(); break;
            case 7: ed.Editor.ReplaceSel(word(4), true); break;
            case 8:
                ed.Editor.ReplaceSel(word(4), false);
                start = ed.Text(); // the history starts again here
                break;
            }
            const std::u16string text = ed.Text();
            ASSERT_FALSE(InsidePairAt(text, ed.Editor.Anchor())) << "anchor " << ed.Editor.Anchor();
            ASSERT_FALSE(InsidePairAt(text, ed.Editor.Caret())) << "caret " << ed.Editor.Caret();
            if (typed && limit > 0 && ed.Editor.Length() > before) {
                ASSERT_LE(ed.Editor.Length(), limit);
            }
        }
        const std::u16string last = ed.Text();
        ed.Editor.SetReadOnly(false);
        int undone = 0;
        while (ed.Editor.Undo())
            ++undone;
        EXPECT_EQ(Show(ed.Text()), Show(start));
        for (; undone > 0; --undone)
            ASSERT_TRUE(ed.Editor.Redo());
        EXPECT_EQ(Show(ed.Text()), Show(last));
    }
}

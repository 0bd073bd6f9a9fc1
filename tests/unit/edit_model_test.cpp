// The text model (store, hard-line index, wrap) against a brute-force reference: random texts,
// random edits, random wrap widths; after every step every query is compared.

#include "platform/text/edit/model/LineIndex.h"
#include "platform/text/edit/model/TextModel.h"
#include "platform/text/TextLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace dz;

namespace {

// Integer advances keep the float sums exact, so the reference and the model must agree.
float AdvanceOf(char16_t c) {
    switch (c) {
    case u'W': return 5;
    case u'i': return 1;
    case u'\r': case u'\n': return 3; // a lone CR or LF is drawn as a symbol
    case u'\u0301': case u'\uFEFF': return 0; // a combining mark, a byte order mark
    default: return 2;
    }
}
constexpr float TabWidth = 8;

std::shared_ptr<FixedMetrics> Metrics() {
    auto m = std::make_shared<FixedMetrics>(2.f, TabWidth);
    for (char16_t c : std::u16string(u"Wi\r\n\u0301\uFEFF"))
        m->Set(c, AdvanceOf(c));
    return m;
}

struct Reference {
    std::u16string Text;
    bool Wrap = false;
    float Width = 0;
    // Longer lines holding characters that need shaping are wrapped a display line at a time.
    int ShapeWhole = TextModel::ShapeWhole;

    struct Display {
        int Start, End; // characters, line end excluded
    };

    std::vector<int> LineStarts() const {
        std::vector<int> starts{0};
        for (size_t i = 0; i + 1 < Text.size(); ++i)
            if (Text[i] == u'\r' && Text[i + 1] == u'\n')
                starts.push_back(static_cast<int>(++i + 1));
        return starts;
    }

    // The wrapping rules, written the slow and obvious way: whole words while their visible
    // part fits, blanks hanging, a too-wide first word cut between characters.
    std::vector<int> WrapBreaks(const std::u16string& s) const {
        std::vector<int> breaks;
        const int n = static_cast<int>(s.size());
        auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
        int start = 0;
        while (start < n) {
            float x = 0;
            int end = -1;
            for (int i = start; i < n;) {
                int j = i;
                float w = 0;
                while (j < n && !blank(s[j]))
                    w += AdvanceOf(s[j++]);
                if (j > i && x + w > Width) {
                    if (i > start) {
                        end = i;
                        break;
                    }
                    float acc = AdvanceOf(s[i]);
                    int k = 1;
                    while (i + k < j && acc + AdvanceOf(s[i + k]) <= Width)
                        acc += AdvanceOf(s[i + k++]);
                    if (i + k < j) {
                        end = i + k;
                        break;
                    }
                    w = acc; // a lone character wider than the line: its blanks still hang
                }
                x += w;
                while (j < n && blank(s[j])) {
                    x = s[j] == u'\t' ? (int(x / TabWidth) + 1) * TabWidth : x + AdvanceOf(s[j]);
                    ++j;
                }
                i = j;
            }
            if (end < 0)
                break;
            breaks.push_back(end);
            start = end;
        }
        return breaks;
    }

    // Lines holding a character that needs shaping are wrapped by the metrics' layout, which
    // for these metrics breaks between any two characters once the next one does not fit.
    static bool NeedsShaping(const std::u16string& s) {
        return std::any_of(s.begin(), s.end(), [](char16_t c) { return CharNeedsShaping(c); });
    }
    std::vector<int> ShapeBreaks(const std::u16string& s) const {
        std::vector<int> breaks;
        float x = 0;
        for (int i = 0; i < static_cast<int>(s.size()); ++i) {
            const float a = s[i] == u'\t' ? 2 : AdvanceOf(s[i]);
            if (x + a > Width && x > 0) {
                breaks.push_back(i);
                x = 0;
            }
            x += a;
        }
        return breaks;
    }

    // A longer line, a display line at a time: the greedy rules while no character up to the
    // one that ends the display line needs shaping, otherwise the layout's first break.
    static bool Blank(char16_t c) { return c == u' ' || c == u'\t'; }
    int GreedyNext(const std::u16string& s, int start, bool* shaped) const {
        float x = 0;
        int breakAt = -1;
        bool afterBlank = false;
        for (int i = start; i < static_cast<int>(s.size()); ++i) {
            const char16_t c = s[i];
            if (Blank(c)) {
                x = c == u'\t' ? (int(x / TabWidth) + 1) * TabWidth : x + AdvanceOf(c);
                afterBlank = true;
                continue;
            }
            if (CharNeedsShaping(c)) {
                *shaped = true;
                return -1;
            }
            if (afterBlank) {
                breakAt = i;
                afterBlank = false;
            }
            if (x + AdvanceOf(c) > Width && i > start)
                return breakAt > start ? breakAt : i;
            x += AdvanceOf(c);
        }
        return -1;
    }
    // The break after the display line starting at start, or -1 when it is the line's last.
    int ChainNext(const std::u16string& s, int start) const {
        bool shaped = false;
        const int next = GreedyNext(s, start, &shaped);
        if (!shaped)
            return next;
        float x = 0;
        for (int i = start; i < static_cast<int>(s.size()); ++i) {
            const float a = s[i] == u'\t' ? 2 : AdvanceOf(s[i]);
            if (x + a > Width && x > 0)
                return i;
            x += a;
        }
        return -1;
    }
    std::vector<int> ChainBreaks(const std::u16string& s) const {
        std::vector<int> breaks;
        for (int next = ChainNext(s, 0); next >= 0; next = ChainNext(s, next))
            breaks.push_back(next);
        return breaks;
    }

    std::vector<int> Breaks(const std::u16string& line) const {
        if (static_cast<int>(line.size()) > ShapeWhole)
            return ChainBreaks(line);
        return NeedsShaping(line) ? ShapeBreaks(line) : WrapBreaks(line);
    }

    std::vector<Display> DisplayLines() const {
        std::vector<Display> lines;
        std::vector<int> starts = LineStarts();
        for (size_t l = 0; l < starts.size(); ++l) {
            const int start = starts[l];
            const int end = l + 1 < starts.size() ? starts[l + 1] - 2 : int(Text.size());
            int from = start;
            const std::u16string line = Text.substr(start, end - start);
            if (Wrap)
                for (int b : Breaks(line)) {
                    lines.push_back({from, start + b});
                    from = start + b;
                }
            lines.push_back({from, end});
        }
        return lines;
    }
};

// Random characters; dense adds whole CR LF pairs often, for texts of many short lines. The
// rare ones need shaping (a combining mark, Hebrew, a joiner, halves of an emoji), but for a
// byte order mark, which is plain and of no width.
std::u16string RandomText(std::mt19937& rng, int maxLength, bool dense = false) {
    static const std::u16string alphabet = u"aaaaabbbbbWi      \t\r\n\r\n\r\n";
    static const std::u16string shaping = u"\u0301\u05D0\u200D\xD83D\xDE00\uFEFF";
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(alphabet.size()) - 1);
    std::uniform_int_distribution<int> rare(0, 99);
    std::uniform_int_distribution<int> pickShaping(0, static_cast<int>(shaping.size()) - 1);
    std::u16string s(length(rng), u' ');
    for (char16_t& c : s)
        c = rare(rng) == 0 ? shaping[pickShaping(rng)] : alphabet[pick(rng)];
    if (dense)
        for (size_t i = 0; i + 1 < s.size(); i += 4) {
            s[i] = u'\r';
            s[i + 1] = u'\n';
        }
    return s;
}

void ExpectSame(const TextModel& model, const Reference& ref, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_EQ(model.Text(), ref.Text);
    const std::vector<int> starts = ref.LineStarts();
    ASSERT_EQ(model.HardLineCount(), static_cast<int>(starts.size()));
    for (size_t l = 0; l < starts.size(); ++l) {
        ASSERT_EQ(model.HardLineStart(static_cast<int>(l)), starts[l]) << "line " << l;
        const int end = l + 1 < starts.size() ? starts[l + 1] - 2 : int(ref.Text.size());
        // Longer lines are drawn in runs; whether they hold shaping is not kept exact.
        if (end - starts[l] <= ref.ShapeWhole) {
            ASSERT_EQ(model.Shaped(static_cast<int>(l)),
                      Reference::NeedsShaping(ref.Text.substr(starts[l], end - starts[l])))
                << "line " << l;
        }
    }
    const std::vector<Reference::Display> lines = ref.DisplayLines();
    ASSERT_EQ(model.DisplayCount(), static_cast<int>(lines.size()));
    for (size_t d = 0; d < lines.size(); ++d) {
        ASSERT_EQ(model.DisplayStart(static_cast<int>(d)), lines[d].Start) << "display " << d;
        const TextModel::DisplayLine got = model.Display(static_cast<int>(d));
        ASSERT_EQ(got.End, lines[d].End) << "display " << d;
    }
    ASSERT_EQ(model.DisplayStart(static_cast<int>(lines.size())), -1);
    // Every position of small texts; in large ones a sample plus the edges of each line.
    const int n = static_cast<int>(ref.Text.size());
    std::vector<int> positions;
    for (int pos = 0; pos <= n; pos += n < 2000 ? 1 : 11)
        positions.push_back(pos);
    for (const Reference::Display& line : lines)
        for (int pos : {line.Start - 1, line.Start, line.End, line.End + 1})
            if (pos >= 0 && pos <= n)
                positions.push_back(pos);
    positions.push_back(n);
    std::sort(positions.begin(), positions.end());
    size_t d = 0;
    for (int pos : positions) {
        while (d + 1 < lines.size() && lines[d + 1].Start <= pos)
            ++d;
        ASSERT_EQ(model.DisplayFromChar(pos), static_cast<int>(d)) << "pos " << pos;
        ASSERT_EQ(model.DisplayLength(pos), lines[d].End - lines[d].Start) << "pos " << pos;
    }
}

// While lines are still to be wrapped the display lines are exact, settled or pending, and
// the answers agree with each other whatever the kind: the lines tile the text in order, the
// line a position is given holds it (so its column lies within the line), a line's number
// leads back to it, exact lines are the reference's, and a settled line is what the wrap rules
// make from its start on. Answers are the same asked in any order.
void ExpectConsistent(const TextModel& model, const Reference& ref, std::mt19937& rng,
                      const std::string& step) {
    SCOPED_TRACE(step);
    const int n = static_cast<int>(ref.Text.size());
    const int count = model.DisplayCount();
    ASSERT_GE(count, model.HardLineCount());
    ASSERT_EQ(model.DisplayStart(count), -1);
    for (int d = 0; d < count; ++d) {
        const TextModel::DisplayLine line = model.Display(d);
        ASSERT_EQ(model.DisplayStart(d), line.Start) << "display " << d;
        ASSERT_EQ(model.DisplayFromChar(line.Start), d) << "display " << d;
        ASSERT_EQ(model.DisplayIndex(line.Hard, line.Sub), d) << "display " << d;
        ASSERT_LE(line.Start, line.End) << "display " << d;
        if (d + 1 < count) {
            // The next line starts where this one ends, or after its line end.
            ASSERT_EQ(model.DisplayStart(d + 1), line.End + (line.Last ? 2 : 0)) << "display " << d;
            ASSERT_LT(line.Start, line.End + (line.Last ? 2 : 0)) << "an empty line " << d;
        } else {
            ASSERT_EQ(line.End, n);
        }
        if (line.Certainty == WrapCertainty::Settled) {
            const int hardStart = model.HardLineStart(line.Hard);
            const std::u16string hard = ref.Text.substr(hardStart, model.HardLineLength(line.Hard));
            const int next = ref.ChainNext(hard, line.Start - hardStart);
            ASSERT_EQ(line.End - hardStart, next < 0 ? static_cast<int>(hard.size()) : next) << "display " << d;
        }
    }
    const std::vector<Reference::Display> lines = ref.DisplayLines();
    std::vector<int> positions;
    for (int pos = 0; pos <= n; pos += 1 + pos % 5)
        positions.push_back(pos);
    positions.push_back(n);
    size_t r = 0;
    for (int pos : positions) {
        while (r + 1 < lines.size() && lines[r + 1].Start <= pos)
            ++r;
        if (model.InsidePair(pos))
            continue; // no place for the caret
        const int d = model.DisplayFromChar(pos);
        const int start = model.DisplayStart(d);
        const int length = model.DisplayLength(pos);
        ASSERT_LE(start, pos) << "pos " << pos;
        ASSERT_LE(pos - start, length) << "pos " << pos; // column 1 .. length + 1
        const TextModel::DisplayLine line = model.DisplayAtChar(pos);
        ASSERT_EQ(line.Start, start) << "pos " << pos;
        ASSERT_EQ(line.End - line.Start, length) << "pos " << pos;
        if (line.Certainty == WrapCertainty::Exact) {
            ASSERT_EQ(line.Start, lines[r].Start) << "pos " << pos;
            ASSERT_EQ(line.End, lines[r].End) << "pos " << pos;
        }
    }
    // The same queries asked in another order give the same answers.
    std::vector<std::pair<int, int>> queries; // (kind, argument)
    for (int k = 0; k < 60; ++k)
        queries.emplace_back(k % 3, std::uniform_int_distribution<int>(0, k % 3 == 1 ? count : n)(rng));
    auto ask = [&](const std::pair<int, int>& q) {
        return q.first == 0 ? model.DisplayFromChar(q.second)
               : q.first == 1 ? model.DisplayStart(q.second)
                              : model.DisplayLength(q.second);
    };
    std::vector<int> forward, backward(queries.size());
    for (const auto& q : queries)
        forward.push_back(ask(q));
    for (size_t k = queries.size(); k-- > 0;)
        backward[k] = ask(queries[k]);
    ASSERT_EQ(forward, backward);
    ASSERT_EQ(model.DisplayCount(), count);
}

} // namespace

TEST(EditModel, AgreesWithBruteForceOverRandomEdits) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        TextModel model;
        model.SetMetrics(Metrics());
        Reference ref;
        // Every third text has thousands of lines, so the index's blocks split and merge.
        const bool dense = seed % 3 == 0;
        // Every fourth has tiny limits: the wrap runs in slices, long lines a part at a time,
        // and edits land while it is under way; the text is indexed and wrapped on two threads
        // (the lines that need shaping, and long ones, are left to the slices).
        const bool sliced = seed % 4 == 1;
        if (sliced) {
            model.SetLimits(150, 30, 7, 40, 20);
            ref.ShapeWhole = 20;
        }
        // And every fourth wraps lines of over 40 characters a display line at a time.
        if (seed % 4 == 2) {
            model.SetLimits(TextModel::SyncWrapLimit, TextModel::LongLine, 1 << 16,
                            TextModel::ParallelIndexChars, 40);
            ref.ShapeWhole = 40;
        }
        ref.Text = RandomText(rng, dense ? 8000 : 300, dense);
        if (seed % 2 == 0) {
            // Blocks of a few characters: lines and edits across their seams, and blocks
            // widened by the characters that need two bytes.
            TextStore store(8 + static_cast<int>(seed));
            store.Assign(ref.Text);
            model.SetText(std::move(store));
        } else {
            model.SetText(std::u16string(ref.Text));
        }
        if (!sliced)
            ExpectSame(model, ref, "load, seed " + std::to_string(seed));

        for (int step = 0; step < (dense ? 60 : 250); ++step) {
            const int n = static_cast<int>(ref.Text.size());
            const int kind = std::uniform_int_distribution<int>(0, 19)(rng);
            if (kind == 0) {
                // Wrap on at a new width (sometimes narrower than one character), or off.
                ref.Wrap = std::uniform_int_distribution<int>(0, 3)(rng) != 0;
                ref.Width = static_cast<float>(std::uniform_int_distribution<int>(1, 60)(rng));
                model.SetWrap(ref.Wrap, ref.Width);
            } else {
                const int start = std::uniform_int_distribution<int>(0, n)(rng);
                const int maxRemove = std::min(n - start, kind < 4 ? 3000 : 4);
                const int removed = std::uniform_int_distribution<int>(0, maxRemove)(rng);
                const std::u16string text = RandomText(rng, kind < 3 ? (dense ? 4000 : 600) : 3, dense);
                ref.Text.replace(start, removed, text);
                model.Replace(start, removed, text);
            }
            const std::string name = "seed " + std::to_string(seed) + " step " +
                                     std::to_string(step) + (kind == 0 ? " (wrap)" : " (edit)");
            if (sliced) {
                for (int k = std::uniform_int_distribution<int>(0, 3)(rng); k > 0; --k)
                    model.WrapSlice(std::uniform_int_distribution<int>(1, 60)(rng));
                ExpectConsistent(model, ref, rng, name);
                if (HasFatalFailure())
                    return;
                // Places settled as the caret and the view ask for them: the line holding
                // each is then exact or settled, never pending.
                const int count = model.DisplayCount();
                for (int k = std::uniform_int_distribution<int>(0, 2)(rng); k > 0; --k) {
                    const int pos = std::uniform_int_distribution<int>(0, static_cast<int>(ref.Text.size()))(rng);
                    const int d = std::uniform_int_distribution<int>(0, count - 1)(rng);
                    model.Settle(pos, 1);
                    ASSERT_NE(model.DisplayAtChar(pos).Certainty, WrapCertainty::Pending) << name;
                    model.SettleDisplay(d, 4);
                }
                ExpectConsistent(model, ref, rng, name + ", settled");
                if (step % 4 == 3) {
                    model.FinishWrap();
                    ExpectSame(model, ref, name);
                }
            } else {
                ExpectSame(model, ref, name);
            }
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(EditModel, LongLineEditsReuseBreaksAndStayExact) {
    // One long wrapped line edited near its start, middle and end: the re-wrap that stops
    // where the breaks agree again must give what a full wrap gives. Once laid out whole when
    // it holds shaping, once a display line at a time.
    for (int shapeWhole : {TextModel::ShapeWhole, 100}) {
        SCOPED_TRACE("lines laid out whole up to " + std::to_string(shapeWhole));
        std::mt19937 rng(7);
        TextModel model;
        model.SetMetrics(Metrics());
        model.SetLimits(TextModel::SyncWrapLimit, TextModel::LongLine, 1 << 16,
                        TextModel::ParallelIndexChars, shapeWhole);
        Reference ref;
        ref.ShapeWhole = shapeWhole;
        ref.Wrap = true;
        ref.Width = 40;
        model.SetWrap(true, 40);
        std::u16string line;
        for (int i = 0; i < 4000; ++i)
            line += i % 7 == 6 ? u' ' : (i % 13 == 0 ? u'W' : u'a');
        ref.Text = line;
        model.SetText(std::u16string(line));
        for (int step = 0; step < 200; ++step) {
            const int n = static_cast<int>(ref.Text.size());
            const int start = std::uniform_int_distribution<int>(0, n)(rng);
            const int removed = std::uniform_int_distribution<int>(0, std::min(3, n - start))(rng);
            std::u16string text(std::uniform_int_distribution<int>(0, 3)(rng), u'x');
            if (!text.empty() && step % 3 == 0)
                text[0] = u' ';
            // Now and then a character that needs shaping comes in, and later every one goes
            // again: edits before, after and on shaped text, and the way back to plain breaks.
            if (step % 20 == 4)
                text = step % 40 == 4 ? u"\u0301" : u"\xD83D\xDE00";
            if (step % 20 == 14) {
                for (int at = n - 1; at >= 0; --at)
                    if (CharNeedsShaping(ref.Text[at])) {
                        ref.Text.erase(at, 1);
                        model.Replace(at, 1, u"");
                        ExpectSame(model, ref, "removing shaped, step " + std::to_string(step));
                        if (HasFatalFailure())
                            return;
                    }
                continue;
            }
            ref.Text.replace(start, removed, text);
            model.Replace(start, removed, text);
            ExpectSame(model, ref, "step " + std::to_string(step));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(EditModel, ALongLineUnderWayIsSettledWhereAskedAndCountsUpToTheExactFigure) {
    // One long line of words, wrapped in slices of a few characters. Queries change nothing; a
    // place that is settled gets at once a line of the wrap rules from that line's start, keeps
    // it until the exact wrap comes (then takes the exact one), and the count only grows, up to
    // the exact figure.
    std::mt19937 rng(21);
    static const char16_t* const Words[] = {u"a", u"aW", u"Wia", u"aaaa", u"iiiii", u"WW", u"ab"};
    Reference ref;
    while (ref.Text.size() < 3000) {
        ref.Text += Words[std::uniform_int_distribution<int>(0, 6)(rng)];
        ref.Text += u' ';
    }
    ref.Wrap = true;
    ref.Width = 30;
    const int n = static_cast<int>(ref.Text.size());
    auto ruledEnd = [&](const TextModel::DisplayLine& line) {
        const int next = ref.ChainNext(ref.Text, line.Start);
        return next < 0 ? n : next;
    };
    TextModel model;
    model.SetMetrics(Metrics());
    model.SetLimits(100, 200, 10);
    model.SetText(std::u16string(ref.Text));
    model.SetWrap(true, 30);
    ASSERT_TRUE(model.WrapPending());

    const int epoch = model.Epoch(), count = model.DisplayCount();
    const TextModel::DisplayLine far = model.DisplayAtChar(2900);
    EXPECT_EQ(far.Certainty, WrapCertainty::Pending);
    for (int d = 0; d < count; ++d)
        model.Display(d);
    for (int pos = 0; pos < n; pos += 7)
        model.DisplayFromChar(pos);
    EXPECT_EQ(model.Epoch(), epoch);
    EXPECT_EQ(model.DisplayCount(), count);
    EXPECT_EQ(model.DisplayAtChar(2900).Start, far.Start) << "a query moved the lines";

    // The caret's place: settled, and numbered as it was.
    model.Settle(2900, 1);
    const TextModel::DisplayLine caret = model.DisplayAtChar(2900);
    EXPECT_EQ(caret.Certainty, WrapCertainty::Settled);
    EXPECT_EQ(caret.End, ruledEnd(caret));
    EXPECT_EQ(caret.Sub, far.Sub);
    // The view's top, by number, with the lines below it.
    const int top = count / 3;
    model.SettleDisplay(top, 5);
    TextModel::DisplayLine line = model.Display(top);
    EXPECT_EQ(line.Sub, top);
    for (int k = 0; k <= 5; ++k) {
        EXPECT_EQ(line.Certainty, WrapCertainty::Settled) << "line " << k;
        EXPECT_EQ(line.End, ruledEnd(line)) << "line " << k;
        ASSERT_TRUE(model.NextDisplay(line));
    }

    // As the control does after each slice, the caret's line is settled again: it stays the
    // settled line until the exact wrap reaches it.
    const int column = 2900 - caret.Start;
    int shown = model.DisplayCount(), columns = 1;
    for (int last = column; model.WrapSlice(10);) {
        model.Settle(2900, 1);
        ASSERT_GE(model.DisplayCount(), shown);
        shown = model.DisplayCount();
        const TextModel::DisplayLine now = model.DisplayAtChar(2900);
        ASSERT_NE(now.Certainty, WrapCertainty::Pending);
        const int at = 2900 - model.DisplayStart(model.DisplayFromChar(2900));
        ASSERT_TRUE(at == last || now.Certainty == WrapCertainty::Exact);
        columns += at != last;
        last = at;
    }
    EXPECT_LE(columns, 2);
    EXPECT_EQ(model.DisplayCount(), static_cast<int>(ref.DisplayLines().size()));
    ExpectSame(model, ref, "after the slices");
}

TEST(EditModel, ALongLineInSlicesAnswersAlikeWhateverIsSettledAndWhenItIsAsked) {
    // One long line (words, some characters that need shaping) wrapped in slices of random
    // sizes at random widths, places and display lines settled at random as the caret and the
    // view do it, small edits now and then: every answer agrees with the others all along, and
    // the finished wrap is the reference's.
    static const char16_t* const Words[] = {u"a", u"aW", u"Wia", u"aaaa", u"iiiii", u"WW",
                                            u"ab", u"a\u0301b", u"\xD83D\xDE00", u"a\tb"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto random = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        Reference ref;
        ref.ShapeWhole = 40;
        ref.Wrap = true;
        ref.Width = static_cast<float>(random(12, 60));
        // Every other text needs shaping nowhere.
        const int words = seed % 2 ? 10 : 7;
        while (ref.Text.size() < 4000) {
            ref.Text += Words[random(0, words - 1)];
            ref.Text += u' ';
        }
        TextModel model;
        model.SetMetrics(Metrics());
        model.SetLimits(100, 200, 16, TextModel::ParallelIndexChars, 40);
        model.SetWrap(true, ref.Width);
        model.SetText(std::u16string(ref.Text));
        for (int step = 0; step < 100; ++step) {
            const int n = static_cast<int>(ref.Text.size());
            const int kind = random(0, 19);
            if (kind == 0) {
                ref.Width = static_cast<float>(random(12, 60));
                model.SetWrap(true, ref.Width);
            } else if (kind == 1) {
                const int at = random(0, n);
                const int removed = std::min(random(0, 3), n - at);
                const std::u16string text(random(0, 3), u"ab W"[random(0, 3)]);
                if (model.InsidePair(at) || model.InsidePair(at + removed))
                    continue;
                ref.Text.replace(at, removed, text);
                model.Replace(at, removed, text);
            } else if (kind < 8) {
                model.WrapSlice(random(1, 400));
            } else if (kind < 14) {
                model.Settle(random(0, n), random(0, 12));
            } else {
                model.SettleDisplay(random(0, model.DisplayCount() - 1), random(0, 12));
            }
            const std::string name = "seed " + std::to_string(seed) + " step " + std::to_string(step);
            ExpectConsistent(model, ref, rng, name);
            if (step % 30 == 29) {
                model.FinishWrap();
                ExpectSame(model, ref, name);
            }
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(EditModel, LargeTextWrapsInSlicesToTheExactCount) {
    std::mt19937 rng(3);
    Reference ref;
    ref.Text = RandomText(rng, 0);
    while (ref.Text.size() < size_t(TextModel::SyncWrapLimit) + 50000)
        ref.Text += RandomText(rng, 5000);
    ref.Wrap = true;
    ref.Width = 30;
    TextModel model;
    model.SetMetrics(Metrics());
    model.SetText(std::u16string(ref.Text));
    model.SetWrap(true, 30);
    ASSERT_TRUE(model.WrapPending());
    // An edit while the wrap is pending lands in an already exact line and stays exact.
    model.Replace(10, 0, u"Wi Wi");
    ref.Text.replace(10, 0, u"Wi Wi");
    int slices = 0;
    while (model.WrapSlice(100000))
        ++slices;
    EXPECT_GT(slices, 3);
    EXPECT_FALSE(model.WrapPending());
    const std::vector<Reference::Display> lines = ref.DisplayLines();
    ASSERT_EQ(model.DisplayCount(), static_cast<int>(lines.size()));
    for (size_t d = 0; d < lines.size(); d += 97)
        EXPECT_EQ(model.DisplayStart(static_cast<int>(d)), lines[d].Start);
}

TEST(EditModel, LineCountsHoldUpToTheCapacity) {
    // Wrapped one character a display line, a line as long as the text may be has as many
    // display lines as characters: its counts must neither wrap nor turn negative.
    for (const int length : {(1 << 30) - 1, 1 << 30, (1 << 30) + 1000, PlainTextCapacity - 2}) {
        SCOPED_TRACE(length);
        LineIndex index;
        index.Clear();
        index.Append(2, 1, false);
        index.Append(length, length, false);
        index.Finish();
        EXPECT_EQ(index.Line(1).Length, length);
        EXPECT_EQ(index.Line(1).Display, length);
        EXPECT_EQ(index.TotalDisplay(), length + 1);
        EXPECT_EQ(index.TotalChars(), length + 2);
        int start = -1;
        EXPECT_EQ(index.LineAtDisplay(length, &start), 1);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(index.LineAtChar(length + 1, &start), 1);
        EXPECT_EQ(start, 2);
        // Re-wrapped as an edit does it, and stale again.
        index.SetWrap(1, length - 1, true, true, nullptr);
        EXPECT_EQ(index.Line(1).Display, length - 1);
        EXPECT_TRUE(index.Line(1).Stale);
        EXPECT_TRUE(index.Line(1).Shaped);
        EXPECT_EQ(index.TotalDisplay(), length);
        EXPECT_EQ(index.StaleCount(), 1);
    }
}

TEST(EditModel, FindAgreesWithBruteForceAcrossTheGap) {
    std::mt19937 rng(11);
    TextModel model;
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text += u"abAB\r\n"[std::uniform_int_distribution<int>(0, 5)(rng)];
    model.SetText(std::u16string(text));
    auto lower = [](std::u16string s) {
        for (char16_t& c : s)
            if (c >= u'A' && c <= u'Z')
                c = c - u'A' + u'a';
        return s;
    };
    for (int step = 0; step < 300; ++step) {
        // Move the gap somewhere by an edit, so matches straddle it.
        const int at = std::uniform_int_distribution<int>(0, int(text.size()))(rng);
        text.insert(at, u"ab");
        model.Replace(at, 0, u"ab");
        std::u16string what;
        for (int k = std::uniform_int_distribution<int>(1, 4)(rng); k > 0; --k)
            what += u"abAB"[std::uniform_int_distribution<int>(0, 3)(rng)];
        const int from = std::uniform_int_distribution<int>(0, int(text.size()))(rng);
        const bool matchCase = step % 2 == 0;
        const std::u16string hay = matchCase ? text : lower(text);
        const std::u16string needle = matchCase ? what : lower(what);
        size_t down = hay.find(needle, from);
        EXPECT_EQ(model.Find(what, from, matchCase, true), down == hay.npos ? -1 : int(down));
        size_t up = from >= int(needle.size()) ? hay.rfind(needle, from - needle.size()) : hay.npos;
        EXPECT_EQ(model.Find(what, from, matchCase, false), up == hay.npos ? -1 : int(up));
    }
    EXPECT_EQ(model.Find(u"", 0, true, true), -1);
}

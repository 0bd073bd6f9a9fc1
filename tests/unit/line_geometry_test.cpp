// Where characters sit on a display line: long lines of mixed plain and shaped text are cut
// into runs, and every position must still sit where the sum of the advances before it puts
// it, after any edit, with runs that never split a cluster.

#include "platform/text/edit/model/LineGeometry.h"

#include <gtest/gtest.h>

#include <QChar>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace dz;

namespace {

constexpr int64_t Unit = TextMetrics::Unit;

// Widths in whole pixels, so the fixed-point sums are exact; characters that need shaping
// have a width of their own (these metrics measure them like any other).
float WidthOf(char16_t c) {
    switch (c) {
    case u'W': return 5;
    case u'\u0301': return 0; // a combining mark
    case u'\u05D0': return 4; // Hebrew
    case 0xD83D: case 0xDE00: return 3; // the halves of an emoji
    default: return 2;
    }
}

std::shared_ptr<FixedMetrics> Metrics() {
    auto m = std::make_shared<FixedMetrics>(2.f, 8.f);
    for (char16_t c : std::u16string(u"W\u0301\u05D0\xD83D\xDE00"))
        m->Set(c, WidthOf(c));
    return m;
}

// Plain letters and blanks, with now and then a character that needs shaping; runs of
// shaping characters without blanks make the cut fall back to a grapheme boundary. No tabs:
// a shaped run's tabs stop from the run's own start.
std::u16string RandomLine(std::mt19937& rng, int length) {
    std::u16string s;
    std::uniform_int_distribution<int> pick(0, 99);
    while (static_cast<int>(s.size()) < length) {
        const int k = pick(rng);
        if (k < 2)
            s += u"\xD83D\xDE00";
        else if (k < 4)
            s += u"a\u0301";
        else if (k < 5)
            s += std::u16string(std::uniform_int_distribution<int>(1, 1500)(rng), u'\u05D0');
        else
            s += k < 20 ? u' ' : (k < 30 ? u'W' : u'a');
    }
    return s;
}

void ExpectExact(const LineGeometry& geometry, const TextStore& store, TextMetrics& metrics,
                 const std::u16string& text, int start, int end, const std::string& step) {
    SCOPED_TRACE(step);
    std::vector<int64_t> sums(text.size() + 1, 0);
    for (size_t i = start; i < text.size(); ++i)
        sums[i + 1] = sums[i] + static_cast<int64_t>(WidthOf(text[i])) * Unit;
    auto Sum = [&](const std::u16string&, int, int to) { return sums[to]; }; // x at to
    for (int pos = start; pos <= end; pos += 1 + pos % 13) {
        ASSERT_EQ(geometry.X(store, metrics, start, end, pos), Sum(text, start, pos)) << "pos " << pos;
        const LineGeometry::Run run = geometry.RunAt(store, metrics, start, end, pos);
        ASSERT_LE(run.From, pos);
        ASSERT_TRUE(pos < run.To || run.To == end) << "pos " << pos;
        ASSERT_EQ(run.X, Sum(text, start, run.From));
        // A run never starts inside a cluster.
        if (run.From > start) {
            ASSERT_FALSE(QChar::isLowSurrogate(text[run.From]) || QChar::isMark(text[run.From]))
                << "run at " << run.From;
        }
        // The position under the middle of a character is that character's.
        if (pos < end && WidthOf(text[pos]) > 0 && !QChar::isSurrogate(text[pos])) {
            const int64_t middle = Sum(text, start, pos) + static_cast<int64_t>(WidthOf(text[pos])) * Unit / 2 - 1;
            ASSERT_EQ(geometry.Hit(store, metrics, start, end, middle), pos) << "pos " << pos;
        }
    }
}

} // namespace

TEST(LineGeometry, LongMixedLinesStayExactAcrossEdits) {
    auto metrics = Metrics();
    for (unsigned seed = 1; seed <= 4; ++seed) {
        std::mt19937 rng(seed);
        std::u16string text = u"head\r\n" + RandomLine(rng, 20000);
        TextStore store;
        store.Assign(std::u16string(text));
        LineGeometry geometry;
        const int start = 6;
        ExpectExact(geometry, store, *metrics, text, start, static_cast<int>(text.size()),
                    "seed " + std::to_string(seed));
        for (int step = 0; step < 40; ++step) {
            const int n = static_cast<int>(text.size());
            int at = std::uniform_int_distribution<int>(start, n)(rng);
            // Never split a pair: an edit of the control does not either.
            if (at < n && QChar::isLowSurrogate(text[at]))
                --at;
            int removed = std::uniform_int_distribution<int>(0, std::min(5, n - at))(rng);
            if (at + removed < n && QChar::isLowSurrogate(text[at + removed]))
                ++removed;
            const std::u16string inserted = RandomLine(rng, std::uniform_int_distribution<int>(0, 6)(rng));
            text.replace(at, removed, inserted);
            store.Replace(at, removed, inserted);
            geometry.Edited(at, removed, static_cast<int>(inserted.size()));
            ExpectExact(geometry, store, *metrics, text, start, static_cast<int>(text.size()),
                        "seed " + std::to_string(seed) + " step " + std::to_string(step));
            if (HasFatalFailure())
                return;
        }
    }
}

TEST(LineGeometry, ShapedRunsStepByClusterAndPlainRunsDecline) {
    auto metrics = Metrics();
    // An emoji among plain letters, far along a long line.
    std::u16string text(3000, u'a');
    text.replace(2500, 2, u"\xD83D\xDE00");
    TextStore store;
    store.Assign(std::u16string(text));
    LineGeometry geometry;
    const int end = static_cast<int>(text.size());
    EXPECT_EQ(geometry.NextCursor(store, *metrics, 0, end, 2500), 2502);
    EXPECT_EQ(geometry.PrevCursor(store, *metrics, 0, end, 2502), 2500);
    // Plain runs leave the step to the caller (a character, pairs kept whole).
    EXPECT_EQ(geometry.NextCursor(store, *metrics, 0, end, 10), -1);
    EXPECT_EQ(geometry.PrevCursor(store, *metrics, 0, end, 10), -1);
    // The run holding the emoji is shaped; the line's first is not.
    EXPECT_NE(geometry.RunAt(store, *metrics, 0, end, 2500).Shaped, nullptr);
    EXPECT_EQ(geometry.RunAt(store, *metrics, 0, end, 10).Shaped, nullptr);
}

TEST(LineGeometry, PlainTabsStopFromTheLineStartAcrossRuns) {
    auto metrics = Metrics();
    std::u16string text;
    for (int i = 0; i < 3000; ++i)
        text += i % 11 == 5 ? u'\t' : u'a';
    TextStore store;
    store.Assign(std::u16string(text));
    LineGeometry geometry;
    int64_t x = 0;
    const int64_t tab = 8 * Unit;
    for (int pos = 0; pos < static_cast<int>(text.size()); ++pos) {
        ASSERT_EQ(geometry.X(store, *metrics, 0, static_cast<int>(text.size()), pos), x) << pos;
        x = text[pos] == u'\t' ? (x / tab + 1) * tab : x + 2 * Unit;
    }
}

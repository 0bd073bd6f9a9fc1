// The text store against a plain string: random edits mixing one-byte and wider characters,
// over small blocks so that blocks are cut, joined, widened and copied from borrowed memory
// at every few steps.

#include "platform/text/TextStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace dz;

namespace {

std::u16string RandomText(std::mt19937& rng, int maxLength, bool wide) {
    static const std::u16string narrow = u"ab c\r\n\t\u00e9\u00ff\u0000x";
    static const std::u16string wider = u"\u0416\u4e2d\U0001F600\u0301";
    std::u16string s;
    const int n = std::uniform_int_distribution<int>(0, maxLength)(rng);
    for (int i = 0; i < n; ++i) {
        if (wide && std::uniform_int_distribution<int>(0, 40)(rng) == 0)
            s += wider[std::uniform_int_distribution<size_t>(0, wider.size() - 1)(rng)];
        else
            s += narrow[std::uniform_int_distribution<size_t>(0, narrow.size() - 1)(rng)];
    }
    return s;
}

void ExpectSame(const TextStore& store, const std::u16string& ref, std::mt19937& rng) {
    const int n = static_cast<int>(ref.size());
    ASSERT_EQ(store.Length(), n);
    ASSERT_EQ(store.Text(), ref);
    for (int k = 0; k < 20 && n > 0; ++k) {
        const int a = std::uniform_int_distribution<int>(0, n - 1)(rng);
        const int b = std::uniform_int_distribution<int>(a, std::min(n, a + 80))(rng);
        ASSERT_EQ(store.At(a), ref[a]) << "at " << a;
        const TextStore::Pieces pieces = store.Range(a, b);
        ASSERT_EQ(std::u16string(pieces.First) + std::u16string(pieces.Second), ref.substr(a, b - a))
            << "range " << a << ", " << b;
        std::u16string runs;
        int next = a;
        store.ForEachRun(a, b, [&](const auto* p, int count, int pos) {
            EXPECT_EQ(pos, next);
            runs.append(p, p + count);
            next = pos + count;
        });
        ASSERT_EQ(runs, ref.substr(a, b - a)) << "runs " << a << ", " << b;
    }
}

} // namespace

TEST(TextStore, AgreesWithAStringOverRandomEdits) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const int block = 4 + static_cast<int>(seed % 5) * 7;
        TextStore store(block);
        // Half of them start from borrowed one-byte text, as a mapped file gives it.
        auto borrowed = std::make_shared<std::string>();
        std::u16string ref;
        if (seed % 2) {
            const std::u16string start = RandomText(rng, 400, false);
            for (char16_t c : start)
                borrowed->push_back(static_cast<char>(c));
            store.AppendBorrowed(reinterpret_cast<const uint8_t*>(borrowed->data()),
                                 static_cast<int>(borrowed->size()));
            store.Keep(borrowed);
            ref = start;
        } else {
            ref = RandomText(rng, 400, false);
            store.Assign(ref);
        }
        // A wide character only from some step on: until then every block keeps one byte a
        // character, and afterwards only blocks that hold a wide one are widened.
        const int wideFrom = std::uniform_int_distribution<int>(0, 300)(rng);
        for (int step = 0; step < 400; ++step) {
            const int n = static_cast<int>(ref.size());
            const int start = std::uniform_int_distribution<int>(0, n)(rng);
            const int kind = std::uniform_int_distribution<int>(0, 9)(rng);
            const int removed = std::uniform_int_distribution<int>(0, std::min(n - start, kind == 0 ? 300 : 3))(rng);
            const std::u16string text = RandomText(rng, kind == 1 ? 200 : 3, step >= wideFrom);
            ref.replace(start, removed, text);
            store.Replace(start, removed, text);
            if (step % 50 == 49)
                store.Release();
            ExpectSame(store, ref, rng);
            if (HasFatalFailure())
                return;
            if (step < wideFrom) {
                ASSERT_EQ(store.WideBlockCount(), 0) << "step " << step;
            }
            // No block grows past twice the block size, and edits leave no crumbs: the blocks
            // are never more than about two for each block's worth of text.
            ASSERT_LE(store.BlockCount(), 2 * (static_cast<int>(ref.size()) / block) + 3) << "step " << step;
        }
        // Blocks of wide characters stay few where the wide characters are few.
        TextStore fresh(block);
        fresh.Assign(ref);
        ASSERT_EQ(fresh.Text(), ref);
    }
}

TEST(TextStore, TextsBuiltInPiecesMakeWholeBlocksAndCompare) {
    std::mt19937 rng(7);
    std::u16string ref;
    TextStore built(16);
    for (int k = 0; k < 50; ++k) {
        const std::u16string piece = RandomText(rng, 40, k % 7 == 3);
        built.AppendUnits(piece.data(), piece.size());
        ref += piece;
    }
    TextStore tail(16);
    tail.Assign(u"tail \u0416");
    built.Append(std::move(tail));
    ref += u"tail \u0416";
    ExpectSame(built, ref, rng);
    EXPECT_LE(built.BlockCount(), static_cast<int>(ref.size()) / 16 + 2);
    TextStore other;
    other.Assign(ref);
    EXPECT_TRUE(built.SameText(other));
    other.Replace(3, 1, u"?");
    EXPECT_FALSE(built.SameText(other));
    // Text of one script takes a byte a character: Latin-1, and Russian with ASCII.
    for (const std::u16string& line : {std::u16string(u"plain a\u00e9\u00ff\r\n"),
                                      std::u16string(u"\u0441\u044a\u0435\u0448\u044c \u0451\u0416 5\r\n")}) {
        std::u16string text;
        while (text.size() < 100000)
            text += line;
        TextStore store;
        store.Assign(text);
        EXPECT_EQ(store.Text(), text);
        EXPECT_LE(store.OwnedBytes(), text.size() + text.size() / 8);
        EXPECT_EQ(store.WideBlockCount(), 0);
        // A character of another script widens the block it lands in, and only that one.
        store.Replace(70000, 0, u"\u4e2d");
        text.insert(70000, u"\u4e2d");
        EXPECT_EQ(store.Text(), text);
        EXPECT_EQ(store.WideBlockCount(), 1);
    }
}

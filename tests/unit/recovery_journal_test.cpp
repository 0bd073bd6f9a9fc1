// The recovery journal as bytes: what is written replays to the text, and a journal cut or
// damaged anywhere replays to a prefix of its edits, never to anything else.

#include "recovery/RecoveryJournal.h"

#include <gtest/gtest.h>

#include <random>

using namespace dz::recovery;

namespace {

JournalHeader SampleHeader() {
    JournalHeader h;
    h.Program = "padmulti";
    h.Session = "s-1234";
    h.Path = "/home/u/\xff\xfe notes.txt"; // path bytes that are not UTF-8
    h.FileSize = 12;
    h.FileMtimeNs = 1700000000123456789;
    h.Encoding = 1;
    h.BaseName = "r1.base";
    h.BaseSize = 12;
    h.BaseMtimeNs = 1700000000123456789;
    h.BaseLength = 11;
    h.Created = 1700000000000;
    return h;
}

// Random edits over a text that holds line ends, surrogates and zero characters.
std::vector<Edit> RandomEdits(std::mt19937& rng, std::u16string text, int count) {
    static const std::u16string alphabet = u"ab\r\nЖ\0\xD83D\xDE00 ";
    std::vector<Edit> edits;
    for (int i = 0; i < count; ++i) {
        Edit e;
        e.Time = 1000 + i;
        // The range includes text.size(), so an edit can append, and an empty text leaves 0 as the
        // only choice.
        e.Position = std::uniform_int_distribution<uint32_t>(0, uint32_t(text.size()))(rng);
        // At most five characters, and no more than follow the position: in a text of 8, position
        // 6 allows up to 2, and the very end allows 0.
        e.Removed = std::uniform_int_distribution<uint32_t>(0, std::min<uint32_t>(5, uint32_t(text.size()) - e.Position))(rng);
        // Edits 0, 17, 34 and so on may insert up to 300 characters, so that long records stand
        // among short ones.
        const int inserted = std::uniform_int_distribution<int>(0, i % 17 == 0 ? 300 : 4)(rng);
        for (int k = 0; k < inserted; ++k)
            e.Inserted += alphabet[std::uniform_int_distribution<size_t>(0, alphabet.size() - 1)(rng)];
        // The next position is drawn against the text as this edit leaves it, so the edits are
        // sure to fit only when replayed in order from the same base.
        text.replace(e.Position, e.Removed, e.Inserted);
        edits.push_back(std::move(e));
    }
    return edits;
}

// Replays the first n edits without ApplyEdits, to have something to compare it with. The edits
// must fit, as replace throws for a position past the end, and n must not exceed their number.
std::u16string Applied(std::u16string base, const std::vector<Edit>& edits, size_t n) {
    for (size_t i = 0; i < n; ++i)
        base.replace(edits[i].Position, edits[i].Removed, edits[i].Inserted);
    return base;
}

} // namespace

TEST(RecoveryJournal, RandomEditSequencesReplayToTheText) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        std::mt19937 rng(seed);
        // Odd seeds start from an empty text, even ones from a text with a line end.
        const std::u16string base = seed % 2 ? u"" : u"first line\r\nsecond";
        const std::vector<Edit> edits = RandomEdits(rng, base, 200);
        std::string bytes = EncodeHeader(SampleHeader());
        for (const Edit& e : edits)
            bytes += EncodeEdit(e);

        const ParsedJournal parsed = ParseJournal(bytes);
        ASSERT_TRUE(parsed.HeaderOk) << seed;
        EXPECT_FALSE(parsed.TailDamaged);
        ASSERT_EQ(parsed.Edits.size(), edits.size());
        std::u16string text = base;
        EXPECT_EQ(ApplyEdits(text, parsed.Edits), edits.size());
        EXPECT_EQ(text, Applied(base, edits, edits.size())) << seed;
        // Edit times start at 1000, so this is 1199, far below the header's Created: LastTime
        // follows the last record, not the largest time.
        EXPECT_EQ(parsed.LastTime, edits.back().Time);
    }
}

TEST(RecoveryJournal, HeaderRoundTripsEveryField) {
    const JournalHeader h = SampleHeader();
    const ParsedJournal parsed = ParseJournal(EncodeHeader(h));
    ASSERT_TRUE(parsed.HeaderOk);
    EXPECT_EQ(parsed.Header.Program, h.Program);
    EXPECT_EQ(parsed.Header.Session, h.Session);
    EXPECT_EQ(parsed.Header.Path, h.Path);
    EXPECT_EQ(parsed.Header.FileSize, h.FileSize);
    EXPECT_EQ(parsed.Header.FileMtimeNs, h.FileMtimeNs);
    EXPECT_EQ(parsed.Header.Encoding, h.Encoding);
    EXPECT_EQ(parsed.Header.BaseName, h.BaseName);
    EXPECT_EQ(parsed.Header.BaseSize, h.BaseSize);
    EXPECT_EQ(parsed.Header.BaseMtimeNs, h.BaseMtimeNs);
    EXPECT_EQ(parsed.Header.BaseLength, h.BaseLength);
    EXPECT_EQ(parsed.Header.Created, h.Created);
    // With no record after the header, the last time is the time of creation.
    EXPECT_EQ(parsed.LastTime, h.Created);
}

// A kill or a power cut can stop an append at any byte.
TEST(RecoveryJournal, CutAtAnyByteReplaysToAPrefixOfTheEdits) {
    std::mt19937 rng(7);
    const std::u16string base = u"base\r\ntext";
    const std::vector<Edit> edits = RandomEdits(rng, base, 60);
    const std::string header = EncodeHeader(SampleHeader());
    std::string bytes = header;
    std::vector<size_t> ends; // where each edit record ends
    for (const Edit& e : edits) {
        bytes += EncodeEdit(e);
        ends.push_back(bytes.size());
    }
    // Runs from the empty journal up to and including the whole one.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
        const ParsedJournal parsed = ParseJournal(std::string_view(bytes).substr(0, cut));
        if (cut < header.size()) {
            EXPECT_FALSE(parsed.HeaderOk) << cut;
            continue;
        }
        ASSERT_TRUE(parsed.HeaderOk) << cut;
        // Counts the records that end at or before the cut: with ends at 100, 130 and 150, a cut
        // at 130 gives 2 and a cut at 129 gives 1.
        const size_t whole = std::upper_bound(ends.begin(), ends.end(), cut) - ends.begin();
        ASSERT_EQ(parsed.Edits.size(), whole) << cut;
        // Only a cut on the edge of a record leaves no damage, and the end of the header is such
        // an edge. whole == 0 is tested first because ends[whole - 1] would then lie before the
        // array.
        EXPECT_EQ(parsed.TailDamaged, cut != header.size() && (whole == 0 || ends[whole - 1] != cut)) << cut;
        std::u16string text = base;
        ASSERT_EQ(ApplyEdits(text, parsed.Edits), whole);
        EXPECT_EQ(text, Applied(base, edits, whole)) << cut;
    }
}

// A flipped byte (a bad sector, a stray write) anywhere ends the journal at the record
// before it; a damaged header makes the whole journal unreadable, never misread.
TEST(RecoveryJournal, DamageEndsTheJournalAtTheRecordBefore) {
    std::mt19937 rng(11);
    const std::vector<Edit> edits = RandomEdits(rng, u"", 20);
    const std::string header = EncodeHeader(SampleHeader());
    std::string bytes = header;
    std::vector<size_t> starts;
    for (const Edit& e : edits) {
        starts.push_back(bytes.size());
        bytes += EncodeEdit(e);
    }
    for (size_t at = 0; at < bytes.size(); at += 3) {
        std::string damaged = bytes;
        // XOR with a value other than zero changes the byte whatever it was.
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        const ParsedJournal parsed = ParseJournal(damaged);
        if (at < header.size()) {
            EXPECT_FALSE(parsed.HeaderOk) << at;
            continue;
        }
        // Index of the record that holds the byte, which is also the number of records before it:
        // with starts at 100, 130 and 150, byte 130 gives 2 - 1 = 1. Header bytes were dealt with
        // above, so the first start is at or before the byte and the result cannot fall below 0.
        const size_t before = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
        ASSERT_TRUE(parsed.HeaderOk);
        EXPECT_TRUE(parsed.TailDamaged) << at;
        ASSERT_EQ(parsed.Edits.size(), before) << at;
        std::u16string text;
        EXPECT_EQ(ApplyEdits(text, parsed.Edits), before);
        EXPECT_EQ(text, Applied(u"", edits, before));
    }
}

TEST(RecoveryJournal, EditsThatDoNotFitTheBaseStopTheReplay) {
    std::u16string text = u"abc";
    // The fields are time, position, removed and inserted. The first edit makes "abcd"; the second
    // wants 5 characters from position 2, where 2 are left, and stops the replay; the third would
    // fit but is not reached.
    const std::vector<Edit> edits = {{1, 3, 0, u"d"}, {2, 2, 5, u""}, {3, 0, 0, u"x"}};
    EXPECT_EQ(ApplyEdits(text, edits), 1u);
    EXPECT_EQ(text, u"abcd");
}

TEST(RecoveryJournal, SnapshotsKeepTheirBytesAndOrder) {
    std::string bytes = EncodeHeader(SampleHeader());
    bytes += EncodeSnapshot({5, std::string("{\\rtf1 one}")});
    // The length is given because the text holds a zero byte: without it the string would end
    // after 8 of its 12 bytes.
    bytes += EncodeSnapshot({9, std::string("{\\rtf1 t\0wo}", 12)});
    const ParsedJournal parsed = ParseJournal(bytes);
    ASSERT_EQ(parsed.Snapshots.size(), 2u);
    EXPECT_EQ(parsed.Snapshots[1].Bytes, std::string("{\\rtf1 t\0wo}", 12));
    // Snapshots move the last time on just as edits do.
    EXPECT_EQ(parsed.LastTime, 9);
    EXPECT_FALSE(ParseJournal("not a journal at all").HeaderOk);
}

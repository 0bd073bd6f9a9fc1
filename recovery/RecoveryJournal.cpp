/*
 * Turns journal headers, edits and snapshots into framed bytes and back. The Encode functions
 * gather fields in a Writer and hand the payload to Frame; EncodeHeader also puts the magic in
 * front, so its result must open the journal. ParseJournal walks the frames, checks each checksum
 * and reads the fields through a Reader in the order they were written, so a field added or moved
 * on one side needs the same change on the other. ApplyEdits then replays parsed edits on the base
 * text.
 */
#include "recovery/RecoveryJournal.h"

#include <zlib.h>

#include <cstring>
#include <limits>

namespace dz::recovery {

namespace {

constexpr std::string_view Magic("DZRECJ1\n", 8);
// The first byte of a payload; changing a value makes journals already on disk unreadable.
enum RecordType : uint8_t { HeaderRecord = 'H', EditRecord = 'E', SnapshotRecord = 'S' };
// No record of ours comes near this; a larger length is damage, not a record.
constexpr uint32_t MaxPayload = 0x7FFFFFF0u;

class Writer {
public:
    void U8(uint8_t v) { out.push_back(static_cast<char>(v)); }
    // Shifts fix the byte order whatever the machine's own: 0x0102 is written as 02 01 00 00.
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void I64(int64_t v) {
        const auto u = static_cast<uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            out.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    }
    void Bytes(std::string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        out.append(s);
    }
    // The count is in UTF-16 units, not bytes: "ab" gives the count 2 and then four bytes.
    void Utf16(std::u16string_view s) {
        U32(static_cast<uint32_t>(s.size()));
        for (char16_t c : s) {
            out.push_back(static_cast<char>(c & 0xFF));
            out.push_back(static_cast<char>(c >> 8));
        }
    }
    std::string out;
};

// Failure sticks: after one read past the end, further reads give zero or empty values, so callers
// read a whole record and ask Ok() once at the end.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ == in_.size(); }
    uint8_t U8() { return Need(1) ? static_cast<uint8_t>(in_[pos_++]) : 0; }
    uint32_t U32() {
        if (!Need(4))
            return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= uint32_t(static_cast<uint8_t>(in_[pos_++])) << (8 * i);
        return v;
    }
    int64_t I64() {
        if (!Need(8))
            return 0;
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(static_cast<uint8_t>(in_[pos_++])) << (8 * i);
        return static_cast<int64_t>(v);
    }
    std::string Bytes() {
        const uint32_t n = U32();
        if (!Need(n))
            return {};
        std::string s(in_.substr(pos_, n));
        pos_ += n;
        return s;
    }
    std::u16string Utf16() {
        const uint32_t n = U32();
        // The count is checked by division before it is doubled or used for an allocation: with 5
        // bytes left, 2 units fit and 3 do not.
        if (n > (in_.size() - pos_) / 2 || !Need(size_t(n) * 2))
            return ok_ = false, std::u16string();
        std::u16string s(n, u'\0');
        for (uint32_t i = 0; i < n; ++i, pos_ += 2)
            s[i] = char16_t(uint8_t(in_[pos_]) | (uint16_t(uint8_t(in_[pos_ + 1])) << 8));
        return s;
    }

private:
    // pos_ never passes the end, so the subtraction cannot wrap, as adding a large n to pos_
    // could.
    bool Need(size_t n) {
        if (!ok_ || in_.size() - pos_ < n)
            ok_ = false;
        return ok_;
    }
    std::string_view in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

std::string Frame(const std::string& payload) {
    Writer w;
    w.U32(static_cast<uint32_t>(payload.size()));
    w.U32(Crc32(payload));
    w.out += payload;
    return std::move(w.out);
}

// h is filled as the fields are read, so on false it may be half filled; ParseJournal then throws
// the result away. Leftover bytes are refused as well as missing ones.
bool ReadHeader(std::string_view payload, JournalHeader& h) {
    Reader r(payload);
    if (r.U8() != HeaderRecord)
        return false;
    h.Program = r.Bytes();
    const uint8_t kind = r.U8();
    h.Session = r.Bytes();
    h.Path = r.Bytes();
    h.FileSize = r.I64();
    h.FileMtimeNs = r.I64();
    h.Encoding = r.U8();
    h.BaseName = r.Bytes();
    h.BaseSize = r.I64();
    h.BaseMtimeNs = r.I64();
    h.BaseLength = r.I64();
    h.Created = r.I64();
    if (!r.Ok() || !r.AtEnd() || kind > uint8_t(DocumentKind::Rich))
        return false;
    h.Kind = static_cast<DocumentKind>(kind);
    return true;
}

} // namespace

uint32_t Crc32(std::string_view bytes) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes the length as a 32-bit count: feed large inputs in parts.
    while (!bytes.empty()) {
        const size_t n = std::min<size_t>(bytes.size(), 1u << 30);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n));
        bytes.remove_prefix(n);
    }
    return static_cast<uint32_t>(crc);
}

std::string EncodeHeader(const JournalHeader& h) {
    Writer w;
    w.U8(HeaderRecord);
    w.Bytes(h.Program);
    w.U8(static_cast<uint8_t>(h.Kind));
    w.Bytes(h.Session);
    w.Bytes(h.Path);
    w.I64(h.FileSize);
    w.I64(h.FileMtimeNs);
    w.U8(h.Encoding);
    w.Bytes(h.BaseName);
    w.I64(h.BaseSize);
    w.I64(h.BaseMtimeNs);
    w.I64(h.BaseLength);
    w.I64(h.Created);
    return std::string(Magic) + Frame(w.out);
}

std::string EncodeEdit(const Edit& e) {
    Writer w;
    w.U8(EditRecord);
    w.I64(e.Time);
    w.U32(e.Position);
    w.U32(e.Removed);
    w.Utf16(e.Inserted);
    return Frame(w.out);
}

std::string EncodeSnapshot(const Snapshot& s) {
    Writer w;
    w.U8(SnapshotRecord);
    w.I64(s.Time);
    w.Bytes(s.Bytes);
    return Frame(w.out);
}

ParsedJournal ParseJournal(std::string_view bytes) {
    ParsedJournal parsed;
    if (bytes.substr(0, Magic.size()) != Magic)
        return parsed;
    bytes.remove_prefix(Magic.size());
    bool first = true;
    while (!bytes.empty()) {
        Reader frame(bytes);
        const uint32_t length = frame.U32();
        const uint32_t crc = frame.U32();
        // Ok() proves that the eight frame bytes are there, so bytes.size() - 8 cannot wrap. With
        // 20 bytes left a length of 12 fits, and 13 means a cut tail.
        if (!frame.Ok() || length > MaxPayload || bytes.size() - 8 < length) {
            parsed.TailDamaged = true;
            break;
        }
        const std::string_view payload = bytes.substr(8, length);
        // The CRC-32 of nothing is 0, so without the length test a run of zero bytes would pass as
        // valid empty records.
        if (length == 0 || Crc32(payload) != crc) {
            parsed.TailDamaged = true;
            break;
        }
        if (first) {
            if (!ReadHeader(payload, parsed.Header))
                return ParsedJournal();
            parsed.HeaderOk = true;
            parsed.LastTime = parsed.Header.Created;
            first = false;
        } else {
            Reader r(payload);
            const uint8_t type = r.U8();
            if (type == EditRecord) {
                Edit e;
                e.Time = r.I64();
                e.Position = r.U32();
                e.Removed = r.U32();
                e.Inserted = r.Utf16();
                // A payload with a matching checksum must still hold exactly these fields; the
                // records before it are kept.
                if (!r.Ok() || !r.AtEnd()) {
                    parsed.TailDamaged = true;
                    break;
                }
                parsed.LastTime = e.Time;
                parsed.Edits.push_back(std::move(e));
            } else if (type == SnapshotRecord) {
                Snapshot s;
                s.Time = r.I64();
                s.Bytes = r.Bytes();
                if (!r.Ok() || !r.AtEnd()) {
                    parsed.TailDamaged = true;
                    break;
                }
                parsed.LastTime = s.Time;
                parsed.Snapshots.push_back(std::move(s));
            } else {
                // An unknown type, or a second header, ends the reading just as damage does.
                parsed.TailDamaged = true;
                break;
            }
        }
        bytes.remove_prefix(8 + size_t(length));
    }
    return parsed;
}

// text keeps the edits applied before a misfit, so the caller must compare the result with
// edits.size() to know whether it is whole.
size_t ApplyEdits(std::u16string& text, const std::vector<Edit>& edits) {
    size_t applied = 0;
    for (const Edit& e : edits) {
        // Position is tested first so the subtraction cannot wrap. In a text of 5, removing 2 at
        // position 3 fits, removing 3 does not.
        if (e.Position > text.size() || e.Removed > text.size() - e.Position)
            break;
        text.replace(e.Position, e.Removed, e.Inserted);
        ++applied;
    }
    return applied;
}

} // namespace dz::recovery

#pragma once
// The journal of a document's unsaved edits, as bytes: a header record naming the document and
// the text the edits apply to (its base), then append-only records of edits (or, for rich
// text, whole snapshots). Every record is framed as
//     u32 payload length | u32 CRC-32 of the payload | payload
// (little endian), so a journal cut at any byte — a kill or a power cut in the middle of an
// append — reads back as its complete records and nothing else. No Qt here: the format is
// a pure unit.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dz::recovery {

enum class DocumentKind : uint8_t { Plain = 0, Rich = 1 };

struct JournalHeader {
    std::string Program;  // "padmulti", "padsingle"
    DocumentKind Kind = DocumentKind::Plain;
    std::string Session;  // the owning run: its lock file is "<Session>.lock"
    std::string Path;     // the document's file as native path bytes; empty while untitled
    // The file as last loaded or saved (-1 when there was none), to tell whether it changed
    // on disk since.
    int64_t FileSize = -1;
    int64_t FileMtimeNs = -1;
    uint8_t Encoding = 0; // dz::TextEncoding the file was read in
    // The base: a file in the recovery folder holding the bytes the document was loaded from
    // (empty name: the empty text), with its size and modification time when it was made, and
    // the length of the text it loads to.
    std::string BaseName;
    int64_t BaseSize = 0;
    int64_t BaseMtimeNs = 0;
    int64_t BaseLength = 0;
    int64_t Created = 0; // ms since the epoch
};

// Replaces Removed characters at Position by Inserted.
struct Edit {
    int64_t Time = 0; // ms since the epoch
    uint32_t Position = 0;
    uint32_t Removed = 0;
    std::u16string Inserted;
};

// The whole document (for rich text: its RTF bytes), replacing everything before it.
struct Snapshot {
    int64_t Time = 0;
    std::string Bytes;
};

std::string EncodeHeader(const JournalHeader& header); // starts with the file's magic
std::string EncodeEdit(const Edit& edit);
std::string EncodeSnapshot(const Snapshot& snapshot);

struct ParsedJournal {
    bool HeaderOk = false;  // false: not a journal, or its header is damaged
    JournalHeader Header;
    std::vector<Edit> Edits;         // complete edit records, in order
    std::vector<Snapshot> Snapshots; // complete snapshot records, in order
    int64_t LastTime = 0;            // of the last complete record (the header's when none)
    bool TailDamaged = false;        // bytes after the last complete record were dropped
};

// Reads the complete records of a journal; stops at the first incomplete or damaged one.
ParsedJournal ParseJournal(std::string_view bytes);

// Applies edits to text in order; stops at the first edit that does not fit the text (a
// damaged record) and returns how many were applied.
size_t ApplyEdits(std::u16string& text, const std::vector<Edit>& edits);

// CRC-32 (the zlib polynomial).
uint32_t Crc32(std::string_view bytes);

} // namespace dz::recovery

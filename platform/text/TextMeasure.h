#pragma once
// The loader's first pass over a document's bytes: whether they are valid UTF-8 and how many
// characters they give once every line break is made CR LF, so the text is reserved once at
// the size it will have; and where a large file may be cut in two to be read on two threads.

#include "platform/base/TextCodec.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace dz::loader {

// Where a load reads a document's bytes: the file itself, or the bytes of a guarded mapping of
// it (which stay as they were whatever another program does to the file).
struct ByteReader {
    int Fd = -1;
    const uint8_t* Memory = nullptr; // read from here instead of the file when set
    // Nothing keeps the file from changing between the passes: they digest what they read,
    // and a second pass that reads other bytes than the first is a read error.
    bool Digest = false;
    const std::function<void(size_t offset)>* BeforeRead = nullptr; // tests: a change midway

    // Reads exactly size bytes at offset. Throws EReadError when reading fails or the file
    // ends sooner (it was cut short while being read).
    void Read(char* buffer, size_t size, size_t offset) const;
};

// Adds a run of bytes to a digest (a fast mix, not a cryptographic one: it tells another
// program's change apart, not an adversary's).
uint64_t DigestBytes(uint64_t digest, const char* data, size_t size);

// Where a chunk may end without splitting a UTF-8 sequence.
size_t Utf8Cut(const char* data, size_t size);

// Counts the units a run of bytes gives once decoded with every line break made CR LF: in
// UTF-8 every byte but a continuation byte gives one, a four-byte lead one more (a surrogate
// pair); in Windows-1251 every byte gives one; a lone CR or LF gives one more (it becomes
// CR LF). Sixteen bytes at a time.
struct UnitCounter {
    size_t NonContinuation = 0, FourByteLeads = 0, Crs = 0, Lfs = 0, Pairs = 0, Bytes = 0;
    unsigned char Prev = 0;

    // Counts another run of bytes, which follows the last one in the file.
    void Add(const char* data, size_t n);
    size_t LoneBreaks() const { return Crs + Lfs - 2 * Pairs; }
    size_t Utf8Units() const { return NonContinuation + FourByteLeads + LoneBreaks(); }
    size_t Cp1251Units() const { return Bytes + LoneBreaks(); }
};

// A stretch of the file's bytes that is measured and decoded on its own (each on its own
// thread): it starts where no line break or UTF-8 sequence is split.
struct Part {
    size_t Begin = 0, End = 0;
    bool Utf8 = true;
    UnitCounter Counter;
    uint64_t Digest = 0; // of the bytes the first pass read, when the reader digests
    size_t Units(TextEncoding encoding) const {
        return encoding == TextEncoding::Utf8 ? Counter.Utf8Units() : Counter.Cp1251Units();
    }
};

// The first pass over a part: UTF-8 validity and the exact size, so the text's buffer is
// reserved once, at the size it will have (a fixed share more would be three times too
// much for Cyrillic or CJK).
void MeasurePart(const ByteReader& reader, size_t chunkBytes, int maxLength, Part& part);

// Where the file may be cut in two near its middle: just after an LF, or failing that before
// a byte that neither continues a UTF-8 sequence nor follows a CR. 0 when there is no such
// place near the middle (the file is then read as one part).
size_t SplitPoint(const ByteReader& reader, size_t size);

} // namespace dz::loader

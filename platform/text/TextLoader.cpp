#include "platform/text/TextLoader.h"

#include "platform/files/DocumentFile.h"
#include "platform/files/FileIOPaths.h"

#include "platform/base/Errors.h"
#include "platform/files/MappedFile.h"
#include "platform/text/TextMeasure.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace dz {

namespace {

using namespace loader;

std::function<void(size_t)> readHook;

class FileHandle {
public:
    explicit FileHandle(int fd) : fd_(fd) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Reset(-1); }
    int Fd() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Writes decoded text into a store with every line break made CR LF. A CR at the very end of
// a piece is held back until the next piece shows whether an LF follows it. More units than
// the first pass counted (the file changed between the passes) is a read error, never an
// overrun.
struct Normaliser {
    TextStore& Text;
    size_t Limit;  // units the first pass counted
    size_t Count = 0;
    bool PendingCr = false;
    std::vector<char16_t> Buffer = std::vector<char16_t>(size_t(1) << 15);
    size_t Used = 0;

    void Flush() {
        Text.AppendUnits(Buffer.data(), Used);
        Used = 0;
    }
    void Put(char16_t c) {
        if (Count == Limit)
            throw EReadError();
        if (Used == Buffer.size())
            Flush();
        Buffer[Used++] = c;
        ++Count;
    }
    void PutBreak() {
        Put(u'\r');
        Put(u'\n');
    }
    void Append(const char16_t* p, size_t n) {
        size_t i = 0;
        if (PendingCr && n > 0) {
            PutBreak();
            if (p[0] == u'\n')
                i = 1;
            PendingCr = false;
        }
        while (i < n) {
#ifdef __SSE2__
            // Eight characters at a time while no line break is among them and there is room.
            const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
            while (n - i >= 8 && Buffer.size() - Used >= 8 && Limit - Count >= 8) {
                const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
                const int breaks = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(chars, cr), _mm_cmpeq_epi16(chars, lf)));
                if (breaks) {
                    const int k = __builtin_ctz(static_cast<unsigned>(breaks)) / 2;
                    std::memcpy(Buffer.data() + Used, p + i, k * sizeof(char16_t));
                    Used += k;
                    Count += k;
                    i += k;
                    break;
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(Buffer.data() + Used), chars);
                Used += 8;
                Count += 8;
                i += 8;
            }
            if (i >= n)
                break;
#endif
            const char16_t c = p[i++];
            if (c == u'\r') {
                if (i == n) {
                    PendingCr = true;
                    break;
                }
                PutBreak();
                if (p[i] == u'\n')
                    ++i;
            } else if (c == u'\n') {
                PutBreak();
            } else {
                Put(c);
            }
        }
    }
    // Characters that are the file's bytes as they stand, borrowed from a mapping of it.
    void Borrow(const uint8_t* chars, size_t n) {
        Finish();
        Flush();
        if (n > Limit - Count)
            throw EReadError();
        Text.AppendBorrowed(chars, static_cast<int>(n));
        Count += n;
    }
    void Finish() {
        if (PendingCr)
            PutBreak();
        PendingCr = false;
    }
    void End() {
        Finish();
        Flush();
        if (Count != Limit)
            throw EReadError(); // the file changed between the passes
    }
};

// Whether bytes read as text are themselves: ASCII, and every line break a CR LF pair within
// them (none cut at either end).
bool ReadsAsItself(const unsigned char* p, size_t n) {
    if (n == 0)
        return true;
    if (p[0] == '\n' || p[n - 1] == '\r')
        return false;
    size_t i = 0;
#ifdef __SSE2__
    // A byte with its top bit set, or a CR and the byte after it not being a CR LF pair.
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    __m128i bad = _mm_setzero_si128();
    for (; i + 17 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
        bad = _mm_or_si128(bad, _mm_or_si128(v, _mm_xor_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(next, lf))));
    }
    if (_mm_movemask_epi8(bad))
        return false;
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        if (c >= 0x80 || (c == '\r' && (i + 1 >= n || p[i + 1] != '\n')) ||
            (c == '\n' && (i == 0 || p[i - 1] != '\r')))
            return false;
    }
    return true;
}

// The second pass over a part: decodes its bytes (known to be valid in the encoding) into
// text, which must come out with exactly units characters. With a mapping of the file,
// stretches that read as themselves are borrowed from it instead of copied. Where nothing
// guards the file, bytes other than the first pass read are a read error.
void DecodePart(const ByteReader& reader, TextEncoding encoding, size_t chunkBytes, const Part& part, size_t units,
                const MappedFile* mapping, TextStore& text) {
    std::vector<char> bytes(chunkBytes + 4);
    std::vector<char16_t> decoded(chunkBytes + 4);
    Normaliser normaliser{text, units};
    const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
    auto decode = [&](const char* p, size_t n) {
        const size_t got = utf16 ? DecodeUtf16Into(p, n, encoding == TextEncoding::Utf16BE, decoded.data())
                           : encoding == TextEncoding::Utf8 ? DecodeUtf8Into(p, n, decoded.data())
                                                            : DecodeCp1251Into(p, n, decoded.data());
        normaliser.Append(decoded.data(), got);
    };
    size_t carry = 0; // bytes of an unfinished sequence from the previous chunk
    uint64_t digest = 0;
    for (size_t at = part.Begin; at < part.End;) {
        const size_t got = std::min(chunkBytes, part.End - at);
        reader.Read(bytes.data() + carry, got, at);
        if (reader.Digest)
            digest = DigestBytes(digest, bytes.data() + carry, got);
        const size_t have = carry + got;
        const size_t offset = at - carry; // of bytes[0] in the file
        at += got;
        const bool last = at >= part.End;
        size_t use = encoding == TextEncoding::Utf8 && !last ? Utf8Cut(bytes.data(), have) : have;
        if (utf16)
            use = have & ~size_t(1); // whole units; an odd byte waits for the next chunk
        if (mapping && !utf16 && offset + use <= mapping->Size()) {
            // Stretches of about a block, ended after a line end where there is one near.
            const auto* u = reinterpret_cast<const unsigned char*>(bytes.data());
            for (size_t i = 0; i < use;) {
                size_t j = std::min(use, i + size_t(TextStore::BlockChars));
                if (j < use) {
                    for (size_t k = j; k > j - 4096; --k)
                        if (u[k - 1] == '\n') {
                            j = k;
                            break;
                        }
                }
                if (ReadsAsItself(u + i, j - i)) {
                    normaliser.Borrow(mapping->Data() + offset + i, j - i);
                } else {
                    if (j < use && encoding == TextEncoding::Utf8)
                        j = i + Utf8Cut(bytes.data() + i, j - i);
                    decode(bytes.data() + i, j - i);
                }
                i = j;
            }
        } else {
            decode(bytes.data(), use);
        }
        carry = have - use;
        if (carry)
            std::copy(bytes.begin() + use, bytes.begin() + have, bytes.begin());
    }
    if (reader.Digest && digest != part.Digest)
        throw EReadError(); // the file changed between the passes
    normaliser.End();
}

// Runs fn(0) .. fn(count - 1) at once, each on its own thread but the first, and rethrows the
// first failure.
template <class Fn>
void ForEachPart(size_t count, Fn&& fn) {
    std::vector<std::exception_ptr> errors(count);
    std::vector<std::thread> threads;
    for (size_t k = 1; k < count; ++k)
        threads.emplace_back([&, k] {
            try {
                fn(k);
            } catch (...) {
                errors[k] = std::current_exception();
            }
        });
    try {
        fn(0);
    } catch (...) {
        errors[0] = std::current_exception();
    }
    for (std::thread& t : threads)
        t.join();
    for (const std::exception_ptr& e : errors)
        if (e)
            std::rethrow_exception(e);
}

// Lends the store the bytes of a guarded mapping, which keeps them alive.
class MappedFileLender : public TextLender {
public:
    explicit MappedFileLender(std::shared_ptr<const MappedFile> file) : file_(std::move(file)) {}
    void Unload(const uint8_t* from, size_t size) const override { file_->Unload(from, size); }

private:
    std::shared_ptr<const MappedFile> file_;
};

// One reading of the file's size bytes into result's text and encoding: the first pass
// measures, the second decodes. Returns whether the text borrows from the mapping.
bool ReadText(const ByteReader& reader, size_t size, int maxLength, size_t chunkBytes, size_t splitBytes,
              const MappedFile* mapping, LoadedText& result) {
    // UTF-16 is known from the start of the file (its byte-order mark, or the pattern of its
    // zero bytes); otherwise UTF-8 when it is valid throughout.
    std::vector<char> head(std::min(size, Utf16SampleBytes));
    reader.Read(head.data(), head.size(), 0);
    if (size >= 2 && DetectUtf16(head.data(), size, result.Encoding)) {
        Part whole;
        whole.End = size;
        const size_t units = size / 2;
        // A lone line break gives one unit more; they are only known once decoded.
        std::vector<char16_t> decoded(chunkBytes / 2 + 2);
        std::vector<char> bytes(chunkBytes + 2);
        size_t lone = 0, carry = 0;
        char16_t prev = 0;
        const bool bigEndian = result.Encoding == TextEncoding::Utf16BE;
        for (size_t at = 0; at < size;) {
            const size_t got = std::min(chunkBytes, size - at);
            reader.Read(bytes.data() + carry, got, at);
            if (reader.Digest)
                whole.Digest = DigestBytes(whole.Digest, bytes.data() + carry, got);
            at += got;
            const size_t have = carry + got;
            const size_t n = DecodeUtf16Into(bytes.data(), have & ~size_t(1), bigEndian, decoded.data());
            for (size_t i = 0; i < n; ++i) {
                const char16_t c = decoded[i];
                lone += (c == u'\n' && prev != u'\r') || (prev == u'\r' && c != u'\n');
                prev = c;
            }
            carry = have & 1;
            if (carry)
                bytes[0] = bytes[have - 1];
        }
        lone += prev == u'\r';
        const size_t total = units + lone;
        if (total > static_cast<size_t>(maxLength))
            throw EOutOfResources("Text exceeds memo capacity");
        DecodePart(reader, result.Encoding, chunkBytes, whole, total, nullptr, result.Text);
        result.Text.Release();
        return false;
    }

    // Two parts, measured and then decoded side by side, when the file is large enough to
    // make the second thread worth its start.
    std::vector<Part> parts(1);
    parts[0].End = size;
    if (size >= splitBytes) {
        if (const size_t split = SplitPoint(reader, size)) {
            parts.resize(2);
            parts[0].End = parts[1].Begin = split;
            parts[1].End = size;
        }
    }
    ForEachPart(parts.size(), [&](size_t k) { MeasurePart(reader, chunkBytes, maxLength, parts[k]); });
    bool utf8 = true;
    for (const Part& p : parts)
        utf8 = utf8 && p.Utf8;
    result.Encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1251;
    std::vector<size_t> starts{0};
    for (const Part& p : parts)
        starts.push_back(starts.back() + p.Units(result.Encoding));
    const size_t units = starts.back();
    if (units > static_cast<size_t>(maxLength))
        throw EOutOfResources("Text exceeds memo capacity");
    std::vector<TextStore> texts(parts.size());
    ForEachPart(parts.size(), [&](size_t k) {
        DecodePart(reader, result.Encoding, chunkBytes, parts[k], starts[k + 1] - starts[k], mapping, texts[k]);
    });
    for (TextStore& text : texts)
        result.Text.Append(std::move(text));
    result.Text.Release(); // the room of the blocks each part ended with
    return mapping != nullptr;
}

} // namespace

void detail::SetLoadReadHook(std::function<void(size_t offset)> hook) { readHook = std::move(hook); }

LoadedText LoadTextFile(const QString& path, int maxLength) {
    return detail::LoadTextFileInChunks(path, maxLength, DefaultChunkBytes, DefaultSplitBytes);
}

LoadedText detail::LoadTextFileInChunks(const QString& path, int maxLength, size_t chunkBytes, size_t splitBytes,
                                        size_t mapBytes) {
    chunkBytes = std::max<size_t>(chunkBytes, 4); // room for one whole UTF-8 sequence
    // The path's bytes as the system gave them (see FileIOPaths.h), not Qt's spelling.
    const QString fullPath = AbsoluteNativePath(path);
    const std::string native = NativePath(fullPath);
    const std::string shown = PathForDisplay(fullPath).toStdString();
    // A pipe or a device is copied first (off the window's thread), and only as far as a text
    // of maxLength units can come from: every byte but a UTF-8 continuation byte gives at least
    // one unit, whatever the encoding turns out to be, and no unit takes more than three bytes.
    ReadBound bound;
    bound.Limit = static_cast<size_t>(maxLength);
    bound.Count = [](const char* bytes, size_t n) {
        size_t units = 0;
        for (size_t i = 0; i < n; ++i)
            units += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
        return units;
    };
    // Every unit comes from at most three bytes (a four-byte sequence gives two).
    bound.MaxBytes = 3 * static_cast<size_t>(maxLength) + 3;
    OpenedDocument opened = OpenDocumentFile(native, bound);
    if (opened.FailedAt == FileStep::Open)
        throw EFOpenError(shown, SystemErrorText(opened.Errno));
    if (opened.FailedAt == FileStep::Read)
        throw EReadError();
    if (opened.TooLarge)
        throw EOutOfResources("Text exceeds memo capacity");
    FileHandle file(std::exchange(opened.Fd, -1));
    const size_t size = opened.Size;
    LoadedText result;
    result.Identity = opened.Identity;
    // Every UTF-16 unit comes from at most two bytes, every other one from at most three, so a
    // file this large cannot fit.
    if (size / 3 > static_cast<size_t>(maxLength))
        throw EOutOfResources("Text exceeds memo capacity");
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(file.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    // A large regular file is read where it lies, through a guarded mapping. The lease is taken
    // before the first byte is read: while it holds, no other program has changed the file,
    // so what both passes read from it is the mapping's bytes.
    std::shared_ptr<const MappedFile> mapping;
    if (size >= mapBytes && result.Identity.Known) {
        mapping = MappedFile::Map(file.Fd(), size);
        if (mapping)
            result.Identity = IdentityOf(file.Fd()); // the file as the lease holds it
    }
    ByteReader reader;
    reader.Fd = file.Fd();
    reader.Digest = !mapping && result.Identity.Known;
    reader.BeforeRead = &readHook;
    bool borrowed = false;
    try {
        borrowed = ReadText(reader, size, maxLength, chunkBytes, splitBytes, mapping.get(), result);
    } catch (const EReadError&) {
        if (!mapping || mapping->Intact())
            throw;
    } catch (const EOutOfResources&) {
        if (!mapping || mapping->Intact())
            throw;
    }
    if (mapping && !mapping->Intact()) {
        // Another program asked for the file while it was read, and may have changed it since:
        // the mapping's bytes, still the file as it was when the lease was taken, are read
        // again.
        result.Text = TextStore();
        reader.Memory = mapping->Data();
        borrowed = ReadText(reader, size, maxLength, chunkBytes, splitBytes, mapping.get(), result);
    }
    if (mapping && mapping->Lost())
        throw EReadError();
    if (borrowed)
        result.Text.Keep(std::shared_ptr<const TextLender>(std::make_shared<MappedFileLender>(std::move(mapping))));
    return result;
}

} // namespace dz

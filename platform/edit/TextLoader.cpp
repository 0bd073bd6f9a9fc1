#include "platform/FileIOPaths.h"
#include "platform/edit/TextLoader.h"

#include "platform/Errors.h"
#include "platform/edit/TextStore.h"

#include <QFileInfo>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <utility>
#include <vector>

namespace dz {

namespace {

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

// Reads up to size bytes (fewer only at the end of the file).
size_t ReadFully(int fd, char* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, buffer + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throw EReadError();
        }
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

// Where a chunk may end without splitting a UTF-8 sequence.
size_t Utf8Cut(const char* data, size_t size) {
    size_t cut = size;
    for (size_t back = 0; back < 3 && cut > 0; ++back) {
        const auto c = static_cast<unsigned char>(data[cut - 1]);
        if (c < 0x80)
            return cut; // ASCII ends nothing open
        if (c >= 0xC0) {
            // A lead byte: keep its sequence for the next chunk.
            return cut - 1;
        }
        --cut; // a continuation byte: look further back for its lead
    }
    return size; // not a sequence we could complete; validation decides
}

// Appends decoded text with line breaks made CR LF. A CR at the very end is held back until
// the next piece shows whether an LF follows it.
struct Normaliser {
    std::u16string& Out;
    std::vector<char16_t> Buffer;
    bool PendingCr = false;

    void Append(const char16_t* p, size_t n) {
        if (Buffer.size() < 2 * n + 2)
            Buffer.resize(2 * n + 2); // worst case: every character a lone line break
        char16_t* const first = Buffer.data();
        char16_t* o = first;
        size_t i = 0;
        if (PendingCr && n > 0) {
            *o++ = u'\r';
            *o++ = u'\n';
            if (p[0] == u'\n')
                i = 1;
            PendingCr = false;
        }
        for (; i < n; ++i) {
            const char16_t c = p[i];
            if (c > u'\r') {
                *o++ = c;
            } else if (c == u'\r') {
                if (i + 1 == n) {
                    PendingCr = true;
                    break;
                }
                *o++ = u'\r';
                *o++ = u'\n';
                if (p[i + 1] == u'\n')
                    ++i;
            } else if (c == u'\n') {
                *o++ = u'\r';
                *o++ = u'\n';
            } else {
                *o++ = c;
            }
        }
        const size_t m = static_cast<size_t>(o - first);
        if (Out.size() + m > Out.capacity())
            Out.reserve(std::max(Out.size() + m, Out.capacity() + Out.capacity() / 4));
        Out.append(first, m);
    }
    void Finish() {
        if (PendingCr) {
            Out += u"\r\n";
            PendingCr = false;
        }
    }
};

// What a file decodes to: whether it is valid UTF-8, and how many UTF-16 units it gives in
// each encoding once every line break is CR LF.
struct Measure {
    bool Utf8 = true;
    size_t Utf8Units = 0, Cp1251Units = 0;
};

// Counts the units a run of bytes gives. Continuation bytes add nothing, a four-byte lead adds
// two (a surrogate pair); a lone CR or LF adds one more (it becomes CR LF). prev is the byte
// before the run, or 0.
struct UnitCounter {
    size_t Utf8 = 0, Bytes = 0, LineBreaks = 0;
    unsigned char Prev = 0;
    void Add(const char* data, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            const auto c = static_cast<unsigned char>(data[i]);
            Utf8 += (c & 0xC0) != 0x80;
            Utf8 += c >= 0xF0;
            LineBreaks += (c == '\n' && Prev != '\r') || (Prev == '\r' && c != '\n');
            Prev = c;
        }
        Bytes += n;
    }
    size_t Breaks() const { return LineBreaks + (Prev == '\r'); }
};

// The first pass: validity and the exact size, so the text's buffer is reserved once, at the
// size it will have (a fixed share more would be three times too much for Cyrillic or CJK).
Measure MeasureFile(int fd, size_t chunkBytes, int maxLength) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        throw EReadError();
    std::vector<char> bytes(chunkBytes + 4);
    Measure m;
    UnitCounter counter;
    size_t carry = 0;
    for (;;) {
        const size_t got = ReadFully(fd, bytes.data() + carry, chunkBytes);
        const size_t have = carry + got;
        const bool last = got < chunkBytes;
        counter.Add(bytes.data() + carry, got);
        if (m.Utf8) {
            const size_t use = last ? have : Utf8Cut(bytes.data(), have);
            m.Utf8 = IsValidUtf8(bytes.data(), use);
            carry = have - use;
            if (carry)
                std::copy(bytes.begin() + use, bytes.begin() + have, bytes.begin());
        }
        // The fewest units the text can give is already more than fits.
        if (counter.Utf8 > static_cast<size_t>(maxLength))
            throw EOutOfResources("Text exceeds memo capacity");
        if (last)
            break;
    }
    if (carry)
        m.Utf8 = false; // the file ends inside a UTF-8 sequence
    m.Utf8Units = counter.Utf8 + counter.Breaks();
    m.Cp1251Units = counter.Bytes + counter.Breaks();
    return m;
}

// The second pass: decodes the file (known to be valid in the encoding) into out, whose
// buffer is reserved for exactly units characters plus a little room for the first edits.
void Decode(int fd, TextEncoding encoding, size_t units, size_t chunkBytes, std::u16string& out) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        throw EReadError();
    out.clear();
    out.reserve(units + std::min<size_t>(units / 64, 1 << 20) + 4096);
    TextStore::AdviseHugePages(out);
    std::vector<char> bytes(chunkBytes + 4);
    std::vector<char16_t> decoded(chunkBytes + 4);
    Normaliser normaliser{out, {}};
    size_t carry = 0; // bytes of an unfinished UTF-8 sequence from the previous chunk
    for (;;) {
        const size_t got = ReadFully(fd, bytes.data() + carry, chunkBytes);
        const size_t have = carry + got;
        const bool last = got < chunkBytes;
        const bool utf16 = encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE;
        size_t use = encoding == TextEncoding::Utf8 && !last ? Utf8Cut(bytes.data(), have) : have;
        if (utf16)
            use = have & ~size_t(1); // whole units; an odd byte waits for the next chunk
        const size_t n = utf16 ? DecodeUtf16Into(bytes.data(), use, encoding == TextEncoding::Utf16BE, decoded.data())
                         : encoding == TextEncoding::Utf8 ? DecodeUtf8Into(bytes.data(), use, decoded.data())
                                                          : DecodeCp1251Into(bytes.data(), use, decoded.data());
        normaliser.Append(decoded.data(), n);
        carry = have - use;
        if (carry)
            std::copy(bytes.begin() + use, bytes.begin() + have, bytes.begin());
        if (last)
            break;
    }
    normaliser.Finish();
}

// Copies a stream that cannot seek (a pipe, a character device) into an anonymous memory
// file, which can, so it is decoded like any file. Stops once it holds more bytes than a
// text of maxLength units can come from, so an endless device ends with the capacity error.
int CopyToMemoryFile(int fd, int maxLength, size_t chunkBytes, size_t& size) {
    FileHandle memory(::memfd_create("dadodez-load", MFD_CLOEXEC));
    if (memory.Fd() < 0)
        throw EReadError();
    std::vector<char> bytes(chunkBytes);
    size = 0;
    size_t units = 0;
    for (;;) {
        const size_t got = ReadFully(fd, bytes.data(), bytes.size());
        for (size_t done = 0; done < got;) {
            const ssize_t put = ::write(memory.Fd(), bytes.data() + done, got - done);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                throw EReadError();
            }
            done += static_cast<size_t>(put);
        }
        size += got;
        // Every byte but a UTF-8 continuation byte gives at least one unit, whatever the
        // encoding turns out to be: stop as soon as those are more than fit.
        for (size_t i = 0; i < got; ++i)
            units += (static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80;
        if (units > static_cast<size_t>(maxLength))
            throw EOutOfResources("Text exceeds memo capacity");
        if (got < bytes.size())
            break;
    }
    return memory.Release();
}

} // namespace

LoadedText LoadTextFile(const QString& path, int maxLength) {
    return detail::LoadTextFileInChunks(path, maxLength, DefaultChunkBytes);
}

LoadedText detail::LoadTextFileInChunks(const QString& path, int maxLength, size_t chunkBytes) {
    chunkBytes = std::max<size_t>(chunkBytes, 4); // room for one whole UTF-8 sequence
    // The path's bytes as the system gave them (see FileIOPaths.h), not Qt's spelling.
    const QString fullPath = AbsoluteNativePath(path);
    const std::string native = NativePath(fullPath);
    const std::string shown = PathForDisplay(fullPath).toStdString();
    // Non-blocking, so opening a named pipe does not wait for a writer to come along.
    FileHandle file(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Fd() < 0)
        throw EFOpenError(shown, SystemErrorText(errno));
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0)
        throw EFOpenError(shown, SystemErrorText(errno));
    if (S_ISDIR(info.st_mode))
        throw EFOpenError(shown, SystemErrorText(EISDIR));
    ::fcntl(file.Fd(), F_SETFL, ::fcntl(file.Fd(), F_GETFL) & ~O_NONBLOCK);
    size_t size = S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    if (!S_ISREG(info.st_mode))
        file.Reset(CopyToMemoryFile(file.Fd(), maxLength, chunkBytes, size));
    // Every UTF-16 unit comes from at most three bytes, so a file this large cannot fit.
    if (size / 3 > static_cast<size_t>(maxLength))
        throw EOutOfResources("Text exceeds memo capacity");
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(file.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

    LoadedText result;
    // A UTF-16 byte-order mark decides at once; otherwise UTF-8 when it is valid throughout.
    char head[2];
    if (size >= 2 && ::pread(file.Fd(), head, 2, 0) == 2 && DetectUtf16(head, size, result.Encoding)) {
        Decode(file.Fd(), result.Encoding, size / 2, chunkBytes, result.Text);
        if (result.Text.size() > static_cast<size_t>(maxLength))
            throw EOutOfResources("Text exceeds memo capacity");
        return result;
    }
    const Measure measure = MeasureFile(file.Fd(), chunkBytes, maxLength);
    result.Encoding = measure.Utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1251;
    const size_t units = measure.Utf8 ? measure.Utf8Units : measure.Cp1251Units;
    if (units > static_cast<size_t>(maxLength))
        throw EOutOfResources("Text exceeds memo capacity");
    Decode(file.Fd(), result.Encoding, units, chunkBytes, result.Text);
    if (result.Text.size() > static_cast<size_t>(maxLength))
        throw EOutOfResources("Text exceeds memo capacity");
    return result;
}

} // namespace dz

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

// One pass over the file in the given encoding; false when it is not valid UTF-8.
bool Decode(int fd, size_t fileSize, TextEncoding encoding, int maxLength, size_t chunkBytes,
            std::u16string& out) {
    if (::lseek(fd, 0, SEEK_SET) < 0)
        throw EReadError();
    out.clear();
    // Room for the usual case without touching memory that is never used: the spare
    // capacity stays unmapped until written, and it becomes the edit gap later.
    out.reserve(fileSize + fileSize / 16 + 65536);
    TextStore::AdviseHugePages(out);
    std::vector<char> bytes(chunkBytes + 4);
    std::vector<char16_t> decoded(chunkBytes + 4);
    Normaliser normaliser{out, {}};
    size_t carry = 0; // bytes of an unfinished UTF-8 sequence from the previous chunk
    for (;;) {
        const size_t got = ReadFully(fd, bytes.data() + carry, chunkBytes);
        const size_t have = carry + got;
        const bool last = got < chunkBytes;
        size_t use = have;
        if (encoding == TextEncoding::Utf8) {
            use = last ? have : Utf8Cut(bytes.data(), have);
            if (!IsValidUtf8(bytes.data(), use))
                return false;
        }
        const size_t n = encoding == TextEncoding::Utf8
                             ? DecodeUtf8Into(bytes.data(), use, decoded.data())
                             : DecodeCp1251Into(bytes.data(), use, decoded.data());
        normaliser.Append(decoded.data(), n);
        if (out.size() > static_cast<size_t>(maxLength))
            throw EOutOfResources("Text exceeds memo capacity");
        carry = have - use;
        if (carry)
            std::copy(bytes.begin() + use, bytes.begin() + have, bytes.begin());
        if (last)
            break;
    }
    if (carry)
        return false; // the file ends inside a UTF-8 sequence
    normaliser.Finish();
    if (out.size() > static_cast<size_t>(maxLength))
        throw EOutOfResources("Text exceeds memo capacity");
    return true;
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
        if (size / 3 > static_cast<size_t>(maxLength))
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
    const QString fullPath = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(fullPath);
    // Non-blocking, so opening a named pipe does not wait for a writer to come along.
    FileHandle file(::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.Fd() < 0)
        throw EFOpenError(fullPath.toStdString(), SystemErrorText(errno));
    struct stat info {};
    if (::fstat(file.Fd(), &info) != 0)
        throw EFOpenError(fullPath.toStdString(), SystemErrorText(errno));
    if (S_ISDIR(info.st_mode))
        throw EFOpenError(fullPath.toStdString(), SystemErrorText(EISDIR));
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
    result.Encoding = TextEncoding::Utf8;
    if (!Decode(file.Fd(), size, TextEncoding::Utf8, maxLength, chunkBytes, result.Text)) {
        result.Encoding = TextEncoding::Windows1251;
        Decode(file.Fd(), size, TextEncoding::Windows1251, maxLength, chunkBytes, result.Text);
    }
    return result;
}

} // namespace dz

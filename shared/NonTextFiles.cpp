#include "shared/NonTextFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

namespace {

// Calls visit with each character of sample: a byte, or a 16-bit unit of UTF-16 (a last odd
// byte left out).
template <typename Visit>
void ForEachCharacter(std::string_view sample, TextEncoding encoding, Visit visit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.data());
    const size_t size = sample.size();
    switch (encoding) {
    case TextEncoding::Utf16LE:
        for (size_t i = 0; i + 1 < size; i += 2)
            visit(char16_t(bytes[i] | bytes[i + 1] << 8));
        break;
    case TextEncoding::Utf16BE:
        for (size_t i = 0; i + 1 < size; i += 2)
            visit(char16_t(bytes[i] << 8 | bytes[i + 1]));
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Windows1251:
        for (size_t i = 0; i < size; ++i)
            visit(char16_t(bytes[i]));
        break;
    }
}

bool UnusedControl(char16_t ch) {
    if (ch == 0x7F)
        return true;
    if (ch >= 0x20)
        return false;
    switch (ch) {
    case '\b':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case 0x1B: // escape
        return false;
    default:
        return true;
    }
}

// A CR not followed by LF, or an LF not preceded by CR; a CR that ends the sample counts.
bool HasLoneLineBreak(std::string_view sample, TextEncoding encoding) {
    bool lone = false;
    char16_t before = 0;
    ForEachCharacter(sample, encoding, [&](char16_t ch) {
        if ((before == '\r' && ch != '\n') || (ch == '\n' && before != '\r'))
            lone = true;
        before = ch;
    });
    return lone || before == '\r';
}

} // namespace

bool LooksLikeText(std::string_view sample, TextEncoding encoding) {
    size_t characters = 0;
    size_t controls = 0;
    bool zero = false;
    ForEachCharacter(sample, encoding, [&](char16_t ch) {
        ++characters;
        if (ch == 0)
            zero = true;
        else if (UnusedControl(ch))
            ++controls;
    });
    return !zero && controls * 32 <= characters;
}

bool SaveWouldDamage(std::string_view sample, bool whole, TextEncoding encoding) {
    return !LooksLikeText(sample, encoding) && (!whole || HasLoneLineBreak(sample, encoding));
}

bool SaveWouldDamageFile(const std::string& nativePath, TextEncoding encoding) {
    // Never waits: a pipe put in the file's place meanwhile opens at once and is left alone.
    const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    const auto fileSize = static_cast<uint64_t>(status.st_size);
    std::string sample(static_cast<size_t>(std::min<uint64_t>(fileSize, NonTextSampleBytes)), '\0');
    size_t got = 0;
    while (got < sample.size()) {
        const ssize_t n =
            ::pread(fd, sample.data() + got, sample.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    sample.resize(got);
    return SaveWouldDamage(sample, got >= fileSize, encoding);
}

} // namespace dz

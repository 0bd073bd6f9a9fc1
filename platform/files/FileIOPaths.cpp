/*
 * Carries file names, which are plain bytes to the system, through QString without loss even where
 * they are not valid UTF-8. PathFromNative turns each undecodable byte into a lone low surrogate
 * and NativePath turns it back, so paths from the command line, the working folder or a folder
 * listing keep their exact bytes. Text that Qt decoded itself has lost those bytes, and
 * PathFromDialog recovers them by searching the folders.
 */
#include "platform/files/FileIOPaths.h"

#include "platform/base/TextCodec.h"

#include <QDir>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace dz {

namespace {

constexpr char16_t EscapeBase = 0xDC00;

// Byte 0xE9 is carried as 0xDCE9. ASCII bytes are valid UTF-8 and need no escape, so the range
// starts at 0x80.
bool IsEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The length of the valid UTF-8 sequence at p, or 0.
size_t Utf8SequenceAt(const std::string& s, size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xF0 && c < 0xF5 ? 4 : 0;
    if (n == 0 || i + n > s.size())
        return 0;
    return IsValidUtf8(s.data() + i, n) ? n : 0;
}

} // namespace

QString PathFromNative(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const size_t n = Utf8SequenceAt(bytes, i);
        if (n == 0) {
            // Only one byte is consumed, so a valid character right after a bad byte is still
            // decoded.
            out += char16_t(EscapeBase + static_cast<unsigned char>(bytes[i]));
            ++i;
            continue;
        }
        char16_t units[2];
        const size_t m = DecodeUtf8Into(bytes.data() + i, n, units);
        out.append(units, m);
        i += n;
    }
    return QString::fromStdU16String(out);
}

std::string NativePath(const QString& path) {
    const std::u16string text = path.toStdU16String();
    std::string out;
    out.reserve(text.size());
    std::u16string run;
    // Ordinary text is encoded in runs, so both halves of a surrogate pair reach ToUtf8 together.
    // The run must go out before a carried byte to keep the order.
    auto flush = [&] {
        out += ToUtf8(run);
        run.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // A carried byte, unless it is the second half of a real pair.
        const bool paired = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00;
        // U+1F4C1 is the pair D83D DCC1: without the pair test its second half would be written as
        // the byte 0xC1.
        if (IsEscape(c) && !paired) {
            flush();
            out += static_cast<char>(c - EscapeBase);
        } else {
            run += c;
        }
    }
    flush();
    return out;
}

// For showing only: a replaced unit no longer converts back to its original byte, so the result
// may not name the file.
QString PathForDisplay(const QString& path) {
    QString shown = path;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t c = shown.at(i).unicode();
        const bool paired = i > 0 && shown.at(i - 1).isHighSurrogate();
        if (IsEscape(c) && !paired)
            shown[i] = QChar(Cp1251ToUnicode(static_cast<unsigned char>(c - EscapeBase)));
    }
    return shown;
}

QStringList NativeArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << PathFromNative(argv[i]);
    return arguments;
}

QString AbsoluteNativePath(const QString& path) {
    if (path.isEmpty())
        return path;
    QString absolute = path;
    if (!path.startsWith(QLatin1Char('/'))) {
        std::vector<char> cwd(4096);
        while (!::getcwd(cwd.data(), cwd.size()) && errno == ERANGE)
            cwd.resize(cwd.size() * 2);
        absolute = PathFromNative(cwd.data()) + QLatin1Char('/') + path;
    }
    // Cleaning works on the text alone: "/a/link/../b" becomes "/a/b" even if link points
    // elsewhere.
    return QDir::cleanPath(absolute);
}

QString NativeFolderOf(const QString& path) {
    const QString absolute = AbsoluteNativePath(path.isEmpty() ? QStringLiteral(".") : path);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : absolute.left(slash);
}

bool NativePathExists(const QString& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link still counts as existing.
    return ::lstat(NativePath(path).c_str(), &st) == 0;
}

QString PathFromDialog(const QString& chosen) {
    // U+FFFD is what Qt leaves for bytes it cannot decode; a name that really contains it is found
    // as spelled.
    if (!chosen.contains(QChar(0xFFFD)) || NativePathExists(chosen))
        return chosen;
    // Part by part: keep a part that exists as spelled, else look for the one entry of its
    // folder that Qt would spell the same way.
    const QStringList parts = chosen.split(QLatin1Char('/'));
    QString built;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString next = i == 0 ? part : built + QLatin1Char('/') + part;
        if (part.contains(QChar(0xFFFD)) && !NativePathExists(next)) {
            const std::string folder = NativePath(built.isEmpty() ? QStringLiteral("/") : built);
            QString match;
            int matches = 0;
            if (DIR* dir = ::opendir(folder.c_str())) {
                while (dirent* e = ::readdir(dir)) {
                    // The entry is decoded as lossily as the dialog's text, so names differing
                    // only in bad bytes compare equal; two matches leave the choice unchanged.
                    if (QString::fromLocal8Bit(e->d_name) == part) {
                        match = PathFromNative(e->d_name);
                        ++matches;
                    }
                }
                ::closedir(dir);
            }
            if (matches != 1)
                return chosen; // a new name, or one that cannot be told apart
            next = (i == 0 ? QString() : built + QLatin1Char('/')) + match;
        }
        built = next;
    }
    return built;
}

} // namespace dz

#include "presets/Presets.h"

#include "platform/base/Errors.h"
#include "platform/files/FileIO.h"
#include "platform/files/PresetsPath.h"
#include "platform/base/StrToInt.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dz {

TPresets Presets;

const std::string DefaultPresetsFile = "0\r\n16777215\r\n12\r\nTimes New Roman\r\nenglish\r\n";

namespace {

class Reader {
public:
    Reader(const char* data, size_t size)
        : p_(reinterpret_cast<const unsigned char*>(data)), end_(p_ + size) {}

    // False when the number text is not a valid integer; value is then untouched. line gets
    // the stored bytes from the number text to the line end.
    bool ReadInteger(int32_t& value, std::string& line) {
        while (p_ < end_ && *p_ <= 32)
            ++p_;
        if (p_ == end_) {
            value = 0;
            return true;
        }
        const unsigned char* start = p_;
        while (p_ < end_ && *p_ > 32 && p_ - start < 32)
            ++p_;
        int32_t parsed = 0;
        bool ok = ParseInt32(reinterpret_cast<const char*>(start), reinterpret_cast<const char*>(p_), parsed);
        SkipLine();
        const unsigned char* lineEnd = p_;
        if (lineEnd > start && lineEnd[-1] == '\n')
            --lineEnd;
        if (lineEnd > start && lineEnd[-1] == '\r')
            --lineEnd;
        line.assign(reinterpret_cast<const char*>(start), size_t(lineEnd - start));
        if (ok)
            value = parsed;
        return ok;
    }

    std::string ReadText() {
        std::string text;
        while (p_ < end_ && *p_ != '\n') {
            // CR LF ends the line; a CR on its own is dropped and the text goes on.
            if (*p_ != '\r')
                text += char(*p_);
            ++p_;
        }
        if (p_ < end_)
            ++p_; // the LF
        return text;
    }

private:
    void SkipLine() {
        while (p_ < end_ && *p_ != '\n')
            ++p_;
        if (p_ < end_)
            ++p_;
    }

    const unsigned char* p_;
    const unsigned char* end_;
};

// A regular file larger than a presets file is ever read: left alone, as one that cannot be read.
bool IsTooLarge(const std::string& fileName) {
    struct stat st;
    return ::stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) > MaxPresetsFileSize;
}

[[noreturn]] void ThrowIo(int errnoValue, const std::string& fileName) {
    throw EInOutError(IoErrorCodeFor(errnoValue, fileName));
}

} // namespace

TPresetsFile ParsePresets(const char* data, size_t size) {
    TPresetsFile file;
    Reader reader(data, size);
    auto integer = [&](int32_t& field, unsigned bit) {
        const int index = bit == pfTextColor ? 0 : bit == pfBackColor ? 1 : 2;
        if (reader.ReadInteger(field, file.NumberLines[index])) {
            file.Valid |= bit;
        } else if (file.ErrorCode == 0) {
            file.ErrorCode = 106;
            file.FirstError = bit;
        }
    };
    integer(file.TextColor, pfTextColor);
    integer(file.BackColor, pfBackColor);
    integer(file.FontSize, pfFontSize);
    file.FontName = reader.ReadText();
    file.Language = reader.ReadText();
    file.Valid |= pfFontName | pfLanguage;
    return file;
}

std::string FormatPresets(const TPresets& presets) {
    std::string out;
    out.reserve(40 + presets.FontName.size() + presets.Language.size());
    for (int32_t value : {presets.TextColor, presets.BackColor, presets.FontSize})
        out += std::to_string(value) + "\r\n";
    out += presets.FontName + "\r\n";
    out += presets.Language + "\r\n";
    return out;
}

void LoadPresets(TPresets& presets, const std::string& fileName) {
    // A device or pipe under the name would be read without end or block the start, and a
    // default file must not replace it.
    if (IsSpecialFile(fileName))
        ThrowIo(ENOTREGULAR, fileName);
    // An existing file that can be opened for reading and writing is used as it is; anything
    // else (missing, read-only, locked) is replaced by the default file, which reports why
    // it could not be when that fails too.
    int probe = ::open(fileName.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (probe >= 0) {
        ::close(probe);
    } else {
        // A file that stands there but cannot be read (no read permission) is reported as it
        // is: replacing it would lose the stored settings and still leave nothing readable.
        const int readable = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        const int readErrno = errno;
        if (readable >= 0)
            ::close(readable);
        else if (readErrno == EACCES || readErrno == EPERM)
            ThrowIo(readErrno, fileName);
        FileResult written = TryWriteFileSafely(fileName, DefaultPresetsFile.data(), DefaultPresetsFile.size());
        if (!written)
            ThrowIo(written.Errno, fileName);
    }
    std::string bytes;
    FileResult read = TryReadRegularFile(fileName, bytes, MaxPresetsFileSize + 1);
    if (!read)
        ThrowIo(read.Errno, fileName);
    // A file too large to read whole cannot be read as it stands: its values may lie past any
    // part of it, so none is taken, and SavePresets leaves it alone too.
    if (bytes.size() > MaxPresetsFileSize)
        ThrowIo(ENOTREGULAR, fileName);

    // Fields are taken in file order up to the first bad number, which stops the reading;
    // the bad field itself keeps its previous value.
    const TPresetsFile file = ParsePresets(bytes);
    auto take = [&](unsigned bit, auto& field, const auto& value) {
        if (!(file.Valid & bit))
            throw EInOutError(file.ErrorCode);
        field = value;
        presets.Known |= bit;
    };
    take(pfTextColor, presets.TextColor, file.TextColor);
    take(pfBackColor, presets.BackColor, file.BackColor);
    take(pfFontSize, presets.FontSize, file.FontSize);
    take(pfFontName, presets.FontName, file.FontName);
    take(pfLanguage, presets.Language, file.Language);
}

std::string MergePresets(const TPresets& presets, const std::string* storedBytes) {
    const TPresetsFile stored = storedBytes ? ParsePresets(*storedBytes) : TPresetsFile{};
    const TPresetsFile defaults = ParsePresets(DefaultPresetsFile);
    const unsigned numberBits[3] = {pfTextColor, pfBackColor, pfFontSize};
    const int32_t values[3] = {presets.TextColor, presets.BackColor, presets.FontSize};
    const int32_t storedValues[3] = {stored.TextColor, stored.BackColor, stored.FontSize};
    std::string out;
    for (int i = 0; i < 3; ++i) {
        if (presets.Known & numberBits[i])
            out += std::to_string(values[i]);
        else if (!stored.NumberLines[i].empty())
            out += stored.NumberLines[i]; // as stored, also when it does not parse
        else if (stored.Valid & numberBits[i])
            out += std::to_string(storedValues[i]); // the file ends before it: 0
        else
            out += defaults.NumberLines[i];
        out += "\r\n";
    }
    auto text = [&](unsigned bit, const std::string& value, const std::string& storedValue,
                    const std::string& defaultValue) {
        out += (presets.Known & bit) ? value : storedBytes ? storedValue : defaultValue;
        out += "\r\n";
    };
    text(pfFontName, presets.FontName, stored.FontName, defaults.FontName);
    text(pfLanguage, presets.Language, stored.Language, defaults.Language);
    return out;
}

void SavePresets(const TPresets& presets, const std::string& fileName) {
    if (presets.Known == 0)
        return; // nothing read or changed in this run: the stored settings stand as they are
    if (IsSpecialFile(fileName) || IsTooLarge(fileName))
        ThrowIo(ENOTREGULAR, fileName);
    if (presets.Known == pfAll) {
        const std::string bytes = FormatPresets(presets);
        FileResult written = TryWriteFileSafely(fileName, bytes.data(), bytes.size());
        if (!written)
            ThrowIo(written.Errno, fileName);
        return;
    }
    // Fields this run never saw keep what the file holds now.
    std::string stored;
    const FileResult read = TryReadRegularFile(fileName, stored, MaxPresetsFileSize + 1);
    // A stored file that cannot be read would be overwritten with values never read.
    if (!read && read.Errno != ENOENT)
        ThrowIo(read.Errno, fileName);
    // Beyond the bound the stored lines are not known whole, and keeping a part of one
    // would lose the rest.
    if (read && stored.size() > MaxPresetsFileSize)
        ThrowIo(ENOTREGULAR, fileName);
    const std::string bytes = MergePresets(presets, read ? &stored : nullptr);
    FileResult written = TryWriteFileSafely(fileName, bytes.data(), bytes.size());
    if (!written)
        ThrowIo(written.Errno, fileName);
}

void LoadPresets() { LoadPresets(Presets, PresetsFileName()); }

void SavePresets() { SavePresets(Presets, PresetsFileName()); }

void TakeDefaultsForUnreadPresets() {
    const TPresetsFile defaults = ParsePresets(DefaultPresetsFile);
    if (!Presets.IsKnown(pfTextColor))
        Presets.TextColor = defaults.TextColor;
    if (!Presets.IsKnown(pfBackColor))
        Presets.BackColor = defaults.BackColor;
    if (!Presets.IsKnown(pfFontSize))
        Presets.FontSize = defaults.FontSize;
    if (!Presets.IsKnown(pfFontName))
        Presets.FontName = defaults.FontName;
    if (!Presets.IsKnown(pfLanguage))
        Presets.Language = defaults.Language;
}

} // namespace dz

#pragma once
// The settings both programs share: the text areas' colours, font size and face, and the
// language of the captions, kept between runs in the presets file (PresetsFileName()).
//
// File: five lines, each ended by CR LF: TextColor, BackColor, FontSize in decimal, then
// FontName and Language byte for byte. The reader is tolerant (see ParsePresets).

#include <cstddef>
#include <cstdint>
#include <string>

namespace dz {

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

// One bit per stored field, in file order.
enum TPresetField : unsigned {
    pfTextColor = 1u << 0,
    pfBackColor = 1u << 1,
    pfFontSize = 1u << 2,
    pfFontName = 1u << 3,
    pfLanguage = 1u << 4,
    pfAll = (1u << 5) - 1,
};

struct TPresets {
    int32_t TextColor = 0;
    int32_t BackColor = 0;
    int32_t FontSize = 0;
    std::string FontName;                    // bytes as stored (decode with DecodeText)
    TFontPitch FontPitch = TFontPitch::fpDefault; // never stored: default at every start
    std::string Language;                    // "english", "russian", or anything else as stored

    // Fields read from the file or changed in this run. SavePresets never writes a value that
    // is in neither state over the stored one; the setters below keep this up to date, and
    // code that assigns a field directly must call MarkChanged.
    unsigned Known = 0;
    void MarkChanged(unsigned fields) { Known |= fields; }
    bool IsKnown(unsigned fields) const { return (Known & fields) == fields; }

    void SetTextColor(int32_t value) { TextColor = value; Known |= pfTextColor; }
    void SetBackColor(int32_t value) { BackColor = value; Known |= pfBackColor; }
    void SetFontSize(int32_t value) { FontSize = value; Known |= pfFontSize; }
    void SetFontName(const std::string& value) { FontName = value; Known |= pfFontName; }
    void SetLanguage(const std::string& value) { Language = value; Known |= pfLanguage; }
};

// The program's one record.
extern TPresets Presets;

// Reads the presets file into Presets (creating it with the default contents first when it
// cannot be opened for reading and writing). Only a regular file of at most
// MaxPresetsFileSize bytes is read; a larger file, a device, a pipe or a folder under that
// name is reported (code 5, "File access denied"), nothing in it is taken, and SavePresets
// leaves it alone too. Throws EInOutError with the run-time code:
// 2, 3, 5, 101, ... for file failures, 106 "Invalid numeric input" for a bad number line.
// On a bad number line the fields before it hold their new values; that field and the ones
// after it keep theirs. No file handle stays open after any outcome.
void LoadPresets();
// Writes Presets to the presets file. Fields never read nor changed in this run keep the
// line stored in the file byte for byte, also when it does not parse (the default when the
// file has no such line); when nothing was read
// or changed at all, the file is left untouched. Throws EInOutError on failure; the
// existing file then stays as it was.
void SavePresets();
// After a LoadPresets that failed part-way: the fields it could not read take the default
// file's values for this run, so no text comes out black on black at size 0. They stay
// unmarked, so SavePresets never writes them over the stored file.
void TakeDefaultsForUnreadPresets();

// The same on a given record and file.
void LoadPresets(TPresets& presets, const std::string& fileName);
void SavePresets(const TPresets& presets, const std::string& fileName);

// The presets file is five short lines: a larger file is not read at all, so a huge one cannot
// hold up the start.
constexpr size_t MaxPresetsFileSize = 64 * 1024;

// The file written when none can be opened: 43 bytes.
extern const std::string DefaultPresetsFile;

// What the tolerant reader finds in a file's bytes. Integer lines: bytes of code 32 or less
// are skipped (blank lines too), then up to 32 bytes above 32 form the number text (sign,
// decimal, or hex after "$", "x", "X", "0x", "0X"; 32-bit range); the rest of the line is
// skipped. Text lines: the bytes up to CR LF or a lone LF; a lone CR is dropped. The end of
// the file gives 0 or empty text. A number text that does not parse fails that field only
// (reading goes on with the next line); ErrorCode is then 106 and FirstError its bit.
// Each number line is also kept as stored, from the number text's first byte up to its line
// end, so a value that was never read can be written back unchanged.
struct TPresetsFile {
    int32_t TextColor = 0;
    int32_t BackColor = 0;
    int32_t FontSize = 0;
    std::string NumberLines[3]; // TextColor, BackColor, FontSize; empty when the file ends first
    std::string FontName;
    std::string Language;
    unsigned Valid = 0;      // the fields that were read successfully
    int ErrorCode = 0;       // 0 or 106
    unsigned FirstError = 0; // the first field that failed
};
TPresetsFile ParsePresets(const char* data, size_t size);
inline TPresetsFile ParsePresets(const std::string& bytes) { return ParsePresets(bytes.data(), bytes.size()); }

// The file's bytes for the given values.
std::string FormatPresets(const TPresets& presets);

// What SavePresets writes over a stored file (nullptr: none): the fields known in this run
// as they are now, the others as the stored file holds them (a number line byte for byte,
// also when it does not parse), or the default file's where it has none.
std::string MergePresets(const TPresets& presets, const std::string* storedBytes);

} // namespace dz

#pragma once
// Code pages of RTF text: which one a \fcharset names, and decoding bytes in one.

#include <QString>

#include <map>
#include <memory>
#include <string>

class QStringDecoder;

namespace dz {

// The Windows code page of an RTF character set (\fcharset), or 0 for the two that name none
// (0 ANSI and 1 default), which follow the document's \ansicpg.
int CodePageOfCharset(int charset);

// Decodes bytes in Windows code pages: Windows-1251 through the editor's own lossless table,
// the others through Qt's converters (one made per code page on first use). A code page Qt
// does not know is read as Latin-1, so no byte is dropped.
class RtfCodePageDecoder {
public:
    RtfCodePageDecoder();
    ~RtfCodePageDecoder();
    RtfCodePageDecoder(const RtfCodePageDecoder&) = delete;
    RtfCodePageDecoder& operator=(const RtfCodePageDecoder&) = delete;

    void Append(int codePage, const std::string& bytes, QString& out);

    // At most this many code pages get a converter; real documents use one or two.
    static constexpr size_t MaxDecoders = 16;

private:
    std::map<int, std::unique_ptr<QStringDecoder>> Decoders;
};

} // namespace dz

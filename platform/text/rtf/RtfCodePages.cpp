#include "platform/text/rtf/RtfCodePages.h"

#include "platform/files/TextCodec.h"

#include <QStringDecoder>

namespace dz {

int CodePageOfCharset(int charset) {
    switch (charset) {
    case 2:
        return 1252; // symbol fonts: their bytes are taken as they stand
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

RtfCodePageDecoder::RtfCodePageDecoder() = default;
RtfCodePageDecoder::~RtfCodePageDecoder() = default;

namespace {

std::unique_ptr<QStringDecoder> MakeDecoder(int codePage) {
    const QByteArray number = QByteArray::number(codePage);
    const QByteArray names[] = {
        codePage == 10000 ? QByteArray("macintosh") : "windows-" + number,
        "cp" + number,
        "IBM" + number,
    };
    for (const QByteArray& name : names) {
        auto decoder =
            std::make_unique<QStringDecoder>(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder->isValid())
            return decoder;
    }
    return nullptr;
}

} // namespace

void RtfCodePageDecoder::Append(int codePage, const std::string& bytes, QString& out) {
    if (bytes.empty())
        return;
    if (codePage == 1251) {
        const qsizetype at = out.size();
        out.resize(at + qsizetype(bytes.size()));
        DecodeCp1251Into(bytes.data(), bytes.size(), reinterpret_cast<char16_t*>(out.data() + at));
        return;
    }
    auto it = Decoders.find(codePage);
    if (it == Decoders.end()) {
        // Opening a converter is costly; a document naming ever new code pages gets Latin-1
        // for the rest instead of a converter each.
        if (Decoders.size() >= MaxDecoders) {
            out += QLatin1String(bytes.data(), qsizetype(bytes.size()));
            return;
        }
        it = Decoders.emplace(codePage, MakeDecoder(codePage)).first;
    }
    if (it->second) {
        out += it->second->decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
        return;
    }
    out += QLatin1String(bytes.data(), qsizetype(bytes.size()));
}

} // namespace dz

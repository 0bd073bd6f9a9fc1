// The document codec on any bytes: decoding and encoding again in the encoding it was read in
// gives back every byte (UTF-16 with a mark, UTF-8, Windows-1251 alike).

#include "platform/base/TextCodec.h"

#include <cstdlib>
#include <string>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const DecodedText decoded = DecodeText(bytes);
    TextEncoding used = decoded.Encoding;
    if (EncodeText(decoded.Text, decoded.Encoding, &used) != bytes || used != decoded.Encoding)
        std::abort();
    // Any text can be written: in UTF-8 it reads back as itself, lone surrogates aside.
    const std::string utf8 = EncodeText(decoded.Text, TextEncoding::Utf8);
    if (!IsValidUtf8(utf8.data(), utf8.size()))
        std::abort();
    return 0;
}

// Whatever the reader makes of arbitrary bytes, the writer writes so that it reads back the same.

#include "platform/text/rtf/RtfReader.h"
#include "platform/text/rtf/RtfWriter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace dz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const RtfDocument first = ReadRtf(bytes);
    const QByteArray written = WriteRtf(first);
    const RtfDocument second = ReadRtf(written);
    if (second != first) {
        fprintf(stderr, "round trip changed the document; written:\n%s\n", written.constData());
        abort();
    }
    return 0;
}

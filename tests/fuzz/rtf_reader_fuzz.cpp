// The RTF reader on arbitrary bytes: no crash, no hang, and a well-formed document.

#include "platform/text/rtf/RtfReader.h"

#include <cstdint>
#include <cstdlib>

using namespace dz;

namespace {

// Runs cover the text in order with valid formats; one paragraph per line end plus one.
void CheckShape(const RtfDocument& doc) {
    int next = 0;
    for (const RtfRun& run : doc.Runs) {
        if (run.Start != next || run.Length <= 0 || run.Format < 0 ||
            size_t(run.Format) >= doc.Formats.size())
            abort();
        next = run.Start + run.Length;
    }
    if (next != doc.Text.size())
        abort();
    size_t lineEnds = 0;
    for (qsizetype i = 0; i + 1 < doc.Text.size(); ++i)
        if (doc.Text[i] == u'\r' && doc.Text[i + 1] == u'\n')
            ++lineEnds;
    if (doc.Paragraphs.size() != lineEnds + 1)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckShape(ReadRtf(bytes));
    return 0;
}

// The loader on any bytes of a regular file: whatever the chunk size, the cut into two parts
// read side by side and the mapping, it gives the encoding the codec detects and the codec's
// text with every line break made CR LF, or (only for more than fits) the capacity error.
// The first two bytes choose the chunk size, the cut and the mapping; the rest is the file.

#include "platform/base/Errors.h"
#include "platform/base/TextCodec.h"
#include "platform/text/TextLoader.h"

#include <QString>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

using namespace dz;

namespace {

std::u16string CrLf(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            out += u"\r\n";
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t chunk = 4 + data[0] % 61;
    const size_t split = data[1] & 1 ? 1 : SIZE_MAX;
    const size_t map = data[1] & 2 ? 1 : SIZE_MAX;
    const int capacity = data[1] & 4 ? int(size / 2) : PlainTextCapacity;
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);

    const int fd = ::memfd_create("text_loader_fuzz", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        std::abort();
    const DecodedText expected = DecodeText(bytes);
    const std::u16string text = CrLf(expected.Text);
    try {
        const LoadedText loaded =
            detail::LoadTextFileInChunks(QString("/proc/self/fd/%1").arg(fd), capacity, chunk, split, map);
        if (loaded.Encoding != expected.Encoding || loaded.Text.Text() != text ||
            size_t(loaded.Text.Length()) != text.size())
            std::abort();
    } catch (const EOutOfResources&) {
        if (text.size() <= size_t(capacity))
            std::abort();
    }
    ::close(fd);
    return 0;
}

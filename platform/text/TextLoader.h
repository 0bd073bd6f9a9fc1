#pragma once
// Reading a document file into the text a TMemo holds: the bytes decoded (UTF-8 when the
// whole file is valid UTF-8, otherwise Windows-1251) and every line break made CR LF. The file
// is read twice in chunks (measured, then decoded into the text's blocks), so a large file
// never sits in memory twice; a large one's stretches that read as themselves are not copied
// at all but borrowed from a guarded mapping of the file.

#include "platform/files/FileIdentity.h"
#include "platform/base/TextCodec.h"
#include "platform/text/TextStore.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <string>

namespace dz {

// The most characters the plain text area holds, unless it is given another capacity: what
// 32-bit positions address, less a little room for arithmetic just past the end.
constexpr int PlainTextCapacity = 2147483632;

struct LoadedText {
    TextStore Text;
    TextEncoding Encoding = TextEncoding::Utf8;
    FileIdentity Identity; // the file as it was opened (not Known for a pipe or device)
};

// Opens the file for reading (others may read it too) and reads all of it. A CR LF pair
// stays, a lone CR and a lone LF each become CR LF; zero bytes and whatever follows them are
// kept. The text is the file as it stood at one moment: a file another program changes while
// it is read gives the text it had before, where a guarded mapping holds that, and otherwise a
// read error (only bytes added at its end are not a change: they are not read). Throws
// EFOpenError(full path, system text) when the file cannot be opened, EReadError when reading
// fails midway, and EOutOfResources("Text exceeds memo capacity")
// as soon as the text grows beyond maxLength characters.
LoadedText LoadTextFile(const QString& path, int maxLength = PlainTextCapacity);

// The file is read in chunks of this many bytes.
constexpr size_t DefaultChunkBytes = 1 << 20;
// A regular file of at least this many bytes is read through a guarded mapping (MappedFile.h):
// stretches of it that read as themselves (ASCII with CR LF line ends) are not copied.
constexpr size_t DefaultMapBytes = size_t(1) << 20;
// A file of at least this many bytes is cut in two near its middle (at a line end where
// there is one), and the halves are measured and decoded side by side on two threads.
constexpr size_t DefaultSplitBytes = size_t(4) << 20;

namespace detail {
// LoadTextFile with the chunk size given (at least 4) and the size from which the file is cut
// in two, so tests can put a seam anywhere.
LoadedText LoadTextFileInChunks(const QString& path, int maxLength, size_t chunkBytes,
                                size_t splitBytes = DefaultSplitBytes,
                                size_t mapBytes = DefaultMapBytes);
// Calls hook before each read of a load's bytes, with the offset read from (tests: another
// program changing the file midway); an empty one ends that.
void SetLoadReadHook(std::function<void(size_t offset)> hook);
} // namespace detail

} // namespace dz

#pragma once
// File names as the system spells them. A Linux name is any bytes but NUL and "/", not
// necessarily UTF-8 (a Latin-1 "café.txt" is a legal name). The programs hold paths in
// QStrings, so bytes that are not UTF-8 are carried in the string as U+DC80..U+DCFF, one
// unit per byte, which decoding valid UTF-8 never produces: NativePath gives back exactly
// the bytes that PathFromNative was given. Such a string must reach the system through
// NativePath only (QFile and QFileInfo would spell it with U+FFFD), and the user sees it
// through PathForDisplay.

#include <QString>
#include <QStringList>
#include <string>

namespace dz {

QString PathFromNative(const std::string& bytes);
std::string NativePath(const QString& path);

// For captions and messages: the carried bytes shown as the Windows-1251 characters they
// stand for, as a document's bytes that are not UTF-8 are read.
QString PathForDisplay(const QString& path);

// The program's arguments (argv after the program's own name), each kept as its bytes.
QStringList NativeArguments(int argc, const char* const* argv);

// A path made absolute against the working folder and cleaned of "." and "..", without
// passing through Qt's lossy file-name decoding.
QString AbsoluteNativePath(const QString& path);

// The folder a path names a file in, made absolute as above ("/" for a file at the root):
// where a file dialog opens for that file.
QString NativeFolderOf(const QString& path);

// True when something exists under the path.
bool NativePathExists(const QString& path);

// A path that a file dialog returned. Qt spells a name that is not UTF-8 with U+FFFD, which
// names no file; each such part of the path is matched against its folder's entries as Qt
// would spell them, and a single match gives the real bytes. A path that exists as given,
// or a new name the user typed, comes back unchanged.
QString PathFromDialog(const QString& chosen);

} // namespace dz

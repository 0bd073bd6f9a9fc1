#pragma once
// Files dragged in from a file manager: what a drop carries (text/uri-list) as the local paths
// it names.

#include <QString>
#include <QStringList>
#include <functional>

class QMimeData;
class QWidget;

namespace dz {

// The local files a drag carries, in order, each spelled as FileIOPaths.h carries paths (a
// name that is not UTF-8 keeps its bytes). Addresses of other machines or schemes are left out.
QStringList DroppedFiles(const QMimeData& data);

// True when the drag carries at least one local file.
bool CarriesFiles(const QMimeData& data);

// Files dragged onto a widget that takes dropped text (a text area) are not text for it: the
// drag is accepted for the files, and at the drop open is called with them. Other drags reach
// the widget as before.
void TakeFileDrops(QWidget* widget, std::function<void(const QStringList&)> open);

} // namespace dz

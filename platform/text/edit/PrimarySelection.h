#pragma once
// The X11 primary selection: what the user selects in a text area is offered to other programs,
// and the middle button pastes what is selected anywhere. The text is read from the area only
// when someone asks for it, so selecting a large text copies nothing.

#include <QString>
#include <functional>

class QObject;

namespace dz {

// True when the platform has a primary selection (X11); elsewhere the functions below do
// nothing.
bool PlatformHasPrimarySelection();

// Makes area's selection the primary one, unless it already is; selectedText gives the text
// (with the system's line ends) each time another program or a middle click asks.
void OfferPrimarySelection(QObject* area, std::function<QString()> selectedText);

// The primary selection's text now, whichever program holds it.
QString PrimarySelectionText();

} // namespace dz

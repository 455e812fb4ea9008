#pragma once

#include <QList>
#include <QString>

class QStatusBar;

namespace VRO {

class Canvas2DView;
class DocumentObject;
class LibraryPanel;
struct ImportOutcome;

// Every created scene object remembers the file it came from.
void tagSourceFile(const QList<DocumentObject *> &objects, const QString &path);
// Selects what an import created and frames it as the outcome asks, in the
// first of the canvases whose space holds it (none when no canvas does).
void showCreatedObjects(const QList<Canvas2DView *> &canvases, const ImportOutcome &outcome);
// The library's document and user entries again, and the outcome's item
// shown, when the import changed the library.
void refreshLibraryAfterImport(LibraryPanel *library, const ImportOutcome &outcome);
// The summary, else the headline, for 5 s.
void showOutcomeStatus(QStatusBar *bar, const ImportOutcome &outcome);

} // namespace VRO

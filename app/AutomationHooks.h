#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <functional>

namespace VRO {

class Canvas2DPanel;
class Canvas2DView;
class Document;
class DocumentStore;
class LibraryPanel;
class LightingDevice;
class PaperProperties;
class Viewport3D;

// What scripts and the automation server ask of the window besides
// captures: sheet exports, library placement, text editing, bringing
// objects into view and waiting until the views are up to date. It reads
// the window's views and document through its port.
class AutomationHooks : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // The document bound to the views, and its store.
        std::function<Document *()> document;
        std::function<DocumentStore *()> store;
        std::function<LibraryPanel *()> library;
        std::function<Canvas2DView *()> paperCanvas;
        // The canvas that receives tools, and the panel holding it (the
        // paper canvas has none of its own).
        std::function<Canvas2DView *()> activeCanvas;
        std::function<Canvas2DPanel *()> activeCanvasPanel;
        // The active frame's 3D view while the design shows it, else null.
        std::function<Viewport3D *()> active3D;
        // Shows the sheet on the paper canvas without making its space.
        std::function<void(PaperProperties *)> showSheet;
    };

    AutomationHooks(QObject *parent, Port port);
    ~AutomationHooks() override;

    static int clampExportDpi(int dpi);
    // Exports each (sheet id, path) job; empty on success, else the first
    // error. The sheet shown before is shown again.
    QString exportSheetsPdf(const QList<QPair<UniqueId, QString>> &jobs, int dpi);
    // The lighting device a library placement added, or a null id.
    UniqueId placeLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &at);
    // A fixture type the document keeps with its GDTF file, placed at the
    // plan point; null when the item is none or could not be built.
    LightingDevice *placeDocumentFixture(const QString &itemId, const QPointF &at);
    void waitIdle();
    // Frames the objects in the active canvas on a later turn; pans only
    // when they fit with room to spare. Never changes the selection.
    void revealObjects(const QList<UniqueId> &ids);
    // Opens the in-canvas text editor on the object on a later turn.
    void editText(const UniqueId &id);

private:
    void revealObjectsNow(const QList<UniqueId> &ids);
    bool revealInFrame3D(const QRectF &bounds, double zmin, double zmax);

    Port port;
};

} // namespace VRO

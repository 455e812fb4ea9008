#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>

class QMainWindow;

namespace VRO {

class Actor;
class Asset;
class Canvas2DView;
class Document;
class DocumentStore;
class GlobalLibrarySource;
class LibraryPanel;
class PartOriginWindow;
class PlaceActorTool;
class StatusOverlay;
class TitleBlockLayout;
class Tool;
class ToolSet;
class UserLibraryStore;
class Workbench;

// What the library panel asks of the window: a double-clicked asset armed
// or placed, symbols replaced, assets and title block layouts exported to
// the user library, library items brought in for scripts, and the "Set
// Part Origin" window after a new title block part. The window is the
// dialogs' parent and the Place Actor tool's owner; everything else comes
// through the port.
class LibraryActions : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // The active tab's document and store.
        std::function<Document *()> document;
        std::function<DocumentStore *()> store;
        // The document bound to the views, which script imports go into.
        std::function<Document *()> boundDocument;
        // Opened on first use.
        std::function<UserLibraryStore *()> userLibrary;
        std::function<LibraryPanel *()> library;
        std::function<StatusOverlay *()> overlay;
        std::function<Canvas2DView *()> designCanvas;
        // Where a fixture double-clicked in the library lands: the middle
        // of what the user looks at.
        std::function<QPointF()> viewCentre;
        std::function<Workbench *()> workbench;
        std::function<void(ToolSet *, Tool *)> activateTool;
        std::function<Tool *()> designTool;
        std::function<void()> selectTool;
        // Gives the design canvases the tool; the 3D views drop theirs, so
        // the click that places lands on the plan.
        std::function<void(Tool *)> armDesignTool;
        std::function<void(Asset *)> adoptDataTagStyle;
        std::function<void(const QString &)> showPlacementFailure;
        std::function<void(TitleBlockLayout *)> openLayoutEditor;
    };

    LibraryActions(QMainWindow *window, Port port);
    ~LibraryActions() override;

    // The library panel's requests; once, when the panel is there.
    void connectPanel();

    // A data tag style becomes the Data Tags tool's, a stored GDTF fixture
    // is placed at once, any other asset arms Place Actor.
    void actorDoubleClicked(Asset *asset);
    // The actors take the asset picked from the document, in one step.
    void replaceSymbol(const QList<Actor *> &actors);

    // Error text, empty on success.
    QString exportToUserLibrary(const QString &objectId);
    QString exportLayoutToUserLibrary(TitleBlockLayout *layout);
    // The panel's commands: a failure is shown in a box.
    void exportAsset(Asset *asset);
    void exportTitleBlockLayout(const QString &layoutId);

    // The library panel's user library source bound to the user library and
    // the active document's asset store; null without a panel.
    GlobalLibrarySource *preparedUserLibrarySource();
    // The Tools menu's "Open Asset": an asset of the document is opened as a
    // double click opens it, a library item is brought into the document.
    void openAssetPicker();
    // The definition a library item brought into the document, or a null id.
    UniqueId importLibraryItem(const QString &sourceId, const QString &itemId);

    // Selects the new part's actor, arms the set-origin tool on it and opens
    // "Set Part Origin" (closing one already open).
    void openPartOriginWindow(Canvas2DView *view, Asset *asset, Actor *actor);
    // The open "Set Part Origin" window, or null.
    PartOriginWindow *partOriginWindow() const;
    // Arms the first fixture placement tool with a library fixture; false
    // without both ids, a workbench or such a tool.
    bool armLightingPlacement(const QString &sourceId, const QString &itemId, const QString &displayName);

    // Made on the first asset that arms it.
    PlaceActorTool *placeActorTool() const { return placeActor; }

private:
    QMainWindow *window;
    Port port;
    PlaceActorTool *placeActor = nullptr;
    QPointer<PartOriginWindow> originWindow;
};

} // namespace VRO

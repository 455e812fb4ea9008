#pragma once

#include "scene/data/document/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace VRO {

class Canvas2DView;
class Document;
class FixturePickerPopup;
class LibraryPanel;
class LibrarySource;
class LightingDeviceTool;
class LinearMemberPlacementTool;
class SceneObject;
class StatusOverlay;
class Tool;
class ToolSet;
class TrussPickerPopup;
class Workbench;

// What follows the tool the routing handed to the views: the placement
// tools' pickers, the fixture that hangs on the pointer before a click
// places it, and a live placement duplicate.
// The window's views, library panel and tool routing come through the port.
class ToolFollower : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        std::function<Document *()> document;
        std::function<LibraryPanel *()> library;
        std::function<StatusOverlay *()> overlay;
        // The canvas tools work on: the ghost's cursor, the pickers' anchor.
        std::function<Canvas2DView *()> activeCanvas;
        // The canvas a duplicate starts from: the active design frame's.
        std::function<Canvas2DView *()> duplicateCanvas;
        std::function<bool()> paperworkMode;
        std::function<Workbench *()> workbench;
        // The sets the tool panels show, in order.
        std::function<QList<ToolSet *>()> panelSets;
        // The tool the design canvases hold now.
        std::function<Tool *()> designTool;
        // Activates a tool as if it was picked in tool search; Select.
        std::function<void(ToolSet *, Tool *)> chooseTool;
        std::function<void()> selectTool;
        // Told of a new tool before the follower's own work (tool windows,
        // the origin window, the context bar) and after it (status text).
        std::function<void(Tool *)> toolChanging;
        std::function<void()> toolFollowed;
        // Places a fixture type the document keeps, at the plan point.
        std::function<void(const QString &itemId, const QPointF &at)> placeDocumentFixture;
        std::function<void(const QString &text)> placementFailure;
        // Ready-made library content offered as a picker opens.
        std::function<void()> offerExampleFixtures;
        std::function<void()> offerGenericTrusses;
        // Opens the library at a picker's items (source id and folder; empty: where it was).
        std::function<void(const QString &sourceId, const QString &folder)> openLibraryBrowser;
        std::function<void(const QString &text)> showStatus;
    };

    // The pickers are the window's children.
    ToolFollower(QWidget *window, Port port);
    // The tools outlive the window's own members: their signals must find
    // nothing connected once the follower is gone.
    ~ToolFollower() override;

    void follow(Tool *tool);
    Tool *followed() const;

    FixturePickerPopup *fixturePicker();
    TrussPickerPopup *trussPicker();

    // The fixture that follows the cursor before a click places it.
    void armGhost(LightingDeviceTool *tool);
    void commitGhost(LightingDeviceTool *tool, const QPointF &point);
    void discardGhost();
    // Discards the ghost, in the next turn, once `doc`'s active layer is locked.
    void dropGhostOnLockedLayer(Document *doc);
    QPointF ghostWorldPos(LightingDeviceTool *tool) const;
    QList<UniqueId> ghostObjects() const { return ghostIds; }

    // Duplicate of the one selected fixture, truss or pipe of the design.
    void startDuplicate();
    void forgetWaitingDuplicate();
    // A live copy carried by its placement tool; false when the caller
    // should fall back to a quick duplicate.
    bool startPlacementDuplicate(Canvas2DView *view, SceneObject *object);
    void finishPlacementDuplicate();
    Tool *duplicateCarrier() const;

    // Ends what is half-placed (ghost, carried copy) so it is never saved.
    void settle();

private:
    void followFixtureTool(LightingDeviceTool *tool, quint64 activation);
    void followTruss(Tool *tool, quint64 activation);
    std::function<QList<LibrarySource *>()> pickerSources() const;
    std::function<QWidget *()> pickerAnchor() const;

    QWidget *window;
    Port port;

    QPointer<Tool> activeTool;
    // Counts activations: a picker request queued by an earlier activation
    // of the same tool is stale once the tool has been picked again.
    quint64 activations = 0;
    QList<QMetaObject::Connection> lightingToolConnections;
    QList<QMetaObject::Connection> trussToolConnections;
    QString pendingFixtureDownload;
    // Made on first use and kept: each placement tool asks for its own.
    QPointer<FixturePickerPopup> fixturePopup;
    QPointer<TrussPickerPopup> trussPopup;

    QPointer<LightingDeviceTool> ghostTool;
    QList<UniqueId> ghostIds;
    // Files the ghost's import put into the drawing's store: they go with it.
    QList<QString> ghostStoreIds;
    QPointer<SceneObject> ghostFixture;
    QString failedItem;

    QPointer<Tool> duplicateTool;
    QPointer<LinearMemberPlacementTool> duplicateLinearTool;
    QPointer<ToolSet> duplicateReturnSet;
    QPointer<Tool> duplicateReturnTool;
    QMetaObject::Connection duplicateConnection;
    // Started from a button, a duplicate waits for the pointer to reach the
    // canvas, where the copy can follow it.
    QPointer<QObject> duplicateWaiter;
};

} // namespace VRO

#pragma once

// What the main window keeps while it follows the active tool: the fixture
// ghost, a running placement duplicate and the tool-specific connections.
#include "library/DataTagsWindow.h"
#include "paperwork/ui/TitleBlockWindow.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/UniqueId.h"
#include "scene/data/rig/LightingDevice.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

namespace VRO {

class Canvas2DView;
class FixturePickerPopup;
class TrussPickerPopup;
class LightingDevice;
class DataTagsWindow;
class LightingDeviceTool;
class LinearMemberPlacementTool;
class SceneObject;
class Tool;
class ToolSet;

// Collects what the document announces as added while it is alive.
class AddedObjectCollector
{
public:
    explicit AddedObjectCollector(Document *document)
    {
        connections << QObject::connect(document, &Document::objectAdded, document,
                                        [this](DocumentObject *object) { take(object); });
        connections << QObject::connect(document, &Document::bulkObjectsAdded, document,
                                        [this](const QList<DocumentObject *> &objects) {
                                            for (DocumentObject *object : objects)
                                                take(object);
                                        });
    }
    ~AddedObjectCollector() { stop(); }
    AddedObjectCollector(const AddedObjectCollector &) = delete;
    AddedObjectCollector &operator=(const AddedObjectCollector &) = delete;

    void stop()
    {
        for (const QMetaObject::Connection &connection : std::as_const(connections))
            QObject::disconnect(connection);
        connections.clear();
    }

    QList<UniqueId> ids;
    LightingDevice *firstFixture = nullptr;

private:
    void take(DocumentObject *object)
    {
        if (!object)
            return;
        ids << object->id();
        if (!firstFixture)
            firstFixture = dynamic_cast<LightingDevice *>(object);
    }

    QList<QMetaObject::Connection> connections;
};

struct ToolFollowState
{
    ToolFollowState() = default;
    ToolFollowState(const ToolFollowState &) = delete;
    ToolFollowState &operator=(const ToolFollowState &) = delete;
    // The tools outlive the window's own members: their signals must find
    // nothing connected once the window is going.
    ~ToolFollowState();

    static void dropAll(QList<QMetaObject::Connection> &connections);

    QPointer<Tool> activeTool;
    QPointer<DataTagsWindow> dataTagsWindow;
    QPointer<TitleBlockWindow> titleBlockWindow;
    QPointer<Tool> dataTagsTool;
    QList<QMetaObject::Connection> activeToolConnections;
    QList<QMetaObject::Connection> lightingToolConnections;
    QList<QMetaObject::Connection> trussToolConnections;
    QString pendingFixtureDownload;
    // Counts activations: a picker request queued by an earlier activation
    // of the same tool is stale once the tool has been picked again.
    quint64 activations = 0;
    // Made on first use and kept: each placement tool asks for its own.
    QPointer<FixturePickerPopup> fixturePicker;
    QPointer<TrussPickerPopup> trussPicker;

    // Fixture ghost.
    QPointer<LightingDeviceTool> ghostTool;
    QList<UniqueId> ghostObjects;
    QPointer<SceneObject> ghostFixture;
    QString failedItem;

    // Placement duplicate.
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

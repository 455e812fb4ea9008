#pragma once

// What the main window keeps while it follows the active tool: the fixture
// ghost, a running placement duplicate and the tool-specific connections.
#include "library/DataTagsWindow.h"
#include "scene/data/UniqueId.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>

namespace VRO {

class Canvas2DView;
class DataTagsWindow;
class LightingDeviceTool;
class LinearMemberPlacementTool;
class SceneObject;
class Tool;
class ToolSet;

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
    QPointer<Tool> contextTool;
    QPointer<DataTagsWindow> dataTagsWindow;
    QPointer<Tool> dataTagsTool;
    QPointer<Canvas2DView> contextView;
    QList<QMetaObject::Connection> contextViewConnections;
    QList<QMetaObject::Connection> contextBarConnections;
    QList<QMetaObject::Connection> activeToolConnections;
    QList<QMetaObject::Connection> lightingToolConnections;
    QList<QMetaObject::Connection> trussToolConnections;
    QString pendingFixtureDownload;

    // At most one message of each kind is shown: a new one clears its id.
    unsigned long long toolWarningId = 0;
    unsigned long long filteredWarningId = 0;
    unsigned long long viewModeBlockId = 0;
    unsigned long long toolErrorId = 0;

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
};

} // namespace VRO

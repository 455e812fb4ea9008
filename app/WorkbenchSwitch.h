#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>

#include <array>
#include <functional>

class QAction;
class QMainWindow;

namespace VRO {

class Tool;
class ToolSet;
class Workbench;

// The active workbench and the tool its sets route: the General and
// Drawing sets of the two tool panels and the toolbox's set, at most one
// of their tools active at a time, handed to the design canvases and the
// 3D views by the surface it works on. The window's tool actions carry the
// tools' shortcuts; the panels and views come through the port.
class WorkbenchSwitch : public QObject
{
    Q_OBJECT
public:
    struct Port
    {
        // Before the switch: what belongs to the mode being left goes.
        std::function<void(Workbench *next)> leaving;
        // The General and Drawing panels' sets, then the toolbox's sets.
        std::function<void(ToolSet *general, ToolSet *drawing)> showPanelSets;
        std::function<void(const QList<ToolSet *> &)> showToolboxSets;
        std::function<void(ToolSet *)> selectToolboxSet;
        // After the switch: the mode's panels, tint and notes; `switching`
        // is false for the first workbench.
        std::function<void(bool switching)> arrived;
        // Hands the tool to the design canvases and to the 3D views.
        std::function<void(Tool *design, Tool *in3D)> applyTools;
        std::function<void(Tool *)> activeToolChanged;
        std::function<void()> updateToolStatus;
        // The tool works in 3D only: the 3D view comes forward; else the
        // canvas it works on takes the keyboard.
        std::function<void()> raise3D;
        std::function<void()> focusCanvas;
        // The Duplicate tool is a command on the selection.
        std::function<void()> startDuplicate;
        std::function<void()> forgetWaitingDuplicate;
        // The active select tool chosen again copies what is under the pointer.
        std::function<void()> duplicateUnderPointer;
    };

    WorkbenchSwitch(QMainWindow *window, Port port);
    ~WorkbenchSwitch() override;

    void setWorkbench(Workbench *workbench);
    Workbench *current() const { return active; }
    ToolSet *generalSet() const { return generalToolSet; }
    ToolSet *drawingSet() const { return drawingToolSet; }
    // General, Drawing and the toolbox's set, any of them null.
    std::array<ToolSet *, 3> panelSets() const { return {generalToolSet, drawingToolSet, toolboxToolSet}; }
    const QList<QAction *> &toolActions() const { return workbenchToolActions; }

    void selectToolboxSet(ToolSet *set);
    void toolActivated(ToolSet *set, Tool *tool);
    void activationRequested(ToolSet *set, Tool *tool);
    void selectTool();

private:
    void dropStatusConnections();

    QMainWindow *window;
    Port port;
    Workbench *active = nullptr;
    ToolSet *generalToolSet = nullptr;
    ToolSet *drawingToolSet = nullptr;
    ToolSet *toolboxToolSet = nullptr;
    QMetaObject::Connection toolboxConnection;
    QList<QAction *> workbenchToolActions;
    QList<QMetaObject::Connection> workbenchConnections;
    // What makes the status line follow the active tool's own changes.
    QList<QMetaObject::Connection> statusConnections;
};

} // namespace VRO

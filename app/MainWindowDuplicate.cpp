// Duplicate of one fixture, truss or pipe: a live copy carried by the
// placement tool that would place such an object, outside the undo history
// until a click places it.
#include "app/MainWindow.h"
#include "app/WorkbenchSwitch.h"
#include "app/MainWindowToolFollow.h"
#include "app/WorkbenchToolLookup.h"

#include "app/Canvas2DPanel.h"
#include "app/ViewportSplitHost.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "tools/PlacementTools.h"

#include <QEvent>
#include <QTimer>

#include <functional>

namespace VRO {

namespace {

// Calls back once, on the first pointer event that finds the cursor over
// the canvas, then goes.
class PointerArrivalWatch : public QObject
{
public:
    PointerArrivalWatch(Canvas2DView *view, std::function<void()> arrived)
        : QObject(view), view(view), arrived(std::move(arrived))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (watched == view && (type == QEvent::Enter || type == QEvent::MouseMove) && arrived
            && view->cursorWorldPos(nullptr)) {
            // The start runs after this event, outside the canvas's own handling of it.
            QTimer::singleShot(0, parent(), std::exchange(arrived, {}));
            deleteLater();
        }
        return false;
    }

private:
    Canvas2DView *view;
    std::function<void()> arrived;
};

} // namespace

Tool *MainWindow::placementDuplicateCarrier() const
{
    return toolFollow ? toolFollow->duplicateTool.data() : nullptr;
}

void MainWindow::onStartDuplicate()
{
    // Another edit in progress gets no copy of any kind.
    if (!document() || isPaperworkMode() || document()->hasActiveTransaction())
        return;
    Canvas2DView *view = nullptr;
    if (splitHost)
        if (Canvas2DPanel *panel = splitHost->activeDesignCanvasPanel())
            view = panel->canvasView();
    if (!view)
        view = designCanvas;
    if (!view)
        return;
    const QList<DocumentObject *> selected = view->selectedObjects();
    if (selected.size() != 1)
        return;
    auto *object = dynamic_cast<SceneObject *>(selected.first());
    if (!object || object->isOnLockedDesignLayer())
        return;
    forgetWaitingDuplicate();
    // From the tool's button or the menu the pointer is elsewhere: the copy
    // appears under it as it enters the canvas.
    if (!view->cursorWorldPos(nullptr)) {
        if (toolFollow)
            toolFollow->duplicateWaiter = new PointerArrivalWatch(view, [this, source = QPointer<SceneObject>(object)] {
                const Canvas2DView *canvas = activeCanvas();
                if (source && canvas && canvas->selectedObjects() == QList<DocumentObject *>{source.data()})
                    onStartDuplicate();
            });
        return;
    }
    if (!startPlacementDuplicate(view, object))
        view->startQuickDuplicate(object);
}

void MainWindow::forgetWaitingDuplicate()
{
    if (toolFollow)
        delete toolFollow->duplicateWaiter.data();
}

bool MainWindow::startPlacementDuplicate(Canvas2DView *view, SceneObject *object)
{
    Document *doc = document();
    if (!toolFollow || !view || !object || !doc || isPaperworkMode() || object->isOnLockedDesignLayer())
        return false;
    ToolFollowState &state = *toolFollow;
    if (state.duplicateTool)
        return true;
    QPointF cursor;
    if (doc->hasActiveTransaction() || !view->cursorWorldPos(&cursor))
        return false;

    std::pair<ToolSet *, Tool *> found{nullptr, nullptr};
    auto *member = dynamic_cast<RigMemberObject *>(object);
    if (dynamic_cast<LightingDevice *>(object))
        found = firstToolOf<LightingDeviceTool>(currentWorkbench());
    else if (member && member->kind() == RigMemberObject::Truss)
        found = firstToolOf<TrussTool>(currentWorkbench());
    else if (member)
        found = firstToolOf<LightingPipeTool>(currentWorkbench());
    auto [set, tool] = found;
    if (!tool)
        return false;

    state.duplicateReturnSet = nullptr;
    state.duplicateReturnTool = nullptr;
    for (ToolSet *candidate : workbenches->panelSets())
        if (candidate && candidate->activeTool()) {
            state.duplicateReturnSet = candidate;
            state.duplicateReturnTool = candidate->activeTool();
            break;
        }

    // A carrier already in use lets its own gesture or ghost go first, as at
    // any change of tool; the finishing step hands it back the same way.
    if (set->activeTool() == tool)
        set->setActiveTool(nullptr, nullptr);

    auto *fixtureTool = qobject_cast<LightingDeviceTool *>(tool);
    auto *linearTool = qobject_cast<LinearMemberPlacementTool *>(tool);
    auto setFlag = [fixtureTool, linearTool](bool on) {
        if (fixtureTool)
            fixtureTool->payloadMode = on;
        if (linearTool)
            linearTool->payloadMode = on;
    };
    setFlag(true);
    state.duplicateTool = tool;
    onSearchedToolChosen(set, tool);
    if (designTool != tool) {
        setFlag(false);
        state.duplicateTool = nullptr;
        return false;
    }

    SceneObject *copy = nullptr;
    QList<UniqueId> created;
    {
        AddedObjectCollector collected(doc);
        doc->openTransaction(QStringLiteral("Duplicate Preview"));
        copy = object->duplicate(doc);
        if (!copy) {
            // A failed copy takes back everything it did, values included.
            doc->rollbackTransaction();
        } else {
            doc->discardTransaction();
        }
        created = collected.ids;
    }
    if (!copy) {
        finishPlacementDuplicate();
        return true;
    }

    if (fixtureTool) {
        if (auto *position = dynamic_cast<AttributeLink *>(copy->attributeByName(QStringLiteral("position"))))
            position->setLink(nullptr);
        state.ghostTool = fixtureTool;
        state.ghostObjects = created;
        state.ghostFixture = copy;
        const glm::dvec3 &location = copy->location();
        fixtureTool->setGhost(copy, QPointF(location.x, location.y));
        fixtureTool->trackCursor(cursor, doc);
    } else {
        auto *copiedMember = dynamic_cast<RigMemberObject *>(copy);
        if (!copiedMember || !linearTool) {
            doc->removeObjects(created);
            finishPlacementDuplicate();
            return true;
        }
        state.duplicateLinearTool = linearTool;
        disconnect(state.duplicateConnection);
        state.duplicateConnection = connect(linearTool, &LinearMemberPlacementTool::payloadFinished, this,
                                            &MainWindow::finishPlacementDuplicate);
        linearTool->setPayload(copiedMember, created, doc);
        linearTool->trackPayload(cursor, doc);
    }
    view->setFocus(Qt::OtherFocusReason);
    return true;
}

void MainWindow::finishPlacementDuplicate()
{
    if (!toolFollow || !toolFollow->duplicateTool)
        return;
    ToolFollowState &state = *toolFollow;
    QPointer<Tool> carrier = state.duplicateTool;
    state.duplicateTool = nullptr;
    state.duplicateLinearTool = nullptr;
    disconnect(state.duplicateConnection);
    QPointer<ToolSet> returnSet = std::exchange(state.duplicateReturnSet, nullptr);
    QPointer<Tool> returnTool = std::exchange(state.duplicateReturnTool, nullptr);
    QTimer::singleShot(0, this, [this, carrier, returnSet, returnTool] {
        // The user picked another tool meanwhile: that choice stands.
        if (!carrier || designTool != carrier.data())
            return;
        if (returnSet && returnTool) {
            // Chosen again while still active, the carrier would stay in its
            // copy mode: it is let go and taken up afresh.
            if (returnSet->activeTool() == returnTool.data())
                returnSet->setActiveTool(nullptr, nullptr);
            onSearchedToolChosen(returnSet.data(), returnTool.data());
        } else
            onSelectToolRequested();
    });
}

} // namespace VRO

// The window follows the tool the routing handed to the views: usage,
// pickers of the placement tools, the fixture ghost and tool search.
#include "app/StarterLibraryOffer.h"
#include "app/MainWindow.h"
#include "app/WorkbenchSwitch.h"
#include "app/MainWindowToolFollow.h"
#include "app/ContextBarFollower.h"

#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "library/PartOriginWindow.h"
#include "tools/DesignerTools.h"
#include "tools/PlacementTools.h"
#include "tools/SelectTool.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "ui/palette/ToolboxPanel.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/PickerConnections.h"
#include "ui/pickers/TrussPickerPopup.h"

#include <QStatusBar>
#include <QTimer>

#include <tuple>

namespace VRO {

ToolFollowState::~ToolFollowState()
{
    dropAll(activeToolConnections);
    dropAll(lightingToolConnections);
    dropAll(trussToolConnections);
    QObject::disconnect(duplicateConnection);
}

void ToolFollowState::dropAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

Tool *MainWindow::followedTool() const
{
    return toolFollow ? toolFollow->activeTool.data() : nullptr;
}

void MainWindow::onActiveToolChanged(Tool *tool)
{
    if (!toolFollow)
        return;
    ToolFollowState &state = *toolFollow;
    if (tool && telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(QStringLiteral("tool.") + telemetry::UsageMetrics::sanitize(tool->text())
                                       + QStringLiteral(".activate"));
    state.activeTool = tool;
    const quint64 activation = ++state.activations;
    auto stillCurrent = [this, activation] { return toolFollow && toolFollow->activations == activation; };
    updateTitleBlockWindow(tool);
    updateDataTagsWindow(tool);
    // The origin window belongs to the set-origin tool alone.
    if (PartOriginWindow *origin = partOriginWindowItem(); origin && !qobject_cast<SetOrigin2DTool *>(tool))
        origin->close();
    // While a tool other than Select works, the context bar stays out of its way.
    if (contextFollower)
        contextFollower->refresh();

    // A fixture copy hanging on the pointer goes as soon as another tool is active.
    if (static_cast<Tool *>(state.ghostTool.data()) != tool || !tool)
        discardFixtureGhost();

    ToolFollowState::dropAll(state.lightingToolConnections);
    state.pendingFixtureDownload.clear();
    ToolFollowState::dropAll(state.trussToolConnections);

    if (auto *fixtureTool = qobject_cast<LightingDeviceTool *>(tool)) {
        QPointer<LightingDeviceTool> guarded(fixtureTool);
        state.lightingToolConnections
            << connect(fixtureTool, &LightingDeviceTool::ghostRequested, this,
                       [this, guarded] { armFixtureGhost(guarded.data()); })
            << connect(fixtureTool, &LightingDeviceTool::ghostDiscardRequested, this,
                       &MainWindow::discardFixtureGhost)
            << connect(fixtureTool, &LightingDeviceTool::fixturePlacementRequested, this,
                       [this, guarded](const QPointF &point, const QString &, const QString &) {
                           commitFixtureGhost(guarded.data(), point);
                       });
        if (library)
            state.lightingToolConnections
                << connect(library, &LibraryPanel::itemDownloadFinished, this,
                           [this, guarded](const QString &, const QString &item, bool ok) {
                               if (!toolFollow || !guarded)
                                   return;
                               if (item == toolFollow->pendingFixtureDownload)
                                   toolFollow->pendingFixtureDownload.clear();
                               if (item != guarded->itemId)
                                   return;
                               if (ok) {
                                   armFixtureGhost(guarded.data());
                                   return;
                               }
                               toolFollow->failedItem = item;
                               if (overlay)
                                   overlay->showError(tr("Couldn't download %1.").arg(guarded->fixtureName()), 5000,
                                                      -1, QString());
                           });
        auto sources = [this, all = pickerSources()] {
            offerExampleFixtures(*this);
            return all();
        };
        state.lightingToolConnections << connectFixturePicker(fixtureTool, ensureFixturePicker(), sources,
                                                              pickerAnchor());
        // The tool asked for its ghost as it was activated, before anyone listened.
        if (fixtureTool->hasFixture() && !fixtureTool->ghostObject() && !fixtureTool->payloadMode)
            armFixtureGhost(fixtureTool);
        if (!fixtureTool->hasFixture() && !fixtureTool->payloadMode) {
            // Picked without a fixture: ask for one once this event is handled,
            // unless the user has moved on by then.
            QTimer::singleShot(0, this, [this, guarded, stillCurrent] {
                if (stillCurrent() && guarded && followedTool() == guarded.data() && !guarded->hasFixture()
                    && !guarded->payloadMode)
                    emit guarded->fixturePickerRequested();
            });
        }
    }

    if (auto *truss = qobject_cast<TrussTool *>(tool)) {
        QPointer<TrussTool> guarded(truss);
        auto sources = [this, all = pickerSources()] {
            offerGenericTrusses(*this);
            return all();
        };
        state.trussToolConnections << connectTrussPicker(truss, ensureTrussPicker(), sources, pickerAnchor());
        auto wantsPicker = [guarded] {
            return guarded && guarded->insertionMode() == 0 && !guarded->hasProfile && !guarded->payloadMode;
        };
        if (wantsPicker())
            QTimer::singleShot(0, this, [this, guarded, wantsPicker, stillCurrent] {
                if (stillCurrent() && followedTool() == guarded.data() && wantsPicker())
                    emit guarded->trussPickerRequested();
            });
    }
    updateToolStatusMessage();
}

namespace {

// Made on first use; every picker offers the library browser, and a choice is
// confirmed in the status bar until the click that places it.
template <typename Popup, typename Chosen>
Popup *ensurePicker(QPointer<Popup> &slot, MainWindow *window, const QString &name, Chosen chosen,
                    const QString &status)
{
    if (slot)
        return slot;
    slot = new Popup(window);
    slot->setObjectName(name);
    QObject::connect(slot, chosen, window, [window, status](const auto &...args) -> void {
        const QString displayName = std::get<sizeof...(args) - 1>(std::tie(args...));
        window->statusBar()->showMessage(status.arg(displayName), 4000);
    });
    QObject::connect(slot, &PickerPopupBase::browseInLibraryRequested, window, &MainWindow::openLibraryBrowser);
    return slot;
}

} // namespace

FixturePickerPopup *MainWindow::ensureFixturePicker()
{
    return ensurePicker(toolFollow->fixturePicker, this, QStringLiteral("fixture-picker"),
                        &FixturePickerPopup::fixtureChosen, tr("Fixture: %1 \u2014 click to place"));
}

TrussPickerPopup *MainWindow::ensureTrussPicker()
{
    return ensurePicker(toolFollow->trussPicker, this, QStringLiteral("truss-picker"), &TrussPickerPopup::trussChosen,
                        tr("Truss: %1 \u2014 click to place"));
}

std::function<QList<LibrarySource *>()> MainWindow::pickerSources() const
{
    // Asked at the moment the picker opens, so sources mounted later count.
    return [panel = QPointer<LibraryPanel>(library)]() -> QList<LibrarySource *> {
        if (!panel)
            return {};
        panel->documentSource();
        panel->userLibrarySource();
        return panel->librarySources();
    };
}

std::function<QWidget *()> MainWindow::pickerAnchor()
{
    return [this]() -> QWidget * {
        if (Canvas2DView *canvas = activeCanvas())
            return canvas;
        return this;
    };
}

void MainWindow::openLibraryBrowser()
{
    if (!dock(QStringLiteral("dock-library")))
        return;
    showDockCommand(QStringLiteral("dock-library"));
    if (library)
        library->focusSearch();
}

void MainWindow::onSearchedToolChosen(ToolSet *set, Tool *tool)
{
    if (!set || !tool)
        return;
    const auto sets = workbenches->panelSets();
    const bool shown = std::find(sets.cbegin(), sets.cend(), set) != sets.cend();
    if (!shown && toolbox)
        toolbox->selectToolSet(set);
    if (!shown && !toolbox) {
        // Without a toolbox the set still routes its tool to the views.
        onToolSetSelected(set);
    }
    set->setActiveTool(tool, nullptr);
}

} // namespace VRO

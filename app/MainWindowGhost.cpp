// The fixture that follows the cursor: placed for real through the library
// panel, kept out of the undo history until a click commits it.
#include "app/MainWindow.h"
#include "app/MainWindowToolFollow.h"

#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/LightingDevice.h"
#include "tools/PlacementTools.h"

#include <QDebug>
#include <QElapsedTimer>

namespace VRO {

namespace {

// Diagnostics need a non-zero integer in the environment variable: 1 turns them on, while 0, a
// word or an unset variable leaves them off.
bool placementDiagEnabled()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VRO_PLACEMENT_DIAG", &ok);
    return ok && value != 0;
}

} // namespace

QList<UniqueId> MainWindow::fixtureGhostObjects() const
{
    return toolFollow ? toolFollow->ghostObjects : QList<UniqueId>();
}

// Prefers the live cursor on the active canvas, then the last position the tool remembers. Without
// a tool the result is the origin.
QPointF MainWindow::fixtureGhostWorldPos(LightingDeviceTool *tool) const
{
    QPointF world;
    if (Canvas2DView *canvas = activeCanvas(); canvas && canvas->cursorWorldPos(&world))
        return world;
    return tool ? tool->ghostCursor : QPointF();
}

// Places the tool's fixture as a real object and keeps its ids as the ghost. It can return without
// a ghost, for instance while a download is pending, so callers must check ghostObjects
// afterwards.
void MainWindow::armFixtureGhost(LightingDeviceTool *tool)
{
    Document *doc = document();
    if (!toolFollow || !tool || !tool->hasFixture() || !library || !doc)
        return;
    ToolFollowState &state = *toolFollow;
    // An item that produced nothing isn't tried again until another one succeeds, which keeps
    // repeated requests from repeating the same failure.
    if (tool->itemId == state.failedItem)
        return;
    discardFixtureGhost();

    if (library->itemNeedsDownload(tool->sourceId, tool->itemId)) {
        // A prefetch already requested for this item isn't requested again, however often arming
        // is attempted.
        if (state.pendingFixtureDownload == tool->itemId)
            return;
        state.pendingFixtureDownload = tool->itemId;
        library->prefetchItem(tool->sourceId, tool->itemId);
        if (overlay)
            overlay->showInformation(tr("Downloading %1\u2026").arg(tool->fixtureName()), 4000, -1, QString());
        return;
    }
    // No ghost during another edit; the next request tries again.
    if (doc->hasActiveTransaction())
        return;

    QElapsedTimer timer;
    timer.start();
    // The collector must be in place before the fixture is placed, since its ids are the only
    // record of what was added.
    AddedObjectCollector collected(doc);
    const QPointF position = fixtureGhostWorldPos(tool);
    doc->openTransaction(QStringLiteral("Fixture Preview"));
    // The document's own fixture types are no import: they are placed from it.
    if (tool->sourceId == library->documentSource()->sourceId())
        placeDocumentFixture(tool->itemId, position);
    else
        library->placeItemAt(tool->sourceId, tool->itemId, position);
    // The objects stay; the step does not.
    doc->discardTransaction();
    collected.stop();

    if (collected.ids.isEmpty()) {
        state.failedItem = tool->itemId;
        // Once per item, as the failure is remembered: say why and what to do.
        const bool own = tool->sourceId == library->documentSource()->sourceId();
        const auto *asset = own ? qobject_cast<Asset *>(doc->objectById(UniqueId::fromString(tool->itemId))) : nullptr;
        if (GdtfLibraryImporter::isUnstoredResource(asset))
            showPlacementFailure(GdtfLibraryImporter::unstoredSourceNote(asset->name()));
        return;
    }
    state.failedItem.clear();
    state.ghostTool = tool;
    // All added ids are kept, not just the fixture's, so that commit and discard cover everything
    // the placement brought in.
    state.ghostObjects = collected.ids;
    state.ghostFixture = collected.firstFixture;
    tool->setGhost(collected.firstFixture, position);
    if (placementDiagEnabled())
        qInfo().noquote() << QStringLiteral("[placement-diag] stage=ghost-arm ms=%1 objects=%2")
                                 .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 3)
                                 .arg(collected.ids.size());
}

// Turns the ghost into a permanent fixture at the clicked point, then arms the next one, or ends
// the operation when duplicating.
void MainWindow::commitFixtureGhost(LightingDeviceTool *tool, const QPointF &point)
{
    Document *doc = document();
    if (!toolFollow || !tool || !doc)
        return;
    ToolFollowState &state = *toolFollow;
    const bool duplicating = tool->payloadMode;
    if (duplicating && state.ghostObjects.isEmpty()) {
        finishPlacementDuplicate();
        return;
    }
    // A click can arrive before any ghost exists. One is armed on the spot and moved to the click;
    // if that fails, the click places nothing.
    if (state.ghostObjects.isEmpty()) {
        armFixtureGhost(tool);
        if (state.ghostObjects.isEmpty())
            return;
        tool->ghostCursor = point;
        tool->moveGhostTo(point);
    }
    // Copied so that the attachment below doesn't depend on the tool's state staying unchanged.
    const std::optional<ChordSnap> snap = tool->chordSnap;

    // If a step is already open, the creation joins it, and committing is left to whoever opened
    // it.
    const bool ownStep = !doc->hasActiveTransaction();
    if (ownStep)
        doc->openTransaction(duplicating ? QStringLiteral("Duplicate") : QStringLiteral("Place Fixture"));
    // The objects already exist, so nothing is created here; their creation is entered in the open
    // step, which is what lets undo take them away.
    for (const UniqueId &id : std::as_const(state.ghostObjects))
        doc->recordExistingCreation(id);
    if (state.ghostFixture && snap)
        attachToChord(state.ghostFixture.data(), *snap, doc, true);
    if (ownStep)
        doc->commitTransaction();

    // Must be emptied before arming again: armFixtureGhost first discards the current ghost and
    // would otherwise delete the fixture just placed.
    state.ghostObjects.clear();
    state.ghostFixture = nullptr;
    state.ghostTool = nullptr;
    tool->clearGhost();
    if (duplicating)
        finishPlacementDuplicate();
    else
        armFixtureGhost(tool);
}

// Removes the ghost's objects from the document and resets the state.
void MainWindow::discardFixtureGhost()
{
    if (!toolFollow)
        return;
    ToolFollowState &state = *toolFollow;
    if (state.ghostObjects.isEmpty()) {
        state.ghostTool = nullptr;
        state.ghostFixture = nullptr;
        return;
    }
    LightingDeviceTool *tool = state.ghostTool.data();
    // Read now, because the tool reference is dropped before the flag is needed at the end.
    const bool duplicating = tool && tool->payloadMode;
    if (tool)
        tool->clearGhost();
    // The list is emptied before the objects are removed, so a nested call during the removal
    // finds no ghost and can't remove them twice.
    const QList<UniqueId> ids = std::exchange(state.ghostObjects, {});
    state.ghostFixture = nullptr;
    state.ghostTool = nullptr;
    if (Document *doc = document()) {
        // Inside someone's open step (a script's save) the removal must not be
        // recorded as deleting a fixture that step never made: claiming the
        // creation first lets the pair cancel out.
        if (doc->hasActiveTransaction())
            for (const UniqueId &id : ids)
                doc->recordExistingCreation(id);
        doc->removeObjects(ids);
    }
    if (duplicating)
        finishPlacementDuplicate();
}

} // namespace VRO

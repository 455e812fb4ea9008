// Following the active tool: usage, the placement tools' pickers, the
// fixture ghost placed for real through the library panel and kept out of
// the undo history until a click commits it, and the placement duplicate.
#include "app/ToolFollower.h"
#include "app/MainWindowToolFollow.h"
#include "app/WorkbenchToolLookup.h"

#include "app/StatusOverlay.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "diagnostics/usage/UsageMetrics.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "library/DocumentSource.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/rig/ChordSnap.h"
#include "scene/data/rig/LightingDevice.h"
#include "scene/data/rig/RigMemberObject.h"
#include "storage/DocumentAssetStore.h"
#include "tools/PlacementTools.h"
#include "tools/Tool.h"
#include "tools/ToolSet.h"
#include "ui/pickers/FixturePickerPopup.h"
#include "ui/pickers/PickerConnections.h"
#include "ui/pickers/TrussPickerPopup.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <tuple>

namespace VRO {

namespace {

QSet<QString> storedIds(const DocumentAssetStore *store)
{
    QSet<QString> ids;
    if (store)
        for (const AssetMetadata &meta : store->allAssets())
            ids.insert(meta.id);
    return ids;
}

// Whether any asset of the drawing names the stored file (its archive, its
// part meshes, an image): such a file stays, whoever stored it.
bool namedByTheDrawing(const Document &doc, const QString &id)
{
    for (const auto &object : doc.objects()) {
        if (!qobject_cast<const Asset *>(object.get()))
            continue;
        for (const Attribute *attribute : object->attributes())
            if (const auto *text = dynamic_cast<const AttributeString *>(attribute); text && text->value().contains(id))
                return true;
    }
    return false;
}

} // namespace

namespace {

void dropAll(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &connection : std::as_const(connections))
        QObject::disconnect(connection);
    connections.clear();
}

bool placementDiagEnabled()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VRO_PLACEMENT_DIAG", &ok);
    return ok && value != 0;
}

// Made on first use; every picker offers the library browser, and a choice is
// confirmed in the status bar until the click that places it.
template <typename Popup, typename Chosen>
Popup *ensurePicker(QPointer<Popup> &slot, QWidget *window, QObject *context, const QString &name, Chosen chosen,
                    const QString &status, const std::function<void(const QString &)> &showStatus,
                    const std::function<void(const QString &, const QString &)> &browse)
{
    if (slot)
        return slot;
    slot = new Popup(window);
    slot->setObjectName(name);
    QObject::connect(slot, chosen, context, [showStatus, status](const auto &...args) -> void {
        const QString displayName = std::get<sizeof...(args) - 1>(std::tie(args...));
        showStatus(status.arg(displayName));
    });
    QObject::connect(slot, &PickerPopupBase::browseInLibraryRequested, context, [picker = slot.data(), browse] {
        const PickerPopupBase::Place place = picker->browsePlace();
        browse(place.sourceId, place.folder);
    });
    return slot;
}

// Calls back once, on the first pointer event that finds the cursor over
// the canvas, then goes.
class PointerArrivalWatch : public QObject
{
public:
    PointerArrivalWatch(Canvas2DView *view, QObject *context, std::function<void()> arrived)
        : QObject(view), view(view), context(context), arrived(std::move(arrived))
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
            if (context)
                QTimer::singleShot(0, context.data(), std::exchange(arrived, {}));
            deleteLater();
        }
        return false;
    }

private:
    Canvas2DView *view;
    QPointer<QObject> context;
    std::function<void()> arrived;
};

} // namespace

ToolFollower::ToolFollower(QWidget *window, Port port)
    : window(window), port(std::move(port))
{
}

ToolFollower::~ToolFollower()
{
    dropAll(lightingToolConnections);
    dropAll(trussToolConnections);
    QObject::disconnect(duplicateConnection);
}

Tool *ToolFollower::followed() const { return activeTool.data(); }
Tool *ToolFollower::duplicateCarrier() const { return duplicateTool.data(); }

void ToolFollower::follow(Tool *tool)
{
    if (tool && telemetry::UsageMetrics::enabled())
        telemetry::UsageMetrics::count(QStringLiteral("tool.") + telemetry::UsageMetrics::sanitize(tool->text())
                                       + QStringLiteral(".activate"));
    activeTool = tool;
    const quint64 activation = ++activations;
    port.toolChanging(tool);

    // A fixture copy hanging on the pointer goes as soon as another tool is active.
    if (static_cast<Tool *>(ghostTool.data()) != tool || !tool)
        discardGhost();

    dropAll(lightingToolConnections);
    pendingFixtureDownload.clear();
    dropAll(trussToolConnections);

    if (auto *fixtureTool = qobject_cast<LightingDeviceTool *>(tool))
        followFixtureTool(fixtureTool, activation);
    if (qobject_cast<TrussTool *>(tool))
        followTruss(tool, activation);
    port.toolFollowed();
}

void ToolFollower::followFixtureTool(LightingDeviceTool *fixtureTool, quint64 activation)
{
    QPointer<LightingDeviceTool> guarded(fixtureTool);
    lightingToolConnections
        << connect(fixtureTool, &LightingDeviceTool::ghostRequested, this, [this, guarded] { armGhost(guarded.data()); })
        << connect(fixtureTool, &LightingDeviceTool::ghostDiscardRequested, this, &ToolFollower::discardGhost)
        << connect(fixtureTool, &LightingDeviceTool::fixturePlacementRequested, this,
                   [this, guarded](const QPointF &point, const QString &, const QString &) {
                       commitGhost(guarded.data(), point);
                   });
    if (LibraryPanel *library = port.library())
        lightingToolConnections << connect(library, &LibraryPanel::itemDownloadFinished, this,
                                           [this, guarded](const QString &, const QString &item, bool ok) {
                                               if (!guarded)
                                                   return;
                                               if (item == pendingFixtureDownload)
                                                   pendingFixtureDownload.clear();
                                               if (item != guarded->itemId)
                                                   return;
                                               if (ok) {
                                                   armGhost(guarded.data());
                                                   return;
                                               }
                                               failedItem = item;
                                               if (StatusOverlay *overlay = port.overlay())
                                                   overlay->showError(
                                                       tr("Couldn't download %1.").arg(guarded->fixtureName()),
                                                       5000, -1, QString());
                                           });
    auto sources = [offer = port.offerExampleFixtures, all = pickerSources()] {
        offer();
        return all();
    };
    lightingToolConnections << connectFixturePicker(fixtureTool, fixturePicker(), sources, pickerAnchor());
    // A ghost on a layer locked meanwhile (a click, an undo, a script's step)
    // could not be placed: it goes, and the next move asks for one again.
    if (Document *doc = port.document()) {
        const auto check = [this, doc] { dropGhostOnLockedLayer(doc); };
        lightingToolConnections << connect(doc, &Document::transactionCommitted, this, check)
                                << connect(doc, &Document::undone, this, check)
                                << connect(doc, &Document::redone, this, check)
                                << connect(doc, &Document::activeDesignLayerChanged, this, check);
    }
    // The tool asked for its ghost as it was activated, before anyone listened.
    if (fixtureTool->hasFixture() && !fixtureTool->ghostObject() && !fixtureTool->payloadMode)
        armGhost(fixtureTool);
    if (!fixtureTool->hasFixture() && !fixtureTool->payloadMode) {
        // Picked without a fixture: ask for one once this event is handled,
        // unless the user has moved on by then.
        QTimer::singleShot(0, this, [this, guarded, activation] {
            if (activations == activation && guarded && followed() == guarded.data() && !guarded->hasFixture()
                && !guarded->payloadMode)
                emit guarded->fixturePickerRequested();
        });
    }
}

void ToolFollower::followTruss(Tool *tool, quint64 activation)
{
    auto *truss = qobject_cast<TrussTool *>(tool);
    QPointer<TrussTool> guarded(truss);
    auto sources = [offer = port.offerGenericTrusses, all = pickerSources()] {
        offer();
        return all();
    };
    trussToolConnections << connectTrussPicker(truss, trussPicker(), sources, pickerAnchor());
    auto wantsPicker = [guarded] {
        return guarded && guarded->insertionMode() == 0 && !guarded->hasProfile && !guarded->payloadMode;
    };
    if (wantsPicker())
        QTimer::singleShot(0, this, [this, guarded, wantsPicker, activation] {
            if (activations == activation && followed() == guarded.data() && wantsPicker())
                emit guarded->trussPickerRequested();
        });
}

FixturePickerPopup *ToolFollower::fixturePicker()
{
    return ensurePicker(fixturePopup, window, this, QStringLiteral("fixture-picker"),
                        &FixturePickerPopup::fixtureChosen, tr("Fixture: %1 \u2014 click to place"), port.showStatus,
                        port.openLibraryBrowser);
}

TrussPickerPopup *ToolFollower::trussPicker()
{
    return ensurePicker(trussPopup, window, this, QStringLiteral("truss-picker"), &TrussPickerPopup::trussChosen,
                        tr("Truss: %1 \u2014 click to place"), port.showStatus, port.openLibraryBrowser);
}

std::function<QList<LibrarySource *>()> ToolFollower::pickerSources() const
{
    // Asked at the moment the picker opens, so sources mounted later count.
    return [panel = QPointer<LibraryPanel>(port.library())]() -> QList<LibrarySource *> {
        if (!panel)
            return {};
        panel->documentSource();
        panel->userLibrarySource();
        return panel->librarySources();
    };
}

std::function<QWidget *()> ToolFollower::pickerAnchor() const
{
    return [activeCanvas = port.activeCanvas, window = window]() -> QWidget * {
        if (Canvas2DView *canvas = activeCanvas())
            return canvas;
        return window;
    };
}

QPointF ToolFollower::ghostWorldPos(LightingDeviceTool *tool) const
{
    QPointF world;
    if (Canvas2DView *canvas = port.activeCanvas(); canvas && canvas->cursorWorldPos(&world))
        return world;
    return tool ? tool->ghostCursor : QPointF();
}

void ToolFollower::armGhost(LightingDeviceTool *tool)
{
    Document *doc = port.document();
    LibraryPanel *library = port.library();
    if (!tool || !tool->hasFixture() || !library || !doc)
        return;
    if (tool->itemId == failedItem)
        return;
    discardGhost();
    // No ghost of what cannot be placed; the tool's click says why.
    if (!lockedActiveLayerRefusal(*doc).isEmpty())
        return;

    if (library->itemNeedsDownload(tool->sourceId, tool->itemId)) {
        if (pendingFixtureDownload == tool->itemId)
            return;
        pendingFixtureDownload = tool->itemId;
        library->prefetchItem(tool->sourceId, tool->itemId);
        if (StatusOverlay *overlay = port.overlay())
            overlay->showInformation(tr("Downloading %1\u2026").arg(tool->fixtureName()), 4000, -1, QString());
        return;
    }
    // No ghost during another edit; the next request tries again.
    if (doc->hasActiveTransaction())
        return;

    QElapsedTimer timer;
    timer.start();
    AddedObjectCollector collected(doc);
    DocumentAssetStore *store = library->assetStore();
    const QSet<QString> storedBefore = storedIds(store);
    const QPointF position = ghostWorldPos(tool);
    doc->openTransaction(QStringLiteral("Fixture Preview"));
    // The document's own fixture types are no import: they are placed from it.
    if (tool->sourceId == library->documentSource()->sourceId())
        port.placeDocumentFixture(tool->itemId, position);
    else
        library->placeItemAt(tool->sourceId, tool->itemId, position);
    // The objects stay; the step does not.
    doc->discardTransaction();
    collected.stop();

    if (collected.ids.isEmpty()) {
        failedItem = tool->itemId;
        // Once per item, as the failure is remembered: say why and what to do.
        const bool own = tool->sourceId == library->documentSource()->sourceId();
        const auto *asset = own ? qobject_cast<Asset *>(doc->objectById(UniqueId::fromString(tool->itemId))) : nullptr;
        if (GdtfLibraryImporter::isUnstoredResource(asset))
            port.placementFailure(GdtfLibraryImporter::unstoredSourceNote(asset->name()));
        return;
    }
    failedItem.clear();
    ghostTool = tool;
    ghostIds = collected.ids;
    ghostStoreIds = (storedIds(store) - storedBefore).values();
    ghostFixture = collected.firstFixture;
    tool->setGhost(collected.firstFixture, position);
    if (placementDiagEnabled())
        qInfo().noquote() << QStringLiteral("[placement-diag] stage=ghost-arm ms=%1 objects=%2")
                                 .arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 3)
                                 .arg(collected.ids.size());
}

void ToolFollower::dropGhostOnLockedLayer(Document *doc)
{
    // After the step that locked it is done, not inside its signal.
    QTimer::singleShot(0, this, [this, doc = QPointer<Document>(doc)] {
        if (doc && doc == port.document() && !ghostIds.isEmpty() && !doc->hasActiveTransaction()
            && !lockedActiveLayerRefusal(*doc).isEmpty())
            discardGhost();
    });
}

void ToolFollower::commitGhost(LightingDeviceTool *tool, const QPointF &point)
{
    Document *doc = port.document();
    if (!tool || !doc)
        return;
    const bool duplicating = tool->payloadMode;
    if (duplicating && ghostIds.isEmpty()) {
        finishPlacementDuplicate();
        return;
    }
    if (ghostIds.isEmpty()) {
        armGhost(tool);
        if (ghostIds.isEmpty())
            return;
        tool->ghostCursor = point;
        tool->moveGhostTo(point);
    }
    const std::optional<ChordSnap> snap = tool->chordSnap;

    const bool ownStep = !doc->hasActiveTransaction();
    if (ownStep)
        doc->openTransaction(duplicating ? QStringLiteral("Duplicate") : QStringLiteral("Place Fixture"));
    for (const UniqueId &id : std::as_const(ghostIds))
        doc->recordExistingCreation(id);
    if (ghostFixture && snap)
        attachToChord(ghostFixture.data(), *snap, doc, true);
    if (ownStep)
        doc->commitTransaction();

    ghostIds.clear();
    ghostStoreIds.clear();
    ghostFixture = nullptr;
    ghostTool = nullptr;
    tool->clearGhost();
    if (duplicating)
        finishPlacementDuplicate();
    else
        armGhost(tool);
}

void ToolFollower::discardGhost()
{
    if (ghostIds.isEmpty()) {
        ghostTool = nullptr;
        ghostFixture = nullptr;
        return;
    }
    LightingDeviceTool *tool = ghostTool.data();
    const bool duplicating = tool && tool->payloadMode;
    if (tool)
        tool->clearGhost();
    const QList<UniqueId> ids = std::exchange(ghostIds, {});
    const QList<QString> files = std::exchange(ghostStoreIds, {});
    ghostFixture = nullptr;
    ghostTool = nullptr;
    if (Document *doc = port.document()) {
        // Inside someone's open step (a script's save) the removal must not be
        // recorded as deleting a fixture that step never made: claiming the
        // creation first lets the pair cancel out.
        if (doc->hasActiveTransaction())
            for (const UniqueId &id : ids)
                doc->recordExistingCreation(id);
        doc->removeObjects(ids);
        // Left behind, each start of the tool would list the type once more.
        if (LibraryPanel *library = port.library(); library && library->assetStore())
            for (const QString &id : files)
                if (!namedByTheDrawing(*doc, id))
                    library->assetStore()->removeAsset(id);
    }
    if (duplicating)
        finishPlacementDuplicate();
}

void ToolFollower::startDuplicate()
{
    Document *doc = port.document();
    // Another edit in progress gets no copy of any kind.
    if (!doc || port.paperworkMode() || doc->hasActiveTransaction())
        return;
    Canvas2DView *view = port.duplicateCanvas();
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
        duplicateWaiter = new PointerArrivalWatch(view, this, [this, source = QPointer<SceneObject>(object)] {
            const Canvas2DView *canvas = port.activeCanvas();
            if (source && canvas && canvas->selectedObjects() == QList<DocumentObject *>{source.data()})
                startDuplicate();
        });
        return;
    }
    if (!startPlacementDuplicate(view, object))
        view->startQuickDuplicate(object);
}

void ToolFollower::forgetWaitingDuplicate()
{
    delete duplicateWaiter.data();
}

bool ToolFollower::startPlacementDuplicate(Canvas2DView *view, SceneObject *object)
{
    Document *doc = port.document();
    if (!view || !object || !doc || port.paperworkMode() || object->isOnLockedDesignLayer())
        return false;
    if (duplicateTool)
        return true;
    QPointF cursor;
    if (doc->hasActiveTransaction() || !view->cursorWorldPos(&cursor))
        return false;

    std::pair<ToolSet *, Tool *> found{nullptr, nullptr};
    auto *member = dynamic_cast<RigMemberObject *>(object);
    if (dynamic_cast<LightingDevice *>(object))
        found = firstToolOf<LightingDeviceTool>(port.workbench());
    else if (member && member->kind() == RigMemberObject::Truss)
        found = firstToolOf<TrussTool>(port.workbench());
    else if (member)
        found = firstToolOf<LightingPipeTool>(port.workbench());
    auto [set, tool] = found;
    if (!tool)
        return false;

    duplicateReturnSet = nullptr;
    duplicateReturnTool = nullptr;
    for (ToolSet *candidate : port.panelSets())
        if (candidate && candidate->activeTool()) {
            duplicateReturnSet = candidate;
            duplicateReturnTool = candidate->activeTool();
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
    duplicateTool = tool;
    port.chooseTool(set, tool);
    if (port.designTool() != tool) {
        setFlag(false);
        duplicateTool = nullptr;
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
        ghostTool = fixtureTool;
        ghostIds = created;
        ghostFixture = copy;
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
        duplicateLinearTool = linearTool;
        disconnect(duplicateConnection);
        duplicateConnection = connect(linearTool, &LinearMemberPlacementTool::payloadFinished, this,
                                      &ToolFollower::finishPlacementDuplicate);
        linearTool->setPayload(copiedMember, created, doc);
        linearTool->trackPayload(cursor, doc);
    }
    view->setFocus(Qt::OtherFocusReason);
    return true;
}

void ToolFollower::finishPlacementDuplicate()
{
    if (!duplicateTool)
        return;
    QPointer<Tool> carrier = duplicateTool;
    duplicateTool = nullptr;
    duplicateLinearTool = nullptr;
    disconnect(duplicateConnection);
    QPointer<ToolSet> returnSet = std::exchange(duplicateReturnSet, nullptr);
    QPointer<Tool> returnTool = std::exchange(duplicateReturnTool, nullptr);
    QTimer::singleShot(0, this, [this, carrier, returnSet, returnTool] {
        // The user picked another tool meanwhile: that choice stands.
        if (!carrier || port.designTool() != carrier.data())
            return;
        if (returnSet && returnTool) {
            // Chosen again while still active, the carrier would stay in its
            // copy mode: it is let go and taken up afresh.
            if (returnSet->activeTool() == returnTool.data())
                returnSet->setActiveTool(nullptr, nullptr);
            port.chooseTool(returnSet.data(), returnTool.data());
        } else
            port.selectTool();
    });
}

void ToolFollower::settle()
{
    discardGhost();
    if (duplicateLinearTool)
        duplicateLinearTool->discardPayload();
}

} // namespace VRO

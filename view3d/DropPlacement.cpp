/*
 * Shows a ghost under a library drag and turns the drop into document objects. Each entry point
 * first resolves the pick and cursor ray to one document point, so ghost and placed object agree
 * on where they land. Previewing keeps its payload, shapes and point in a shared drag state, which
 * the ghost drawing reads back; ending the drag clears that state and draws the ghost once more,
 * now empty. A commit ends the drag first, then tries a fixture, a plain symbol and a stored model
 * in that order, and a library row is passed on as a signal instead.
 */
#include "view3d/DropPlacement.h"

#include "view3d/PickService.h"
#include "view3d/Viewport3DDragGhost.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/DragDropLog.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

const QString kSurface = QStringLiteral("3d-viewport");

// Gives an empty string both for a null asset and for one without the attribute, so callers need a
// single isEmpty test to tell a fixture resource from a plain symbol.
QString archiveIdOf(const Asset *asset)
{
    const Attribute *a = asset ? asset->attributeByName(QStringLiteral("GdtfArchiveId")) : nullptr;
    return a ? a->toVariant().toString() : QString();
}

// Null covers an id that finds nothing and one that names an object of another type. In a commit
// that null is no failure yet: the same id is then tried as a stored model.
Asset *assetOf(Document *document, const QString &payload)
{
    return document ? qobject_cast<Asset *>(document->objectById(UniqueId::fromString(payload))) : nullptr;
}

QPointF planOf(const glm::dvec3 &p)
{
    return {p.x, p.y};
}

} // namespace

DropPlacement::DropPlacement(DropHost &host, const PickSource &source, const PickService &pick)
    : m_host(host)
    , m_source(source)
    , m_pick(pick)
    , m_state(std::make_unique<DragPlaceState>())
{
}

// Defaulted here and not in the header, where DragPlaceState is only declared: the unique_ptr
// needs the complete type to delete it.
DropPlacement::~DropPlacement() = default;

// The raw scenePos is used only when the ray cannot be converted. A ray that converts but enters
// nothing goes on to the ground below, even when hit is true.
glm::dvec3 DropPlacement::dropPoint(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                    const QVector3D &rayDir) const
{
    glm::dvec3 o, d;
    if (v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(),
                                 rayDir.y(), rayDir.z(), o, d)) {
        const PickService::RayEntry entry = m_pick.rayEntry(o, d, m_host.centrePixelSize(), {hit, scenePos, {}, {}});
        if (entry.entered)
            return entry.point;
    } else if (hit) {
        return m_source.docFromBaked(scenePos);
    }
    // Baked space has its height on y. From an origin at y = 5 with a direction of y = -0.5, t is
    // 5 / 0.5 = 10, and the point ten directions along the ray lies on y = 0.
    QVector3D baked = rayOrigin;
    // A nearly level ray would divide by almost zero and land absurdly far off, and a negative t
    // would lie behind the ray's start. Both keep the ray's origin.
    if (std::abs(rayDir.y()) > 1e-6) {
        const double t = -double(rayOrigin.y()) / double(rayDir.y());
        if (t > 0)
            baked = rayOrigin + float(t) * rayDir;
    }
    return m_source.docFromBaked(baked);
}

// Called again for each move of the drag. The shapes are built when the drag starts or its payload
// changes; otherwise just the point moves and the ghost is drawn anew.
void DropPlacement::preview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                            const QString &symbolId)
{
    Document *document = m_source.document();
    if (!document || symbolId.isEmpty()) {
        end();
        return;
    }
    DragPlaceState &state = *m_state;
    if (!state.dragActive || symbolId != state.dragSymbolId) {
        const Asset *asset = assetOf(document, symbolId);
        // An id that is no asset still starts a drag, with no flat entries to draw, and the next
        // moves do not look it up again.
        state.dragPreviewEntries = asset ? buildAssetPreviewEntries(asset) : QList<AssetPreviewEntry>();
        buildFixtureGhostMesh(symbolId);
        state.dragSymbolId = symbolId;
        state.dragActive = true;
        ++state.ghostBuilds;
    }
    state.dragDropPoint = dropPoint(hit, scenePos, rayOrigin, rayDir);
    updateGhost();
}

// May be called when no drag is live: it then returns before touching the ghost's geometry, so the
// calls from preview and commit need no test of their own.
void DropPlacement::end()
{
    DragPlaceState &state = *m_state;
    if (!state.dragActive)
        return;
    state.dragActive = false;
    state.dragPreviewEntries.clear();
    state.dragFixtureTriangles.clear();
    state.dragSymbolId = QString();
    // Must follow the clearing of dragActive, as it is this redraw that loads empty geometry and
    // takes the ghost off the screen.
    updateGhost();
}

void DropPlacement::commit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                           const QString &symbolId)
{
    const glm::dvec3 at = dropPoint(hit, scenePos, rayOrigin, rayDir);
    // Comes before the checks below, so that a refused drop does not leave its ghost standing.
    end();
    DragDropLog::dropBegin(kSurface, QStringLiteral("symbol (kSymbolMimeType)"), planOf(at));
    Document *document = m_source.document();
    DocumentAssetStore *store = m_host.assetStore();
    if (!document) {
        DragDropLog::dropReject(kSurface, QStringLiteral("symbol"), QStringLiteral("no active document"));
        return;
    }
    if (symbolId.isEmpty()) {
        DragDropLog::dropReject(kSurface, QStringLiteral("symbol"), QStringLiteral("empty symbol id"));
        return;
    }
    // Put on a locked layer, the object could be neither edited nor deleted.
    if (const QString refusal = lockedActiveLayerRefusal(*document); !refusal.isEmpty()) {
        DragDropLog::dropReject(kSurface, QStringLiteral("symbol"),
                                QStringLiteral("the active design layer is locked"));
        Q_EMIT dropFailed(refusal);
        return;
    }
    Asset *asset = assetOf(document, symbolId);
    const QString archiveId = archiveIdOf(asset);
    // An asset with an archive id but no store to read it from falls through to the plain symbol
    // below, which logs a warning for it.
    if (asset && store && !archiveId.isEmpty()) {
        // A fixture build may parse and convert meshes: not inside the drop.
        QTimer::singleShot(0, this, [this, guardedAsset = QPointer<Asset>(asset),
                                     guardedDoc = QPointer<Document>(document), at, symbolId] {
            // Document and store are asked for again, since either may have changed between the
            // drop and this call. The guarded pointers turn null if their objects are deleted, and
            // a view that has moved to another document places nothing.
            Document *document = m_source.document();
            DocumentAssetStore *store = m_host.assetStore();
            if (!guardedAsset || !guardedDoc || guardedDoc != document || !store)
                return;
            // Override cursors stack, so this one needs its restore on both the commit and the
            // rollback path; a return added in between would leave the wait cursor on.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            document->openTransaction(tr("Place Fixture"));
            LightingDevice *fixture = GdtfLibraryImporter::placeFixtureHanging(document, guardedAsset, at, store);
            // A build that made nothing usable leaves nothing half-made behind.
            if (fixture)
                document->commitTransaction();
            else
                document->rollbackTransaction();
            QApplication::restoreOverrideCursor();
            if (fixture) {
                DragDropLog::placement(kSurface, QStringLiteral("gdtf-fixture"), QStringLiteral("resource ") + symbolId);
            } else {
                DragDropLog::dropReject(kSurface, QStringLiteral("gdtf-fixture"),
                                        QStringLiteral("placeFixtureFromResource returned null (missing/invalid "
                                                       ".gdtf archive) \u2014 NOTHING placed"));
                Q_EMIT dropFailed(GdtfLibraryImporter::missingSourceNote(guardedAsset->name()));
            }
            DragDropLog::createdOne(QStringLiteral("gdtf-fixture"), fixture);
            if (fixture && m_droppedNotice)
                m_droppedNotice(fixture);
        });
        return;
    }
    if (asset) {
        document->openTransaction(tr("Place Asset"));
        // Added inside the transaction, so creation, location and link are committed as one step.
        auto *actor = document->addObject<Actor>();
        actor->setLocation(at);
        actor->assetDef().setLink(asset);
        document->commitTransaction();
        DragDropLog::placement(kSurface, QStringLiteral("symbol-actor"),
                               archiveId.isEmpty() ? QString()
                                                   : QStringLiteral("WARNING: GDTF resource but no asset store"));
        DragDropLog::createdOne(QStringLiteral("symbol-actor"), actor);
        if (m_droppedNotice)
            m_droppedNotice(actor);
        return;
    }
    // The id may name a model in the store with no Asset object of its own. Such a model is placed
    // by plan position alone: the height of the drop point is not passed on.
    if (store) {
        const QString format = Model3DImporter::storedModelFormat(store, symbolId);
        if (!format.isEmpty()
            && Model3DImporter::placeStoredModel(document, store, symbolId, format, planOf(at), QString(), 1.0).ok) {
            DragDropLog::placement(kSurface, QStringLiteral("3d-model-blob"), QStringLiteral("asset ") + symbolId);
            return;
        }
    }
    // Reached when there is no store, when the store knows no format for the id, or when placing
    // the model failed.
    DragDropLog::dropReject(kSurface, QStringLiteral("symbol"),
                            QStringLiteral("symbol id ") + symbolId
                                + QStringLiteral(" does not resolve to a live Asset"));
    Q_EMIT dropFailed(tr("Couldn't add the dragged item to the scene \u2014 it no longer refers to a valid asset in "
                         "this document. Try dragging it again from the Library."));
}

// Nothing is placed here: the item may still have to be imported, so the signal carries source,
// item and plan point to whoever listens.
void DropPlacement::placeLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                     const QVector3D &rayDir, const QString &payload)
{
    const glm::dvec3 at = dropPoint(hit, scenePos, rayOrigin, rayDir);
    end();
    DragDropLog::dropBegin(kSurface, QStringLiteral("place (kLibraryPlaceMime)"), planOf(at));
    // With "lib\nitem" the cut is 3: the source is left(3), "lib", and the item mid(4), "item". A
    // cut of -1 means no separator and 0 an empty source, and both are refused. Further line
    // breaks stay in the item.
    const qsizetype cut = payload.indexOf(QLatin1Char('\n'));
    if (cut <= 0) {
        DragDropLog::dropReject(kSurface, QStringLiteral("place"),
                                QStringLiteral("malformed payload (no '\\n' separator): ") + payload);
        return;
    }
    DragDropLog::placement(kSurface, QStringLiteral("import-and-place"),
                           QStringLiteral("\u2192 LibraryPanel::placeItemAt (see panel logs)"));
    Q_EMIT libraryItemPlaceRequested(payload.left(cut), payload.mid(cut + 1), planOf(at));
}

// The two geometries are looked up again on each call until both are found, as a drag may come
// before the scene has them. Both are loaded every time, so whatever is not appended below
// disappears.
void DropPlacement::updateGhost()
{
    DragPlaceState &state = *m_state;
    if (!state.ghostFill || !state.ghostLine) {
        state.ghostFill = m_host.sceneGeometry(QStringLiteral("geomDragGhostFill"));
        state.ghostLine = m_host.sceneGeometry(QStringLiteral("geomDragGhost"));
    }
    const QPointF bakeOrigin = m_host.bakeOrigin();
    v3d_detail::Accum fill;
    v3d_detail::Accum lines;
    if (state.dragActive && !state.dragFixtureTriangles.isEmpty())
        v3d_detail::appendFixtureGhost(fill, state.dragFixtureTriangles, state.dragDropPoint, bakeOrigin);
    else if (state.dragActive)
        v3d_detail::appendFlatGhost(fill, lines, state.dragPreviewEntries, state.dragDropPoint, bakeOrigin);
    v3d_detail::loadAccum(state.ghostFill, fill, false);
    v3d_detail::loadAccum(state.ghostLine, lines, true);
}

// Clears the old triangles before anything can return. A payload without an archive or a readable
// fixture thus leaves the list empty, which makes updateGhost draw the flat ghost.
void DropPlacement::buildFixtureGhostMesh(const QString &symbolId)
{
    DragPlaceState &state = *m_state;
    state.dragFixtureTriangles.clear();
    Document *document = m_source.document();
    DocumentAssetStore *store = m_host.assetStore();
    if (!document || !store)
        return;
    auto *asset = qobject_cast<Asset *>(document->objectById(UniqueId::fromString(symbolId)));
    const Attribute *archive = asset ? asset->attributeByName(QStringLiteral("GdtfArchiveId")) : nullptr;
    if (!archive || archive->toVariant().toString().isEmpty())
        return;
    // Without converting 3DS meshes: a ghost must not wait on a conversion.
    const GdtfLibraryImporter::FixturePtr fixture = GdtfLibraryImporter::resourceFixture(asset, store, false);
    if (fixture)
        state.dragFixtureTriangles = v3d_detail::fixtureGhostTriangles(*fixture);
}

} // namespace VRO

/*
 * Turns a drag over the 3D view into a ghost and a drop into a document object or a placement
 * request. Preview and both drop handlers take their point from resolveDropDoc, so the ghost and
 * the placed item follow the same rules. The ghost's state lives in one DragPlaceState, filled by
 * dragPlacePreview and emptied by dragPlaceEnd, which the drop handlers call before they can
 * reject anything. dragPlaceCommit tries a fixture, then a plain asset, then a stored model, and
 * reports a failure if none fits. A library payload is only split and passed on by signal.
 */
#include "view3d/Viewport3DDragGhost.h"

#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/DragDropLog.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/LightingDevice.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

const QString kSurface = QStringLiteral("3d-viewport");

// Gives an empty string for a null asset as well as for a missing attribute; dragPlaceCommit takes
// a non-empty result as the mark of a fixture.
QString archiveIdOf(const Asset *asset)
{
    const Attribute *a = asset ? asset->attributeByName(QStringLiteral("GdtfArchiveId")) : nullptr;
    return a ? a->toVariant().toString() : QString();
}

// Null covers a missing document, an id that finds nothing and an object of another type.
// dragPlaceCommit then goes on to try the id as a stored model.
Asset *assetOf(Document *document, const QString &payload)
{
    return document ? qobject_cast<Asset *>(document->objectById(UniqueId::fromString(payload))) : nullptr;
}

QPointF planOf(const glm::dvec3 &p)
{
    return {p.x, p.y};
}

} // namespace

const Viewport3D::DragPlaceState &Viewport3D::dragPlaceState() const
{
    return dragPlace();
}

Viewport3D::DragPlaceState &Viewport3D::dragPlace() const
{
    // Created on first use, even from const callers. The deleter travels with the pointer, so code
    // that destroys the member does not need the full definition of DragPlaceState.
    if (!m_dragPlace)
        m_dragPlace = {new DragPlaceState, [](DragPlaceState *state) { delete state; }};
    return *m_dragPlace;
}

// Tries the scene entry along the ray first, uses the reported hit only if the ray cannot be
// converted, and otherwise falls back to the baked plane y = 0. A usable ray that enters nothing
// therefore ends on that plane even when hit is true.
glm::dvec3 Viewport3D::resolveDropDoc(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir) const
{
    glm::dvec3 o, d;
    if (rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), o, d)) {
        // A drag carries no pixel size: the one a click at the view's
        // centre would have.
        const double wpp = 0.828 * distance() / std::max(height(), 1);
        if (const RayEntry entry = rayEntry(o, d, wpp, {hit, scenePos, {}, {}}); entry.entered)
            return entry.point;
    } else if (hit) {
        return docFromBakedPoint(scenePos);
    }
    QVector3D baked = rayOrigin;
    if (std::abs(rayDir.y()) > 1e-6) {
        // Solves origin.y + t * dir.y = 0: height 10 and dir.y -0.5 give t = 20. A ray parallel to
        // the plane, or one that meets it behind the origin, leaves the ray's origin as the
        // answer.
        const double t = -double(rayOrigin.y()) / double(rayDir.y());
        if (t > 0)
            baked = rayOrigin + float(t) * rayDir;
    }
    return docFromBakedPoint(baked);
}

void Viewport3D::dragPlacePreview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                  const QVector3D &rayDir, const QString &symbolId)
{
    if (!m_document || symbolId.isEmpty()) {
        dragPlaceEnd();
        return;
    }
    DragPlaceState &state = dragPlace();
    // The costly ghost build runs only when a drag starts or its symbol changes; further moves
    // update just the point. ghostBuilds counts these builds.
    if (!state.dragActive || symbolId != state.dragSymbolId) {
        const Asset *asset = assetOf(m_document, symbolId);
        state.dragPreviewEntries = asset ? buildAssetPreviewEntries(asset) : QList<AssetPreviewEntry>();
        buildFixtureGhostMesh(symbolId);
        state.dragSymbolId = symbolId;
        state.dragActive = true;
        ++state.ghostBuilds;
    }
    state.dragDropPoint = resolveDropDoc(hit, scenePos, rayOrigin, rayDir);
    updateDragGhost();
}

void Viewport3D::dragPlaceEnd()
{
    DragPlaceState &state = dragPlace();
    // Makes repeated calls harmless: a second one returns before touching the ghost. Clearing
    // dragActive also makes the next drag rebuild, even with the same symbol.
    if (!state.dragActive)
        return;
    state.dragActive = false;
    state.dragPreviewEntries.clear();
    state.dragFixtureTriangles.clear();
    state.dragSymbolId = QString();
    updateDragGhost();
}

void Viewport3D::dragPlaceCommit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                 const QVector3D &rayDir, const QString &symbolId)
{
    const glm::dvec3 at = resolveDropDoc(hit, scenePos, rayOrigin, rayDir);
    dragPlaceEnd();
    DragDropLog::dropBegin(kSurface, QStringLiteral("symbol (kSymbolMimeType)"), planOf(at));
    if (!m_document) {
        DragDropLog::dropReject(kSurface, QStringLiteral("symbol"), QStringLiteral("no active document"));
        return;
    }
    if (symbolId.isEmpty()) {
        DragDropLog::dropReject(kSurface, QStringLiteral("symbol"), QStringLiteral("empty symbol id"));
        return;
    }
    Asset *asset = assetOf(m_document, symbolId);
    const QString archiveId = archiveIdOf(asset);
    if (asset && m_assetStore && !archiveId.isEmpty()) {
        // A fixture build may parse and convert meshes: not inside the drop.
        QTimer::singleShot(0, this, [this, guardedAsset = QPointer<Asset>(asset),
                                     guardedDoc = QPointer<Document>(m_document), at, symbolId] {
            // The lambda runs after the drop has returned, when the asset or document may be gone,
            // which nulls the QPointers, or another document may be current. Passing this as the
            // timer's context drops the call if the viewport itself is destroyed.
            if (!guardedAsset || !guardedDoc || guardedDoc != m_document || !m_assetStore)
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_document->openTransaction(tr("Place Fixture"));
            LightingDevice *fixture = GdtfLibraryImporter::placeFixtureHanging(m_document, guardedAsset, at,
                                                                               m_assetStore);
            // A build that made nothing usable leaves nothing half-made behind.
            if (fixture)
                m_document->commitTransaction();
            else
                m_document->rollbackTransaction();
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
            if (fixture && droppedObjectNotice)
                droppedObjectNotice(fixture);
        });
        // The outcome is not known yet at this point; failure is signalled later, from the lambda.
        return;
    }
    if (asset) {
        // Creation, location and asset link share one transaction, so the actor is never committed
        // half set up.
        m_document->openTransaction(tr("Place Asset"));
        auto *actor = m_document->addObject<Actor>();
        actor->setLocation(at);
        actor->assetDef().setLink(asset);
        m_document->commitTransaction();
        // An archive id can only reach this branch when m_assetStore is null, since the fixture
        // branch above would otherwise have returned. Such an asset is still placed, as a plain
        // actor with a warning in the log.
        DragDropLog::placement(kSurface, QStringLiteral("symbol-actor"),
                               archiveId.isEmpty() ? QString()
                                                   : QStringLiteral("WARNING: GDTF resource but no asset store"));
        DragDropLog::createdOne(QStringLiteral("symbol-actor"), actor);
        if (droppedObjectNotice)
            droppedObjectNotice(actor);
        return;
    }
    if (m_assetStore) {
        const QString format = Model3DImporter::storedModelFormat(m_assetStore, symbolId);
        // An empty format skips the placement, and a placement that is not ok falls through to the
        // rejection below. Only the plan position is passed, so the height of the resolved point
        // is dropped.
        if (!format.isEmpty()
            && Model3DImporter::placeStoredModel(m_document, m_assetStore, symbolId, format, planOf(at), QString(), 1.0)
                   .ok) {
            DragDropLog::placement(kSurface, QStringLiteral("3d-model-blob"), QStringLiteral("asset ") + symbolId);
            return;
        }
    }
    DragDropLog::dropReject(kSurface, QStringLiteral("symbol"),
                            QStringLiteral("symbol id ") + symbolId
                                + QStringLiteral(" does not resolve to a live Asset"));
    Q_EMIT dropFailed(tr("Couldn't add the dragged item to the scene \u2014 it no longer refers to a valid asset in "
                         "this document. Try dragging it again from the Library."));
}

void Viewport3D::dragPlaceLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, const QString &payload)
{
    const glm::dvec3 at = resolveDropDoc(hit, scenePos, rayOrigin, rayDir);
    dragPlaceEnd();
    DragDropLog::dropBegin(kSurface, QStringLiteral("place (kLibraryPlaceMime)"), planOf(at));
    const qsizetype cut = payload.indexOf(QLatin1Char('\n'));
    // Rejects both a missing separator (-1) and an empty first part (0). Only the first newline
    // splits: "a\nb\nc" becomes "a" and "b\nc", and an empty second part is let through.
    if (cut <= 0) {
        DragDropLog::dropReject(kSurface, QStringLiteral("place"),
                                QStringLiteral("malformed payload (no '\\n' separator): ") + payload);
        return;
    }
    DragDropLog::placement(kSurface, QStringLiteral("import-and-place"),
                           QStringLiteral("\u2192 LibraryPanel::placeItemAt (see panel logs)"));
    Q_EMIT libraryItemPlaceRequested(payload.left(cut), payload.mid(cut + 1), planOf(at));
}

} // namespace VRO

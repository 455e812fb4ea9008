#include "canvas/Canvas2DView.h"
#include "canvas/CanvasParts.h"

#include "canvas/CanvasNewObjects.h"
#include "exchange/import/DragDropLog.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/LightingDevice.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

namespace VRO {

namespace {

const QString kSymbolMimeType = QStringLiteral("application/x-vro-symbol-id");
const QString kLibraryPlaceMime = QStringLiteral("application/x-vro-library-place");
const QString kLibraryPreviewMime = QStringLiteral("application/x-vro-library-preview");
const QString kTitleBlockLayoutMime = QStringLiteral("application/x-vro-title-block-layout");
const QString kAssetMimeType = QStringLiteral("application/x-vro-asset-id");
const QString kSurface = QStringLiteral("2d-canvas");

QString textOf(const DocumentObject *object, const char *name)
{
    const Attribute *a = object ? object->attributeByName(QString::fromLatin1(name)) : nullptr;
    return a ? a->toVariant().toString() : QString();
}

// The source and item ids of a library payload: "source\nitem", with a
// non-empty source.
bool splitLibraryPayload(const QString &payload, QString *source, QString *item)
{
    const qsizetype cut = payload.indexOf(QLatin1Char('\n'));
    if (cut <= 0)
        return false;
    *source = payload.left(cut);
    *item = payload.mid(cut + 1);
    return true;
}

} // namespace

CanvasDragGhost &Canvas2DView::dragGhost()
{
    return parts->dragGhost;
}

void Canvas2DView::showSymbolGhost(const QString &symbolId, const QPointF &position)
{
    if (!document || symbolId.isEmpty())
        return clearDragGhost();
    parts->dragGhost.showSymbol(document, symbolId, camera.screenToWorld(position));
    update();
}

void Canvas2DView::showSerializedGhost(const QByteArray &bytes, const QPointF &position)
{
    if (bytes.isEmpty())
        return clearDragGhost();
    parts->dragGhost.showSerialized(bytes, camera.screenToWorld(position));
    update();
}

void Canvas2DView::clearDragGhost()
{
    if (parts->dragGhost.clear())
        update();
}

void Canvas2DView::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (DragDropLog::enabled()) {
        QStringList payloads;
        if (data->hasFormat(kSymbolMimeType))
            payloads << QStringLiteral("symbol");
        if (data->hasFormat(kLibraryPlaceMime))
            payloads << QStringLiteral("place");
        if (data->hasFormat(kLibraryPreviewMime))
            payloads << QStringLiteral("preview-ghost");
        if (data->hasFormat(kAssetMimeType))
            payloads << QStringLiteral("texture");
        DragDropLog::note(QStringLiteral("dragEnter %1 doc=%2 payloads=[%3]")
                              .arg(paperworkMode ? QStringLiteral("2d-canvas(paper)") : kSurface,
                                   document ? QStringLiteral("yes") : QStringLiteral("NULL"),
                                   payloads.isEmpty() ? QStringLiteral("none \u2014 passed through")
                                                      : payloads.join(QLatin1Char(','))));
    }
    if (document && data->hasFormat(kSymbolMimeType)) {
        showSymbolGhost(QString::fromUtf8(data->data(kSymbolMimeType)), event->position());
        event->acceptProposedAction();
    } else if (data->hasFormat(kLibraryPlaceMime)) {
        if (data->hasFormat(kLibraryPreviewMime))
            showSerializedGhost(data->data(kLibraryPreviewMime), event->position());
        event->acceptProposedAction();
    } else if (document && data->hasFormat(kTitleBlockLayoutMime)) {
        event->acceptProposedAction();
    } else if (data->hasFormat(kAssetMimeType)) {
        event->acceptProposedAction();
    } else {
        QRhiWidget::dragEnterEvent(event);
    }
}

void Canvas2DView::dragMoveEvent(QDragMoveEvent *event)
{
    const QMimeData *data = event->mimeData();
    if (document && data->hasFormat(kSymbolMimeType)) {
        showSymbolGhost(QString::fromUtf8(data->data(kSymbolMimeType)), event->position());
        event->acceptProposedAction();
    } else if (data->hasFormat(kLibraryPlaceMime)) {
        if (data->hasFormat(kLibraryPreviewMime))
            showSerializedGhost(data->data(kLibraryPreviewMime), event->position());
        event->acceptProposedAction();
    } else if (!document) {
        event->ignore();
    } else if (data->hasFormat(kTitleBlockLayoutMime)) {
        event->acceptProposedAction();
    } else if (data->hasFormat(kAssetMimeType) && fillTargetAt(camera.screenToWorld(event->position()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void Canvas2DView::dragLeaveEvent(QDragLeaveEvent *event)
{
    clearDragGhost();
    QRhiWidget::dragLeaveEvent(event);
}

void Canvas2DView::dropEvent(QDropEvent *event)
{
    clearDragGhost();
    const QMimeData *data = event->mimeData();
    const QPointF world = camera.screenToWorld(event->position());

    if (document && data->hasFormat(kSymbolMimeType)) {
        const QString id = QString::fromUtf8(data->data(kSymbolMimeType));
        DragDropLog::dropBegin(kSurface, QStringLiteral("symbol (kSymbolMimeType)"), world);
        auto *asset = qobject_cast<Asset *>(document->objectById(UniqueId::fromString(id)));
        const QString archiveId = textOf(asset, "GdtfArchiveId");
        if (asset && assetStore && !archiveId.isEmpty()) {
            event->acceptProposedAction();
            QTimer::singleShot(0, this, [this, guardedAsset = QPointer<Asset>(asset),
                                         guardedDoc = QPointer<Document>(document), world, id] {
                if (!guardedAsset || !guardedDoc || guardedDoc != document || !assetStore)
                    return;
                QApplication::setOverrideCursor(Qt::WaitCursor);
                document->openTransaction(tr("Place Fixture"));
                bool cutShort = false;
                SceneObject *fixture = GdtfLibraryImporter::placeFixtureHanging(
                    document, guardedAsset, glm::dvec3(world.x(), world.y(), 0.0), assetStore, &cutShort);
                document->commitTransaction();
                QApplication::restoreOverrideCursor();
                if (fixture) {
                    DragDropLog::placement(kSurface, QStringLiteral("gdtf-fixture"), QStringLiteral("resource ") + id);
                    if (cutShort)
                        Q_EMIT dropFailed(GdtfLibraryImporter::cutShortNote(guardedAsset->name()));
                } else {
                    DragDropLog::dropReject(
                        kSurface, QStringLiteral("gdtf-fixture"),
                        QStringLiteral("placeFixtureFromResource returned null (missing/invalid .gdtf archive blob, "
                                       "or buildFixtureInDocument failed) \u2014 NOTHING placed"));
                    Q_EMIT dropFailed(GdtfLibraryImporter::missingSourceNote(guardedAsset->name()));
                }
                DragDropLog::createdOne(QStringLiteral("gdtf-fixture"), fixture);
                if (fixture)
                    warnIfFilteredByObjectType(fixture);
            });
            return;
        }
        if (GdtfLibraryImporter::isUnstoredResource(asset)) {
            DragDropLog::dropReject(kSurface, QStringLiteral("gdtf-fixture"),
                                    QStringLiteral("fixture type imported before the first save, no archive"));
            Q_EMIT dropFailed(GdtfLibraryImporter::unstoredSourceNote(asset->name()));
            event->acceptProposedAction();
            return;
        }
        if (asset) {
            document->openTransaction(tr("Place Asset"));
            Actor *actor = createInActiveContainer<Actor>(document);
            organiseNewObject(document, actor, nullptr);
            actor->setLocation({world.x(), world.y(), 0.0});
            actor->assetDef().setLink(asset);
            document->commitTransaction();
            DragDropLog::placement(kSurface, QStringLiteral("symbol-actor"),
                                   archiveId.isEmpty() ? QString()
                                                       : QStringLiteral("WARNING: GDTF resource but no asset store "
                                                                        "\u2014 placed a flat Actor, not a fixture"));
            DragDropLog::createdOne(QStringLiteral("symbol-actor"), actor);
            warnIfFilteredByObjectType(actor);
            event->acceptProposedAction();
            return;
        }
        // Not a symbol of the document: the id may name a stored 3D model.
        if (assetStore) {
            const QString format = Model3DImporter::storedModelFormat(assetStore, id);
            if (!format.isEmpty()) {
                const Model3DImporter::Result placed =
                    Model3DImporter::placeStoredModel(document, assetStore, id, format, world, QString(), 1.0);
                if (placed.ok) {
                    DragDropLog::placement(kSurface, QStringLiteral("3d-model-blob"), QStringLiteral("asset ") + id);
                    event->acceptProposedAction();
                    return;
                }
            }
        }
        DragDropLog::dropReject(kSurface, QStringLiteral("symbol"),
                                QStringLiteral("symbol id ") + id
                                    + QStringLiteral(" does not resolve to a live Asset (objectById returned null / "
                                                     "wrong type)"));
        Q_EMIT dropFailed(tr("Couldn't add the dragged item to the scene \u2014 it no longer refers to a valid asset "
                             "in this document. Try dragging it again from the Library."));
        event->ignore();
        return;
    }

    if (document && data->hasFormat(kTitleBlockLayoutMime)) {
        const QString payload = QString::fromUtf8(data->data(kTitleBlockLayoutMime));
        if (!paperworkMode) {
            DragDropLog::dropReject(kSurface, QStringLiteral("title-block"), QStringLiteral("dropped outside Paperwork"));
            Q_EMIT dropFailed(tr("Title blocks go on sheets \u2014 switch to Paperwork and drop it onto a sheet."));
            event->ignore();
            return;
        }
        QString source;
        QString item;
        if (splitLibraryPayload(payload, &source, &item)) {
            DragDropLog::note(QStringLiteral("drop title-block layout \u2192 active sheet"));
            Q_EMIT titleBlockLayoutDropRequested(source, item);
            event->setDropAction(event->proposedAction());
            event->accept();
        } else {
            event->ignore();
        }
        return;
    }

    if (document && data->hasFormat(kLibraryPlaceMime)) {
        const QString payload = QString::fromUtf8(data->data(kLibraryPlaceMime));
        QString source;
        QString item;
        if (splitLibraryPayload(payload, &source, &item)) {
            DragDropLog::dropBegin(kSurface, QStringLiteral("place (kLibraryPlaceMime)"), world);
            DragDropLog::placement(kSurface, QStringLiteral("import-and-place"),
                                   QStringLiteral("\u2192 LibraryPanel::placeItemAt (see panel logs)"));
            Q_EMIT libraryItemPlaceRequested(source, item, world);
            event->acceptProposedAction();
        } else {
            DragDropLog::dropReject(kSurface, QStringLiteral("place"),
                                    QStringLiteral("malformed payload (no '\\n' separator): ") + payload);
            Q_EMIT dropFailed(tr("Couldn't add the dragged library item to the scene \u2014 the drag data was "
                                 "malformed. Try dragging it again from the Library."));
            event->ignore();
        }
        return;
    }

    if (document && data->hasFormat(kAssetMimeType)) {
        const QString id = QString::fromUtf8(data->data(kAssetMimeType));
        DragDropLog::dropBegin(kSurface, QStringLiteral("texture (kAssetMimeType)"), world);
        SceneObject2D *target = fillTargetAt(world);
        if (target && !id.isEmpty()) {
            if (assetStore && !assetStore->asset<ImageAsset>(id)) {
                DragDropLog::dropReject(kSurface, QStringLiteral("texture"),
                                        QStringLiteral("asset ") + id
                                            + QStringLiteral(" is not an ImageAsset in the store (can't be used as "
                                                             "a texture fill)"));
                Q_EMIT dropFailed(
                    tr("Couldn't apply the dragged image as a fill \u2014 its image data is missing from this document."));
                event->ignore();
                return;
            }
            document->openTransaction(tr("Apply Texture Fill"));
            target->appearance().fillType.setValue(Appearance2D::Texture);
            target->appearance().fillTextureId.setValue(id);
            document->commitTransaction();
            DragDropLog::placement(kSurface, QStringLiteral("texture-fill"),
                                   QStringLiteral("asset ") + id + QStringLiteral(" \u2192 object ")
                                       + target->id().toString());
            event->acceptProposedAction();
            return;
        }
        DragDropLog::dropReject(kSurface, QStringLiteral("texture"),
                                id.isEmpty() ? QStringLiteral("empty asset id")
                                             : QStringLiteral("no fillable closed 2D shape under the cursor"));
        event->ignore();
        return;
    }

    if (!document && data->hasFormat(kAssetMimeType))
        DragDropLog::dropReject(kSurface, QStringLiteral("texture"), QStringLiteral("no active document"));
    QRhiWidget::dropEvent(event);
}

} // namespace VRO

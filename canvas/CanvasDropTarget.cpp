/*
 * Answers drags over the 2D canvas and carries out the drop. Entering and moving share
 * showGhost(), which draws the preview through the host; dropping clears that ghost and then tests
 * the payload formats in a fixed order: symbol, title block, library item, texture. Symbols and
 * textures are applied to the document here, while title blocks and library items are handed to
 * the host. The document and the store are asked of the host anew in each handler, because the
 * drawing shown can change between events.
 */
#include "canvas/CanvasDropTarget.h"

#include "canvas/CanvasNewObjects.h"
#include "exchange/gdtf/GdtfLibraryImporter.h"
#include "exchange/import/DragDropLog.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/LockedActiveLayer.h"
#include "scene/data/rig/Actor.h"
#include "scene/data/rig/LightingDevice.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace VRO {

namespace {

// Formats are matched by these exact strings, so a drag source has to set the same ones. The last
// constant is no format but the surface name written to the drag log.
const QString kSymbolMimeType = QStringLiteral("application/x-vro-symbol-id");
const QString kLibraryPlaceMime = QStringLiteral("application/x-vro-library-place");
const QString kLibraryPreviewMime = QStringLiteral("application/x-vro-library-preview");
const QString kTitleBlockLayoutMime = QStringLiteral("application/x-vro-title-block-layout");
const QString kAssetMimeType = QStringLiteral("application/x-vro-asset-id");
const QString kSurface = QStringLiteral("2d-canvas");

// A null object or a missing attribute gives an empty string, so dropSymbol() can ask before it
// knows whether the id resolved.
QString textOf(const DocumentObject *object, const char *name)
{
    const Attribute *a = object ? object->attributeByName(QString::fromLatin1(name)) : nullptr;
    return a ? a->toVariant().toString() : QString();
}

} // namespace

// Splits at the first newline only; any later one stays in the item. The outputs are written only
// on success.
bool CanvasDropTarget::splitLibraryPayload(const QString &payload, QString *source, QString *item)
{
    const qsizetype cut = payload.indexOf(QLatin1Char('\n'));
    // Refuses both a missing separator (-1) and an empty source (0). "lib\nspot" gives "lib" and
    // "spot", "\nspot" is refused, and "lib\n" passes with an empty item.
    if (cut <= 0)
        return false;
    *source = payload.left(cut);
    *item = payload.mid(cut + 1);
    return true;
}

// True means the payload is one that can be placed, not that a ghost is drawn: a library item
// without preview data is still accepted. A symbol counts only with a document, which its id is
// looked up in.
bool CanvasDropTarget::showGhost(const QMimeData &data, const QPointF &widgetPos, const Document *document)
{
    if (document && data.hasFormat(kSymbolMimeType)) {
        host.showSymbolGhost(QString::fromUtf8(data.data(kSymbolMimeType)), widgetPos);
        return true;
    }
    if (data.hasFormat(kLibraryPlaceMime)) {
        if (data.hasFormat(kLibraryPreviewMime))
            host.showSerializedGhost(data.data(kLibraryPreviewMime), widgetPos);
        return true;
    }
    return false;
}

CanvasDropTarget::Answer CanvasDropTarget::enter(const QMimeData &data, const QPointF &widgetPos)
{
    Document *document = host.document();
    // The list of payloads serves the log alone, so it is not put together while logging is off.
    if (DragDropLog::enabled()) {
        QStringList payloads;
        if (data.hasFormat(kSymbolMimeType))
            payloads << QStringLiteral("symbol");
        if (data.hasFormat(kLibraryPlaceMime))
            payloads << QStringLiteral("place");
        if (data.hasFormat(kLibraryPreviewMime))
            payloads << QStringLiteral("preview-ghost");
        if (data.hasFormat(kAssetMimeType))
            payloads << QStringLiteral("texture");
        DragDropLog::note(QStringLiteral("dragEnter %1 doc=%2 payloads=[%3]")
                              .arg(host.paperwork() ? QStringLiteral("2d-canvas(paper)") : kSurface,
                                   document ? QStringLiteral("yes") : QStringLiteral("NULL"),
                                   payloads.isEmpty() ? QStringLiteral("none \u2014 passed through")
                                                      : payloads.join(QLatin1Char(','))));
    }
    if (showGhost(data, widgetPos, document))
        return Answer::Accept;
    if (document && data.hasFormat(kTitleBlockLayoutMime))
        return Answer::Accept;
    // Taken without looking for a shape under the pointer: Qt sends no drag moves to a widget that
    // refused the enter, and move() makes that test as the pointer travels.
    if (data.hasFormat(kAssetMimeType))
        return Answer::Accept;
    return Answer::PassOn;
}

// Asked again at each pointer position, so the answer for a texture can change on the way: Accept
// over a shape that can be filled, Ignore beside it.
CanvasDropTarget::Answer CanvasDropTarget::move(const QMimeData &data, const QPointF &widgetPos)
{
    Document *document = host.document();
    if (showGhost(data, widgetPos, document))
        return Answer::Accept;
    if (!document)
        return Answer::Ignore;
    if (data.hasFormat(kTitleBlockLayoutMime))
        return Answer::Accept;
    if (data.hasFormat(kAssetMimeType) && host.fillTargetAt(host.toWorld(widgetPos)))
        return Answer::Accept;
    return Answer::Ignore;
}

void CanvasDropTarget::leave()
{
    host.clearGhost();
}

// Tries the id as a fixture type with a stored archive, then as a fixture type without one, then
// as a plain asset, and last as a stored 3D model. The document is used unchecked, so the caller
// must have made sure there is one, as drop() does.
CanvasDropTarget::Answer CanvasDropTarget::dropSymbol(const QString &id, const QPointF &world)
{
    Document *document = host.document();
    DocumentAssetStore *assetStore = host.assetStore();
    DragDropLog::dropBegin(kSurface, QStringLiteral("symbol (kSymbolMimeType)"), world);
    auto *asset = qobject_cast<Asset *>(document->objectById(UniqueId::fromString(id)));
    const QString archiveId = textOf(asset, "GdtfArchiveId");
    // A fixture needs both the archive id and a store to read it from. With an id but no store the
    // asset can still end as a flat actor further down, which the log then marks with a warning.
    if (asset && assetStore && !archiveId.isEmpty()) {
        // The zero timer lets the drop event return before the fixture is built. Accept is
        // therefore answered before the outcome is known, and a failure reaches the user through
        // dropFailed(). Destroying the context object cancels the call.
        QTimer::singleShot(0, context, [this, guardedAsset = QPointer<Asset>(asset),
                                        guardedDoc = QPointer<Document>(document), world, id] {
            Document *shown = host.document();
            DocumentAssetStore *store = host.assetStore();
            // The asset or the document may be gone by the time this runs, or another drawing may
            // be shown; a drop made in one drawing must not place anything in the next.
            if (!guardedAsset || !guardedDoc || guardedDoc != shown || !store)
                return;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            shown->openTransaction(tr("Place Fixture"));
            bool cutShort = false;
            SceneObject *fixture = GdtfLibraryImporter::placeFixtureHanging(
                shown, guardedAsset, glm::dvec3(world.x(), world.y(), 0.0), store, &cutShort);
            // Committed before the result is looked at, so the transaction is closed and the wait
            // cursor taken back also when no fixture came of it.
            shown->commitTransaction();
            QApplication::restoreOverrideCursor();
            if (fixture) {
                DragDropLog::placement(kSurface, QStringLiteral("gdtf-fixture"), QStringLiteral("resource ") + id);
                // A fixture cut short stays placed; the note comes in addition to it.
                if (cutShort)
                    host.dropFailed(GdtfLibraryImporter::cutShortNote(guardedAsset->name()));
            } else {
                DragDropLog::dropReject(
                    kSurface, QStringLiteral("gdtf-fixture"),
                    QStringLiteral("placeFixtureFromResource returned null (missing/invalid .gdtf archive blob, "
                                   "or buildFixtureInDocument failed) \u2014 NOTHING placed"));
                host.dropFailed(GdtfLibraryImporter::missingSourceNote(guardedAsset->name()));
            }
            DragDropLog::createdOne(QStringLiteral("gdtf-fixture"), fixture);
            // Told last, after the commit, and only for a fixture that exists.
            if (fixture)
                host.placed(fixture);
        });
        return Answer::Accept;
    }
    if (GdtfLibraryImporter::isUnstoredResource(asset)) {
        DragDropLog::dropReject(kSurface, QStringLiteral("gdtf-fixture"),
                                QStringLiteral("fixture type imported before the first save, no archive"));
        // Nothing is placed, yet the answer is Accept: the payload was recognised and the host is
        // given the reason.
        host.dropFailed(GdtfLibraryImporter::unstoredSourceNote(asset->name()));
        return Answer::Accept;
    }
    if (asset) {
        // Creating, organising, positioning and linking the actor share one transaction, so it is
        // not committed before it has its asset. The drop gives only x and y; the height is set to
        // 0.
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
        host.placed(actor);
        return Answer::Accept;
    }
    // Not a symbol of the document: the id may name a stored 3D model.
    if (assetStore) {
        // An empty format means the store holds no model under this id.
        const QString format = Model3DImporter::storedModelFormat(assetStore, id);
        if (!format.isEmpty()) {
            const Model3DImporter::Result placed =
                Model3DImporter::placeStoredModel(document, assetStore, id, format, world, QString(), 1.0);
            // A model that could not be placed falls through to the refusal below, just as an
            // unknown id does.
            if (placed.ok) {
                DragDropLog::placement(kSurface, QStringLiteral("3d-model-blob"), QStringLiteral("asset ") + id);
                return Answer::Accept;
            }
        }
    }
    DragDropLog::dropReject(kSurface, QStringLiteral("symbol"),
                            QStringLiteral("symbol id ") + id
                                + QStringLiteral(" does not resolve to a live Asset (objectById returned null / "
                                                 "wrong type)"));
    host.dropFailed(tr("Couldn't add the dragged item to the scene \u2014 it no longer refers to a valid asset "
                       "in this document. Try dragging it again from the Library."));
    return Answer::Ignore;
}

CanvasDropTarget::Answer CanvasDropTarget::drop(const QMimeData &data, const QPointF &widgetPos)
{
    // Done before any branch, so that none of the returns below leaves the ghost on the canvas.
    host.clearGhost();
    Document *document = host.document();
    const QPointF world = host.toWorld(widgetPos);

    // Said before anything is made: an object on a locked layer could be
    // neither edited nor deleted.
    if (document && (data.hasFormat(kSymbolMimeType) || data.hasFormat(kLibraryPlaceMime)))
        if (const QString refusal = lockedActiveLayerRefusal(*document); !refusal.isEmpty()) {
            // Only symbols and library items are held to this test; title blocks and textures go
            // on to their own branches.
            DragDropLog::dropReject(kSurface, QStringLiteral("place"), QStringLiteral("active design layer locked"));
            host.dropFailed(refusal);
            return Answer::Ignore;
        }
    // The first matching format wins: data carrying both a symbol and a library item is dropped as
    // the symbol.
    if (document && data.hasFormat(kSymbolMimeType))
        return dropSymbol(QString::fromUtf8(data.data(kSymbolMimeType)), world);

    if (document && data.hasFormat(kTitleBlockLayoutMime)) {
        const QString payload = QString::fromUtf8(data.data(kTitleBlockLayoutMime));
        // Tested before the payload is split, so a drop on the wrong kind of canvas is explained
        // even if its data is malformed.
        if (!host.paperwork()) {
            DragDropLog::dropReject(kSurface, QStringLiteral("title-block"), QStringLiteral("dropped outside Paperwork"));
            host.dropFailed(tr("Title blocks go on sheets \u2014 switch to Paperwork and drop it onto a sheet."));
            return Answer::Ignore;
        }
        QString source;
        QString item;
        if (!splitLibraryPayload(payload, &source, &item))
            return Answer::Ignore;
        DragDropLog::note(QStringLiteral("drop title-block layout \u2192 active sheet"));
        host.dropTitleBlockLayout(source, item);
        return Answer::Accept;
    }

    if (document && data.hasFormat(kLibraryPlaceMime)) {
        const QString payload = QString::fromUtf8(data.data(kLibraryPlaceMime));
        QString source;
        QString item;
        if (splitLibraryPayload(payload, &source, &item)) {
            DragDropLog::dropBegin(kSurface, QStringLiteral("place (kLibraryPlaceMime)"), world);
            DragDropLog::placement(kSurface, QStringLiteral("import-and-place"),
                                   QStringLiteral("\u2192 LibraryPanel::placeItemAt (see panel logs)"));
            // Importing and placing are the host's work; Accept here says that the item was handed
            // over, not that it has been placed.
            host.placeLibraryItem(source, item, world);
            return Answer::Accept;
        }
        DragDropLog::dropReject(kSurface, QStringLiteral("place"),
                                QStringLiteral("malformed payload (no '\\n' separator): ") + payload);
        host.dropFailed(tr("Couldn't add the dragged library item to the scene \u2014 the drag data was "
                           "malformed. Try dragging it again from the Library."));
        return Answer::Ignore;
    }

    if (document && data.hasFormat(kAssetMimeType)) {
        const QString id = QString::fromUtf8(data.data(kAssetMimeType));
        DragDropLog::dropBegin(kSurface, QStringLiteral("texture (kAssetMimeType)"), world);
        SceneObject2D *target = host.fillTargetAt(world);
        if (target && !id.isEmpty()) {
            DocumentAssetStore *assetStore = host.assetStore();
            // Checked before the transaction opens, so a refused image leaves the shape's present
            // fill as it was.
            if (assetStore && !assetStore->asset<ImageAsset>(id)) {
                DragDropLog::dropReject(kSurface, QStringLiteral("texture"),
                                        QStringLiteral("asset ") + id
                                            + QStringLiteral(" is not an ImageAsset in the store (can't be used as "
                                                             "a texture fill)"));
                host.dropFailed(
                    tr("Couldn't apply the dragged image as a fill \u2014 its image data is missing from this document."));
                return Answer::Ignore;
            }
            // The fill type and the texture id change in one transaction, so the shape is not
            // committed as textured without its new image id.
            document->openTransaction(tr("Apply Texture Fill"));
            target->appearance().fillType.setValue(Appearance2D::Texture);
            target->appearance().fillTextureId.setValue(id);
            document->commitTransaction();
            DragDropLog::placement(kSurface, QStringLiteral("texture-fill"),
                                   QStringLiteral("asset ") + id + QStringLiteral(" \u2192 object ")
                                       + target->id().toString());
            return Answer::Accept;
        }
        // An empty id is named first, even when there was no shape under the pointer either.
        DragDropLog::dropReject(kSurface, QStringLiteral("texture"),
                                id.isEmpty() ? QStringLiteral("empty asset id")
                                             : QStringLiteral("no fillable closed 2D shape under the cursor"));
        return Answer::Ignore;
    }

    // Without a document each branch above is skipped and the drop is passed on; a texture is the
    // one payload whose loss is logged here.
    if (!document && data.hasFormat(kAssetMimeType))
        DragDropLog::dropReject(kSurface, QStringLiteral("texture"), QStringLiteral("no active document"));
    return Answer::PassOn;
}

} // namespace VRO

/*
 * Runs crop and camera edits as begin and finish pairs, holding the viewport by id and looking it
 * up again for a crop, so one deleted meanwhile is simply not found. The two treat the document
 * differently: a crop opens a step only when it is committed, while a camera edit opens its step
 * at the start and holds it until finishCamera. Signal connections made for an edit are kept in a
 * list and cut when it ends. restoreCropView works only between beginCrop and finishCrop, which
 * forgets the saved view.
 */
#include "canvas/ViewportViewEdit.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/Viewport.h"
#include "view3d/Viewport3D.h"

namespace VRO {

namespace {

QVariant attributeValue(const DocumentObject *object, const char *name)
{
    // A missing attribute gives an invalid QVariant, which toInt reads as 0.
    const Attribute *attribute = object->attributeByName(QLatin1String(name));
    return attribute ? attribute->toVariant() : QVariant();
}

// Through the typed setters, so that the open transaction records it.
void writeAttribute(DocumentObject *object, const char *name, const QVariant &value)
{
    // A missing attribute fails each cast, as does one of another kind, and nothing is written.
    Attribute *attribute = object->attributeByName(QLatin1String(name));
    if (auto *real = dynamic_cast<AttributeFloat *>(attribute))
        real->setValue(value.toDouble());
    else if (auto *integer = dynamic_cast<AttributeInt *>(attribute))
        integer->setValue(value.toInt());
    else if (auto *text = dynamic_cast<AttributeString *>(attribute))
        text->setValue(value.toString());
}

void dropWatches(QList<QMetaObject::Connection> &watches)
{
    for (const QMetaObject::Connection &c : std::as_const(watches))
        QObject::disconnect(c);
    watches.clear();
}

} // namespace

// The viewport must not be null. Its edit is opened before the signals are connected, so changes
// announced while opening are not passed on.
void ViewportViewEdit::beginCrop(Viewport *viewport)
{
    viewport->beginCropEdit();
    cropId = viewport->id();
    savedView = SourceView{viewport->sourceScale(), viewport->sourceCenter()};
    const UniqueId id = cropId;
    cropWatches.append(connect(viewport, &Viewport::cropEditChanged, this, [this, id] {
        // The id captured at the start is compared with the current one, so a signal is passed on
        // only while this viewport is the one being cropped.
        if (cropId == id)
            Q_EMIT cropChanged(id);
    }));
    cropWatches.append(connect(viewport, &Viewport::cropEditRejected, this, &ViewportViewEdit::cropRejected));
}

// True means that an edit was ended, not that the crop was taken: a refused crop also returns
// true, and the caller tells the two apart by `refusal`, which is written only in that case.
bool ViewportViewEdit::finishCrop(Document *document, bool commit, QString *refusal)
{
    if (cropId.isNull())
        return false;
    auto *viewport = document ? qobject_cast<Viewport *>(document->objectById(cropId)) : nullptr;
    if (viewport && commit) {
        // A caller's open step takes the crop in; only our own is ended here.
        const bool own = !document->hasActiveTransaction();
        if (own)
            document->openTransaction(QStringLiteral("Edit Viewport Crop"));
        QString error;
        if (viewport->finishCropEdit(true, &error)) {
            if (own)
                document->commitTransaction();
        } else {
            // A step the caller opened stays open after a refusal, for the caller to end.
            if (own)
                document->abortTransaction();
            if (refusal)
                *refusal = error;
        }
    } else if (viewport) {
        viewport->finishCropEdit(false, nullptr);
    }
    // Dropped after finishCropEdit, so what the viewport signals while finishing still gets
    // through. The state is cleared even when the document or viewport is gone.
    dropWatches(cropWatches);
    savedView.reset();
    cropId = UniqueId::createNull();
    return true;
}

void ViewportViewEdit::restoreCropView(Document *document)
{
    auto *viewport = document && !cropId.isNull() ? qobject_cast<Viewport *>(document->objectById(cropId)) : nullptr;
    if (!viewport || !savedView)
        return;
    // The saved values are plain copies, so an untouched view compares exactly equal and no empty
    // step is recorded.
    if (viewport->sourceScale() == savedView->scale && viewport->sourceCenter() == savedView->centre)
        return;
    document->openTransaction(QStringLiteral("Cancel Viewport View Edit"));
    viewport->setSourceScale(savedView->scale);
    viewport->setSourceCenter(savedView->centre);
    document->commitTransaction();
}

void ViewportViewEdit::beginCamera(Document *document, const UniqueId &viewport)
{
    document->openTransaction(QStringLiteral("Edit Viewport Camera"));
    cameraStep = true;
    cameraId = viewport;
}

void ViewportViewEdit::attachCameraEditor(Viewport3D *view)
{
    editor = view;
}

void ViewportViewEdit::holdCameraWatch(const QMetaObject::Connection &connection)
{
    cameraWatches.append(connection);
}

bool ViewportViewEdit::finishCamera(Document *document, bool commit)
{
    if (cameraId.isNull() && !cameraStep)
        return false;
    // The watches go first, so closing the editor cannot set off their handlers.
    dropWatches(cameraWatches);
    if (editor) {
        editor->setCameraEditMode(false);
        editor->hide();
        // Deletion waits for the event loop, so an event the editor is still handling can finish;
        // the pointer is cleared at once.
        editor->deleteLater();
        editor = nullptr;
    }
    if (cameraStep && document) {
        if (commit)
            document->commitTransaction();
        else
            document->abortTransaction();
    }
    cameraStep = false;
    cameraId = UniqueId::createNull();
    return true;
}

// Opens no step itself, so the caller's open transaction is what records these writes.
void ViewportViewEdit::writeCamera(Viewport *viewport, double yaw, double pitch, double distance,
                                   const glm::dvec3 &target, bool orthographic)
{
    writeAttribute(viewport, "CameraYaw", yaw);
    writeAttribute(viewport, "CameraPitch", pitch);
    writeAttribute(viewport, "CameraDistance", distance);
    // The target is a vector, which writeAttribute does not handle.
    if (auto *t = dynamic_cast<AttributeVector *>(viewport->attributeByName(QStringLiteral("CameraTarget"))))
        t->setValue(target);
    writeAttribute(viewport, "Projection",
                   orthographic ? QStringLiteral("orthographic") : QStringLiteral("perspective"));
    // Counted on last, once the other values are in place: revision 4 becomes 5.
    writeAttribute(viewport, "CameraRevision", attributeValue(viewport, "CameraRevision").toInt() + 1);
}

} // namespace VRO

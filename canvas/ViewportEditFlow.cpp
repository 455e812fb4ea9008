/*
 * Switches a viewport between camera edit and crop edit, ends both, and turns a drawn shape into a
 * crop outline. `edit` tells which viewport is in which mode by id, while `host` starts and
 * finishes the modes. Viewports are looked up in the document by id when needed, and a failed cast
 * skips the step.
 */
#include "canvas/ViewportEditFlow.h"

#include "canvas/ViewportViewEdit.h"

#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"

#include <QCoreApplication>

namespace VRO {

bool ViewportEditFlow::is3D(const Viewport *viewport)
{
    return viewport && viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
}

bool ViewportEditFlow::switchOffered() const
{
    Document *document = host.document();
    if (!document || !host.cameraEditing())
        return false;
    const UniqueId id = edit.cameraViewport().isNull() ? edit.cropViewport() : edit.cameraViewport();
    return is3D(qobject_cast<Viewport *>(document->objectById(id)));
}

void ViewportEditFlow::switchEdit()
{
    Document *document = host.document();
    if (!document)
        return;
    if (!edit.cameraViewport().isNull()) {
        // The id is copied first because finishing the edit may clear the one held in `edit`. The
        // viewport is looked up only afterwards, so the pointer is not carried across the finish.
        const UniqueId id = edit.cameraViewport();
        host.finishCamera(true);
        if (auto *viewport = qobject_cast<Viewport *>(document->objectById(id)))
            host.beginCrop(viewport);
    } else if (!edit.cropViewport().isNull()) {
        const UniqueId id = edit.cropViewport();
        host.finishCrop(true);
        if (auto *viewport = qobject_cast<Viewport *>(document->objectById(id)))
            host.beginCamera(viewport);
    }
}

void ViewportEditFlow::endAll()
{
    host.finishCrop(false);
    host.finishCamera(false);
}

bool ViewportEditFlow::proposeCropOutline(DocumentObject *object)
{
    Document *document = host.document();
    // Returning false leaves the object in the document. Past this point the object is removed and
    // true returned, even if the outline is refused.
    if (edit.cropViewport().isNull() || !document || !object)
        return false;
    auto *viewport = qobject_cast<Viewport *>(document->objectById(edit.cropViewport()));
    auto *shape = qobject_cast<SceneObject2D *>(object);
    QString reason;
    bool offered = false;
    if (viewport && shape && isFillableShape(shape)) {
        const QPainterPath world = toQTransform(shape->worldTransform()).map(buildPathForObject(shape));
        // The crop outline is kept in the viewport's own coordinates. For a viewport moved by
        // (100, 50) without rotation or scale, a shape corner at world (130, 60) becomes (30, 10).
        const QPainterPath local = toQTransform(viewport->worldTransform()).inverted().map(world);
        const QList<QPolygonF> polygons = local.toSubpathPolygons();
        // A hole or a second part gives another polygon and is refused, as is an outline with
        // fewer than three points.
        if (polygons.size() == 1 && polygons.first().size() > 2) {
            QPolygonF points = polygons.first();
            // A rectangle arrives as five points and is stored as four. The size test keeps at
            // least three points.
            if (points.size() > 3 && points.isClosed())
                points.removeLast(); // the closing point repeats the first
            Viewport::CropPath path;
            path.kind = 1;
            path.points = QList<QPointF>(points.cbegin(), points.cend());
            // Set before the update, so an outline the viewport itself refuses does not also raise
            // the general message below.
            offered = true;
            viewport->updateCropEdit(path, &reason);
        }
    }
    // A refused outline is announced by the viewport with its reason.
    if (!offered)
        host.refused(QCoreApplication::translate(
            "VRO::Canvas2DView", "Viewport crop must be one closed, contiguous filled shape without holes."));
    // The shape served only as input. Neither `object` nor `shape` may be used after this call.
    document->removeObject(object->id());
    if (viewport)
        host.select(viewport);
    host.repaint();
    return true;
}

} // namespace VRO

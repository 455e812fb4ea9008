// In-place editing of a sheet viewport's view: its crop outline and, for a
// "3d" viewport, its camera.
#include "canvas/Canvas2DView.h"

#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/paperwork/Viewport.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DSource.h"

#include <QGuiApplication>
#include <QLabel>
#include <QRegion>

#include <cmath>

namespace VRO {

namespace {

const QString kHintStyle = QStringLiteral(
    "#vro-viewport-edit-hint { background-color: rgba(40,40,40,220); color: #ccc; border: 1px solid "
    "rgba(255,255,255,40); border-radius: 6px; padding: 4px 10px; }");
const QString kPrimary = QStringLiteral("color:#fff;font-weight:600;");
const QString kSecondary = QStringLiteral("color:#aaa;");
const QString kHintSeparator = QStringLiteral("<span style=\"color:#666;\">&nbsp;&nbsp;•&nbsp;&nbsp;</span>");

QVariant attributeValue(const DocumentObject *object, const char *name)
{
    const Attribute *attribute = object->attributeByName(QLatin1String(name));
    return attribute ? attribute->toVariant() : QVariant();
}

// Through the typed setters, so that the open transaction records it.
void writeAttribute(DocumentObject *object, const char *name, const QVariant &value)
{
    Attribute *attribute = object->attributeByName(QLatin1String(name));
    if (auto *real = dynamic_cast<AttributeFloat *>(attribute))
        real->setValue(value.toDouble());
    else if (auto *integer = dynamic_cast<AttributeInt *>(attribute))
        integer->setValue(value.toInt());
    else if (auto *text = dynamic_cast<AttributeString *>(attribute))
        text->setValue(value.toString());
}

bool is3D(const Viewport *viewport)
{
    return viewport && viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool Canvas2DView::beginViewportCameraEdit(Viewport *viewport)
{
    if (!paperworkMode || !document || !viewport || !viewProviders.contains(viewport->id()))
        return false;
    if (!is3D(viewport))
        return beginViewportCropEdit(viewport);
    finishViewportCropEdit(false);
    finishViewportCameraEdit(false);
    document->openTransaction(QStringLiteral("Edit Viewport Camera"));
    cameraEditTransactionOpen = true;
    cameraEditViewportId = viewport->id();
    auto *source = dynamic_cast<Viewport3DSource *>(viewportSource3D);
    Viewport3D *view = source ? source->view() : nullptr;
    if (!view) {
        document->abortTransaction();
        cameraEditTransactionOpen = false;
        cameraEditViewportId = UniqueId::createNull();
        return false;
    }
    cameraEditor = new Viewport3D(this);
    cameraEditor->setSceneSource(view->sceneSource() ? view->sceneSource() : viewportSourceCanvas.data());
    cameraEditor->setDocument(document);
    cameraEditor->setAssetStore(assetStore);
    cameraEditor->setAttribute(Qt::WA_NativeWindow);
    cameraEditor->setFocusPolicy(Qt::StrongFocus);
    cameraEditor->setActiveTool(nullptr);
    cameraEditor->forceRebuildNow();
    const Viewport3DSource::StoredCamera camera = Viewport3DSource::storedCamera(viewport);
    cameraEditor->applyDocCamera(camera.yaw, camera.pitch, camera.distance, camera.target, camera.orthographic);
    cameraEditor->setCameraEditMode(true);
    const UniqueId id = viewport->id();
    cameraEditConnections[0] =
        connect(cameraEditor, &Viewport3D::cameraEdited, this,
                [this, id](double yaw, double pitch, double distance, QVector3D baked, bool ortho) {
                    auto *edited = document && cameraEditViewportId == id
                                       ? qobject_cast<Viewport *>(document->objectById(id))
                                       : nullptr;
                    if (!edited || !cameraEditor)
                        return;
                    writeAttribute(edited, "CameraYaw", yaw);
                    writeAttribute(edited, "CameraPitch", pitch);
                    writeAttribute(edited, "CameraDistance", distance);
                    if (auto *t = dynamic_cast<AttributeVector *>(edited->attributeByName(QStringLiteral("CameraTarget"))))
                        t->setValue(cameraEditor->bakedCameraTargetToDoc(baked));
                    writeAttribute(edited, "Projection",
                                 ortho ? QStringLiteral("orthographic") : QStringLiteral("perspective"));
                    writeAttribute(edited, "CameraRevision", attributeValue(edited, "CameraRevision").toInt() + 1);
                    scheduleContentChanged();
                    if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
                        provider->markSourceDirty();
                    positionViewportCameraEditor();
                });
    connect(cameraEditor, &Viewport3D::cameraEditDoneRequested, this, [this] { finishViewportCameraEdit(true); });
    connect(cameraEditor, &Viewport3D::cameraEditEscapeRequested, this, [this] { finishViewportCameraEdit(false); });
    cameraEditConnections[1] =
        connect(viewport, &DocumentObject::objectChanged, this, &Canvas2DView::positionViewportCameraEditor);
    setSelectedObjects({viewport});
    cameraEditor->show();
    positionViewportCameraEditor();
    cameraEditor->raise();
    cameraEditor->setFocus(Qt::OtherFocusReason);
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
    return true;
}

void Canvas2DView::finishViewportCameraEdit(bool commit)
{
    if (cameraEditViewportId.isNull() && !cameraEditTransactionOpen)
        return;
    for (QMetaObject::Connection &c : cameraEditConnections) {
        if (c)
            disconnect(c);
        c = QMetaObject::Connection();
    }
    if (cameraEditor) {
        cameraEditor->setCameraEditMode(false);
        cameraEditor->hide();
        cameraEditor->deleteLater();
        cameraEditor = nullptr;
    }
    if (cameraEditTransactionOpen && document) {
        if (commit)
            document->commitTransaction();
        else
            document->abortTransaction();
    }
    cameraEditTransactionOpen = false;
    cameraEditViewportId = UniqueId::createNull();
    if (commit)
        scheduleContentChanged();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
}

void Canvas2DView::endViewportViewEdits()
{
    finishViewportCropEdit(false);
    finishViewportCameraEdit(false);
}

void Canvas2DView::syncCameraViewport()
{
    camera.viewportSize = size();
    positionViewportCameraEditor();
}

void Canvas2DView::positionViewportCameraEditor()
{
    if (!cameraEditor || !document)
        return;
    auto *viewport = qobject_cast<Viewport *>(document->objectById(cameraEditViewportId));
    if (!viewport)
        return;
    QPolygonF outline = viewport->cropPolygonLocal();
    if (outline.size() < 3) {
        const QRectF r = viewport->cropLocalBoundingRect();
        outline = QPolygonF({r.topLeft(), QPointF(r.x() + r.width(), r.y()), r.bottomRight(),
                             QPointF(r.x(), r.y() + r.height())});
    }
    QList<QPointF> pixels;
    QRectF bounds;
    for (const QPointF &p : std::as_const(outline)) {
        const QPointF px = camera.worldToScreen(viewport->localToWorld(p));
        pixels.append(px);
        bounds = bounds.isNull() ? QRectF(px, QSizeF(1, 1)) : bounds.united(QRectF(px, QSizeF(1, 1)));
    }
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return;
    const QRect rect = bounds.adjusted(-1, -1, 1, 1).toAlignedRect().intersected(QRect(0, 0, width(), height()));
    if (rect.width() <= 1 || rect.height() <= 1)
        return;
    cameraEditor->setGeometry(rect);
    QPolygon mask;
    for (const QPointF &p : std::as_const(pixels)) {
        const QPointF local = p - QPointF(rect.topLeft());
        // Half away from zero, as std::lround does.
        mask.append(QPoint(int(std::lround(local.x())), int(std::lround(local.y()))));
    }
    if (mask.size() >= 3)
        cameraEditor->setMask(QRegion(mask, Qt::OddEvenFill));
    else
        cameraEditor->clearMask();
    cameraEditor->raise();
}

bool Canvas2DView::beginViewportCropEdit(Viewport *viewport)
{
    if (!paperworkMode || !document || !viewport)
        return false;
    finishViewportCropEdit(false);
    if (!viewProviders.contains(viewport->id()))
        return false;
    viewport->beginCropEdit();
    cropEditViewportId = viewport->id();
    cropEditSavedValid = true;
    cropEditSavedScale = viewport->sourceScale();
    const glm::dvec3 centre = viewport->sourceCenter();
    cropEditSavedCenter[0] = centre.x;
    cropEditSavedCenter[1] = centre.y;
    cropEditSavedCenter[2] = centre.z;
    const UniqueId id = viewport->id();
    cropEditConnections[0] = connect(viewport, &Viewport::cropEditChanged, this, [this, id] {
        if (cropEditViewportId != id)
            return;
        if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
            provider->refreshCropEdit();
        scheduleContentChanged();
        update();
    });
    cropEditConnections[1] = connect(viewport, &Viewport::cropEditRejected, this,
                                     [this](const QString &reason) { Q_EMIT toolErrorRaised(reason); });
    setSelectedObjects({viewport});
    if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
        provider->refreshCropEdit();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    update();
    return true;
}

void Canvas2DView::finishViewportCropEdit(bool commit)
{
    if (cropEditViewportId.isNull())
        return;
    const UniqueId id = cropEditViewportId;
    QString error;
    bool refused = false;
    auto *viewport = document ? qobject_cast<Viewport *>(document->objectById(id)) : nullptr;
    if (viewport) {
        if (commit) {
            // A caller's open step takes the crop in; only our own is ended here.
            const bool own = !document->hasActiveTransaction();
            if (own)
                document->openTransaction(QStringLiteral("Edit Viewport Crop"));
            if (viewport->finishCropEdit(true, &error)) {
                if (own)
                    document->commitTransaction();
            } else {
                if (own)
                    document->abortTransaction();
                refused = true;
            }
        } else {
            viewport->finishCropEdit(false, nullptr);
        }
        if (auto *provider = qobject_cast<ViewportViewProvider *>(viewProviders.value(id)))
            provider->refreshCropEdit();
    }
    for (QMetaObject::Connection &c : cropEditConnections) {
        disconnect(c);
        c = QMetaObject::Connection();
    }
    cropEditSavedValid = false;
    cropEditViewportId = UniqueId::createNull();
    updateEditBanner();
    Q_EMIT containerEditModeChanged();
    if (commit && refused && !error.isEmpty())
        Q_EMIT toolErrorRaised(error);
    update();
}

void Canvas2DView::cancelViewportViewEdit()
{
    if (cropEditViewportId.isNull())
        return;
    auto *viewport = document ? qobject_cast<Viewport *>(document->objectById(cropEditViewportId)) : nullptr;
    if (viewport && cropEditSavedValid) {
        const glm::dvec3 c = viewport->sourceCenter();
        if (viewport->sourceScale() != cropEditSavedScale || c.x != cropEditSavedCenter[0]
            || c.y != cropEditSavedCenter[1] || c.z != cropEditSavedCenter[2]) {
            document->openTransaction(QStringLiteral("Cancel Viewport View Edit"));
            viewport->setSourceScale(cropEditSavedScale);
            viewport->setSourceCenter({cropEditSavedCenter[0], cropEditSavedCenter[1], cropEditSavedCenter[2]});
            document->commitTransaction();
        }
    }
    finishViewportCropEdit(false);
}

void Canvas2DView::toggleViewportEditMode()
{
    if (!document)
        return;
    if (!cameraEditViewportId.isNull()) {
        const UniqueId id = cameraEditViewportId;
        finishViewportCameraEdit(true);
        if (auto *viewport = qobject_cast<Viewport *>(document->objectById(id)))
            beginViewportCropEdit(viewport);
    } else if (!cropEditViewportId.isNull()) {
        const UniqueId id = cropEditViewportId;
        finishViewportCropEdit(true);
        if (auto *viewport = qobject_cast<Viewport *>(document->objectById(id)))
            beginViewportCameraEdit(viewport);
    }
}

bool Canvas2DView::viewportEditToggleAvailable() const
{
    if (!document || !viewportSource3D)
        return false;
    const UniqueId id = cameraEditViewportId.isNull() ? cropEditViewportId : cameraEditViewportId;
    return is3D(qobject_cast<Viewport *>(document->objectById(id)));
}

bool Canvas2DView::proposeDrawnCropOutline(DocumentObject *object)
{
    if (cropEditViewportId.isNull() || !document || !object)
        return false;
    auto *viewport = qobject_cast<Viewport *>(document->objectById(cropEditViewportId));
    auto *shape = qobject_cast<SceneObject2D *>(object);
    QString reason;
    bool accepted = false;
    bool offered = false;
    if (viewport && shape && isFillableShape(shape)) {
        const QPainterPath world = toQTransform(shape->worldTransform()).map(buildPathForObject(shape));
        const QPainterPath local = toQTransform(viewport->worldTransform()).inverted().map(world);
        const QList<QPolygonF> polygons = local.toSubpathPolygons();
        if (polygons.size() == 1 && polygons.first().size() > 2) {
            QPolygonF points = polygons.first();
            if (points.size() > 3 && points.isClosed())
                points.removeLast(); // the closing point repeats the first
            Viewport::CropPath path;
            path.kind = 1;
            path.points = QList<QPointF>(points.cbegin(), points.cend());
            offered = true;
            accepted = viewport->updateCropEdit(path, &reason);
        }
    }
    // A refused outline is announced by the viewport with its reason.
    if (!offered)
        Q_EMIT toolErrorRaised(tr("Viewport crop must be one closed, contiguous filled shape without holes."));
    document->removeObject(object->id());
    if (viewport)
        setSelectedObjects({viewport});
    update();
    return true;
}

void Canvas2DView::ensureViewportEditSelection()
{
    if (cropEditViewportId.isNull() || !document)
        return;
    DocumentObject *viewport = qobject_cast<Viewport *>(document->objectById(cropEditViewportId));
    if (!viewport)
        return;
    if (selection.size() != 1 || !selection.contains(cropEditViewportId))
        setSelectedObjects({viewport});
}

void Canvas2DView::ensureViewportEditHint()
{
    if (viewportEditHint)
        return;
    viewportEditHint = new QLabel(overlayHost ? overlayHost : this);
    viewportEditHint->setObjectName(QStringLiteral("vro-viewport-edit-hint"));
    viewportEditHint->setAttribute(Qt::WA_StyledBackground);
    viewportEditHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    viewportEditHint->setTextFormat(Qt::RichText);
    viewportEditHint->setStyleSheet(kHintStyle);
}

void Canvas2DView::updateViewportEditHint()
{
    if (cropEditViewportId.isNull() && cameraEditViewportId.isNull()) {
        if (viewportEditHint)
            viewportEditHint->hide();
        return;
    }
    ensureViewportEditHint();
    const bool alt = QGuiApplication::keyboardModifiers().testFlag(Qt::AltModifier);
    QList<std::pair<QString, bool>> items; // text, primary
    const auto *cropped =
        document && !cropEditViewportId.isNull() ? qobject_cast<Viewport *>(document->objectById(cropEditViewportId))
                                                 : nullptr;
    if (!cameraEditViewportId.isNull()) {
        items = {{tr("Drag: orbit"), true},
                 {tr("Scroll: zoom"), true},
                 {tr("Crop button: reshape frame"), false},
                 {tr("Enter: apply"), false},
                 {tr("Esc: cancel"), false}};
    } else if (is3D(cropped)) {
        items = {{tr("Drag handle or edge: reshape crop"), true},
                 {tr("Double-click edge: add point"), false},
                 {tr("Camera button: orbit view"), false},
                 {tr("Enter: apply"), false},
                 {tr("Esc: cancel"), false}};
    } else {
        items = {{tr("Drag handle or edge: reshape crop"), !alt},
                 {tr("Double-click edge: add point"), !alt},
                 {tr("Scroll: zoom"), alt},
                 {tr("Middle-drag: pan"), alt},
                 {tr("Enter: apply"), false},
                 {tr("Esc: cancel"), false}};
    }
    QStringList spans;
    for (const auto &[text, primary] : std::as_const(items))
        spans << QStringLiteral("<span style=\"%1\">%2</span>").arg(primary ? kPrimary : kSecondary, text);
    viewportEditHint->setText(spans.join(kHintSeparator));
    viewportEditHint->adjustSize();
    viewportEditHint->show();
    viewportEditHint->raise();
    positionViewportEditHint();
}

void Canvas2DView::positionViewportEditHint()
{
    if (!viewportEditHint || viewportEditHint->isHidden())
        return;
    viewportEditHint->adjustSize();
    const QWidget *host = overlayHost ? overlayHost : this;
    const int x = (host->width() - viewportEditHint->width()) / 2;
    int y = 12;
    if (editBanner && !editBanner->isHidden())
        y = editBanner->y() + editBanner->height() + 6;
    viewportEditHint->move(x, y);
}

} // namespace VRO

// In-place editing of a sheet viewport's view: its crop outline and, for a
// "3d" viewport, its camera.
#include "canvas/Canvas2DView.h"

#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/Document.h"
#include "scene/data/Viewport.h"

#include <QGuiApplication>
#include <QLabel>

namespace VRO {

namespace {

const QString kHintStyle = QStringLiteral(
    "#vro-viewport-edit-hint { background-color: rgba(40,40,40,220); color: #ccc; border: 1px solid "
    "rgba(255,255,255,40); border-radius: 6px; padding: 4px 10px; }");
const QString kPrimary = QStringLiteral("color:#fff;font-weight:600;");
const QString kSecondary = QStringLiteral("color:#aaa;");
const QString kHintSeparator = QStringLiteral("<span style=\"color:#666;\">&nbsp;&nbsp;•&nbsp;&nbsp;</span>");

bool is3D(const Viewport *viewport)
{
    return viewport && viewport->sourceKind().compare(QLatin1String("3d"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool Canvas2DView::beginViewportViewEdit(Viewport *viewport)
{
    return beginViewportCameraEdit(viewport);
}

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
    // The live camera editor is a 3D view of this canvas's 3D view source;
    // a canvas without one cannot edit a camera.
    document->abortTransaction();
    cameraEditTransactionOpen = false;
    cameraEditViewportId = UniqueId::createNull();
    return false;
}

void Canvas2DView::finishViewportCameraEdit(bool commit)
{
    if (cameraEditViewportId.isNull() && !cameraEditTransactionOpen)
        return;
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
            document->openTransaction(QStringLiteral("Edit Viewport Crop"));
            if (viewport->finishCropEdit(true, &error)) {
                document->commitTransaction();
            } else {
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
    // Switching to the camera needs a 3D view source, which this canvas
    // does not hold; the toggle therefore stays hidden.
    return false;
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

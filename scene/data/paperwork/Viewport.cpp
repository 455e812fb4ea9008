/*
 * Sets up a sheet viewport and handles its editable attributes, bounds and scale. Frame size and
 * crop are sheet lengths, and the scale relates them to the model, so they have to change
 * together; setScaleRescalingCrop does this, and edits of the scale are routed through it. Bounds
 * and corner points come from the crop's local box, mapped to the sheet. New viewports are made
 * through addNew, which applies defaults that the constructor leaves out.
 */
#include "scene/data/paperwork/Viewport.h"

#include "scene/data/document/Document.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPolygonF>

#include <cmath>
#include <memory>

namespace VRO {

Viewport::Viewport()
{
    addAttribute(&m_width, QStringLiteral("Width"));
    addAttribute(&m_height, QStringLiteral("Height"));
    addAttribute(&m_sourceScale, QStringLiteral("SourceScale"));
    addAttribute(&m_dpi, QStringLiteral("DPI"));
    addAttribute(&m_sourceCenter, QStringLiteral("SourceCenter"));
    addAttribute(&m_showLabel, QStringLiteral("ShowLabel"));
    addAttribute(&m_sourceKind, QStringLiteral("SourceKind"));
    addAttribute(&m_projection, QStringLiteral("Projection"));
    addAttribute(&m_cameraTarget, QStringLiteral("CameraTarget"));
    addAttribute(&m_cameraYaw, QStringLiteral("CameraYaw"));
    addAttribute(&m_cameraPitch, QStringLiteral("CameraPitch"));
    addAttribute(&m_cameraDistance, QStringLiteral("CameraDistance"));
    addAttribute(&m_cameraRevision, QStringLiteral("CameraRevision"));
    addAttribute(&m_cropRevision, QStringLiteral("CropRevision"));
    addAttribute(&m_backgroundColor, QStringLiteral("BackgroundColor"));
    addAttribute(&m_designLayerVisibility, QStringLiteral("DesignLayerVisibility"));
    addAttribute(&m_objectTypeVisibility, QStringLiteral("ObjectTypeVisibility"));
    addAttribute(&m_departmentVisibility, QStringLiteral("DepartmentVisibility"));
    addAttribute(&m_visibleObjectIds, QStringLiteral("VisibleObjectIds"));
    addAttribute(&m_cropShape, QStringLiteral("CropShape"));
    addAttribute(&m_completedScopeSnapshot, QStringLiteral("CompletedScopeSnapshot"));
    m_label.setValue(QStringLiteral("Viewport"));
    // With the scale of 50 below, the 2000 by 1500 frame shows 100000 by 75000 of the source.
    m_width.setValue(2000.0);
    m_height.setValue(1500.0);
    m_sourceScale.setValue(50.0);
    m_dpi.setValue(254.0);
    m_showLabel.setValue(true);
    m_sourceKind.setValue(QStringLiteral("2d"));
    m_projection.setValue(QStringLiteral("orthographic"));
    m_cameraDistance.setValue(10000.0);
    m_backgroundColor.setValue(-1);
}

QString Viewport::typeName() const
{
    return QStringLiteral("Viewport");
}

void Viewport::recompute()
{
    const QString &text = m_cropShape.value();
    // The plain text search spares other crops the JSON parse; the check on the parsed object then
    // makes sure that pts is a top-level key and not text inside a value.
    if (text.contains(QLatin1String("\"pts\""))) {
        const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
        if (json.isObject() && json.object().contains(QStringLiteral("pts"))) {
            const CropPath path = decodeCropPath(text);
            // The same crop in another spelling: no step and no new revision.
            if (validateCropPath(path, nullptr))
                m_cropShape.fromVariant(encodeCropPath(path));
        }
    }
    // Runs last, so that the base class works on the rewritten crop.
    SceneObject2D::recompute();
}

QList<EditableAttribute> Viewport::editableAttributes() const
{
    // The returned entries point into this viewport and their callbacks capture it, so the list
    // must not outlive it.
    auto *self = const_cast<Viewport *>(this);
    EditableAttribute scale;
    scale.label = QStringLiteral("Scale");
    scale.attribute = &self->m_sourceScale;
    scale.hint = EditorHint::Scale;
    // Writing the attribute alone would change which source region is shown.
    scale.doubleSetter = [self](double value) { self->setScaleRescalingCrop(value); };
    EditableAttribute dpi;
    dpi.label = QStringLiteral("DPI");
    dpi.attribute = &self->m_dpi;
    dpi.hint = EditorHint::RenderDpi;
    // isDpiRenderable already judges 0, negative and NaN by the viewport's
    // own DPI and refuses an infinite one.
    dpi.valueAcceptable = [self](double value) { return self->isDpiRenderable(value); };
    dpi.valueWarning = [self](double value) { return self->dpiSafetyMessage(value); };
    dpi.action = [self] { Q_EMIT self->manualRenderRequested(); };
    EditableAttribute background;
    background.label = QStringLiteral("Background Colour");
    background.attribute = &self->m_backgroundColor;
    background.hint = EditorHint::Colour;
    return {scale, dpi, background};
}

QList<QPointF> Viewport::keyVertices() const
{
    // The corners run around the box in order, so worldBounds can use them as a polygon.
    const QRectF r = cropLocalBoundingRect();
    return {localToWorld(QPointF(r.left(), r.top())), localToWorld(QPointF(r.right(), r.top())),
            localToWorld(QPointF(r.right(), r.bottom())), localToWorld(QPointF(r.left(), r.bottom()))};
}

QRectF Viewport::worldBounds() const
{
    const QRectF r = cropLocalBoundingRect();
    // Written as a negation so that NaN sizes are caught as well.
    if (!(r.width() > 0.0) || !(r.height() > 0.0))
        return QRectF(0.0, 0.0, 0.0, 0.0);
    return QPolygonF(keyVertices()).boundingRect();
}

void Viewport::setScaleRescalingCrop(double scale)
{
    if (!(scale > 0.0))
        return;
    const double old = m_sourceScale.value();
    m_sourceScale.setValue(scale);
    if (!(old > 0.0) || std::abs(old - scale) < 1e-9)
        return;
    // Going from 50 to 100 gives f = 0.5: a 2000 wide frame becomes 1000, and 1000 times 100 is
    // the same 100000 of source.
    const double f = old / scale;
    m_width.setValue(m_width.value() * f);
    m_height.setValue(m_height.value() * f);
    // Without a stored crop the outline is the Width by Height rectangle, which is already scaled.
    if (m_cropShape.value().isEmpty())
        return;
    CropPath path = cropPath();
    path.width *= f;
    path.height *= f;
    // Points and tangents are lengths and scale with the frame; bulges are ratios and stay as they
    // are.
    for (QPointF &p : path.points)
        p *= f;
    for (QPointF &p : path.fitPoints)
        p *= f;
    path.beginTangent *= f;
    path.endTangent *= f;
    setCropPath(path, nullptr);
}

void Viewport::applyNewViewportDefaults()
{
    // These are not set in the constructor, so a viewport made another way keeps its inherited
    // stroke width and the background -1.
    m_appearance.strokeWidth.setValue(0.0);
    m_backgroundColor.setValue(0xFFFFFF);
}

Viewport *Viewport::addNew(Document *document, DocumentObject *space)
{
    auto owned = std::make_unique<Viewport>();
    // Taken before the move below empties owned. Both arguments must be non-null, and any
    // transaction is the caller's.
    Viewport *viewport = owned.get();
    viewport->setOwnerDocument(document);
    space->addMember(viewport);
    document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
    viewport->onAssignedToContainer();
    viewport->applyNewViewportDefaults();
    return viewport;
}

} // namespace VRO

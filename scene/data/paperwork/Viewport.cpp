#include "scene/data/paperwork/Viewport.h"

#include "scene/data/document/Document.h"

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

void Viewport::applyNewViewportDefaults()
{
    m_appearance.strokeWidth.setValue(0.0);
    m_backgroundColor.setValue(0xFFFFFF);
}

Viewport *Viewport::addNew(Document *document, DocumentObject *space)
{
    auto owned = std::make_unique<Viewport>();
    Viewport *viewport = owned.get();
    viewport->setOwnerDocument(document);
    space->addMember(viewport);
    document->addObject(std::unique_ptr<DocumentObject>(std::move(owned)));
    viewport->onAssignedToContainer();
    viewport->applyNewViewportDefaults();
    return viewport;
}

} // namespace VRO

#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A sheet viewport: a window on a sheet that shows part of the model.
class Viewport : public SceneObject2D
{
    Q_OBJECT

public:
    Viewport();

    QString typeName() const override;

signals:
    void cropEditChanged();
    void cropEditRejected(const QString &reason);
    void visibleObjectIndexChanged();
    void visibleObjectIndexInvalidated();
    void manualRenderRequested();

protected:
    AttributeFloat m_width;
    AttributeFloat m_height;
    AttributeFloat m_sourceScale;
    AttributeFloat m_dpi;
    AttributeVector m_sourceCenter;
    AttributeBool m_showLabel;
    AttributeString m_sourceKind;
    AttributeString m_projection;
    AttributeVector m_cameraTarget;
    AttributeFloat m_cameraYaw;
    AttributeFloat m_cameraPitch;
    AttributeFloat m_cameraDistance;
    AttributeInt m_cameraRevision;
    AttributeInt m_cropRevision;
    AttributeInt m_backgroundColor;
    AttributeString m_designLayerVisibility;
    AttributeString m_objectTypeVisibility;
    AttributeString m_departmentVisibility;
    AttributeString m_visibleObjectIds;
    AttributeString m_cropShape;
    AttributeString m_completedScopeSnapshot;
};

} // namespace VRO

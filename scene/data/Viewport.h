/*
 * Keeps a sheet window's size, source view, camera, visibility filters and crop as attributes
 * behind inline accessors. The setters pass values straight on without checking them, so range
 * rules are applied where the values are used or in the crop path code. A crop edit works on a
 * buffer beside the attributes and reaches them only when it is committed.
 */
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

    // A new viewport draws no frame stroke over a white background.
    void applyNewViewportDefaults();

    double width() const { return m_width.value(); }
    void setWidth(double width) { m_width.setValue(width); }
    double height() const { return m_height.value(); }
    void setHeight(double height) { m_height.setValue(height); }
    double sourceScale() const { return m_sourceScale.value(); }
    void setSourceScale(double scale) { m_sourceScale.setValue(scale); }
    const glm::dvec3 &sourceCenter() const { return m_sourceCenter.value(); }
    void setSourceCenter(const glm::dvec3 &centre) { m_sourceCenter.setValue(centre); }
    const QString &sourceKind() const { return m_sourceKind.value(); }
    void setSourceKind(const QString &kind) { m_sourceKind.setValue(kind); }
    int backgroundColor() const { return m_backgroundColor.value(); }
    const QString &designLayerVisibility() const { return m_designLayerVisibility.value(); }
    void setDesignLayerVisibility(const QString &json) { m_designLayerVisibility.setValue(json); }
    const QString &objectTypeVisibility() const { return m_objectTypeVisibility.value(); }
    void setObjectTypeVisibility(const QString &json) { m_objectTypeVisibility.setValue(json); }
    const QString &departmentVisibility() const { return m_departmentVisibility.value(); }
    void setDepartmentVisibility(const QString &json) { m_departmentVisibility.setValue(json); }
    const QString &cropShape() const { return m_cropShape.value(); }
    void setCropShape(const QString &json) { m_cropShape.setValue(json); }

signals:
    // Emitted when an edit opens, when a new path is accepted and when the edit closes, whether
    // committed or dropped.
    void cropEditChanged();
    void cropEditRejected(const QString &reason);
    void visibleObjectIndexChanged();
    void visibleObjectIndexInvalidated();
    void manualRenderRequested();

protected:
    AttributeFloat m_width;
    AttributeFloat m_height;
    // Model units per local unit: at 50, two local units span 100 in the model. The paper-to-model
    // mapping reads a value not above zero as 1.
    AttributeFloat m_sourceScale;
    AttributeFloat m_dpi;
    AttributeVector m_sourceCenter;
    AttributeBool m_showLabel;
    AttributeString m_sourceKind;
    // The text "perspective", in any letter case, gives converging camera rays; other text gives
    // parallel ones.
    AttributeString m_projection;
    AttributeVector m_cameraTarget;
    // Yaw and pitch are in degrees.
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
    // Compact JSON of an outline or fit-point crop; empty when the crop is the plain width by
    // height rectangle.
    AttributeString m_cropShape;
    AttributeString m_completedScopeSnapshot;
};

} // namespace VRO

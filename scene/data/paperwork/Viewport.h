#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>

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
    // A new viewport with those defaults, added to the document as a member
    // of `space` (a sheet's content space).
    static Viewport *addNew(Document *document, DocumentObject *space);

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

    // The render and visible-object index side of a sheet viewport.
public:
    // The crop outline in local sheet coordinates (origin at the centre).
    struct CropPath
    {
        int kind = 0; // 0 rectangle, 1 polyline, 2 spline
        QList<QPointF> points;
        QList<double> bulges; // one per segment, the closing one last
        QList<QPointF> fitPoints;
        QPointF beginTangent;
        QPointF endTangent;
        double width = 0.0;
        double height = 0.0;
    };

    struct ScopeRecord
    {
        UniqueId objectId = UniqueId::createNull();
        UniqueId sourceContainerId = UniqueId::createNull();
        UniqueId ownerId = UniqueId::createNull();
        UniqueId instanceId = UniqueId::createNull();
        QString featureId;
        QString metadata;
        QList<QPointF> footprint;
    };

    struct ScopeSnapshot
    {
        int version = 0;
        QString sourceKind;
        QString projection;
        qint64 cameraRevision = 0;
        qint64 cropRevision = 0;
        QList<ScopeRecord> records;
    };

    // The stored crop ("CropShape"), or the Width x Height rectangle when
    // it is empty or unreadable.
    CropPath cropPath() const;
    CropPath cropEditPath() const;
    // The outline of a crop path, arcs and splines included.
    static QPainterPath cropOutline(const CropPath &crop);
    QRectF cropLocalBoundingRect() const;
    // Pixel size of a render at the DPI (0 or less: the viewport's own).
    QSize capturePixelSize(double dpi = 0.0) const;
    bool isDpiRenderable(double dpi = 0.0) const;
    void noteRenderedDpi(double dpi = 0.0);
    void resetDpi();
    double dpi() const { return m_dpi.value(); }

    QRectF sourceWorldRect() const;
    QPointF sourceToPaperWorld(const QPointF &source) const;
    // The source (model) world point under a sheet point: the inverse.
    QPointF paperToSourceWorld(const QPointF &paperPoint) const;

    bool hasCompletedScopeSnapshot() const { return !m_completedScopeSnapshot.value().isEmpty(); }
    ScopeSnapshot scopeSnapshot() const;
    // Writes the snapshot and the visible ids without an undo entry or a
    // change signal, marks the index built and valid and announces it.
    void setScopeSnapshot(const ScopeSnapshot &snapshot);
    void setVisibleObjectIds(const QList<UniqueId> &ids);
    QList<UniqueId> visibleObjectIdList() const;
    // False for a null id and without a completed scope snapshot.
    bool scopeContains(const UniqueId &id) const;
    // The objects the last completed render drew, with the owners and
    // instances they were drawn for; empty without a snapshot.
    QSet<UniqueId> scopeCandidateIds() const;
    // The bounding box of a record's footprint; all zero for an index out of
    // range or an empty footprint.
    QRectF scopeFootprintAabb(qsizetype index) const;
    // The indices of the records whose footprint boxes meet the rectangle
    // (borders included, so a point meets the boxes around it), in record
    // order. A scan of the records for now.
    QList<qsizetype> scopeSpatialCandidates(const QRectF &area) const;

    // The camera ray through a sheet point for a "3d" viewport: the crop's
    // bounding box spans the camera's view, yaw and pitch in degrees.
    struct CameraRay
    {
        double origin[3] = {0.0, 0.0, 0.0};
        double direction[3] = {0.0, 0.0, 0.0};
        bool valid = false;
    };
    CameraRay paperToCameraRay(const QPointF &sheetPoint) const;

    // Crop editing works on a buffer; the stored crop changes only when a
    // committed outline is accepted.
    QPolygonF cropPolygonLocal() const;
    bool cropEditActive() const { return m_cropEditActive; }
    void beginCropEdit();
    bool updateCropEdit(const CropPath &path, QString *reason);
    bool finishCropEdit(bool commit, QString *error);
    bool setCropPath(const CropPath &path, QString *error);
    static bool validateCropPath(const CropPath &path, QString *reason);

    double lastRenderedDpi = 254.0;
    bool visibleIndexBuilt = false;
    bool visibleIndexStale = true;
    bool writingVisibleIds = false;

private:
    bool m_cropEditActive = false;
    CropPath m_cropEditBuffer;
    // The last decoded snapshot with the text it came from. The text is held
    // shared, so an unchanged attribute is recognised by its buffer without
    // comparing it: snapping reads the snapshot on every pointer move.
    const ScopeSnapshot &decodedScopeSnapshot() const;
    mutable QString m_decodedFrom;
    mutable ScopeSnapshot m_decoded;
    mutable QSet<UniqueId> m_decodedCandidates;
    mutable bool m_decodedValid = false;
    // The visible ids, decoded the same way once per text: scopeContains
    // runs for every data tag on every render.
    const QSet<UniqueId> &decodedVisibleIds() const;
    mutable QString m_visibleIdsFrom;
    mutable QSet<UniqueId> m_visibleIds;
    mutable bool m_visibleIdsValid = false;
};

} // namespace VRO

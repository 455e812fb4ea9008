#pragma once

#include "scene/data/document/UniqueId.h"
#include "scene/data/drawing/SceneObject2D.h"

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>

#include <vector>

namespace VRO {

// A sheet viewport: a window on a sheet that shows part of the model.
class Viewport : public SceneObject2D
{
    Q_OBJECT

public:
    Viewport();

    QString typeName() const override;
    // Rewrites a crop stored as a bare point list ("pts") in the canonical
    // form; the crop revision stays.
    void recompute() override;
    // Scale, DPI (with its render button) and background colour.
    QList<EditableAttribute> editableAttributes() const override;
    // The crop's bounding box on the sheet, and its four corners.
    QRectF worldBounds() const override;
    QList<QPointF> keyVertices() const override;

    // Grips of the open crop edit; none while no crop edit is open, so
    // ordinary grip editing never moves a crop. Any grip edit straightens
    // the outline into a polygon (a spline keeps its kind).
    QList<EditHandle> editHandles() const override;
    QList<QLineF> editEdgesLocal() const override;
    bool moveEditVertex(int index, const QPointF &local) override;
    bool moveEditEdge(int index, const QPointF &start, const QPointF &end) override;
    bool insertEditVertex(int index, const QPointF &local) override;
    bool removeEditVertex(int index) override;

    // Changes the scale and resizes the frame and the stored crop so the
    // same source region stays shown; a scale not above zero changes nothing.
    void setScaleRescalingCrop(double scale);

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
        int version = 1;
        QString sourceKind;
        QString projection;
        qint64 cameraRevision = 0;
        qint64 cropRevision = 0;
        QList<ScopeRecord> records;
    };

    // The canonical text of a crop: compact JSON, keys sorted, "version" 2,
    // "kind" and "closed" true. One text per path, so storing an unchanged
    // crop writes nothing.
    static QString encodeCropPath(const CropPath &path);
    // Reads the canonical form, the point-list form ("pts") and the earlier
    // forms without "version" ("points" with "bulges", "fitPoints"). Anything
    // unreadable is an empty rectangle.
    static CropPath decodeCropPath(const QString &text);
    // The stored crop ("CropShape"), or the Width x Height rectangle when it
    // is empty or no JSON object; not validated.
    CropPath cropPath() const;
    // Whether the stored crop is acceptable (holes never are).
    bool isCropValid(QString *error = nullptr) const;
    CropPath cropEditPath() const;
    // The corner points of a crop path: rectangle corners, polyline vertices
    // (arcs not flattened) or spline fit points.
    static QList<QPointF> cropCorners(const CropPath &crop);
    // The outline of a crop path, arcs and splines included.
    static QPainterPath cropOutline(const CropPath &crop);
    QRectF cropLocalBoundingRect() const;
    // Pixel size of a render at the DPI (0 or less: the viewport's own).
    QSize capturePixelSize(double dpi = 0.0) const;
    bool isDpiRenderable(double dpi = 0.0) const;
    // Why a render at the DPI (0 or less: the viewport's own) does not
    // update by itself.
    QString dpiSafetyMessage(double dpi = 0.0) const;
    void noteRenderedDpi(double dpi = 0.0);
    void resetDpi();
    double dpi() const { return m_dpi.value(); }

    QRectF sourceWorldRect() const;
    QPointF sourceToPaperWorld(const QPointF &source) const;
    // The source (model) world point under a sheet point: the inverse.
    QPointF paperToSourceWorld(const QPointF &paperPoint) const;

    bool hasCompletedScopeSnapshot() const { return !m_completedScopeSnapshot.value().isEmpty(); }
    ScopeSnapshot scopeSnapshot() const;
    // Reads a snapshot text; anything unreadable gives the default snapshot,
    // records without an object id are dropped.
    static ScopeSnapshot decodeScopeSnapshot(const QString &text);
    // Writes the snapshot and the visible ids without an undo entry or a
    // change signal, marks the index built and valid and announces it.
    void setScopeSnapshot(const ScopeSnapshot &snapshot);
    // Replaces the visible ids (nulls dropped) the same way, marks the index
    // current and announces it when the text changed.
    void setVisibleObjectIds(const QList<UniqueId> &ids);
    QList<UniqueId> visibleObjectIdList() const;
    // Whether the last render shows the object: false for a null id and
    // until a provider has set a scope that is not stale since.
    bool scopeContains(const UniqueId &id) const;
    // The objects the last completed render drew, with the owners and
    // instances they were drawn for and the renderables a record names;
    // empty without a snapshot.
    QSet<UniqueId> scopeCandidateIds() const;
    // The scope index, built on first use after the snapshot text changed and
    // kept in memory only: record index by object id (the first record of an
    // id), footprint boxes and a square grid over them.
    void ensureScopeIndex() const;
    // The index of the object's record; -1 for a null id or none.
    int scopeRecordIndex(const UniqueId &id) const;
    // The object's record, valid until the snapshot text changes; null if none.
    const ScopeRecord *scopeRecord(const UniqueId &id) const;
    // The bounding box of a record's footprint; all zero for an index out of
    // range or an empty footprint.
    QRectF scopeFootprintAabb(qsizetype index) const;
    // The records whose boxes share a grid cell with the rectangle, each once,
    // row by row from the lowest, in first-seen order; every record when
    // there is no grid. A prefilter: callers test the boxes themselves.
    QList<qsizetype> scopeSpatialCandidates(const QRectF &area) const;
    // The records whose objects' live world bounds, grown by `tolerance`,
    // may hold `sourcePoint`, ascending; every record when there is no grid.
    // The boxes are read again only after the document or the snapshot
    // changed. A prefilter as well.
    QList<qsizetype> scopeLiveBoundsCandidates(const QPointF &sourcePoint, double tolerance,
                                               const Document *document) const;

    // The camera ray through a sheet point for a "3d" viewport: the crop's
    // bounding box spans the camera's view, yaw and pitch in degrees.
    struct CameraRay
    {
        double origin[3] = {0.0, 0.0, 0.0};
        double direction[3] = {0.0, 0.0, 0.0};
        bool valid = false;
    };
    CameraRay paperToCameraRay(const QPointF &sheetPoint) const;
    // Whether a "Projection" text draws in perspective: the name in any
    // letter case; anything else is orthographic.
    static bool isPerspectiveProjection(const QString &projection);

    // The corner points of the stored crop: rectangle corners, polyline
    // vertices (arcs not flattened) or spline fit points; empty without a
    // crop of its own.
    QPolygonF cropPolygonLocal() const;
    // Crop editing works on a buffer; the stored crop changes only when a
    // committed outline is accepted.
    bool cropEditActive() const { return m_cropEditActive; }
    void beginCropEdit();
    bool updateCropEdit(const CropPath &path, QString *reason);
    bool finishCropEdit(bool commit, QString *error);
    bool setCropPath(const CropPath &path, QString *error);
    static bool validateCropPath(const CropPath &path, QString *reason);

    // The last DPI whose render fitted the automatic size limit.
    double lastSafeDpi = 254.0;
    bool visibleIndexReady = false;
    bool visibleIndexStale = true;
    bool visibleIdsWriteGuard = false;

private:
    // Validates the grip-edited points as the edit's new outline.
    bool applyGripEdit(const QList<QPointF> &points);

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
    // A square grid over record boxes: at most 256 cells a side, about the
    // square root of the record count.
    struct BoxGrid
    {
        QRectF bounds;
        int side = 0;
        // The cells, row-major from the lowest row: cell k holds the record
        // indices entries[starts[k] .. starts[k + 1]).
        std::vector<int> starts;
        std::vector<int> entries;
        // Over the boxes whose flag is set; none without any area.
        void build(const QList<QRectF> &boxes, const std::vector<char> &present);
        // Each record once, row by row from the lowest, in first-seen order;
        // every index below `count` without a grid.
        QList<qsizetype> query(const QRectF &area, qsizetype count) const;
    };
    // The scope index and the snapshot text it was built from.
    mutable bool m_scopeIndexValid = false;
    mutable QString m_scopeIndexText;
    mutable QHash<UniqueId, int> m_scopeIndexById;
    mutable QList<QRectF> m_scopeFootprintBoxes;
    mutable BoxGrid m_scopeGrid;
    // The live bounds grid, with the snapshot text, document and change
    // serial it was built for.
    mutable bool m_liveGridValid = false;
    mutable QString m_liveGridText;
    mutable const Document *m_liveGridDocument = nullptr;
    mutable quint64 m_liveGridSerial = 0;
    mutable qsizetype m_liveGridCount = 0;
    mutable BoxGrid m_liveGrid;
};

} // namespace VRO

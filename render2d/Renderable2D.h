#pragma once

#include "render2d/PathTessellator.h"
#include "scene/data/document/UniqueId.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <functional>
#include <limits>
#include <memory>
#include <set>

class QRhiBuffer;
class QRhiTexture;
class QRhiShaderResourceBindings;
class QTextDocument;

namespace VRO {

struct Renderable2D;

// Draw order of render records: by z when they were last ranked, then by
// creation.
struct Renderable2DRankLess
{
    bool operator()(const Renderable2D *a, const Renderable2D *b) const;
};
using Renderable2DRankTree = std::set<Renderable2D *, Renderable2DRankLess>;

// The render record of one drawable piece of the 2D canvas. Created, owned
// and destroyed only by Scene2DRenderer; writers fill the public fields and
// then call the renderer's touch(id). Never copied.
struct Renderable2D
{
    enum FillKind : qint32 { FillNone = 0, FillSolid = 1, FillTexture = 3 };
    enum StrokeDash : qint32 { DashSolid = 0, Dashed = 1, Dotted = 2, DashDot = 3, DashDotDot = 4 };

    // Plan projection of a 3D object: faces seen from above and line art,
    // every point carrying its height. Shared read-only between consumers.
    struct ProjectedGeometry
    {
        struct FaceVertex
        {
            float x = 0.0f;
            float y = 0.0f;
            float z = 0.0f;
        };
        struct Segment
        {
            float x0 = 0.0f, y0 = 0.0f, z0 = 0.0f;
            float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
            float width = 0.0f;
            QColor color;
            bool primary = false;
        };

        QList<FaceVertex> faceVertices;
        QList<quint32> faceIndices;
        QColor fillColor;
        double fillOpacity = 1.0;
        QList<Segment> segments;

        bool hasContent() const { return !faceIndices.isEmpty() || !segments.isEmpty(); }
    };

    static constexpr qint64 kOversizedTileKey = std::numeric_limits<qint64>::min();
    static constexpr qint64 kUntiledKey = std::numeric_limits<qint64>::min() + 1;

    explicit Renderable2D(const UniqueId &recordId);
    ~Renderable2D();
    Renderable2D(const Renderable2D &) = delete;
    Renderable2D &operator=(const Renderable2D &) = delete;

    void setWorldPath(const QPainterPath &path);
    void setFillClosePoint(const QPointF &point);
    void clearFillClosePoint();
    void setTextureImage(const QImage &image);
    void releaseBuffers();

    double alpha() const { return opacity * opacityScale; }
    bool isShown() const { return visible && opacity * opacityScale > 0.0; }
    bool hasProjectedContent() const { return projected && projected->hasContent(); }

    // Identity, geometry and hit owner.
    UniqueId id;
    QPainterPath worldPath;
    QRectF worldBounds{0.0, 0.0, 0.0, 0.0};
    UniqueId hitOwnerId;

    // Fill.
    qint32 fillKind = FillNone;
    QColor fillColor;
    double fillOpacity = 1.0;
    QImage textureImage;
    bool hasTextureQuad = false;
    QPointF textureQuad[4];
    bool textureIsInk = false;

    // Text editing.
    QTextDocument *textDocument = nullptr;
    bool textEditing = false;
    QTransform textTransform;
    QColor textColor;

    // Fill closing point and stroke.
    bool hasFillClosePoint = false;
    QPointF fillClosePoint{0.0, 0.0};
    bool hasStroke = false;
    QColor strokeColor;
    double strokeWidthPx = 1.0;
    qint32 strokeDash = DashSolid;

    // Projection payload.
    std::shared_ptr<const ProjectedGeometry> projected;
    bool inProjectionBatch = false;

    // Order, visibility and selection.
    double z = 0.0;
    qint64 stackingGroup = 0;
    quint64 sequence = 0;
    double opacity = 1.0;
    bool visible = true;
    bool selectionHighlightSuppressed = false;
    double opacityScale = 1.0;

    // Snapping and picking hints.
    bool hasCenterPoint = false;
    QPointF centerPoint{0.0, 0.0};
    bool hasSnapVertices = false;
    QList<QPointF> snapVertices;
    bool snapExcluded = false;
    bool isChrome = false;
    bool forwardsHitToOwner = false;

    // Raster callback for scale-dependent textures.
    std::function<void(double)> rasterCallback;
    bool rasterPending = false;
    bool rasterEveryPass = false;

    // Meshes. solidFill follows the outline finely whatever the level, for
    // picking and the 3D view; the stroke and drawnFill() are made at
    // meshLevel, the curve level of the tile the record is baked into.
    FillMesh fillMesh;
    QList<StrokeVertex> strokeVertices;
    QList<quint32> strokeIndices;
    SolidFillMesh solidFill;
    SolidFillMesh coarseFill; // the fill at meshLevel where it differs from solidFill
    bool hasCoarseFill = false;
    qint32 meshLevel = 0;
    bool geometryDirty = true;
    const SolidFillMesh &drawnFill() const { return hasCoarseFill ? coarseFill : solidFill; }

    // GPU resources of the stencil fill.
    QRhiBuffer *fillVertexBuffer = nullptr;
    QRhiBuffer *fillIndexBuffer = nullptr;
    bool buffersDirty = true;
    qint32 fillIndexCount = 0; // of fillIndexBuffer, not of the latest mesh

    // Renderer bookkeeping.
    float depth = 0.0f;
    qint32 depthSlot = -1;
    qint64 tileKey = kUntiledKey;
    qint32 tileSlot = -1;
    double rankZ = 0.0;
    // The record's place in the rank tree: leaving it needs no search.
    Renderable2DRankTree::iterator rankPos;
    bool lifted = false;
    qint32 fillStart = -1;
    qint32 fillCount = 0;
    bool fillInTile = false;
    qint32 strokeStart = -1;
    qint32 strokeCount = 0;
    bool strokeInTile = false;
    // Drawn through its tile's batches (opaque or translucent), not one by one.
    bool inTileStream = false;
    quint64 fillIndexHash = 0;
    qint32 transFillStart = -1;
    qint32 transFillCount = 0;
    qint32 transStrokeStart = -1;
    qint32 transStrokeCount = 0;
    QList<quint32> transFillIndices;
    QList<quint32> transStrokeIndices;

    // GPU resources of the texture.
    QRhiBuffer *textureQuadBuffer = nullptr;
    QRhiTexture *texture = nullptr;
    QRhiShaderResourceBindings *textureBindings = nullptr;
    bool textureDirty = true;
    qint64 textureBindingsGeneration = 0;
};

inline bool Renderable2DRankLess::operator()(const Renderable2D *a, const Renderable2D *b) const
{
    if (a->rankZ < b->rankZ)
        return true;
    if (b->rankZ < a->rankZ)
        return false;
    return a->sequence < b->sequence;
}

} // namespace VRO

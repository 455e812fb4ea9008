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

#include <atomic>
#include <cmath>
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
struct Renderable2D final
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
            // Its index in `parts`; -1: of none, always drawn as it is.
            qint32 part = -1;
        };
        // One mesh part of the art: its faces, `faceIndexStart` up to
        // `faceIndexEnd` of faceIndices, and its plan box, which stands in for
        // the part where it is drawn only a few pixels across. `top` is its
        // highest point, `ink` and `width` those of its widest edge (width 0:
        // it has no edges).
        struct Part
        {
            qint32 faceIndexStart = 0;
            qint32 faceIndexEnd = 0;
            float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
            float top = 0.0f;
            QColor ink;
            float width = 0.0f;

            // The diagonal of its plan box.
            float span() const { return std::hypot(x1 - x0, y1 - y0); }
        };

        QList<FaceVertex> faceVertices;
        QList<quint32> faceIndices;
        QColor fillColor;
        double fillOpacity = 1.0;
        QList<Segment> segments;
        QList<Part> parts;

        bool hasContent() const { return !faceIndices.isEmpty() || !segments.isEmpty(); }
    };

    // A turn about the vertical and a shift that put projected geometry,
    // shared by every placement of one assembly, where this record stands.
    struct ProjectedPlacement
    {
        double cosZ = 1.0;
        double sinZ = 0.0;
        double dx = 0.0;
        double dy = 0.0;
        double dz = 0.0;

        QPointF map(double x, double y) const { return {x * cosZ - y * sinZ + dx, x * sinZ + y * cosZ + dy}; }
        QPointF unmap(const QPointF &p) const
        {
            const double u = p.x() - dx, v = p.y() - dy;
            return {u * cosZ + v * sinZ, v * cosZ - u * sinZ};
        }
        QTransform transform() const { return QTransform(cosZ, sinZ, -sinZ, cosZ, dx, dy); }
        bool isIdentity() const { return cosZ == 1.0 && sinZ == 0.0 && dx == 0.0 && dy == 0.0 && dz == 0.0; }
    };

    static constexpr qint64 kOversizedTileKey = std::numeric_limits<qint64>::min();
    static constexpr qint64 kUntiledKey = std::numeric_limits<qint64>::min() + 1;

    explicit Renderable2D(const UniqueId &recordId);
    ~Renderable2D();
    Renderable2D(const Renderable2D &) = delete;
    Renderable2D &operator=(const Renderable2D &) = delete;

    void setWorldPath(const QPainterPath &path);
    // Placed ink keeps no outline of its own: the shared one is put where
    // the record stands by projectedPlacement (set that first).
    void setSharedHitPath(std::shared_ptr<const QPainterPath> path);
    // Makes the placed outline the record's own again, where it stands.
    void ownSharedHitPath();
    // The outline picking, snapping, selection chrome and scopes read.
    QPainterPath hitPath() const;
    bool hasHitPath() const { return sharedHitPath ? !sharedHitPath->isEmpty() : !worldPath.isEmpty(); }
    void setFillClosePoint(const QPointF &point);
    void clearFillClosePoint();
    void setTextureImage(const QImage &image);
    // Lets go of the picture and of the texture the device holds of it.
    void releaseTexture();
    void releaseBuffers();
    // Lets go of the device's texture and its bindings; the picture stays, to be uploaded again.
    void releaseDeviceTexture();

    double alpha() const { return opacity * opacityScale; }
    bool isShown() const { return visible && opacity * opacityScale > 0.0; }
    bool hasProjectedContent() const { return projected && projected->hasContent(); }

    // The members are ordered so that the small ones share words: a drawing
    // holds a record per drawn piece, and padding was an eighth of each.

    // Identity, geometry and hit owner.
    UniqueId id;
    QPainterPath worldPath;
    QRectF worldBounds{0.0, 0.0, 0.0, 0.0};
    UniqueId hitOwnerId;

    // Fill.
    QColor fillColor;
    double fillOpacity = 1.0;
    QImage textureImage;
    QPointF textureQuad[4];
    qint32 fillKind = FillNone;
    bool hasTextureQuad = false;
    bool textureIsInk = false;
    // The solid fill is ink as a stroke is (a dimension's arrowheads), so it
    // is made to read on the background as outlines are.
    bool fillIsInk = false;

    // Text editing.
    bool textEditing = false;
    QTextDocument *textDocument = nullptr;
    QTransform textTransform;
    QColor textColor;

    // Fill closing point and stroke.
    QPointF fillClosePoint{0.0, 0.0};
    QColor strokeColor;
    double strokeWidthPx = 1.0;
    qint32 strokeDash = DashSolid;
    bool hasFillClosePoint = false;
    bool hasStroke = false;

    // Projection payload.
    bool inProjectionBatch = false;
    std::shared_ptr<const ProjectedGeometry> projected;
    ProjectedPlacement projectedPlacement;
    std::shared_ptr<const QPainterPath> sharedHitPath; // worldPath stays empty while set

    // Order, visibility and selection.
    double z = 0.0;
    qint64 stackingGroup = 0;
    quint64 sequence = 0;
    double opacity = 1.0;
    double opacityScale = 1.0;
    bool visible = true;
    bool selectionHighlightSuppressed = false;
    // Drawn on screen only: prints and previews (the rasterizer) leave it out.
    bool screenOnly = false;
    // Drawn to the horizon (a construction line): framing takes nothing of it.
    bool unbounded = false;

    // Snapping and picking hints.
    bool hasCenterPoint = false;
    bool hasSnapVertices = false;
    bool snapExcluded = false;
    bool isChrome = false;
    // Drawing ink another record stands for: clicks and bands pass over it.
    bool pickExcluded = false;
    bool forwardsHitToOwner = false;
    QPointF centerPoint{0.0, 0.0};
    QList<QPointF> snapVertices;

    // Raster callback for scale-dependent textures.
    std::function<void(double)> rasterCallback;
    // The record's picture painted at a scale for a view that keeps its own
    // copy (the 3D scene), the record's texture left as the plan shows it.
    std::function<QImage(double)> pictureCallback;
    bool rasterPending = false;
    bool rasterEveryPass = false;

    // Meshes. fineFill() follows the outline finely whatever the level, for
    // picking and the 3D view; the stroke and drawnFill() are made at
    // meshLevel, the curve level of the tile the record is baked into.
    bool hasCoarseFill = false;
    bool geometryDirty = true;
    qint32 meshLevel = 0;
    FillMesh fillMesh;
    QList<StrokeVertex> strokeVertices;
    QList<quint32> strokeIndices;
    SolidFillMesh coarseFill; // the fill at meshLevel where it differs from the fine one
    const SolidFillMesh &drawnFill() const { return hasCoarseFill ? coarseFill : fineFillStore; }
    // The fine fill. Where the drawn one is coarser it is made on first ask:
    // most records of a large plan are never picked nor shown in 3D, and a
    // curve's fine fill is many times its coarse one. Safe to ask from
    // several threads at once, not while the record is tessellated or moved.
    const SolidFillMesh &fineFill() const;
    bool hasFineFillMade() const { return !fineFillPending.load(std::memory_order_acquire); }
    // The path the fill covers: worldPath, closed through the fill close
    // point where the record has one.
    QPainterPath fillSource() const;
    // What the tessellation leaves: the fine fill itself, or (pending) none
    // yet, to be made from fillSource() when asked.
    void setFineFill(SolidFillMesh mesh);
    void deferFineFill();
    // Written through the functions above; mapped in place by moves.
    mutable SolidFillMesh fineFillStore;
    mutable std::atomic<bool> fineFillPending{false};

    // GPU resources of the stencil fill.
    QRhiBuffer *fillVertexBuffer = nullptr;
    QRhiBuffer *fillIndexBuffer = nullptr;
    qint32 fillIndexCount = 0; // of fillIndexBuffer, not of the latest mesh
    bool buffersDirty = true;

    // Renderer bookkeeping.
    // What the record counted for in the union of the shown records' bounds
    // (ShownBounds): empty for nothing, and whether it was drawn to the horizon.
    QRectF countedBounds{0.0, 0.0, 0.0, 0.0};
    bool countedUnbounded = false;
    bool lifted = false;
    bool fillInTile = false;
    bool strokeInTile = false;
    // Drawn through its tile's batches (opaque or translucent), not one by one.
    bool inTileStream = false;
    float depth = 0.0f;
    qint32 depthSlot = -1;
    // The place in rank order the depth was given for.
    qint32 rankIndex = -1;
    qint32 tileSlot = -1;
    qint64 tileKey = kUntiledKey;
    double rankZ = 0.0;
    // The record's place in the rank tree: leaving it needs no search.
    Renderable2DRankTree::iterator rankPos;
    qint32 fillStart = -1;
    qint32 fillCount = 0;
    qint32 strokeStart = -1;
    qint32 strokeCount = 0;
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
    qint64 textureBindingsGeneration = 0;
    bool textureDirty = true;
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

/*
 * Checks the Qt Quick canvas item without a window, by calling its sync, chrome, input and
 * environment functions directly and reading their results from memory. The fixture adds records
 * to a renderer and runs updatePaintNode, then inspects the vertex data, depths and bake slots of
 * the eight record nodes. Records present at a full rebuild go into base nodes with one depth rank
 * each; later ones go into append nodes until a limit or a conflicting change forces a new full
 * rebuild. Other tests cover the maps handed to QML for grid, band and selection outlines, and the
 * path of mouse and wheel events to the target or the camera.
 */
#include "canvas/BandSelection.h"
#include "canvas/Canvas2DView.h"
#include "canvas/quick/QuickCanvasGeometry.h"
#include "canvas/quick/QuickCanvasItem.h"
#include "canvas/quick/QuickMaterials.h"
#include "render2d/Scene2DRenderer.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QPainterPath>
#include <QSGGeometryNode>
#include <QSGTransformNode>
#include <QVariantMap>
#include <QWheelEvent>

#include <memory>

using VRO::Canvas2DView;
using VRO::OverlayItem;
using VRO::QuickCanvasItem;
using VRO::QuickFillMaterial;
using VRO::QuickStrokeMaterial;
using VRO::Renderable2D;
using VRO::Scene2DRenderer;
using VRO::UniqueId;
namespace quick = VRO::quick;

namespace {

// Counts emissions of one signal.
struct SignalCount
{
    template<typename Sender, typename Signal>
    SignalCount(Sender *sender, Signal signal)
    {
        // The context object is the receiver, so the connection ends together with the counter and
        // the lambda cannot write to a counter that is gone.
        QObject::connect(sender, signal, &context, [this] { ++n; });
    }
    int count() const { return n; }
    QObject context;
    int n = 0;
};

// Indexes into the item's geometryNodes and materials, so the order has to match theirs: base
// before append, opaque before translucent, fill before stroke.
enum Node { BaseOpaqueFill, BaseOpaqueStroke, BaseTransFill, BaseTransStroke, AppendOpaqueFill, AppendOpaqueStroke,
            AppendTransFill, AppendTransStroke };

// Runs the item's scene-graph sync directly; without a window only the
// eight record nodes take part, which is what these tests look at.
class SyncedItem : public QuickCanvasItem
{
public:
    using QuickCanvasItem::updatePaintNode;
};

// Holds a renderer, an item and the scene-graph root that the item returns. Tests add or change
// records, call sync(), and look at the nodes; the root passes from one sync to the next as a
// window would do it.
class QuickCanvasItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        item.setWidth(400);
        item.setHeight(300);
        item.setRenderer(&renderer);
        CanvasCamera camera;
        // The centre of a 400 x 300 viewport, so world and item coordinates coincide at the
        // default zoom.
        camera.center = QPointF(200, 150);
        camera.viewportSize = QSizeF(400, 300);
        item.setCamera(camera);
    }
    // No window owns the nodes here, so the test deletes the root. A test that makes the item drop
    // its nodes has to set root to null first.
    void TearDown() override { delete root; }

    using CanvasCamera = VRO::CanvasCamera;

    // An invalid colour leaves out that part: the default stroke argument gives a record with a
    // fill alone. The record is touched last, when its fields are complete.
    UniqueId add(const QRectF &rect, double z, const QColor &fill, const QColor &stroke = QColor())
    {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
        r->z = z;
        if (fill.isValid()) {
            r->fillKind = Renderable2D::FillSolid;
            r->fillColor = fill;
        }
        if (stroke.isValid()) {
            r->hasStroke = true;
            r->strokeColor = stroke;
            r->strokeWidthPx = 2.0;
        }
        renderer.touch(id);
        return id;
    }

    // Passes in the root of the previous sync, null the first time, and keeps the returned one.
    // Handing in the old root lets the item reuse its nodes, which the pointer comparisons in the
    // tests depend on.
    void sync()
    {
        root = static_cast<QSGTransformNode *>(item.updatePaintNode(root, nullptr));
        // The GUI-thread promotion of the new slots, as the posted call does.
        item.ensureBakeSlots();
    }

    // The returned pointer also serves as identity: the same address after a sync means the node
    // was patched or left alone, another one means it was built anew.
    QSGGeometry *geometry(Node n) const { return item.geometryNodes[n]->geometry(); }
    int vertices(Node n) const { return geometry(n)->vertexCount(); }
    // Depth written into the first fill vertex of a node from vertex v on.
    float fillDepth(Node n, int v) const
    {
        // A fill vertex is kFillFloats floats long, with the depth at index 2 and red at index 3.
        // The node needs more than v vertices.
        return static_cast<const float *>(geometry(n)->vertexData())[v * quick::kFillFloats + 2];
    }
    float fillRed(Node n, int v) const
    {
        return static_cast<const float *>(geometry(n)->vertexData())[v * quick::kFillFloats + 3];
    }

    Scene2DRenderer renderer;
    SyncedItem item;
    QSGTransformNode *root = nullptr;
};

} // namespace

// Ranks get depths in the middle of equal slices, and a higher rank is nearer. With four ranks a
// slice is 0.25 deep, so rank 0 lies at 0.875 and rank 3 at 0.125; an empty list gives 0.5.
TEST(QuickCanvasDepth, RankAndAppendDepths)
{
    EXPECT_FLOAT_EQ(quick::depthOfRank(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(quick::depthOfRank(0, 4), 0.875f);
    EXPECT_FLOAT_EQ(quick::depthOfRank(3, 4), 0.125f);

    // A new record at or below the lowest baked z must stay below 1.0, which
    // is where the scene graph clears depth to (and tests with Less).
    const std::vector<double> zList{5, 5, 7};
    // For three ranks the depths are about 0.833, 0.5 and 0.167. A new record at z 5 has to land
    // between 0.833 and 1.0, behind both baked records of equal z.
    EXPECT_LT(quick::appendDepth(zList, 5), 1.0f);
    EXPECT_LT(quick::appendDepth(zList, -100), 1.0f);
    EXPECT_GT(quick::appendDepth(zList, 5), quick::depthOfRank(0, 3));
    // Between rank 1 (z 5) and rank 2 (z 7).
    EXPECT_LT(quick::appendDepth(zList, 6), quick::depthOfRank(1, 3));
    // For z 6 the range is 0.167 to 0.5: in front of both records at z 5 and behind the one at z
    // 7.
    EXPECT_GT(quick::appendDepth(zList, 6), quick::depthOfRank(2, 3));
    // Above everything: nearest, clamped at 0.
    EXPECT_FLOAT_EQ(quick::appendDepth(zList, 8), 0.0f);
    EXPECT_FLOAT_EQ(quick::appendDepth({}, 1), 0.5f);
}

TEST(QuickCanvasMaterials, FlagsAndComparison)
{
    QuickFillMaterial opaqueFill(true), translucentFill(false), otherOpaque(true);
    // Opaque materials must not ask for blending, since translucent ones are told apart by that
    // flag. The full matrix is needed by both fills for positions that carry their own depth.
    EXPECT_FALSE(opaqueFill.flags() & QSGMaterial::Blending);
    EXPECT_TRUE(translucentFill.flags() & QSGMaterial::Blending);
    EXPECT_TRUE(opaqueFill.flags() & QSGMaterial::RequiresFullMatrix);
    EXPECT_EQ(opaqueFill.compare(&otherOpaque), 0);
    // compare() has to give opposite signs when its arguments are swapped, and 0 for equal
    // settings, so that the scene graph can sort and batch by it.
    EXPECT_EQ(translucentFill.compare(&opaqueFill), -1);
    EXPECT_EQ(opaqueFill.compare(&translucentFill), 1);
    EXPECT_EQ(opaqueFill.type(), otherOpaque.type());

    QuickStrokeMaterial a(true), b(true);
    EXPECT_EQ(a.viewportPx[0], 1.0f);
    EXPECT_EQ(a.zoom, 1.0f);
    EXPECT_EQ(a.compare(&b), 0);
    b.zoom = 2.0f;
    EXPECT_EQ(a.compare(&b), -1);
    EXPECT_EQ(b.compare(&a), 1);
    // NaN is neither equal to nor greater than 1, and the result still has to be a definite
    // non-zero value and not "equal".
    b.zoom = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(a.compare(&b), 1);
    b.zoom = 1.0f;
    // The zooms are equal again here, so the viewport entry decides: 1.0 against 0.5 gives 1.
    b.viewportPx[1] = 0.5f;
    EXPECT_EQ(a.compare(&b), 1);
}

// The item's matrix and the camera's own mapping are two routes to the same place. They are
// compared for no rotation, a positive and a negative one, at the camera's centre and away from
// it.
TEST(QuickCanvasCamera, ItemMatrixMapsLikeTheCamera)
{
    QuickCanvasItem item;
    for (double rotation : {0.0, 0.3, -2.0}) {
        VRO::CanvasCamera camera;
        camera.center = QPointF(10, 20);
        camera.zoom = 2.5;
        camera.rotation = rotation;
        camera.viewportSize = QSizeF(400, 300);
        item.setCamera(camera);
        for (QPointF w : {QPointF(0, 0), QPointF(10, 20), QPointF(-35, 80)}) {
            const QPointF mapped = item.worldToItemMatrix().map(w);
            const QPointF expected = camera.worldToScreen(w);
            // The matrix holds single-precision floats while the camera works in double, so the
            // results agree closely but not exactly.
            EXPECT_NEAR(mapped.x(), expected.x(), 1e-3) << rotation;
            EXPECT_NEAR(mapped.y(), expected.y(), 1e-3) << rotation;
        }
        // Without a canvas view the selection layer follows the camera alone.
        EXPECT_EQ(item.selectionMatrix(), item.worldToItemMatrix());
    }
}

// Outlines are made for highlighted records that exist, have geometry and are not suppressed. The
// list is announced after each rebuild with a renderer, even when it comes out empty.
TEST(QuickCanvasChrome, SelectionOutlinesOfTheHighlightSet)
{
    Scene2DRenderer renderer;
    QuickCanvasItem item;
    SignalCount changed(&item, &QuickCanvasItem::selectionShapesChanged);
    item.rebuildSelectionChrome();
    EXPECT_EQ(changed.count(), 0) << "nothing without a renderer";
    item.setRenderer(&renderer);

    auto record = [&renderer](const QRectF &rect, bool suppressed) {
        const UniqueId id;
        Renderable2D *r = renderer.renderable(id, true);
        QPainterPath p;
        p.addRect(rect);
        r->setWorldPath(p);
        r->selectionHighlightSuppressed = suppressed;
        renderer.touch(id);
        return id;
    };
    const UniqueId shown = record(QRectF(0, 0, 1, 1), false);
    const UniqueId hidden = record(QRectF(5, 5, 1, 1), true);
    // Created but never given a path, so there is a record without anything to outline.
    const UniqueId empty = renderer.renderable(UniqueId(), true)->id;

    // Four ids, one shape: the second is suppressed, the third has no geometry, and the last has
    // no record at all.
    renderer.setSelectionHighlight({shown, hidden, empty, UniqueId()}, QColor(10, 20, 30), 3.0);
    // Raised by hand, so that finding it lowered afterwards shows that the rebuild itself clears
    // it.
    renderer.highlightDirty = true;
    item.rebuildSelectionChrome();
    ASSERT_EQ(item.selectionShapes.size(), 1);
    const QVariantMap map = item.selectionShapes.first().toMap();
    // The rectangle comes out closed by repeating its first corner. Coordinates stay in world
    // units.
    EXPECT_EQ(map.value("svg").toString(), "M 0.000 0.000 L 1.000 0.000 L 1.000 1.000 L 0.000 1.000 L 0.000 0.000 ");
    EXPECT_EQ(map.value("stroke").value<QColor>(), QColor(10, 20, 30));
    EXPECT_EQ(map.value("width").toDouble(), 3.0);
    EXPECT_EQ(map.value("fill").value<QColor>(), QColor(Qt::transparent));
    EXPECT_FALSE(renderer.highlightDirty);
    EXPECT_EQ(changed.count(), 1);

    // Only suppressed or empty records: an empty list, still announced.
    renderer.setSelectionHighlight({hidden, empty}, QColor(10, 20, 30), 3.0);
    renderer.highlightDirty = true;
    item.rebuildSelectionChrome();
    EXPECT_TRUE(item.selectionShapes.isEmpty());
    EXPECT_FALSE(renderer.highlightDirty);
    EXPECT_EQ(changed.count(), 2);
}

// A record can carry a shared outline in local coordinates plus a placement, with no world path of
// its own. The selection outline then has to be the shared one moved to where the record stands.
TEST(QuickCanvasChrome, PlacedOutlineIsDrawnWhereItsRecordStands)
{
    Scene2DRenderer renderer;
    QuickCanvasItem item;
    item.setRenderer(&renderer);
    auto outline = std::make_shared<QPainterPath>();
    outline->addRect(QRectF(0, 0, 2, 1));
    const UniqueId id;
    Renderable2D *r = renderer.renderable(id, true);
    // A quarter turn and a shift: (x, y) stands at (10 - y, 20 + x).
    r->projectedPlacement = {0.0, 1.0, 10.0, 20.0, 0.0};
    r->setSharedHitPath(outline);
    renderer.touch(id);
    // With the world path empty, an outline can come from the shared path alone. Its 2 x 1
    // rectangle turns into a 1 x 2 one with its corner at (9, 20).
    ASSERT_TRUE(r->worldPath.isEmpty());
    EXPECT_EQ(r->worldBounds, QRectF(9, 20, 1, 2));

    renderer.setSelectionHighlight({id}, QColor(10, 20, 30), 3.0);
    renderer.highlightDirty = true;
    item.rebuildSelectionChrome();
    ASSERT_EQ(item.selectionShapes.size(), 1);
    // The corners (0,0), (2,0), (2,1), (0,1) become (10,20), (10,22), (9,22), (9,20), in the same
    // order as in the local path.
    EXPECT_EQ(item.selectionShapes.first().toMap().value("svg").toString(),
              "M 10.000 20.000 L 10.000 22.000 L 9.000 22.000 L 9.000 20.000 L 10.000 20.000 ");
}

// Numbers are written with three decimals and a space after every element, including the last. A
// cubic is written as one C with its three points.
TEST(QuickCanvasSvg, PathToSvg)
{
    QPainterPath rect;
    rect.addRect(QRectF(0, 0, 2, 1));
    QPainterPath moves;
    moves.moveTo(1, 2);
    moves.lineTo(3, 4);
    // At three decimals 0.0004 is written as 0.000, while the -3 keeps its sign.
    moves.moveTo(0.0004, -3); // a trailing move-to stays
    QPainterPath curve;
    curve.moveTo(0, 0);
    curve.cubicTo(1, 2, 3, 4, 5, 6);

    const struct
    {
        QPainterPath path;
        QString svg;
    } cases[] = {
        {QPainterPath(), QString()},
        {rect, "M 0.000 0.000 L 2.000 0.000 L 2.000 1.000 L 0.000 1.000 L 0.000 0.000 "},
        {moves, "M 1.000 2.000 L 3.000 4.000 M 0.000 -3.000 "},
        {curve, "M 0.000 0.000 C 1.000 2.000 3.000 4.000 5.000 6.000 "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuickCanvasItem::pathToSvg(c.path), c.svg);
    // The comparison above treats null and empty strings as equal, so null is checked separately
    // here.
    EXPECT_TRUE(QuickCanvasItem::pathToSvg(QPainterPath()).isNull());
}

// Grid and chrome come from the view set as target, and setCamera both hands the camera to that
// view and rebuilds the two lists. A target that is no canvas view leaves the lists and signals
// untouched.
TEST(QuickCanvasChrome, ShapesFollowTheViewTarget)
{
    Scene2DRenderer renderer;
    QuickCanvasItem item;
    item.setRenderer(&renderer);
    SignalCount grid(&item, &QuickCanvasItem::gridShapesChanged);
    SignalCount chrome(&item, &QuickCanvasItem::chromeShapesChanged);

    // Without a canvas view the lists stay and nothing is emitted.
    QObject notAView;
    item.targetObject = &notAView;
    item.rebuildGrid();
    item.rebuildChrome();
    EXPECT_EQ(grid.count(), 0);
    EXPECT_EQ(chrome.count(), 0);

    Canvas2DView view;
    item.targetObject = &view;
    // A band dragged from right to left (crossing): filled, then a dashed outline.
    view.band().begin(QPointF(40, 60), VRO::BandSelection::Replace);
    // The drag runs up and to the left, from (40, 60) to (10, 20). The rectangle expected below is
    // the normalised one from (10, 20) to (40, 60).
    view.band().extendTo(QPointF(10, 20));
    VRO::CanvasCamera camera;
    camera.center = QPointF(50, 50);
    camera.zoom = 2.0;
    camera.viewportSize = QSizeF(200, 100);
    item.setCamera(camera); // rebuilds chrome, then grid
    // The view needs the item's camera before it builds its shapes, so the camera has to have
    // arrived there as well.
    EXPECT_EQ(view.camera.zoom, 2.0);
    EXPECT_EQ(view.camera.viewportSize, QSizeF(200, 100));
    ASSERT_EQ(item.chromeShapes.size(), 2);
    const QString rect = "M 10.000 20.000 L 40.000 20.000 L 40.000 60.000 L 10.000 60.000 L 10.000 20.000 ";
    const QVariantMap fill = item.chromeShapes.first().toMap();
    EXPECT_EQ(fill.size(), 5);
    EXPECT_EQ(fill.value("svg").toString(), rect);
    // The fill has width 0 and the outline a transparent fill, so the band is two separate shapes
    // that do not draw each other's part.
    EXPECT_EQ(fill.value("width").toDouble(), 0.0);
    // 255 * 0.12 = 30.6, which rounds to 31.
    EXPECT_EQ(fill.value("fill").value<QColor>().alpha(), qRound(255 * 0.12));
    const QVariantMap outline = item.chromeShapes.last().toMap();
    EXPECT_EQ(outline.value("svg").toString(), rect);
    EXPECT_EQ(outline.value("width").toDouble(), 1.0);
    EXPECT_EQ(outline.value("dash").toInt(), int(Renderable2D::Dashed));
    EXPECT_EQ(outline.value("stroke").value<QColor>(), QColor(70, 200, 90));
    EXPECT_EQ(outline.value("fill").value<QColor>(), QColor(Qt::transparent));
    EXPECT_FALSE(item.gridShapes.isEmpty());
    // Grid lines of width 1, then the world axes of width 1.25 last.
    bool axesBegun = false;
    for (const QVariant &v : item.gridShapes) {
        const QVariantMap line = v.toMap();
        const double width = line.value("width").toDouble();
        // Both widths, 1.0 and 1.25, are exact in binary, so comparing doubles with == is reliable
        // here.
        if (width == 1.25)
            axesBegun = true;
        else {
            // Once an axis has been seen no plain line may follow, or it would be drawn over the
            // axes.
            EXPECT_FALSE(axesBegun);
        }
        EXPECT_EQ(width, axesBegun ? 1.25 : 1.0);
        EXPECT_EQ(line.value("fill").value<QColor>(), QColor(Qt::transparent));
    }
    EXPECT_EQ(item.gridShapes.first().toMap().value("width").toDouble(), 1.0);
    // The earlier rebuilds without a view emitted nothing, so the single count for each list comes
    // from setCamera.
    EXPECT_EQ(grid.count(), 1);
    EXPECT_EQ(chrome.count(), 1);
}

// Maps an overlay item to the values QML draws from. Width and opacity are brought into range, and
// a missing outline or fill becomes a transparent colour, so the map has the same five keys in
// each case.
TEST(QuickCanvasChrome, OverlayItemMapping)
{
    const QColor blue(0, 120, 215);
    const struct
    {
        double width;
        bool fill;
        double fillOpacity;
        QColor stroke;
        double mappedWidth;
        // Opacity 2.0 is limited to 1 and gives 255, -1.0 is limited to 0 and gives 0, and 0.5
        // gives 127.5, rounded to 128.
        int fillAlpha; // -1: transparent fill
    } cases[] = {
        {2.0, false, 1.0, blue, 2.0, -1},
        {0.0, true, 1.0, Qt::transparent, 0.0, 255},
        {-1.0, true, 2.0, Qt::transparent, 0.0, 255},
        {1.0, true, -1.0, blue, 1.0, 0},
        {1.0, true, 0.5, blue, 1.0, 128},
    };
    for (const auto &c : cases) {
        OverlayItem o;
        o.path.moveTo(1, 2);
        o.path.lineTo(3, 4);
        o.color = blue;
        o.width = c.width;
        o.fill = c.fill;
        o.fillOpacity = c.fillOpacity;
        o.dash = 3;
        const QVariantMap map = QuickCanvasItem::overlayItemToMap(o);
        // QVariantMap keeps its keys sorted, so the list can be compared in alphabetical order.
        EXPECT_EQ(map.keys(), (QStringList{"dash", "fill", "stroke", "svg", "width"}));
        EXPECT_EQ(map.value("svg").toString(), "M 1.000 2.000 L 3.000 4.000 ");
        EXPECT_EQ(map.value("stroke").value<QColor>(), c.stroke) << c.width;
        EXPECT_EQ(map.value("width").toDouble(), c.mappedWidth);
        EXPECT_EQ(map.value("dash").toInt(), 3);
        const QColor fill = map.value("fill").value<QColor>();
        if (c.fillAlpha < 0) {
            EXPECT_EQ(fill, QColor(Qt::transparent));
        } else {
            // rgb() leaves the alpha out, so this checks that the hue survives even where the
            // opacity falls to 0. That sets the case apart from an item without fill, whose colour
            // is plain transparent.
            EXPECT_EQ(fill.rgb(), blue.rgb());
        }
        EXPECT_EQ(fill.alpha(), std::max(c.fillAlpha, 0)) << c.fillOpacity;
    }
    OverlayItem empty;
    EXPECT_TRUE(QuickCanvasItem::overlayItemToMap(empty).value("svg").toString().isEmpty());
}

// The eight nodes exist even when there is nothing to draw, with no vertices or indices in them.
// The sync still clears the request for a full rebuild.
TEST_F(QuickCanvasItemTest, EmptySceneGivesEmptyNodes)
{
    sync();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 8);
    EXPECT_EQ(item.depthSlots, 0);
    EXPECT_TRUE(item.zList.empty());
    for (int n = 0; n < 8; ++n) {
        EXPECT_EQ(vertices(Node(n)), 0);
        EXPECT_EQ(geometry(Node(n))->indexCount(), 0);
    }
    EXPECT_FALSE(renderer.quickNeedsFullRebuild);
}

// A full rebuild sorts by z and then by creation, and the rank decides the depth. Fill and stroke
// of one record go into buckets of their own, 0 for opaque and 1 for translucent, with -1 where
// that part is missing.
TEST_F(QuickCanvasItemTest, FullRebuildSlotsAndPainterOrder)
{
    const UniqueId strokeOnly = add(QRectF(0, 0, 10, 10), 1, QColor(), Qt::black);
    const UniqueId fillOnly = add(QRectF(20, 0, 10, 10), 1, Qt::red);
    const UniqueId translucent = add(QRectF(40, 0, 10, 10), 0, QColor(0, 0, 255, 100), Qt::black);
    sync();

    EXPECT_EQ(item.depthSlots, 3);
    // The translucent record was added last but has the lowest z, so it takes rank 0; the two at z
    // 1 follow in the order they were added.
    EXPECT_EQ(item.zList, (std::vector<double>{0, 1, 1}));
    ASSERT_EQ(item.bakeSlots.size(), 3);
    const QuickCanvasItem::BakeSlot s = item.bakeSlots.value(strokeOnly);
    EXPECT_EQ(s.fillBucket, -1);
    EXPECT_EQ(s.fillVertexCount, 0);
    EXPECT_EQ(s.strokeBucket, 0);
    EXPECT_EQ(s.rank, 1); // equal z: creation order
    const QuickCanvasItem::BakeSlot f = item.bakeSlots.value(fillOnly);
    EXPECT_EQ(f.strokeBucket, -1);
    EXPECT_EQ(f.fillBucket, 0);
    EXPECT_EQ(f.rank, 2);
    const QuickCanvasItem::BakeSlot t = item.bakeSlots.value(translucent);
    EXPECT_EQ(t.fillBucket, 1);
    // The black stroke stays opaque although the fill of the same record is translucent, so the
    // two parts end up in different nodes.
    EXPECT_EQ(t.strokeBucket, 0);
    EXPECT_EQ(t.rank, 0);

    EXPECT_EQ(vertices(BaseOpaqueFill), f.fillVertexCount);
    // Rank 2 of 3 lies at about 0.167, nearest to the viewer, and rank 0 at about 0.833.
    EXPECT_FLOAT_EQ(fillDepth(BaseOpaqueFill, 0), quick::depthOfRank(2, 3));
    EXPECT_FLOAT_EQ(fillDepth(BaseTransFill, 0), quick::depthOfRank(0, 3));
    EXPECT_GT(vertices(BaseTransFill), 0);
    EXPECT_EQ(vertices(BaseTransStroke), 0);
    for (Node n : {AppendOpaqueFill, AppendOpaqueStroke, AppendTransFill, AppendTransStroke})
        EXPECT_EQ(vertices(n), 0);
}

TEST_F(QuickCanvasItemTest, NewRecordsAreAppendedBelowEqualZ)
{
    add(QRectF(0, 0, 10, 10), 5, Qt::red);
    add(QRectF(0, 0, 10, 10), 5, Qt::green);
    add(QRectF(0, 0, 10, 10), 7, Qt::blue);
    sync();
    // Kept to compare addresses after the next sync: a full rebuild would replace this geometry.
    QSGGeometry *base = geometry(BaseOpaqueFill);

    const UniqueId added = add(QRectF(0, 20, 10, 10), 5, Qt::yellow);
    sync();
    EXPECT_EQ(geometry(BaseOpaqueFill), base) << "appending must not rebuild the base nodes";
    // Appended records have no bake slot; they get one when a later full rebuild takes them into
    // the base nodes.
    EXPECT_FALSE(item.bakeSlots.contains(added));
    ASSERT_GT(vertices(AppendOpaqueFill), 0);
    const float depth = fillDepth(AppendOpaqueFill, 0);
    EXPECT_LT(depth, 1.0f) << "a record at the lowest z must not sit on the cleared depth";
    EXPECT_GT(depth, quick::depthOfRank(0, 3));
}

// The append nodes take up to kMaxAppendRecords records. Beyond that, the next sync bakes
// everything again and leaves them empty.
TEST_F(QuickCanvasItemTest, AppendLimit)
{
    add(QRectF(0, 0, 10, 10), 0, Qt::red);
    sync();
    for (int i = 0; i < int(quick::kMaxAppendRecords); ++i)
        add(QRectF(i, 0, 1, 1), 1, Qt::green);
    sync();
    // Exactly at the limit there is still no rebuild: the one record of the first sync stays the
    // only one with a slot.
    EXPECT_EQ(item.depthSlots, 1);
    // Each rectangle adds four fill vertices.
    EXPECT_EQ(vertices(AppendOpaqueFill), 4 * int(quick::kMaxAppendRecords));

    add(QRectF(0, 5, 1, 1), 1, Qt::green);
    add(QRectF(0, 6, 1, 1), 1, Qt::green);
    sync();
    // One record from the start, kMaxAppendRecords appended ones and the two just added make the
    // limit plus 3.
    EXPECT_EQ(item.depthSlots, int(quick::kMaxAppendRecords) + 3) << "over the limit rebuilds fully";
    EXPECT_EQ(vertices(AppendOpaqueFill), 0);
}

// A change that keeps bucket, z and vertex count is written over the old vertices. A change to any
// of the three no longer fits the baked layout and leads to new geometry.
TEST_F(QuickCanvasItemTest, PatchInPlaceOrRebuild)
{
    const UniqueId a = add(QRectF(0, 0, 10, 10), 0, Qt::red, Qt::black);
    const UniqueId b = add(QRectF(20, 0, 10, 10), 1, Qt::red);
    sync();
    QSGGeometry *base = geometry(BaseOpaqueFill);
    // Where the record's fill begins inside the shared node. The patched colour is looked up
    // there, since another record's vertices lie in the same node.
    const int slotA = item.bakeSlots.value(a).fillFirstVertex;

    // Colour only: patched in place.
    renderer.renderable(a, false)->fillColor = Qt::blue;
    renderer.touch(a);
    item.markContentDirty();
    sync();
    EXPECT_EQ(geometry(BaseOpaqueFill), base);
    EXPECT_FLOAT_EQ(fillRed(BaseOpaqueFill, slotA), 0.0f);
    // The sync has to use up the list of changed ids, or the next one would patch the same records
    // again.
    EXPECT_TRUE(renderer.quickDirtyIds.isEmpty());

    const struct
    {
        const char *what;
        std::function<void(Renderable2D &)> change;
    } rebuilds[] = {
        {"fill turns translucent", [](Renderable2D &r) { r.opacity = 0.5; }},
        {"z changes", [](Renderable2D &r) { r.z = 10; }},
        {"vertex count changes",
         [](Renderable2D &r) {
             // Five corners in place of the rectangle's four, so the new vertices cannot fit into
             // the old range.
             QPainterPath p;
             p.moveTo(0, 0);
             p.lineTo(10, 0);
             p.lineTo(5, 8);
             p.lineTo(0, 5);
             p.lineTo(-3, 2);
             p.closeSubpath();
             r.setWorldPath(p);
         }},
    };
    for (const auto &c : rebuilds) {
        // Read anew in each round, because the round before has already replaced the geometry. The
        // changes also pile up on the same record: it is translucent from the first round on.
        base = geometry(BaseOpaqueFill);
        c.change(*renderer.renderable(b, false));
        renderer.touch(b);
        item.markContentDirty();
        sync();
        EXPECT_NE(geometry(BaseOpaqueFill), base) << c.what;
    }
}

// Appending leaves the base nodes alone, so it cannot show a change to a baked record made in the
// same interval. The sync has to choose a full rebuild when both come together.
TEST_F(QuickCanvasItemTest, TouchedBakedRecordAfterCreationIsRebuilt)
{
    const UniqueId a = add(QRectF(0, 0, 10, 10), 0, Qt::red);
    sync();

    // A creation and a change of a baked record in one sync interval.
    add(QRectF(20, 0, 10, 10), 1, Qt::green);
    renderer.renderable(a, false)->fillColor = Qt::blue;
    renderer.touch(a);
    // The renderer records the touch once it no longer drops touches while a
    // full rebuild is pending; stand in for that here.
    renderer.quickDirtyIds.insert(a);
    sync();
    // Two slots mean that both records were baked. An append would have left the count at 1 and
    // the first record red.
    EXPECT_EQ(item.depthSlots, 2) << "the append path must fall back to a full rebuild";
    EXPECT_FLOAT_EQ(fillRed(BaseOpaqueFill, item.bakeSlots.value(a).fillFirstVertex), 0.0f);
}

// The same mix of creation and change, this time relying on touch() alone to put the id on the
// changed list. The colour check then follows that id through to the vertices.
TEST_F(QuickCanvasItemTest, TouchAfterCreationReachesTheItem)
{
    const UniqueId a = add(QRectF(0, 0, 10, 10), 0, Qt::red);
    sync();
    add(QRectF(20, 0, 10, 10), 1, Qt::green);
    renderer.renderable(a, false)->fillColor = Qt::blue;
    renderer.touch(a);
    ASSERT_TRUE(renderer.quickDirtyIds.contains(a)) << "the touch after another creation was not recorded";
    sync();
    EXPECT_FLOAT_EQ(fillRed(BaseOpaqueFill, item.bakeSlots.value(a).fillFirstVertex), 0.0f);
}

// Setting the same renderer again, a zero width, an empty scene and a missing renderer, one after
// the other on one item.
TEST_F(QuickCanvasItemTest, RendererAndSizeEdgeCases)
{
    sync();
    // Lowered by hand, so that a needless restart by setRenderer would show.
    item.sceneDirty = false;
    item.setRenderer(&renderer);
    EXPECT_FALSE(item.sceneDirty) << "the same renderer again does nothing";

    // Zero size: stroke uniforms fall back to a 1 px viewport.
    item.setWidth(0);
    sync();
    auto *stroke = static_cast<QuickStrokeMaterial *>(item.materials[BaseOpaqueStroke]);
    // The fallback works for each side on its own: the width of 0 becomes 1 while the height stays
    // 300. It keeps a shader that divides by the viewport away from zero.
    EXPECT_EQ(stroke->viewportPx[0], 1.0f);
    EXPECT_EQ(stroke->viewportPx[1], 300.0f);

    // Empty scene: framing leaves the camera alone and emits nothing.
    item.setWidth(400);
    SignalCount view(&item, &QuickCanvasItem::viewChanged);
    const double zoom = item.camera.zoom;
    // With nothing to frame the item also stays unframed, so the later call with a record still
    // takes effect.
    item.frameContent();
    EXPECT_EQ(view.count(), 0);
    EXPECT_FALSE(item.framed);
    EXPECT_EQ(item.camera.zoom, zoom);

    add(QRectF(0, 0, 1000, 500), 0, Qt::red);
    item.frameContent();
    EXPECT_TRUE(item.framed);
    EXPECT_EQ(view.count(), 1);

    // Without a renderer the item shows nothing.
    item.setRenderer(nullptr);
    // Without a renderer the sync discards the old tree and returns null. root is then cleared, so
    // that TearDown does not delete the same nodes a second time.
    QSGNode *gone = item.updatePaintNode(root, nullptr);
    root = nullptr;
    EXPECT_EQ(gone, nullptr);
    // The item's own pointers into the discarded tree have to be cleared too.
    EXPECT_EQ(item.geometryNodes[0], nullptr);
}

namespace {

// A view target that records what reaches it and accepts what it is told to.
class RecordingTarget : public QObject
{
public:
    // Notes the type, sets the acceptance the test asked for and reports the event as handled, so
    // nothing goes on to QObject's own handling.
    bool event(QEvent *e) override
    {
        types.append(e->type());
        e->setAccepted(accept);
        return true;
    }
    QList<QEvent::Type> types;
    bool accept = true;
};

// Local and global position are the same point. On a release the list of held buttons is empty,
// because the button that went up no longer counts as held.
QMouseEvent mouseEvent(QEvent::Type type, Qt::MouseButton button)
{
    return QMouseEvent(type, QPointF(10, 20), QPointF(10, 20), button,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
}

} // namespace

// Events go to the target unless they belong to the item's own navigation: panning with the middle
// button and zooming with the wheel stay with the item.
TEST(QuickCanvasInput, ForwardingPanAndZoom)
{
    SyncedItem item;
    item.setWidth(400);
    item.setHeight(300);
    RecordingTarget target;
    item.targetObject = &target;
    struct Access : QuickCanvasItem
    {
        // The handlers are protected. Named through a derived class they can be taken as member
        // pointers of the base, and such a pointer may be called on any QuickCanvasItem.
        static void press(QuickCanvasItem &i, QMouseEvent *e) { (i.*(&Access::mousePressEvent))(e); }
        static void move(QuickCanvasItem &i, QMouseEvent *e) { (i.*(&Access::mouseMoveEvent))(e); }
        static void release(QuickCanvasItem &i, QMouseEvent *e) { (i.*(&Access::mouseReleaseEvent))(e); }
        static void wheel(QuickCanvasItem &i, QWheelEvent *e) { (i.*(&Access::wheelEvent))(e); }
        static void hover(QuickCanvasItem &i, QHoverEvent *e) { (i.*(&Access::hoverMoveEvent))(e); }
    };

    // Left press: forwarded, the target's verdict stands.
    target.accept = false;
    QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, Qt::LeftButton);
    Access::press(item, &press);
    EXPECT_EQ(target.types, QList<QEvent::Type>{QEvent::MouseButtonPress});
    // The target refused the event, and the refusal has to be copied back to the event that Qt
    // sees.
    EXPECT_FALSE(press.isAccepted());
    target.accept = true;

    // Right release: the release, then a context menu.
    target.types.clear();
    QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, Qt::RightButton);
    Access::release(item, &release);
    EXPECT_EQ(target.types, (QList<QEvent::Type>{QEvent::MouseButtonRelease, QEvent::ContextMenu}));

    // A middle-button pan reaches nobody and moves the camera.
    target.types.clear();
    const QPointF centre = item.camera.center;
    QMouseEvent panStart = mouseEvent(QEvent::MouseButtonPress, Qt::MiddleButton);
    Access::press(item, &panStart);
    // A move has no button of its own; the middle button is in the list of held ones. It goes 20
    // px to the right of the press.
    QMouseEvent panMove(QEvent::MouseMove, QPointF(30, 20), QPointF(30, 20), Qt::NoButton, Qt::MiddleButton,
                        Qt::NoModifier);
    Access::move(item, &panMove);
    // Releasing the right button ends the pan as well, and neither the release nor a context menu
    // reaches the target.
    QMouseEvent panEnd = mouseEvent(QEvent::MouseButtonRelease, Qt::RightButton);
    Access::release(item, &panEnd);
    EXPECT_TRUE(target.types.isEmpty());
    EXPECT_FALSE(item.panning);
    EXPECT_NE(item.camera.center, centre);
    // Moving the camera starts the timer that waits for the view to come to rest.
    EXPECT_TRUE(item.settleTimer->isActive());

    // Wheel: a horizontal-only step is ignored, a vertical one zooms.
    const double zoom = item.camera.zoom;
    // The angle change is purely horizontal, 120 in x and 0 in y. It is left unaccepted, so
    // something else can still use it.
    QWheelEvent sideways(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(120, 0), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
    Access::wheel(item, &sideways);
    EXPECT_FALSE(sideways.isAccepted());
    EXPECT_EQ(item.camera.zoom, zoom);
    QWheelEvent up(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    Access::wheel(item, &up);
    EXPECT_TRUE(up.isAccepted());
    // One wheel step of 120 multiplies the zoom by 1.2.
    EXPECT_NEAR(item.camera.zoom, zoom * 1.2, 1e-9);

    // Hover: turned into a plain mouse move for the target; ignored without one.
    target.types.clear();
    QHoverEvent hover(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
    Access::hover(item, &hover);
    EXPECT_EQ(target.types, QList<QEvent::Type>{QEvent::MouseMove});
    item.targetObject = nullptr;
    QHoverEvent lonely(QEvent::HoverMove, QPointF(5, 5), QPointF(5, 5), QPointF(4, 4));
    Access::hover(item, &lonely);
    EXPECT_FALSE(lonely.isAccepted());
}

// Two environment variables tune the item's layer. Sample counts that are zero, negative or not a
// number fall back to 4, and the layer is switched off by "1" but not by "0" or by text.
TEST(QuickCanvasEnvironment, LayerKnobs)
{
    const struct
    {
        const char *samples;
        int expected;
    } cases[] = {{"0", 4}, {"-3", 4}, {"text", 4}, {"8", 8}};
    QuickCanvasItem item;
    for (const auto &c : cases) {
        qputenv("VRO_QUICK_LAYER_SAMPLES", c.samples);
        EXPECT_EQ(item.sgLayerSamples(), c.expected) << c.samples;
    }
    // The environment belongs to the whole process, so the variable is removed again before other
    // tests read it.
    qunsetenv("VRO_QUICK_LAYER_SAMPLES");
    for (const char *off : {"0", "text"}) {
        qputenv("VRO_QUICK_NO_LAYER", off);
        EXPECT_TRUE(item.sgLayerEnabled()) << off;
    }
    qputenv("VRO_QUICK_NO_LAYER", "1");
    EXPECT_FALSE(item.sgLayerEnabled());
    qunsetenv("VRO_QUICK_NO_LAYER");
}

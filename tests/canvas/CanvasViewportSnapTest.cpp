/*
 * Checks how a paper sheet's canvas snaps through a viewport to the model shown behind it. A
 * cursor in sheet units is mapped to model units and tried against the objects named in the
 * viewport's last scope snapshot; the hit is mapped back to the sheet, where the marker keeps its
 * kind. The snapping tests therefore add their model lines first and store a snapshot next, since
 * a line absent from it is no candidate. The host canvas and the sheet each have a snap engine,
 * and some tests set state on both to show that they stay apart.
 */
#include "CanvasTestSupport.h"
#include "canvas/CanvasParts.h"

#include "canvas/CanvasSnapping.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/paperwork/PaperViewportAttachment.h"
#include "scene/data/paperwork/Viewport.h"
#include "scene/data/paperwork/ViewportTagBridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace VRO;
using VRO::test::CanvasDoc;
using VRO::test::processEvents;

namespace {

// A viewport centred on the sheet point (2000, 1500) showing the model about
// its origin at 1:10: a sheet point p shows the model point (p - centre) x 10.
struct SheetSnap : VRO::test::SheetCanvasDoc
{
    SheetSnap()
    {
        host.snapEngine.enabled = true;
        // With the camera on the viewport's centre and zoom 1, one sheet unit is one pixel, so
        // pixel distances can be read straight off the sheet coordinates in the tests.
        sheet->camera.center = QPointF(2000, 1500);
        sheet->camera.zoom = 1.0;
        auto vp = std::make_unique<Viewport>();
        vp->setSourceKind(QStringLiteral("2d"));
        vp->setSourceScale(10.0);
        vp->setLocation({2000.0, 1500.0, 0.0});
        // Ownership passes on with the move; the fixture keeps only the pointer that add returns.
        viewport = add(std::move(vp), sheetSpace);
    }

    // Records what a finished render showed; the index is then current.
    void rendered(const QList<const DocumentObject *> &shown, const QList<QPointF> &footprint = {})
    {
        // Runs queued events left by adding objects before the snapshot is stored, not after it.
        processEvents();
        Viewport::ScopeSnapshot snapshot;
        for (const DocumentObject *o : shown) {
            Viewport::ScopeRecord r;
            r.objectId = o->id();
            // Every record gets the same footprint, so a test that passes one should show a single
            // object or mean the outline for all of them.
            r.footprint = footprint;
            snapshot.records.append(r);
        }
        viewport->setScopeSnapshot(snapshot);
    }

    Viewport *viewport = nullptr;
};

void expectNear(const QPointF &a, const QPointF &b)
{
    // The tolerance absorbs rounding from the scaling and from the sine and cosine of a rotated
    // viewport.
    EXPECT_NEAR(a.x(), b.x(), 1e-6);
    EXPECT_NEAR(a.y(), b.y(), 1e-6);
}

} // namespace

TEST(CanvasViewportSnap, SheetPointsMapToTheModelAndBack)
{
    SheetSnap t;
    // An off-origin centre exposes a mapping that drops the offset: sheet (2100, 1500) must give
    // model (1100, -50), and (1990.5, 1400.25) must give (5, -1047.5). The height of 7 plays no
    // part in the plane.
    t.viewport->setSourceCenter({100.0, -50.0, 7.0});
    const QPointF cases[] = {{2000, 1500}, {2100, 1500}, {1990.5, 1400.25}};
    for (const QPointF &p : cases) {
        const QPointF source = t.viewport->paperToSourceWorld(p);
        expectNear(source, QPointF((p.x() - 2000) * 10 + 100, (p.y() - 1500) * 10 - 50));
        expectNear(t.viewport->sourceToPaperWorld(source), p);
    }
    // Rotated a quarter turn, the mapping still inverts.
    t.viewport->setRotation({0.0, 0.0, M_PI / 2});
    // Only the round trip is checked here, so this loop does not fix the direction in which a
    // positive angle turns.
    for (const QPointF &p : cases)
        expectNear(t.viewport->sourceToPaperWorld(t.viewport->paperToSourceWorld(p)), p);
}

TEST(CanvasViewportSnap, CandidateIdsComeFromTheCompletedSnapshot)
{
    SheetSnap t;
    EXPECT_TRUE(t.viewport->scopeCandidateIds().isEmpty());
    Viewport::ScopeSnapshot snapshot;
    Viewport::ScopeRecord r;
    r.objectId = UniqueId();
    r.ownerId = UniqueId();
    snapshot.records.append(r);
    t.viewport->setScopeSnapshot(snapshot);
    // Object and owner both count as candidates. The sets are compared whole, so the instance id
    // left unset in the record must not add an entry.
    EXPECT_EQ(t.viewport->scopeCandidateIds(), (QSet<UniqueId>{r.objectId, r.ownerId}));
    // A later render replaces what was read before.
    Viewport::ScopeRecord next;
    next.objectId = UniqueId();
    next.instanceId = UniqueId();
    next.footprint = {QPointF(1, 2)};
    // The members are filled by position with the records last, so reordering the fields of
    // ScopeSnapshot breaks this line.
    t.viewport->setScopeSnapshot(Viewport::ScopeSnapshot{1, {}, {}, 0, 0, {next}});
    EXPECT_EQ(t.viewport->scopeCandidateIds(), (QSet<UniqueId>{next.objectId, next.instanceId}));
    ASSERT_EQ(t.viewport->scopeSnapshot().records.size(), 1);
    EXPECT_EQ(t.viewport->scopeSnapshot().records.first().footprint, QList<QPointF>{QPointF(1, 2)});
    // So does a snapshot written back as text, as loading and undo do.
    Attribute *text = t.viewport->attributeByName(QStringLiteral("CompletedScopeSnapshot"));
    ASSERT_TRUE(text);
    // The text is taken while the second snapshot is in place. Storing the first one and then
    // writing the text back must bring the second one's ids back, which fails if ids read earlier
    // are kept.
    const QVariant saved = text->toVariant();
    t.viewport->setScopeSnapshot(snapshot);
    text->fromVariant(saved);
    EXPECT_EQ(t.viewport->scopeCandidateIds(), (QSet<UniqueId>{next.objectId, next.instanceId}));
    // Text that is not a snapshot gives none.
    text->fromVariant(QStringLiteral("{broken"));
    EXPECT_TRUE(t.viewport->scopeCandidateIds().isEmpty());
    EXPECT_TRUE(t.viewport->scopeSnapshot().records.isEmpty());
}

TEST(CanvasViewportSnap, TheModelBehindAViewportIsSnapped)
{
    SheetSnap t;
    LineObject *line = t.line(QPointF(0, 0), QPointF(1000, 0));
    // Lies on the sheet at y = 1530, half a unit from the third cursor below, and is left out of
    // the snapshot. It shows that mere presence in the model is not enough to be snapped.
    LineObject *hidden = t.line(QPointF(0, 300), QPointF(1000, 300));
    t.rendered({line});
    // A precondition for all cases: if no viewport were found under the cursor, the cases that
    // expect no snap would pass for the wrong reason.
    ASSERT_EQ(t.sheet->viewportAtPaperPoint(QPointF(2105, 1503)), t.viewport);

    struct Case
    {
        const char *name;
        QPointF cursor;
        QPointF expected;
        int kind;
    };
    // 12 sheet pixels are 120 model units at 1:10.
    const Case cases[] = {
        {"endpoint of a shown line", {2105, 1503}, {2100, 1500}, SnapEngine::Endpoint},
        {"11 pixels away still snaps", {2111, 1500}, {2100, 1500}, SnapEngine::Endpoint},
        {"a line the render did not show", {2095, 1530.5}, {2095, 1530.5}, SnapEngine::None},
        {"nothing near", {2150, 1560}, {2150, 1560}, SnapEngine::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // An unsnapped cursor comes back unchanged, which is why those cases expect their own
        // position.
        const QPointF p = t.sheet->resolveSnap(c.cursor, true);
        expectNear(p, c.expected);
        EXPECT_EQ(t.sheet->owners().snapping.marker().visible(), c.kind != SnapEngine::None);
        if (c.kind != SnapEngine::None) {
            EXPECT_EQ(t.sheet->owners().snapping.marker().last().kind, c.kind);
        }
    }
    Q_UNUSED(hidden);

    // A stale index is not looked through.
    t.viewport->visibleIndexStale = true;
    // This cursor snapped to (2100, 1500) in the first case, so the flag alone accounts for the
    // difference.
    expectNear(t.sheet->resolveSnap(QPointF(2105, 1503), true), QPointF(2105, 1503));
    // Must be cleared again, or the check without a source canvas would pass because of the stale
    // index.
    t.viewport->visibleIndexStale = false;
    // Nor is a model the sheet has no source canvas for.
    t.sheet->setViewportSourceCanvas(nullptr);
    expectNear(t.sheet->resolveSnap(QPointF(2105, 1503), true), QPointF(2105, 1503));
}

TEST(CanvasViewportSnap, AxisLinesOfTheModelAloneAreIgnored)
{
    SheetSnap t;
    LineObject *line = t.line(QPointF(0, 0), QPointF(1000, 0));
    t.rendered({line});
    // The model's own acquired point offers a vertical through x = 500.
    t.host.snapEngine.acquirePoint({QPointF(500, 2000), 100.0, UniqueId::createNull(), UniqueId::createNull()});
    // Asks the model engine directly first, to prove that the axis is on offer there. Without
    // this, the missing snap on the sheet could simply mean that the point was never acquired.
    ASSERT_EQ(t.host.snapEngine.snap(&t.host.renderer, QPointF(505, 1000), 0.1, 12, nullptr, nullptr, 6.0, nullptr,
                                     false, nullptr)
                  .kind,
              int(SnapEngine::AxisExtension));
    // Sheet (2050.5, 1600) shows model (505, 1000): only that axis is near.
    expectNear(t.sheet->resolveSnap(QPointF(2050.5, 1600), true), QPointF(2050.5, 1600));
    EXPECT_FALSE(t.sheet->owners().snapping.marker().visible());
}

TEST(CanvasViewportSnap, TheSheetAnchorReachesOnlyAnAxisKeepingModel)
{
    struct Case
    {
        const char *name;
        double rotation;
        bool anchorUsed;
    };
    // A quarter turn makes a sheet vertical run along the model's horizontal, so an anchor's
    // vertical no longer means the same in both.
    const Case cases[] = {{"plain viewport", 0.0, true}, {"rotated viewport", M_PI / 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SheetSnap t;
        t.viewport->setRotation({0.0, 0.0, c.rotation});
        LineObject *line = t.line(QPointF(-1000, 0), QPointF(1000, 0));
        t.rendered({line});
        // The model engine keeps an anchor of its own, which must survive.
        t.host.snapEngine.axisFromActive = true;
        // Position and weight differ from the sheet anchor's values below, so sheet values left
        // behind in the model engine would show up in the checks at the end of the loop.
        t.host.snapEngine.axisFrom = QPointF(-777, -777);
        t.host.snapEngine.axisFromWeight = 3.0;
        // The sheet anchor sits on the sheet vertical that shows model x = 300.
        const QPointF sheetAnchor = t.viewport->sourceToPaperWorld(QPointF(300, 1000));
        t.sheet->snapEngine.axisFromActive = true;
        t.sheet->snapEngine.axisFrom = sheetAnchor;
        t.sheet->snapEngine.axisFromWeight = 100.0;

        // The cursor is 10 model units, or one pixel, from both the vertical x = 300 and the line
        // y = 0. With the anchor the two cross at (300, 0); without it the cursor just drops onto
        // the line at (310, 0).
        const QPointF cursor = t.viewport->sourceToPaperWorld(QPointF(310, 10));
        const QPointF p = t.sheet->resolveSnap(cursor, true);
        ASSERT_TRUE(t.sheet->owners().snapping.marker().visible());
        if (c.anchorUsed) {
            EXPECT_EQ(t.sheet->owners().snapping.marker().last().kind, int(SnapEngine::AxisOnObject));
            expectNear(p, t.viewport->sourceToPaperWorld(QPointF(300, 0)));
        } else {
            EXPECT_EQ(t.sheet->owners().snapping.marker().last().kind, int(SnapEngine::OnLine));
            expectNear(p, t.viewport->sourceToPaperWorld(QPointF(310, 0)));
        }
        EXPECT_TRUE(t.host.snapEngine.axisFromActive);
        EXPECT_EQ(t.host.snapEngine.axisFrom, QPointF(-777, -777));
        EXPECT_EQ(t.host.snapEngine.axisFromWeight, 3.0);
    }
}

TEST(CanvasViewportSnap, FootprintsOfA3DViewportWinOverTheModel)
{
    SheetSnap t;
    t.viewport->setSourceKind(QStringLiteral("3D"));
    LineObject *line = t.line(QPointF(0, 0), QPointF(1000, 0));
    // Local footprint vertex (5, 5) is sheet (2005, 1505); the line's end
    // (1000, 0) in the model is sheet (2100, 1500).
    t.rendered({line}, {QPointF(5, 5), QPointF(-300, -300)});

    struct Case
    {
        const char *name;
        double zoom;
        QPointF cursor;
        QPointF expected;
        int kind;
    };
    // In the second case the model endpoint at (2000, 1500) is 2.8 pixels away and the vertex 4.2,
    // yet the vertex wins. At zoom 2 a gap of 6 units is exactly 12 pixels and misses, while 5.9
    // units make 11.8 pixels and hit.
    const Case cases[] = {
        {"nearest footprint vertex", 1.0, {2003, 1503}, {2005, 1505}, SnapEngine::Endpoint},
        {"footprint beats a nearer model endpoint", 1.0, {2002, 1502}, {2005, 1505}, SnapEngine::Endpoint},
        {"no footprint near: the model", 1.0, {2103, 1502}, {2100, 1500}, SnapEngine::Endpoint},
        {"12 pixels is outside", 2.0, {2011, 1505}, {2011, 1500}, SnapEngine::OnLine},
        {"just inside at a higher zoom", 2.0, {2010.9, 1505}, {2005, 1505}, SnapEngine::Endpoint},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.sheet->camera.zoom = c.zoom;
        const QPointF p = t.sheet->resolveSnap(c.cursor, true);
        expectNear(p, c.expected);
        EXPECT_EQ(t.sheet->owners().snapping.marker().last().kind, c.kind);
        // None of these snaps rests on an axis, so the index must stay at -1 whether the hit came
        // from a footprint or from the model.
        EXPECT_EQ(t.sheet->owners().snapping.marker().last().axisIndexA, -1);
    }
}

TEST(CanvasViewportSnap, AfterACropEdgeMovesSnapsTagsAndAttachmentsAgreeOnTheSource)
{
    SheetSnap t;
    // The right crop edge dragged in from local x = 1000 to 500, the sheet
    // x 2500: the model's origin stays under the viewport's centre.
    Viewport::CropPath crop;
    crop.kind = 1;
    // Crop points are relative to the viewport's centre in sheet units. The frame is now lopsided,
    // with its middle at x = -250, which separates a mapping about the viewport's centre from one
    // about the frame's middle.
    crop.points = {QPointF(-1000, -750), QPointF(500, -750), QPointF(500, 750), QPointF(-1000, 750)};
    ASSERT_TRUE(t.viewport->setCropPath(crop, nullptr));
    // Model (-4000, 0)…(7000, 0): sheet 1600…2700, its right end outside the crop.
    LineObject *line = t.line(QPointF(-4000, 0), QPointF(7000, 0));
    t.rendered({line}, {QPointF(-4000, -1), QPointF(7000, -1), QPointF(7000, 1), QPointF(-4000, 1)});
    ASSERT_EQ(t.sheet->viewportAtPaperPoint(QPointF(2400, 1500)), t.viewport);
    EXPECT_EQ(t.sheet->viewportAtPaperPoint(QPointF(2600, 1500)), nullptr) << "beyond the moved edge";

    const struct
    {
        const char *name;
        QPointF cursor;
        QPointF expected;
        bool snapped;
    } cases[] = {
        {"the end inside the crop", {1603, 1502}, {1600, 1500}, true},
        {"on the line near the moved edge", {2450, 1503}, {2450, 1500}, true},
        {"the end beyond the moved edge", {2703, 1502}, {2703, 1502}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The last cursor is under 4 pixels from the line's end at sheet 2700, but no viewport
        // covers that point any more, so it stays where it is.
        expectNear(t.sheet->resolveSnap(c.cursor, true), c.expected);
        EXPECT_EQ(t.sheet->owners().snapping.marker().visible(), c.snapped);
    }

    // A tag and an attachment placed at a sheet point both name the line and
    // the model point the render shows there.
    const QPointF at(2450, 1500);
    EXPECT_EQ(ViewportTagBridge::objectsAt(t.viewport, at, 2.0), QList<UniqueId>{line->id()});
    const PaperViewportAttachment attachment = capturePaperViewportAttachment(t.viewport, at, &t.doc);
    // The fields read next mean something only for a valid capture, hence the assertion that stops
    // the test.
    ASSERT_TRUE(attachment.valid);
    EXPECT_EQ(attachment.sourceObjectId, line->id());
    // Sheet x 2450 is 450 right of the centre, which at 1:10 is model x 4500. Projecting that
    // point back must return the sheet point.
    expectNear(attachment.sourceCoordinate, QPointF(4500, 0));
    const std::optional<QPointF> back = ViewportTagBridge::projectPoint(t.viewport, glm::dvec3(4500, 0, 0));
    ASSERT_TRUE(back.has_value());
    expectNear(*back, at);
    // The shown source rectangle ends where the crop does.
    EXPECT_NEAR(t.viewport->sourceWorldRect().right(), 5000, 1e-9);
    EXPECT_NEAR(t.viewport->sourceWorldRect().left(), -10000, 1e-9);
}

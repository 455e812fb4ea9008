/*
 * Checks the grid, the guides, the selection band and the drag ghost of a canvas. Grid lines come
 * from buildGridBatch, which keeps its result until the camera changes; the other parts are read
 * from buildOverlay, with the guides also followed through mouse events. Whether the grid is
 * visible lives in a single GridSettings instance, so tests that need a grid turn it on first.
 * Expected spacings are worked out from the current unit and zoom rather than fixed.
 */
#include "CanvasTestSupport.h"

#include "canvas/BandSelection.h"
#include "canvas/CanvasDragGhost.h"
#include "canvas/CanvasGrid.h"
#include "canvas/CanvasGuides.h"
#include "canvas/CanvasParts.h"
#include "scene/data/document/SceneUnits.h"
#include "settings/GridSettings.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::CanvasDoc;

namespace {

bool isAxis(const OverlayItem &item)
{
    return item.width == 1.25;
}

// The spacing of major lines in world units, asked of SceneUnits for the current zoom: at zoom 2 a
// pixel is 0.5 units. Without a SceneUnits instance unit 0 is used.
double majorStep(const CanvasDoc &t)
{
    const SceneUnits *units = SceneUnits::instance();
    return SceneUnits::niceTickStepSu(1.0 / t.view->camera.zoom, 60.0,
                                      units ? units->unit() : SceneUnits::Unit(0), nullptr);
}

} // namespace

TEST(CanvasOverlay, GridIsRebuiltOnlyWhenTheCameraChanges)
{
    CanvasDoc t;
    GridSettings::instance().setVisible(true);
    const int before = t.view->grid().builds();
    const QList<OverlayItem> first = t.view->buildGridBatch();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(t.view->buildGridBatch().size(), first.size());
    t.view->buildOverlay();
    EXPECT_EQ(t.view->grid().builds(), before + 1);

    struct Case
    {
        const char *name;
        std::function<void(CanvasCamera &)> change;
    };
    const Case cases[] = {
        {"pan", [](CanvasCamera &c) { c.center += QPointF(7, 0); }},
        {"zoom", [](CanvasCamera &c) { c.zoom *= 1.5; }},
        {"rotate", [](CanvasCamera &c) { c.rotation += 0.1; }},
        {"resize", [](CanvasCamera &c) { c.viewportSize = QSizeF(500, 300); }},
    };
    int count = t.view->grid().builds();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Changes pile up on the same camera, one field per row, and each has to cost exactly one
        // build.
        c.change(t.view->camera);
        t.view->buildGridBatch();
        EXPECT_EQ(t.view->grid().builds(), ++count);
        t.view->buildGridBatch();
        EXPECT_EQ(t.view->grid().builds(), count);
    }
    GridSettings::instance().setVisible(false);
    EXPECT_TRUE(t.view->buildGridBatch().isEmpty());
    GridSettings::instance().setVisible(true);
    EXPECT_FALSE(t.view->buildGridBatch().isEmpty());
}

TEST(CanvasOverlay, MinorLinesFadeWithTheirSpacing)
{
    CanvasDoc t;
    GridSettings::instance().setVisible(true);
    // Keeps the origin, and so the axes, inside the view; the check of the last item needs one.
    t.view->camera.center = QPointF(0, 0);
    // Several zooms: whichever step the display unit gives, the alphas must
    // follow the spacing of the minor lines.
    const double zooms[] = {0.013, 0.2, 1.0, 3.7, 25.0};
    for (double zoom : zooms) {
        SCOPED_TRACE(zoom);
        t.view->camera.zoom = zoom;
        const QList<OverlayItem> grid = t.view->buildGridBatch();
        const double major = majorStep(t);
        const double minorPx = zoom * major / 5.0;
        // No minor lines up to 4 pixels apart, full strength from 12: at 8 pixels (8 - 4) * 0.125
        // = 0.5, so the alpha is 15.
        const int minorAlpha = int(std::lround(std::clamp((minorPx - 4.0) * 0.125, 0.0, 1.0) * 30.0));
        ASSERT_FALSE(grid.isEmpty());
        for (const OverlayItem &item : grid) {
            if (isAxis(item))
                continue;
            const QRectF r = item.path.boundingRect();
            // A vertical line has a box of no width and is placed by its x, a horizontal one by
            // its y.
            const double at = r.width() == 0.0 ? r.left() : r.top();
            const double inMajors = at / major;
            // With a major step of 50, a line at 100 is at 2 steps and major, one at 110 is at 2.2
            // and minor.
            const bool onMajor = std::abs(inMajors - std::round(inMajors)) < 1e-6;
            EXPECT_EQ(item.color.alpha(), onMajor ? 70 : minorAlpha) << at;
            // Lines faded to nothing have to be left out of the batch, not built with alpha 0.
            EXPECT_NE(item.color.alpha(), 0);
        }
        // Axes come last.
        EXPECT_TRUE(isAxis(grid.last()));
    }
}

TEST(CanvasOverlay, GuidesAreCreatedDraggedAndRemoved)
{
    CanvasDoc t;
    QSignalSpy changed(t.view.get(), &Canvas2DView::overlayChanged);
    // Outside paperwork no guide can be started.
    t.view->beginGuideCreate(Qt::Horizontal);
    EXPECT_FALSE(t.view->guides().creating());

    t.view->setPaperworkMode(true);
    // Guide creation takes global positions. toPoint() rounds to whole pixels, hence the
    // tolerances of a unit or so below.
    const auto global = [&](QPointF world) { return t.view->mapToGlobal(t.view->camera.worldToScreen(world).toPoint()); };
    t.view->beginGuideCreate(Qt::Horizontal);
    t.view->updateGuideCreate(global(QPointF(100, 120)));
    EXPECT_NEAR(t.view->guides().createPosition(), 120.0, 1.0);
    t.view->finishGuideCreate(t.view->mapToGlobal(QPoint(-50, 40))); // released off the canvas
    EXPECT_TRUE(t.view->guides().all().isEmpty());

    t.view->beginGuideCreate(Qt::Vertical);
    t.view->finishGuideCreate(global(QPointF(150, 100)));
    ASSERT_EQ(t.view->guides().all().size(), 1);
    EXPECT_EQ(t.view->guides().all()[0].orientation, Qt::Vertical);
    EXPECT_NEAR(t.view->guides().all()[0].position, 150.0, 1.0);
    EXPECT_GE(changed.count(), 4);

    // Hidden guides are not drawn but can still be grabbed.
    const qsizetype shown = t.view->buildOverlay().size();
    t.view->setGuidesVisible(false);
    EXPECT_EQ(t.view->buildOverlay().size(), shown - 1);
    const double grabbedAt = t.view->guides().all()[0].position + 3.0;
    const QPoint onGuide = t.view->camera.worldToScreen(QPointF(grabbedAt, 100)).toPoint();
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, onGuide);
    // dragged() is an index into all(), or -1 with no drag going on.
    EXPECT_EQ(t.view->guides().dragged(), 0);
    // Built by hand to carry the left button as held while naming no button as its cause, as a
    // move during a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(onGuide + QPoint(30, 0)), QPointF(t.view->mapToGlobal(onGuide + QPoint(30, 0))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(t.view.get(), &move);
    // The guide follows the cursor itself, not the grab offset.
    EXPECT_NEAR(t.view->guides().all()[0].position, grabbedAt + 30.0, 1.5);
    QTest::mouseRelease(t.view.get(), Qt::LeftButton, Qt::NoModifier, onGuide + QPoint(30, 0));
    EXPECT_EQ(t.view->guides().dragged(), -1);
    ASSERT_EQ(t.view->guides().all().size(), 1);

    // Dragged off the canvas and let go there: removed.
    const QPoint grab = t.view->camera.worldToScreen(QPointF(t.view->guides().all()[0].position, 100)).toPoint();
    QTest::mousePress(t.view.get(), Qt::LeftButton, Qt::NoModifier, grab);
    ASSERT_EQ(t.view->guides().dragged(), 0);
    QTest::mouseRelease(t.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(-20, 10));
    EXPECT_TRUE(t.view->guides().all().isEmpty());

    // Another document: the guides go.
    t.view->guides().add({Qt::Horizontal, 5.0});
    Document other;
    t.view->setDocument(&other);
    EXPECT_TRUE(t.view->guides().all().isEmpty());
    // The other document dies before the canvas, so it is let go of here.
    t.view->setDocument(nullptr);
}

TEST(CanvasOverlay, BandColourFollowsItsDirectionAndTheGhostIsDrawn)
{
    CanvasDoc t;
    struct Case
    {
        const char *name;
        QPointF from, to;
        QColor colour;
        int dash;
    };
    // Only x decides: from 100 to 20 is right to left, and equal x counts as left to right.
    const Case cases[] = {
        {"right to left", {100, 50}, {20, 80}, QColor(70, 200, 90), 1},
        {"left to right", {20, 50}, {100, 80}, QColor(70, 130, 255), 0},
        {"vertical", {20, 50}, {20, 80}, QColor(70, 130, 255), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        t.view->band().begin(c.from, BandSelection::Replace);
        t.view->band().extendTo(c.to);
        const QList<OverlayItem> items = t.view->buildOverlay();
        ASSERT_EQ(items.size(), 2);
        EXPECT_TRUE(items[0].fill);
        EXPECT_EQ(items[0].color, c.colour);
        EXPECT_EQ(items[1].dash, c.dash);
        EXPECT_EQ(items[1].color, c.colour);
    }
    // Ended first, or its two items would be counted with the ghost's.
    t.view->band().end();

    AssetPreviewEntry e;
    e.path.addRect(QRectF(0, 0, 10, 10));
    e.filled = true;
    e.fillColor = Qt::red;
    e.strokeColor = QColor(0, 0, 255);
    e.strokeWidth = 2.0;
    t.view->owners().dragGhost.showSerialized(serializeAssetPreviewEntries({e}), QPointF(50, 60));
    const QList<OverlayItem> ghost = t.view->buildOverlay();
    ASSERT_EQ(ghost.size(), 2);
    EXPECT_EQ(ghost[0].path.boundingRect(), QRectF(50, 60, 10, 10));
    EXPECT_EQ(ghost[0].fillOpacity, 0.3);
    // The outline has a width of its own, not the entry's 2.0, and is faded through its colour's
    // alpha where the fill uses fillOpacity.
    EXPECT_EQ(ghost[1].width, 1.5);
    EXPECT_NEAR(ghost[1].color.alphaF(), 0.3, 0.01);
}

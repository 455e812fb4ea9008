/*
 * Checks how a viewport turns its crop box, scale and source centre into the source rectangle it
 * shows, and how rescaling, sheet bounds, capture size and the editor rows follow from the same
 * frame. Each test builds its own ViewportSheet, so no state passes between tests, but inside a
 * test later checks often rest on earlier writes. The expected figures start from the default
 * viewport: a 2000 x 1500 frame centred on its local origin, at scale 50.
 */
#include "tests/scene/data/ViewportSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// Compares position and size within an absolute 1e-6, because the rectangles come out of scaling
// and rotation in doubles and need not match to the last bit.
void expectRect(const QRectF &got, const QRectF &want)
{
    EXPECT_NEAR(got.left(), want.left(), 1e-6);
    EXPECT_NEAR(got.top(), want.top(), 1e-6);
    EXPECT_NEAR(got.width(), want.width(), 1e-6);
    EXPECT_NEAR(got.height(), want.height(), 1e-6);
}

} // namespace

// The rectangle is the source centre plus the scale times the crop box in local units. In the
// second case the right edge is 1000 + 10 * 100 = 2000, hence a width of 1000. With a scale of -5
// the factor is 1, so a crop of 100 x 50 shows 100 x 50.
TEST(ViewportMapping, TheShownSourceRectangleIsTheCropBoxMappedLikeEveryPoint)
{
    const struct
    {
        const char *name;
        QList<QPointF> crop; // empty: the frame
        double scale;
        QPointF centre;
        QRectF source;
    } cases[] = {
        {"default frame", {}, 50, {0, 0}, QRectF(-50000, -37500, 100000, 75000)},
        {"box off the origin", {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, 10, {1000, 1000}, QRectF(1000, 1000, 1000, 500)},
        // The default viewport with its right crop edge dragged to x = 500.
        {"right edge moved in", {{-1000, -750}, {500, -750}, {500, 750}, {-1000, 750}}, 50, {0, 0},
         QRectF(-50000, -37500, 75000, 75000)},
        {"scale not above zero counts as one", {{0, 0}, {100, 0}, {100, 50}, {0, 50}}, -5, {10, 20}, QRectF(10, 20, 100, 50)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::ViewportSheet s;
        s.viewport->setSourceScale(c.scale);
        s.viewport->setSourceCenter(glm::dvec3(c.centre.x(), c.centre.y(), 0));
        // The sheet position must not enter the source rectangle. A location away from the origin
        // would shift the result if the mapping failed to take it out again.
        s.viewport->setLocation(glm::dvec3(300, 200, 0));
        if (!c.crop.isEmpty()) {
            ASSERT_TRUE(s.viewport->setCropPath(test::cropPolyline(c.crop), nullptr));
        }
        const QRectF source = s.viewport->sourceWorldRect();
        expectRect(source, c.source);
        // The crop box's corners on the sheet map onto the rectangle's corners.
        const QRectF box = s.viewport->cropLocalBoundingRect();
        // Goes the long way round, from local to sheet to source. In the second case local (0, 0)
        // lies at (300, 200) on the sheet and must come back as (1000, 1000), the rectangle's low
        // corner.
        const QPointF low = s.viewport->paperToSourceWorld(s.viewport->localToWorld(box.topLeft()));
        const QPointF high = s.viewport->paperToSourceWorld(s.viewport->localToWorld(box.bottomRight()));
        EXPECT_NEAR(low.x(), source.left(), 1e-6);
        EXPECT_NEAR(low.y(), source.top(), 1e-6);
        EXPECT_NEAR(high.x(), source.right(), 1e-6);
        EXPECT_NEAR(high.y(), source.bottom(), 1e-6);
    }
}

// Rescaling multiplies the frame and the crop by old scale / new scale, here 50 / 100 = 0.5, so
// the product of size and scale stays the same: a crop 800 wide at 50 and one 400 wide at 100 both
// show 40000.
TEST(ViewportMapping, AScaleChangeKeepsTheShownSourceRegion)
{
    test::ViewportSheet s;
    ASSERT_TRUE(s.viewport->setCropPath(test::cropPolyline({{-400, -300}, {400, -300}, {400, 300}, {-400, 300}}), nullptr));
    const QRectF shown = s.viewport->sourceWorldRect();
    // Read after the crop path is set, so that the later comparisons count only what the rescale
    // itself adds.
    const double revision = s.number("CropRevision");
    s.viewport->setScaleRescalingCrop(100);
    EXPECT_EQ(s.number("SourceScale"), 100);
    EXPECT_EQ(s.number("Width"), 1000);
    EXPECT_EQ(s.number("Height"), 750);
    EXPECT_EQ(s.viewport->cropPath().points.at(2), QPointF(200, 150));
    EXPECT_EQ(s.number("CropRevision"), revision + 1);
    expectRect(s.viewport->sourceWorldRect(), shown);

    // The same scale, or one within 1e-9 of it: only the scale is written.
    const QString crop = s.viewport->cropShape();
    s.viewport->setScaleRescalingCrop(100 + 1e-10);
    EXPECT_EQ(s.number("Width"), 1000);
    EXPECT_EQ(s.viewport->cropShape(), crop);
    EXPECT_EQ(s.number("CropRevision"), revision + 1);

    // Not above zero: nothing at all.
    for (const double bad : {0.0, -50.0, std::numeric_limits<double>::quiet_NaN()}) {
        s.viewport->setScaleRescalingCrop(bad);
        // Near rather than equal, because the call above may have left 100 + 1e-10 as the stored
        // scale.
        EXPECT_NEAR(s.number("SourceScale"), 100, 1e-9) << bad;
        EXPECT_EQ(s.number("Width"), 1000) << bad;
    }

    // From a scale of 0 the frame keeps its size.
    test::ViewportSheet z;
    // A zero scale gives no usable ratio to the new one, so only the scale changes and the width
    // stays at 2000.
    z.viewport->setSourceScale(0);
    z.viewport->setScaleRescalingCrop(20);
    EXPECT_EQ(z.number("SourceScale"), 20);
    EXPECT_EQ(z.number("Width"), 2000);
}

// The bounds are those of the crop after placement and rotation: 2000 x 1500 around (5000, 3000)
// starts at (4000, 2250). A quarter turn swaps the sides about the same centre, giving (4250,
// 2000) and 1500 x 2000.
TEST(ViewportMapping, BoundsAndKeyVerticesFollowTheCropOnTheSheet)
{
    test::ViewportSheet s;
    s.viewport->setLocation(glm::dvec3(5000, 3000, 0));
    expectRect(s.viewport->worldBounds(), QRectF(4000, 2250, 2000, 1500));
    s.viewport->setRotation(glm::dvec3(0, 0, M_PI / 2));
    expectRect(s.viewport->worldBounds(), QRectF(4250, 2000, 1500, 2000));
    EXPECT_EQ(s.viewport->keyVertices().size(), 4);
    // A crop of zero width has no area, so the bounds collapse to an empty rectangle at the
    // origin, not at the viewport's location. Callers of keyVertices still get four points.
    s.viewport->setCropShape(QStringLiteral(R"({"kind":"rectangle","width":0,"height":50})"));
    EXPECT_EQ(s.viewport->worldBounds(), QRectF(0, 0, 0, 0));
    EXPECT_EQ(s.viewport->keyVertices().size(), 4);
}

// The expected sizes are frame side * dpi / 254, rounded up: 2000 * 300 / 254 = 2362.2 gives 2363.
// Both sides must stay within 4096 px, so 520 DPI passes with 4095 and 521 fails with 4103.
TEST(ViewportMapping, CaptureSizeRenderabilityAndTheDpiWarning)
{
    test::ViewportSheet s;
    const struct
    {
        double dpi;
        QSize size;
        bool renderable;
    } cases[] = {
        {254, QSize(2000, 1500), true},  {300, QSize(2363, 1772), true},  {520, QSize(4095, 3071), true},
        {521, QSize(4103, 3077), false}, {600, QSize(4725, 3544), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(s.viewport->capturePixelSize(c.dpi), c.size) << c.dpi;
        EXPECT_EQ(s.viewport->isDpiRenderable(c.dpi), c.renderable) << c.dpi;
    }
    EXPECT_FALSE(s.viewport->isDpiRenderable(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(s.viewport->dpiSafetyMessage(600),
              QString::fromUtf8("This viewport is too large to update automatically (4725 \u00d7 3544 px; the limit is 4096 "
                                "px per side). Click Render to update it now \u2014 large renders can be slow. To get "
                                "automatic updates back, lower the DPI or make the viewport smaller."));
    s.viewport->noteRenderedDpi(300);
    // 600 DPI is past the limit, so noting it must leave the last safe value at 300.
    s.viewport->noteRenderedDpi(600);
    EXPECT_EQ(s.viewport->lastSafeDpi, 300);
}

// The rows carry callbacks bound to the viewport. The order of steps matters: the scale row first
// halves the frame to 1000 x 750, and the DPI limits checked afterwards hold for that smaller
// frame only.
TEST(ViewportMapping, TheAttributeRowsScaleThroughTheRescaleAndJudgeTheDpi)
{
    test::ViewportSheet s;
    const QList<EditableAttribute> rows = s.viewport->editableAttributes();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].label, QStringLiteral("Scale"));
    EXPECT_EQ(rows[0].attribute, s.viewport->attributeByName(QStringLiteral("SourceScale")));
    EXPECT_EQ(rows[0].hint, int(EditorHint::Scale));
    EXPECT_EQ(rows[1].label, QStringLiteral("DPI"));
    EXPECT_EQ(rows[1].attribute, s.viewport->attributeByName(QStringLiteral("DPI")));
    EXPECT_EQ(rows[1].hint, int(EditorHint::RenderDpi));
    EXPECT_EQ(rows[2].label, QStringLiteral("Background Colour"));
    EXPECT_EQ(rows[2].attribute, s.viewport->attributeByName(QStringLiteral("BackgroundColor")));
    EXPECT_EQ(rows[2].hint, int(EditorHint::Colour));

    // Stops the test here if a callback is unset, since all four are called below.
    ASSERT_TRUE(rows[0].doubleSetter && rows[1].valueAcceptable && rows[1].valueWarning && rows[1].action);
    s.doc.openTransaction(QStringLiteral("Set Scale"));
    rows[0].doubleSetter(100);
    s.doc.commitTransaction();
    EXPECT_EQ(s.number("Width"), 1000) << "the row rescales the frame";

    EXPECT_FALSE(rows[1].valueAcceptable(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(rows[1].valueAcceptable(-std::numeric_limits<double>::infinity())) << "infinite either way";
    EXPECT_TRUE(rows[1].valueAcceptable(std::numeric_limits<double>::quiet_NaN())) << "judged by the viewport's own DPI";
    EXPECT_TRUE(rows[1].valueAcceptable(1040)); // 1000 x 750 at 1040 DPI: 4095 px wide
    // 1000 * 1041 / 254 = 4098.4, so 4099 px, just over the 4096 limit.
    EXPECT_FALSE(rows[1].valueAcceptable(1041));
    EXPECT_TRUE(rows[1].valueAcceptable(0)) << "0 is judged by the viewport's own DPI";
    // With the viewport's own DPI at 0 as well, there is no usable value left to fall back on, and
    // the same input that passed above is refused.
    s.viewport->attributeByName(QStringLiteral("DPI"))->fromVariant(0.0);
    EXPECT_FALSE(rows[1].valueAcceptable(0));
    EXPECT_EQ(rows[1].valueWarning(2000), s.viewport->dpiSafetyMessage(2000));
    int renders = 0;
    QObject::connect(s.viewport, &Viewport::manualRenderRequested, [&renders] { ++renders; });
    // The row's action only emits the request signal; the counter shows that it does so once per
    // call.
    rows[1].action();
    EXPECT_EQ(renders, 1);
}

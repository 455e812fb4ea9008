// What part of a sheet viewport the screen picture covers, at how many
// pixels, and when a picture in hand still serves.
#include "render2d/CanvasCamera.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ViewportScreenDetail.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// Centred on the origin, with its right edge at 1000 and its bottom at 750; the cameras below are
// placed against these edges.
const QRectF kBox(-1000, -750, 2000, 1500);

// The screen spans size / zoom world units around the centre: the default 400 by 300 pixels at
// zoom 2 show 200 by 150 units, from -100 to 100 across when centred on the origin.
CanvasCamera cameraAt(QPointF centre, double zoom, QSizeF size = QSizeF(400, 300))
{
    CanvasCamera c;
    c.center = centre;
    c.zoom = zoom;
    c.viewportSize = size;
    return c;
}

double density(const ViewportScreenDetail::Region &r)
{
    return r.pixels.width() / r.local.width();
}

} // namespace

TEST(ViewportScreenDetail, ThePictureCoversWhatTheScreenShowsAtItsPixels)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    QTransform rotated;
    rotated.rotate(90);
    const struct
    {
        const char *name;
        CanvasCamera camera;
        double pixelRatio;
        QTransform toSheet;
        // Zoom times pixel ratio times the viewport's scale on the sheet, an unknown ratio
        // counting as 1. For the viewport scaled by 2, 400 pixels show 200 sheet units, which are
        // 100 local units, hence 4 pixels a unit.
        double density; // expected device pixels a local unit
    } cases[] = {
        {"screen inside the frame", cameraAt({0, 0}, 2.0), 1.0, QTransform(), 2.0},
        {"twice the device pixels", cameraAt({0, 0}, 2.0), 2.0, QTransform(), 4.0},
        {"no pixel ratio known", cameraAt({0, 0}, 2.0), nan, QTransform(), 2.0},
        {"viewport scaled up on the sheet", cameraAt({0, 0}, 2.0), 1.0, QTransform::fromScale(2, 2), 4.0},
        {"viewport turned on the sheet", cameraAt({0, 0}, 2.0), 1.0, rotated, 2.0},
        {"frame smaller than the screen", cameraAt({0, 0}, 0.1), 1.0, QTransform(), 0.1},
        {"screen over the frame's edge", cameraAt({1000, 750}, 1.0), 1.0, QTransform(), 1.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto region = ViewportScreenDetail::wanted(c.camera, c.pixelRatio, c.toSheet, kBox);
        ASSERT_TRUE(region.has_value());
        EXPECT_NEAR(density(*region), c.density, 1e-9 * c.density);
        EXPECT_NEAR(region->pixels.height() / region->local.height(), c.density, 1e-9 * c.density);
        // Inside the frame, holding what the screen shows, within a margin of it.
        const QRectF screen = c.toSheet.inverted().mapRect(c.camera.visibleWorldRect());
        // For the last case the screen runs from 800 to 1200 by 600 to 900, and the frame cuts it
        // to 800 to 1000 by 600 to 750.
        const QRectF shown = screen.intersected(kBox);
        EXPECT_NEAR(region->shown.left(), shown.left(), 1e-6);
        EXPECT_NEAR(region->shown.right(), shown.right(), 1e-6);
        EXPECT_TRUE(region->local.contains(region->shown));
        EXPECT_GE(region->local.left(), kBox.left() - 1e-9);
        EXPECT_GE(region->local.top(), kBox.top() - 1e-9);
        const double grown = 1.0 + 2.0 * ViewportScreenDetail::kMargin;
        // The margin is a share of the screen's size added on both sides, hence twice kMargin. One
        // pixel more, 1 / density local units, is allowed because a picture has a whole number of
        // pixels.
        EXPECT_LE(region->local.width(), screen.width() * grown + 1.0 / c.density + 1e-9);
        EXPECT_LE(region->local.height(), screen.height() * grown + 1.0 / c.density + 1e-9);
    }
}

// Each case alone is enough for an empty optional. At centre 1200 and zoom 1 the screen starts at
// x 1000, exactly the frame's right edge, so the two share a line without area and that counts as
// off screen. A scale of 0 has no inverse to bring the screen back into local units.
TEST(ViewportScreenDetail, NothingIsWantedOfAFrameOffScreenOrOfAViewThatCannotBeDrawn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *name;
        CanvasCamera camera;
        QTransform toSheet;
        QRectF box;
    } cases[] = {
        {"frame off screen", cameraAt({5000, 0}, 1.0), QTransform(), kBox},
        {"frame just touching the screen", cameraAt({1200, 0}, 1.0), QTransform(), kBox},
        {"empty frame", cameraAt({0, 0}, 1.0), QTransform(), QRectF(0, 0, 0, 100)},
        {"frame of NaN", cameraAt({0, 0}, 1.0), QTransform(), QRectF(nan, 0, 100, 100)},
        {"zoom 0", cameraAt({0, 0}, 0.0), QTransform(), kBox},
        {"zoom NaN", cameraAt({0, 0}, nan), QTransform(), kBox},
        {"zoom infinite", cameraAt({0, 0}, inf), QTransform(), kBox},
        {"viewport flattened to nothing", cameraAt({0, 0}, 1.0), QTransform::fromScale(0, 1), kBox},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ViewportScreenDetail::wanted(c.camera, 1.0, c.toSheet, c.box).has_value());
    }
}

// At zoom 50 this screen shows 180 by 2 units, well inside the frame, so the frame does not reduce
// the width and full density would take at least 9000 pixels.
TEST(ViewportScreenDetail, AScreenWiderThanTheLargestPictureGetsItsMostAtALowerDensity)
{
    const auto region =
        ViewportScreenDetail::wanted(cameraAt({0, 0}, 50.0, QSizeF(9000, 100)), 1.0, QTransform(), kBox);
    ASSERT_TRUE(region.has_value());
    EXPECT_LE(region->pixels.width(), ViewportScreenDetail::kMaxSide);
    EXPECT_LE(region->pixels.height(), ViewportScreenDetail::kMaxSide);
    EXPECT_NEAR(density(*region), region->pixels.height() / region->local.height(), 1e-9 * density(*region));
    EXPECT_LT(density(*region), 50.0);
}

// A picture serves while it holds the screen at the screen's density for the
// render shown; a pan within its margin needs none, a zoom or a new render does.
TEST(ViewportScreenDetail, APictureServesUntilTheScreenLeavesItOrItsDensityOrRenderChanges)
{
    Scene2DRenderer renderer;
    const UniqueId id;
    ASSERT_NE(renderer.renderable(id, true), nullptr);
    ViewportScreenDetail detail(&renderer, id);
    const auto made = ViewportScreenDetail::wanted(cameraAt({0, 0}, 2.0), 1.0, QTransform(), kBox);
    ASSERT_TRUE(made.has_value());
    EXPECT_FALSE(detail.covers(*made, QStringLiteral("k"))) << "nothing shown yet";

    QImage image(made->pixels, QImage::Format_RGBA8888);
    image.fill(Qt::black);
    QPainterPath crop;
    crop.addRect(kBox);
    detail.show(image, *made, QStringLiteral("k"), QTransform(), crop);
    ASSERT_TRUE(detail.isShown());
    // The pointer is kept through place() and clear() below, so clear() has to empty this record
    // and leave it in the renderer for the last checks to read.
    const Renderable2D *record = renderer.renderable(id, false);
    EXPECT_TRUE(record->screenOnly);
    EXPECT_TRUE(record->isChrome);
    EXPECT_EQ(record->textureImage.size(), made->pixels);

    // The picture was made at zoom 2 around the origin, where the screen runs from -100 to 100. A
    // pan of 10 needs it up to 110, which the margin holds; 60 needs 160, which it does not. Zoom
    // 2.02 is 1 percent off and tolerated, 2.4 is 20 percent off. Zooming in shows less of the
    // same picture, so there the density alone refuses.
    const struct
    {
        const char *name;
        CanvasCamera camera;
        const char *key;
        bool served;
    } cases[] = {
        {"the same view", cameraAt({0, 0}, 2.0), "k", true},
        {"a pan within the margin", cameraAt({10, 5}, 2.0), "k", true},
        {"a zoom a hair away", cameraAt({0, 0}, 2.02), "k", true},
        {"a pan past the margin", cameraAt({60, 0}, 2.0), "k", false},
        {"a zoom in", cameraAt({0, 0}, 2.4), "k", false},
        {"a zoom out", cameraAt({0, 0}, 1.6), "k", false},
        {"another render", cameraAt({0, 0}, 2.0), "other", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto want = ViewportScreenDetail::wanted(c.camera, 1.0, QTransform(), kBox);
        ASSERT_TRUE(want.has_value());
        EXPECT_EQ(detail.covers(*want, QString::fromLatin1(c.key)), c.served);
    }

    // Placed anew where the viewport now stands, then gone with its texture.
    detail.place(QTransform::fromTranslate(100, 0), crop);
    EXPECT_NEAR(record->textureQuad[0].x(), made->local.left() + 100, 1e-9);
    detail.clear();
    EXPECT_FALSE(detail.isShown());
    EXPECT_TRUE(record->textureImage.isNull());
    EXPECT_TRUE(record->worldPath.isEmpty());
    // After clear() even the region and key the picture was made for are refused.
    EXPECT_FALSE(detail.covers(*made, QStringLiteral("k")));
}

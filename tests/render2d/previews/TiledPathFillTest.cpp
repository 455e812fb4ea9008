/*
 * Checks a fill done in tiles against one antialiased QPainter fill of the same path, brush and
 * transform. The helpers build paths from many small triangles, random shapes or large turned
 * faces, and filled() paints a path either way over the same translucent backdrop. The first test
 * runs a table of such paths and wants no differing pixel. The other two hand fillPathInTiles a
 * budget and look at its return value, which tells whether the whole path was painted, and at what
 * is painted when it was not.
 */
#include "render2d/previews/TiledPathFill.h"

#include <gtest/gtest.h>

#include <QLinearGradient>
#include <QPainter>

#include <cmath>
#include <functional>
#include <random>

using namespace VRO;

namespace {

// A hemisphere's triangles seen from above, as small as a mesh's.
void addHemisphere(QPainterPath &path, int rings, double radius, QPointF centre)
{
    // Index i runs from the pole (0) to the rim (rings), j once round in 2 * rings steps. Seen
    // from above the rows narrow towards the rim: with 40 rings and radius 55 the first is about
    // 2.2 wide, the last about 0.04.
    const auto at = [&](int i, int j) {
        const double theta = M_PI / 2 * i / rings;
        const double phi = M_PI * j / rings;
        return centre + QPointF(radius * std::sin(theta) * std::cos(phi), radius * std::sin(theta) * std::sin(phi));
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < 2 * rings; ++j) {
            // Both triangles of a quad turn the same way, so overlapping ones add up under the
            // winding rule instead of cancelling. At the pole a and d are the same point, and the
            // second triangle has no area.
            const QPointF a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            path.moveTo(a);
            path.lineTo(b);
            path.lineTo(c);
            path.closeSubpath();
            path.moveTo(a);
            path.lineTo(c);
            path.lineTo(d);
            path.closeSubpath();
        }
}

// Two hemispheres, the smaller over the larger's edge: where they overlap
// the fill rule decides.
QPainterPath sphereTriangles(int rings, double radius, QPointF centre)
{
    QPainterPath path;
    addHemisphere(path, rings, radius, centre);
    // For radius 55 the small centre lies about 40 from the large one and its radius of 27.5
    // reaches to about 67.5, past the edge. Under the default odd-even rule the shared area is
    // covered twice and stays empty; winding fills it.
    addHemisphere(path, rings / 2 + 1, radius / 2, centre + QPointF(radius * 0.7, radius * 0.2));
    return path;
}

QPainterPath scatter(int count, QRectF area, const std::function<void(QPainterPath &, QPointF, double)> &shape)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(area.left(), area.right()), y(area.top(), area.bottom()), r(0.2, 9.0);
    QPainterPath path;
    for (int i = 0; i < count; ++i)
        shape(path, QPointF(x(random), y(random)), r(random));
    return path;
}

// Triangles across most of a card, each turned by `turn` from the one
// before about the card's middle, winding.
QPainterPath largeFaces(int count, double turn)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int i = 0; i < count; ++i) {
        // QTransform applies the last call first: the card's middle moves to the origin, the point
        // turns, then everything moves back.
        QTransform about;
        about.translate(128, 128);
        about.rotateRadians(turn * i);
        about.translate(-128, -128);
        path.moveTo(about.map(QPointF(20.3, 25.1)));
        path.lineTo(about.map(QPointF(240.7, 30.2)));
        path.lineTo(about.map(QPointF(35.4, 236.9)));
        // Closing adds the line back to the first corner as an element of its own, so a face is
        // four elements. The budget test that cuts off leading faces counts on that.
        path.closeSubpath();
    }
    return path;
}

QPainterPath largeFacesOverMesh()
{
    QPainterPath path = sphereTriangles(40, 55, QPointF(60, 55));
    path.setFillRule(Qt::WindingFill);
    QTransform toMesh;
    toMesh.scale(0.45, 0.45);
    path.addPath(toMesh.map(largeFaces(200, 0.03)));
    return path;
}

QImage filled(QSize size, bool tiled, const QTransform &transform, const QPainterPath &path, const QBrush &brush)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Not transparent, so that blending over what is there is compared too.
    image.fill(QColor(30, 90, 160, 120));
    if (tiled) {
        fillPathInTiles(image, transform, path, brush);
    } else {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setTransform(transform);
        painter.fillPath(path, brush);
    }
    return image;
}

TEST(TiledPathFill, PaintsEveryPixelAsOneFillDoes)
{
    QTransform fit;
    // The calls act on a point in reverse order: (60, 55) goes to the origin, is scaled by 1.9 and
    // lands on (128, 128). A radius of 55 becomes 104.5 pixels, so the large hemisphere fits a
    // 256-pixel image.
    fit.translate(128, 128);
    fit.scale(1.9, 1.9);
    fit.translate(-60, -55);
    QTransform turned = fit;
    // This turn acts before the rest, about the path's own origin, so the sphere's middle lands
    // near (78, 164) and part of it runs off the image.
    turned.rotate(23);
    QLinearGradient gradient(0, 0, 120, 90);
    gradient.setColorAt(0, QColor(255, 255, 255, 200));
    gradient.setColorAt(1, QColor(200, 20, 40));
    QPainterPath wound = sphereTriangles(40, 55, QPointF(60, 55));
    wound.setFillRule(Qt::WindingFill);
    QPainterPath outside = sphereTriangles(30, 90, QPointF(10, 0));
    outside.addRect(QRectF(-4000, -4000, 30, 30));
    QPainterPath huge = sphereTriangles(30, 55, QPointF(60, 55));
    huge.addRect(QRectF(1e7, 1e7, 5, 5));

    struct Case
    {
        const char *name;
        QSize size;
        QTransform transform;
        QPainterPath path;
        QBrush brush;
    };
    const Case cases[] = {
        {"a mesh's triangles, odd-even", {256, 256}, fit, sphereTriangles(40, 55, QPointF(60, 55)), QBrush(Qt::white)},
        {"the same, winding", {256, 256}, fit, wound, QBrush(QColor(10, 200, 90, 180))},
        {"turned", {256, 256}, turned, sphereTriangles(40, 55, QPointF(60, 55)), QBrush(Qt::white)},
        {"a gradient brush", {256, 256}, fit, sphereTriangles(40, 55, QPointF(60, 55)), QBrush(gradient)},
        {"curves",
         {256, 256},
         fit,
         scatter(600, QRectF(0, 0, 120, 110), [](QPainterPath &p, QPointF c, double r) { p.addEllipse(c, r, r / 2); }),
         QBrush(Qt::white)},
        {"open polylines",
         {256, 256},
         fit,
         scatter(900, QRectF(0, 0, 120, 110),
                 [](QPainterPath &p, QPointF c, double r) {
                     p.moveTo(c);
                     p.lineTo(c + QPointF(r, r / 3));
                     p.lineTo(c + QPointF(-r / 2, r));
                 }),
         QBrush(QColor(250, 250, 250, 230))},
        {"partly and wholly outside the image", {256, 256}, fit, outside, QBrush(Qt::white)},
        {"coordinates too large for tiles", {256, 256}, fit, huge, QBrush(Qt::white)},
        {"an image no multiple of the tile", {250, 131}, fit, sphereTriangles(40, 55, QPointF(60, 55)),
         QBrush(Qt::white)},
        {"a path too small for tiles", {256, 256}, fit, sphereTriangles(6, 55, QPointF(60, 55)), QBrush(Qt::white)},
        // Faces large against the tiles are filled in larger ones.
        {"copies of one large face on one spot", {256, 256}, QTransform(), largeFaces(900, 0.0), QBrush(Qt::white)},
        {"large faces turned about one spot", {256, 256}, QTransform(), largeFaces(900, 0.01),
         QBrush(QColor(250, 250, 250, 230))},
        {"large faces over a mesh's small ones", {256, 256}, fit, largeFacesOverMesh(), QBrush(Qt::white)},
        {"large faces on an image no multiple of the tile", {250, 131}, QTransform(), largeFaces(900, 0.02),
         QBrush(Qt::white)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage want = filled(c.size, false, c.transform, c.path, c.brush);
        const QImage got = filled(c.size, true, c.transform, c.path, c.brush);
        int differing = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                differing += got.pixel(x, y) != want.pixel(x, y);
        EXPECT_EQ(differing, 0);
        // The fill reached the image at all.
        EXPECT_NE(want, filled(c.size, false, c.transform, QPainterPath(), c.brush));
    }
}

TEST(TiledPathFill, SubpathsStackedOnOneSpotStopAtTheBudget)
{
    // Six hundred copies of one large triangle (more elements than one fill
    // is given): each reaches most tiles.
    QPainterPath stack;
    stack.setFillRule(Qt::WindingFill);
    for (int i = 0; i < 600; ++i) {
        stack.moveTo(10, 10);
        stack.lineTo(250, 20);
        stack.lineTo(30, 240);
        stack.closeSubpath();
    }
    struct Row
    {
        const char *name;
        std::size_t budget;
        bool whole;
    };
    // Six hundred copies pass 20000 once each one counts for more than 33 tiles (20000 / 600). The
    // copies are identical and opaque, so the triangle's inside looks the same after a few of
    // them; the return value is what tells a cut-off fill from a whole one.
    const Row rows[] = {{"the default budget", kMaxTiledSubpaths, true}, {"a budget of 20000", 20000, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        EXPECT_EQ(fillPathInTiles(image, QTransform(), stack, QBrush(Qt::white), row.budget), row.whole);
        // The first copies are drawn either way: the triangle's inside is filled.
        EXPECT_EQ(image.pixel(60, 60), qRgba(255, 255, 255, 255));
        // The long edge runs along x + y = 270, so (60, 60) lies inside the triangle and (240,
        // 240) outside.
        EXPECT_EQ(qAlpha(image.pixel(240, 240)), 0);
    }
}

// Tiles larger than the budget's own: the subpaths filled are still those
// before the first one whose tiles of the budget's side pass it, so the
// fill is one fill of the longest leading run the budget takes whole.
TEST(TiledPathFill, LargeTilesLeaveOutWhatTheBudgetLeavesOut)
{
    // More faces than one fill is given, and a budget that takes more than
    // that many: the leading runs tried are filled in tiles too.
    const QPainterPath faces = largeFaces(1500, 0.002);
    // The closing lines are among the copied elements, so 4 * count elements make count whole
    // faces. The fill rule is copied because a new path starts as odd-even, under which
    // overlapping faces would cancel.
    const auto leading = [&](int count) {
        QPainterPath path;
        path.setFillRule(faces.fillRule());
        for (int i = 0; i < 4 * count; ++i) {
            const QPainterPath::Element e = faces.elementAt(i);
            if (e.isMoveTo())
                path.moveTo(e);
            else
                path.lineTo(e);
        }
        return path;
    };
    const std::size_t budget = 120000;
    const auto takenWhole = [&](int count) {
        QImage scratch(256, 256, QImage::Format_ARGB32_Premultiplied);
        scratch.fill(Qt::transparent);
        return fillPathInTiles(scratch, QTransform(), leading(count), QBrush(Qt::white), budget);
    };
    int taken = 600;
    int over = 1500;
    ASSERT_TRUE(takenWhole(taken));
    ASSERT_FALSE(takenWhole(over));
    // Throughout, taken is a count that fits the budget and over is one that does not, which the
    // two asserts establish. The search relies on a longer run never costing less. From 600 and
    // 1500 it tries 1050 first, and it ends with over == taken + 1.
    while (over - taken > 1) {
        const int middle = (taken + over) / 2;
        (takenWhole(middle) ? taken : over) = middle;
    }
    const QImage want = filled({256, 256}, false, QTransform(), leading(taken), QBrush(Qt::white));
    QImage got(256, 256, QImage::Format_ARGB32_Premultiplied);
    // The backdrop has to be the one filled() uses, or the comparison with want would fail.
    got.fill(QColor(30, 90, 160, 120));
    EXPECT_FALSE(fillPathInTiles(got, QTransform(), faces, QBrush(Qt::white), budget));
    EXPECT_EQ(got, want);
    // The next face is turned by 0.002 more, which moves its farthest corner about 0.3 pixels (149
    // * 0.002). That is enough to change edge pixels, so the equality above pins the cut to the
    // exact face.
    EXPECT_NE(got, filled({256, 256}, false, QTransform(), leading(taken + 1), QBrush(Qt::white)));
}

} // namespace

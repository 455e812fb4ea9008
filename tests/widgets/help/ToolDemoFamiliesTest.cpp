// Every registered help demonstration: registration order, the painter
// contract (empty at the loop's ends, no state, no crash on odd input), the
// shared drawing pieces and sample frames of the scenes.
#include "DemoFrames.h"
#include "widgets/help/ModeDemos.h"
#include "widgets/help/PanelDemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPaintEngine>

#include <cmath>
#include <limits>
#include <numbers>

using namespace VRO;

namespace {

using test::alphaNear;
using test::maxAlpha;

const UiTheme::Palette &dark()
{
    return test::darkPalette();
}

// Every painter of a scene: its own, or one per chapter.
std::vector<ToolDemoScene::Painter> paintersOf(const ToolDemoScene &scene)
{
    // The result always has at least one entry, so a loop over it never passes by doing nothing. A
    // scene without chapters contributes its own painter even if that is empty, and the
    // registration test's check of each painter then fails.
    std::vector<ToolDemoScene::Painter> painters;
    if (scene.chapters.empty())
        painters.push_back(scene.draw);
    // Chapter order is kept, so the "#1" in a failure message of the contract test is chapter 1. A
    // scene without chapters reports as "#0".
    for (const auto &chapter : scene.chapters)
        painters.push_back(chapter.draw);
    return painters;
}

// The contract test is the one caller that passes a frame of its own. The other calls leave the
// rectangle null and hand it on like that.
QImage paint(const ToolDemoScene::Painter &painter, double t, QSize size, QRectF frame = {})
{
    return test::paintDemo(painter, t, size, frame);
}

// The order is part of the expectation, because the list is compared as a whole with the
// registry's keys. A new demonstration needs its key at the place where it is registered, not
// simply at the end.
const QStringList &expectedKeys()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold it or loop over it.
    static const QStringList keys = {
        ":/icons/tools/design/Line.svg",
        ":/icons/tools/design/Rectangle.svg",
        ":/icons/tools/design/Polyline.svg",
        ":/icons/tools/design/Select.svg",
        ":/icons/tools/design/Point.svg",
        ":/icons/tools/design/Circle.svg",
        ":/icons/tools/design/Arc.svg",
        ":/icons/tools/design/Spline.svg",
        ":/icons/tools/design/Freehand.svg",
        ":/icons/tools/drawing/MoveNudge.svg",
        ":/icons/tools/drawing/Rotate.svg",
        ":/icons/tools/drawing/Scale.svg",
        ":/icons/tools/drawing/VertexEdit.svg",
        "help:transform-space",
        ":/icons/tools/paperwork/LinearDimension.svg",
        ":/icons/tools/paperwork/AlignedDimension.svg",
        ":/icons/tools/paperwork/RadiusDimension.svg",
        ":/icons/tools/paperwork/TapeMeasure.svg",
        ":/icons/tools/drawing/Text.svg",
        ":/icons/tools/drawing/DataTags.svg",
        ":/icons/tools/paperwork/TitleBlock.svg",
        ":/icons/tools/paperwork/Annotation.svg",
        ":/icons/tools/design/arc_modes/ArcThreePoint.svg",
        ":/icons/tools/design/arc_modes/ArcStartCenterEnd.svg",
        ":/icons/tools/design/arc_modes/ArcCenterStartEnd.svg",
        ":/icons/tools/design/arc_modes/ArcStartEndTangent.svg",
        ":/icons/tools/design/circle_modes/CircleCorner.svg",
        ":/icons/tools/design/circle_modes/CircleAxisEnds.svg",
        ":/icons/tools/design/freehand_modes/FreehandPoints.svg",
        ":/icons/tools/design/freehand_modes/FreehandFitCurve.svg",
        ":/icons/tools/design/polyline_modes/PolylineLine.svg",
        ":/icons/tools/design/polyline_modes/PolylineArc.svg",
        "panel-help:dock-object-attributes",
        "panel-help:dock-library",
        "panel-help:dock-project-objects",
        "panel-help:dock-object-organization",
        "panel-help:dock-toolbox",
        "panel-help:dock-basic-tools",
        "panel-help:dock-snapping",
        "panel-help:dock-object-stack",
        "panel-help:dock-undo-redo",
        "panel-help:dock-document-controls",
    };
    return keys;
}

} // namespace

// Fills a fresh registry by hand and compares it, and then the shared instance, with the same
// list. A key that is missing, extra, doubled or out of place makes the lists unequal.
TEST(DemoRegistration, EveryKeyOnceInOrder)
{
    // Starting from an empty registry shows that the registration function alone supplies every
    // key, independent of what the shared instance already holds.
    ToolDemoRegistry registry(ToolDemoRegistry::Empty::Tag);
    registerReferenceToolDemos(registry);
    EXPECT_EQ(registry.keys(), expectedKeys());
    EXPECT_EQ(ToolDemoRegistry::instance().keys(), expectedKeys());
    for (const QString &key : expectedKeys()) {
        const ToolDemoScene *scene = registry.scene(key);
        // An ASSERT rather than an EXPECT, since the lines below dereference the pointer.
        ASSERT_NE(scene, nullptr) << key.toStdString();
        EXPECT_TRUE(scene->hasContent()) << key.toStdString();
        for (const auto &painter : paintersOf(*scene))
            EXPECT_TRUE(static_cast<bool>(painter)) << key.toStdString();
        // Chaptered scenes leave the scene's own painter and caption empty.
        if (!scene->chapters.empty()) {
            EXPECT_FALSE(static_cast<bool>(scene->draw)) << key.toStdString();
            EXPECT_TRUE(scene->caption.isEmpty()) << key.toStdString();
        }
    }
    // A key that was not registered gives null instead of a default scene. The next lookup is a
    // real key with one trailing space, which shows that keys are matched exactly and not trimmed.
    EXPECT_EQ(registry.scene(QStringLiteral("panel-help:dock-sheets")), nullptr);
    EXPECT_EQ(registry.scene(QStringLiteral(":/icons/tools/design/Circle.svg ")), nullptr);
}

// Checks a selection of scenes against literal values, so a changed duration, chapter count or
// opening caption has to be changed here too.
TEST(DemoRegistration, LoopLengthsAndCaptions)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    const struct
    {
        const char *key;
        int loopMs;
        // Zero stands for a scene without chapters, which draws with its own painter and shows its
        // own caption.
        size_t chapters;
        // A null QString compares equal to an empty one, so the organization row expects a scene
        // that opens with no caption.
        QString firstCaption;
    } cases[] = {
        {":/icons/tools/design/Select.svg", 13600, 5, QStringLiteral("Drag left → right: window encloses to select")},
        {":/icons/tools/drawing/MoveNudge.svg", 6200, 2, QStringLiteral("Drag to move")},
        {"help:transform-space", 6400, 2, QStringLiteral("Local: each object turns about its own origin")},
        {":/icons/tools/paperwork/LinearDimension.svg", 4000, 0, QStringLiteral("Pick two points, set the offset")},
        {":/icons/tools/design/circle_modes/CircleCorner.svg", 6200, 2,
         QStringLiteral("Click two corners; an ellipse fills the box")},
        {"panel-help:dock-object-attributes", 7200, 2, QStringLiteral("Select an object — its attributes appear here")},
        {"panel-help:dock-library", 9400, 3, QStringLiteral("Pick a folder — the grid shows its assets")},
        {"panel-help:dock-object-organization", 17600, 3, QString()},
        {"panel-help:dock-toolbox", 8600, 2,
         QStringLiteral("Switch toolsets — Drawing, Lighting… — and the tools change")},
        {"panel-help:dock-basic-tools", 3600, 0,
         QStringLiteral("Pick Select, then click an object in the view to select it")},
        {"panel-help:dock-snapping", 6000, 2, QStringLiteral("Tick the snap types you want active")},
        {"panel-help:dock-object-stack", 6400, 2, QStringLiteral("Drag rows to restack — the top row is in front")},
        {"panel-help:dock-undo-redo", 5200, 0,
         QStringLiteral("Ctrl+Z removes objects from the view — Ctrl+Y adds them back")},
        {"panel-help:dock-document-controls", 4200, 0, QStringLiteral("Switch between design & paperwork modes")},
    };
    for (const auto &c : cases) {
        const ToolDemoScene *scene = registry.scene(QString::fromUtf8(c.key));
        ASSERT_NE(scene, nullptr) << c.key;
        EXPECT_EQ(scene->loopLengthMs(), c.loopMs) << c.key;
        EXPECT_EQ(scene->chapters.size(), c.chapters) << c.key;
        // The caption is asked for by way of the moment at loop fraction 0, the same route for
        // both kinds of scene: a chaptered scene answers with its first chapter's caption, a plain
        // one with its own.
        EXPECT_EQ(scene->captionAt(scene->momentAt(0.0)), c.firstCaption) << c.key;
    }
    // The toolbox switches captions at 4000 of its 8600 ms.
    const ToolDemoScene *toolbox = registry.scene(QStringLiteral("panel-help:dock-toolbox"));
    // The probes stand one millisecond either side of the switch, at 3999 and 4001 of 8600. The
    // test therefore does not depend on which chapter owns the exact boundary, where rounding
    // could tip the result.
    EXPECT_EQ(toolbox->momentAt(3999.0 / 8600).chapter, 0);
    EXPECT_EQ(toolbox->momentAt(4001.0 / 8600).chapter, 1);
}

// Every painter of every scene: empty at the loop's ends, something drawn
// in the middle, frames depending on t alone, and no crash on odd input.
TEST(DemoPainters, KeepTheContract)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    // NaN and the infinities are worth separate runs: every ordered comparison with NaN is false,
    // so a range check written one way lets it through and written the other way stops it.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const QString &key : registry.keys()) {
        const ToolDemoScene *scene = registry.scene(key);
        int index = 0;
        for (const auto &painter : paintersOf(*scene)) {
            const std::string name = key.toStdString() + " #" + std::to_string(index++);
            // The alpha must be exactly 0, so not even a faint antialiased edge may remain. The
            // values 1.5 and -0.2 extend the rule to times outside the loop.
            for (double t : {0.0, 1.0, 1.5, -0.2})
                EXPECT_EQ(maxAlpha(paint(painter, t, {96, 96})), 0) << name << " at " << t;
            // The strongest of three moments counts, so a painter may be blank or faint at one or
            // two of them and still pass.
            int most = 0;
            for (double t : {0.3, 0.5, 0.7})
                most = std::max(most, maxAlpha(paint(painter, t, {96, 96})));
            EXPECT_GT(most, 100) << name << " draws nothing mid-loop";
            // In any order, the same frames.
            const std::vector<double> times = {0.12, 0.47, 0.81, 0.33, 0.66};
            // Keeps one frame for each time in the order of the list. The loop below paints the
            // same times backwards, so each frame then has a different predecessor, and a painter
            // that carried something over from its last call would produce different pixels.
            std::vector<QImage> forward;
            for (double t : times)
                forward.push_back(paint(painter, t, {64, 64}));
            // The test decrements after comparing, so the body sees i from 4 down to 0 and the
            // unsigned index is never used after passing zero.
            for (size_t i = times.size(); i-- > 0;)
                EXPECT_EQ(paint(painter, times[i], {64, 64}), forward[i]) << name << " at " << times[i];
            // The images are thrown away: what counts is that each call returns. The sizes and
            // frames go from a single pixel, through a frame a million units wide, to one with no
            // width and almost no height.
            for (double t : {nan, inf, -inf, 0.5}) {
                paint(painter, t, {1, 1});
                paint(painter, t, {32, 32}, QRectF(-5e5, -5e5, 1e6, 1e6));
                paint(painter, t, {32, 32}, QRectF(0, 0, 0, 0.0001));
            }
        }
    }
}

namespace {

// Counts what reaches the device, so that "draws nothing" can be told from
// "draws something invisible".
class CountingEngine : public QPaintEngine
{
public:
    // Compared with zero and nothing else. How many engine calls one shape turns into is up to
    // QPainter, so an exact number would be fragile.
    int draws = 0;
    // Must return true, because QPainter does not become active on an engine whose begin fails,
    // and every case would then count nothing.
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // Pen, brush and colour changes are ignored on purpose, which is why a shape painted in a
    // nearly transparent colour still counts as drawn.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return User; }
    void drawPath(const QPainterPath &) override { ++draws; }
    // The integer overloads need no overrides here, as the defaults in QPaintEngine convert their
    // coordinates and end in these floating-point versions.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override { ++draws; }
    void drawLines(const QLineF *, int) override { ++draws; }
    void drawRects(const QRectF *, int) override { ++draws; }
    void drawEllipse(const QRectF &) override { ++draws; }
    void drawPoints(const QPointF *, int) override { ++draws; }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { ++draws; }
    void drawTextItem(const QPointF &, const QTextItem &) override { ++draws; }
};

using CountingDevice = test::EngineDevice<CountingEngine, 100>;

} // namespace

// Checks whether each piece reaches the paint engine at all. An image could not show this, since a
// skipped shape and an invisible one leave the same pixels.
TEST(DemoPieces, PrimitivesDrawNothingWhereTheySaySo)
{
    // Each call gets a new device, so counts cannot leak from one case into the next. The painter
    // is ended before the count is read, so nothing more can arrive from it.
    auto record = [](const std::function<void(QPainter &)> &draw) {
        CountingDevice device;
        QPainter painter(&device);
        draw(painter);
        painter.end();
        return device.engine.draws > 0;
    };
    // The faint colour has alpha 2 of 255, under one percent but not zero. A false in its rows
    // shows that the piece already skips a colour that is almost transparent, not just a fully
    // transparent one.
    const QColor faint(10, 20, 30, 2), shown(10, 20, 30, 200);
    const QRectF cell(0, 0, 40, 40);
    // The click rows fix the ends of the progress range: -0.01, 1.01 and NaN draw nothing, while
    // exactly 1.0 still draws. The badge row uses clearly visible colours, so what hides it is the
    // 0.001 it passes.
    const struct
    {
        const char *name;
        std::function<void(QPainter &)> draw;
        bool draws;
    } cases[] = {
        {"crosshair faint", [&](QPainter &p) { demo::drawCrosshair(p, {5, 5}, 8, faint); }, false},
        {"crosshair", [&](QPainter &p) { demo::drawCrosshair(p, {5, 5}, 8, shown); }, true},
        {"rounded outline faint", [&](QPainter &p) { demo::strokeRounded(p, cell, 3, faint); }, false},
        {"rounded fill faint", [&](QPainter &p) { demo::fillRounded(p, cell, 3, faint); }, false},
        {"rounded fill", [&](QPainter &p) { demo::fillRounded(p, cell, 3, shown); }, true},
        {"text bar faint", [&](QPainter &p) { demo::drawTextBar(p, {0, 5}, 10, 2, faint); }, false},
        {"text bar empty", [&](QPainter &p) { demo::drawTextBar(p, {0, 5}, 0, 2, shown); }, false},
        {"text bar negative", [&](QPainter &p) { demo::drawTextBar(p, {0, 5}, -3, 2, shown); }, false},
        {"text bar", [&](QPainter &p) { demo::drawTextBar(p, {0, 5}, 10, 2, shown); }, true},
        {"glyph faint", [&](QPainter &p) { demo::drawCellGlyph(p, cell, 2, faint, 1); }, false},
        {"chevron faint", [&](QPainter &p) { demo::drawChevron(p, {5, 5}, 4, faint, 0.5, 1); }, false},
        {"chevron", [&](QPainter &p) { demo::drawChevron(p, {5, 5}, 4, shown, 0.5, 1); }, true},
        {"fitted text faint", [&](QPainter &p) { demo::drawFittedText(p, cell, "Hidden", faint, 12); }, false},
        {"fitted text narrow", [&](QPainter &p) { demo::drawFittedText(p, {0, 0, 1, 20}, "Hidden", shown, 12); },
         false},
        // Dots and clicks paint even when invisible; the held cursor skips
        // only its arms.
        {"dot faint", [&](QPainter &p) { demo::drawDot(p, {5, 5}, 2, faint); }, true},
        {"click faint", [&](QPainter &p) { demo::drawClick(p, {5, 5}, 0.5, 10, faint); }, true},
        {"held cursor faint", [&](QPainter &p) { demo::drawHeldCursor(p, {5, 5}, 8, 2, faint); }, true},
        {"click before", [&](QPainter &p) { demo::drawClick(p, {5, 5}, -0.01, 10, shown); }, false},
        {"click after", [&](QPainter &p) { demo::drawClick(p, {5, 5}, 1.01, 10, shown); }, false},
        {"click NaN", [&](QPainter &p) { demo::drawClick(p, {5, 5}, std::nan(""), 10, shown); }, false},
        {"click at its end", [&](QPainter &p) { demo::drawClick(p, {5, 5}, 1.0, 10, shown); }, true},
        {"badge hidden",
         [&](QPainter &p) { demo::drawKeyBadge(p, {5, 5}, "Alt", 1, 0.001, shown, shown, demo::metricsFor(cell)); },
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(record(c.draw), c.draws) << c.name;
}

// Compares pixels and returned values directly, so it covers the colour arithmetic and the text
// fitting, which never touch a paint device.
TEST(DemoPieces, GlyphsClicksAndColours)
{
    auto glyph = [](int kind) {
        QImage image(40, 40, QImage::Format_ARGB32);
        // A QImage built from a size holds uninitialised pixels, so without the fill the
        // comparisons between glyphs would compare leftover memory.
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        demo::drawCellGlyph(p, QRectF(0, 0, 40, 40), kind, Qt::white, 2);
        return image;
    };
    // The kinds repeat every four: 4 looks like 0, 5 like 1 and 7 like 3. Callers can therefore
    // pass a running cell index. The inequalities after these lines make sure the repetition is
    // not simply one glyph for every kind.
    EXPECT_EQ(glyph(4), glyph(0));
    EXPECT_EQ(glyph(5), glyph(1));
    EXPECT_EQ(glyph(7), glyph(3));
    EXPECT_NE(glyph(0), glyph(1));
    EXPECT_NE(glyph(2), glyph(3));

    // Half-way the ring stands at half the radius, at half the alpha.
    QImage ring(60, 60, QImage::Format_ARGB32);
    ring.fill(Qt::transparent);
    {
        // The inner block destroys the painter before the pixels are read, so all drawing on the
        // image is finished by then.
        QPainter p(&ring);
        demo::drawClick(p, {30, 30}, 0.5, 20, Qt::white);
    }
    // Worked through: the centre is (30, 30), the full radius 20 and the progress 0.5, so the ring
    // crosses (40, 30) with an alpha near 128. The wide tolerance allows for how the stroke falls
    // on the pixel grid. At (50, 30), the full radius, nothing is drawn yet.
    EXPECT_NEAR(qAlpha(ring.pixel(40, 30)), 128, 40);
    EXPECT_EQ(qAlpha(ring.pixel(50, 30)), 0);

    // Factors outside 0 to 1 are clamped, so 2.0 gives 255 and -1.0 gives 0. NaN has to end at 0
    // as well, which makes a broken time invisible instead of opaque.
    EXPECT_EQ(demo::withAlpha(QColor(10, 20, 30), 2.0).alpha(), 255);
    EXPECT_EQ(demo::withAlpha(QColor(10, 20, 30), -1.0).alpha(), 0);
    EXPECT_EQ(demo::withAlpha(QColor(10, 20, 30), std::nan("")).alpha(), 0);
    // QColor::rgb leaves the alpha out, so this line checks that scaling the alpha does not touch
    // red, green and blue.
    EXPECT_EQ(demo::withAlpha(QColor(10, 20, 30, 100), 0.5).rgb(), QColor(10, 20, 30).rgb());

    // The two alphas, 10 and 20, are there to be lost: the expected colours are opaque and
    // QColor's comparison includes alpha. The factors -1 and 2 also show that the mix stops at
    // either end colour.
    const QColor a(0x96, 0x7b, 0xbf, 10), b(0xdd, 0x7a, 0x5f, 20);
    EXPECT_EQ(demo::mixCol(a, b, -1), QColor(0x96, 0x7b, 0xbf));
    EXPECT_EQ(demo::mixCol(a, b, 2), QColor(0xdd, 0x7a, 0x5f));
    // Half of 255 is 127.5 and the expected value is 127, so the channels are cut off and not
    // rounded up.
    EXPECT_EQ(demo::mixCol(QColor(0, 0, 0), QColor(255, 255, 255), 0.5), QColor(127, 127, 127));

    QFont font;
    const QString wide = QStringLiteral("Transparent Transparent");
    EXPECT_EQ(demo::fittedPixelSize(font, wide, 1000, 6.0), 6) << "6 or less is not measured";
    // A fractional size is cut down to whole pixels, 20.7 to 20, when the text already fits.
    EXPECT_EQ(demo::fittedPixelSize(font, wide, 1000, 20.7), 20);
    EXPECT_EQ(demo::fittedPixelSize(font, wide, 2, 6.5), 5) << "tries 6, ends at 5";
    // Text widths differ with the fonts installed, so the test asks for a smaller size than 40 but
    // not for a particular one.
    EXPECT_LT(demo::fittedPixelSize(font, wide, 60, 40), 40);
}

namespace {

// Treats the path as a chain of straight segments between neighbouring elements. Curve control
// points would be taken for corners, so it suits paths made of lines. With fewer than two elements
// the loop does not run and the result is the largest double, which fails any upper limit.
double distanceToPath(const QPainterPath &path, const QPointF &p)
{
    double best = std::numeric_limits<double>::max();
    for (int i = 1; i < path.elementCount(); ++i) {
        const QPointF a = path.elementAt(i - 1), b = path.elementAt(i);
        const QPointF d = b - a;
        const double len2 = QPointF::dotProduct(d, d);
        // k is the position of the nearest point along the segment, clamped so that it cannot
        // leave the ends. For a segment from (0, 0) to (10, 0) and p at (13, 4), 1.3 becomes 1 and
        // the distance is 5. A segment of zero length takes k = 0, which avoids dividing by zero.
        const double k = len2 > 0 ? std::clamp(QPointF::dotProduct(p - a, d) / len2, 0.0, 1.0) : 0.0;
        const QPointF q = a + k * d;
        best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
    }
    return best;
}

} // namespace

// Except for "scene one", the inputs lie on the unit circle about the origin, so the expected
// angles can be read straight off the coordinates.
TEST(ModeCurves, ArcThroughPointsPassesThroughAllThree)
{
    const double pi = std::numbers::pi;
    const struct
    {
        const char *name;
        QPointF a, b, c;
        double sweep; // signed angle from a to c about the centre
    } cases[] = {
        {"b between, anticlockwise in y-down", {1, 0}, {std::cos(0.7), std::sin(0.7)}, {0, 1}, pi / 2},
        // b beyond c the same way round: the long way, through b.
        {"b beyond c", {1, 0}, {std::cos(2.4), std::sin(2.4)}, {0, 1}, -3 * pi / 2},
        {"b behind a", {1, 0}, {std::cos(-0.5), std::sin(-0.5)}, {0, 1}, -3 * pi / 2},
        {"half circle", {-1, 0}, {0, -1}, {1, 0}, pi},
        {"scene one", {22, 40}, {50, 74}, {78, 40}, -1},
    };
    for (const auto &c : cases) {
        const QPainterPath path = demo::arcThroughPoints(c.a, c.b, c.c);
        // The arc is drawn as 48 straight pieces, hence 49 elements with the end at index 48 and
        // the middle at 24. The later index accesses rely on this, so a wrong count ends the test.
        ASSERT_EQ(path.elementCount(), 49) << c.name;
        // The chord length sets the tolerances, so the unit circle and the scene with coordinates
        // in the tens are held to the same relative accuracy.
        const double scale = std::hypot(c.c.x() - c.a.x(), c.c.y() - c.a.y());
        EXPECT_LT(std::hypot(path.elementAt(0).x - c.a.x(), path.elementAt(0).y - c.a.y()), 1e-6 * scale) << c.name;
        EXPECT_LT(std::hypot(path.elementAt(48).x - c.c.x(), path.elementAt(48).y - c.c.y()), 1e-6 * scale)
            << c.name;
        // The limit is looser than at the ends because b need not be one of the 49 points. The
        // longest sweep, 270 degrees, has steps of about 5.6 degrees, whose chords run up to about
        // 0.0012 inside a unit circle, well within the limit.
        EXPECT_LT(distanceToPath(path, c.b), 0.01 * scale) << c.name;
        // A sweep of -1 marks the row whose circle is not centred on the origin, where measuring
        // angles from the origin would mean nothing. None of the real sweeps has that value.
        if (c.sweep != -1) {
            // The middle of the path lies at half the sweep from a.
            const QPointF mid(path.elementAt(24));
            // std::remainder brings the expected angle into the range that atan2 returns. For the
            // half circle, a stands at pi and half the sweep is pi / 2, and the sum 3 pi / 2
            // becomes -pi / 2, which is the point (0, -1), its b.
            EXPECT_NEAR(std::atan2(mid.y(), mid.x()), std::remainder(std::atan2(c.a.y(), c.a.x()) + c.sweep / 2, 2 * pi),
                        1e-6)
                << c.name;
        }
    }
    // Three points on a line, or two the same: the straight path.
    for (const auto &[a, b, c] : {std::tuple{QPointF(0, 0), QPointF(1, 1), QPointF(2, 2)},
                                  {QPointF(0, 0), QPointF(0, 0), QPointF(3, 1)},
                                  {QPointF(0, 0), QPointF(3, 1), QPointF(3, 1)}}) {
        const QPainterPath path = demo::arcThroughPoints(a, b, c);
        // Such input has no usable circle, so the path falls back to a move and one line from a to
        // c, and the middle point drops out: (0, 0), (1, 1), (2, 2) gives (0, 0) to (2, 2).
        ASSERT_EQ(path.elementCount(), 2);
        EXPECT_EQ(QPointF(path.elementAt(0)), a);
        EXPECT_EQ(QPointF(path.elementAt(1)), c);
    }
}

// The second argument says how many points of the list to use, which lets a curve grow point by
// point. Zero, negative and too large counts are all accepted.
TEST(ModeCurves, SmoothThroughFollowsItsNeighbours)
{
    const std::vector<QPointF> points = {{0, 0}, {10, 10}, {20, 0}, {30, 10}};
    EXPECT_TRUE(demo::smoothThrough(points, 0).isEmpty());
    EXPECT_TRUE(demo::smoothThrough(points, -2).isEmpty());
    // Counts elements because QPainterPath::isEmpty is also true for a path that holds nothing but
    // its starting move, which is what a single point gives.
    EXPECT_EQ(demo::smoothThrough(points, 1).elementCount(), 1);
    EXPECT_EQ(demo::smoothThrough({}, 3).elementCount(), 0) << "the count never reaches past the list";
    // Two points: the controls lie on the segment.
    const QPainterPath two = demo::smoothThrough(points, 2);
    // One move plus one cubic, which QPainterPath stores as three elements: two controls and the
    // end. Between (0, 0) and (10, 10) the controls stand a fifth of the way in from each end.
    ASSERT_EQ(two.elementCount(), 4);
    EXPECT_EQ(QPointF(two.elementAt(1)), QPointF(2, 2));
    EXPECT_EQ(QPointF(two.elementAt(2)), QPointF(8, 8));
    // The tangent at an inner point runs parallel to its neighbours' chord.
    const QPainterPath all = demo::smoothThrough(points, 4);
    // One move and three cubics, 1 + 3 x 3 elements. Element 3 is the second point (10, 10), with
    // its incoming control at 2 and its outgoing one at 4.
    ASSERT_EQ(all.elementCount(), 10);
    const QPointF in = QPointF(all.elementAt(3)) - QPointF(all.elementAt(2));
    const QPointF out = QPointF(all.elementAt(4)) - QPointF(all.elementAt(3));
    // The neighbours (0, 0) and (20, 0) lie on a horizontal chord, so both handles must be level.
    // The check on in.x() further down rules out a handle of no length or one pointing backwards,
    // which would also be level.
    EXPECT_NEAR(in.y(), 0, 1e-9);
    EXPECT_NEAR(out.y(), 0, 1e-9);
    EXPECT_GT(in.x(), 0);
}

// Sample frames where the scenes promise something particular.
TEST(DemoScenes, SampleFramesShowWhatTheyPromise)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    const UiTheme::Palette &p = dark();
    const QSize size(200, 200);
    // A chapter of -1 picks the scene's own painter, for scenes without chapters. A chapter number
    // picks that chapter's painter, and t is then the progress inside the chapter and not the loop
    // fraction.
    auto frame = [&](const char *key, double t, int chapter = -1) {
        const ToolDemoScene *scene = registry.scene(QString::fromLatin1(key));
        EXPECT_NE(scene, nullptr) << key;
        return paint(chapter < 0 ? scene->draw : scene->chapters[size_t(chapter)].draw, t, size);
    };
    // Turns fractions of the frame into pixels, so the probes below can use the same kind of
    // numbers as the scenes. For example (0.5, 0.34) becomes (100, 68).
    auto pt = [](double fx, double fy) { return QPointF(fx * 200, fy * 200); };
    // Taken for the same 200 x 200 rectangle as the images, so an offset in cursor sizes lands on
    // the drawn cursor's arm.
    const demo::Metrics m = demo::metricsFor(QRectF(0, 0, 200, 200));

    // Line: the rubber band in accent until the second click at 0.50, then
    // the committed line; the crosshair goes at 0.56.
    const char *line = ":/icons/tools/design/Line.svg";
    const QPointF lineMid = (pt(0.27, 0.66) + pt(0.74, 0.34)) / 2;
    // A spot on the right arm of the crosshair, clear of the line, which comes in from the lower
    // left. The accent colour found here belongs to the cursor and not to the rubber band.
    const QPointF armTip = pt(0.74, 0.34) + QPointF(0.8 * m.cursorSize, 0);
    // At 0.49 the ink must be absent and the accent present at the same point, so the test tells
    // the preview from the finished line by colour, not merely by something being there.
    EXPECT_EQ(alphaNear(frame(line, 0.49), lineMid, p.text, 1), 0);
    EXPECT_GT(alphaNear(frame(line, 0.49), lineMid, p.highlight, 1), 150);
    EXPECT_GT(alphaNear(frame(line, 0.52), lineMid, p.text, 1), 200);
    EXPECT_GT(alphaNear(frame(line, 0.55), armTip, p.highlight, 1), 100);
    EXPECT_EQ(alphaNear(frame(line, 0.57), armTip, p.highlight, 1), 0);

    // Linear dimension: a preview at 0.5, ink at 0.34 of the height at 0.7,
    // with the crosshair still on its end until 0.72.
    const char *linear = ":/icons/tools/paperwork/LinearDimension.svg";
    const QImage l7 = frame(linear, 0.7);
    EXPECT_GT(alphaNear(l7, pt(0.5, 0.34), p.text), 200);
    EXPECT_EQ(alphaNear(l7, pt(0.5, 0.72), p.highlight), 0);
    EXPECT_GT(alphaNear(l7, pt(0.78, 0.34) + QPointF(0.8 * m.cursorSize, 0), p.highlight, 1), 100);
    // Together with the check at 0.7 this brackets the moment when the crosshair leaves, without
    // depending on the exact frame at 0.72.
    EXPECT_EQ(alphaNear(frame(linear, 0.73), pt(0.78, 0.34) + QPointF(0.8 * m.cursorSize, 0), p.highlight, 1), 0);
    EXPECT_GT(alphaNear(l7, pt(0.3, 0.34), p.text, 1), 200);
    EXPECT_EQ(alphaNear(frame(linear, 0.5), pt(0.3, 0.34), p.text, 1), 0) << "still dragging the offset";

    // Text: the caret at the start of the first row blinks on at 0.37 and is
    // off at 0.43.
    const char *text = ":/icons/tools/drawing/Text.svg";
    // Rebuilds the layout of the text box. It is 128 x 76 pixels with a margin of 7.68, which
    // leaves 60.64 for three rows. The middle of the first row is then at y = 56 + 7.68 + 10.11,
    // about 73.8, and the caret at x = 47.68.
    const double boxW = 0.64 * 200, boxH = 0.38 * 200, pad = 0.06 * boxW;
    const QPointF caret(0.2 * 200 + pad, 0.28 * 200 + pad + 0.5 * (boxH - 2 * pad) / 3);
    EXPECT_GT(alphaNear(frame(text, 0.37), caret, p.highlight, 1), 150);
    EXPECT_EQ(alphaNear(frame(text, 0.43), caret, p.highlight, 1), 0);

    // Fit to curve: from 0.86 six knot dots on the stroke.
    const char *fit = ":/icons/tools/design/freehand_modes/FreehandFitCurve.svg";
    const QImage f9 = frame(fit, 0.9);
    for (double s : {0.0, 0.2, 0.42, 0.64, 0.84, 1.0}) {
        const double tau = 2 * std::numbers::pi;
        // The stroke as a function of s from 0 to 1: x runs evenly while y adds three sine waves.
        // The formula is written out here and again in the freehand points check, so a changed
        // stroke must be changed in both.
        const QPointF knot = pt(0.14 + 0.72 * s, 0.52 - 0.22 * std::sin(tau * 1.3 * s) + 0.06 * std::sin(tau * 6.5 * s) +
                                                     0.035 * std::sin(tau * 12 * s));
        EXPECT_GT(alphaNear(f9, knot, p.highlight, 1), 200) << s;
    }
    // Mid-drag only the knots passed so far carry dots.
    const QImage f4 = frame(fit, 0.4);
    // The last knot, s = 1: the second and third sine are zero there and the first is about 0.951,
    // so y = 0.52 - 0.22 x 0.951 = 0.3108.
    EXPECT_EQ(alphaNear(f4, pt(0.86, 0.3108), p.highlight, 1), 0);

    // Corner mode with Shift: the badge shows from 0.13 and is gone by 0.72.
    const char *corner = ":/icons/tools/design/circle_modes/CircleCorner.svg";
    EXPECT_GT(alphaNear(frame(corner, 0.3, 1), pt(0.66, 0.10) + QPointF(2.6 * m.cursorSize, 0), p.highlight, 2), 100);
    EXPECT_EQ(alphaNear(frame(corner, 0.75, 1), pt(0.66, 0.10) + QPointF(2.6 * m.cursorSize, 0), p.highlight, 2), 0);

    // Transform space: in the world chapter the outer boxes swing about the
    // shared pivot, in the local one they turn in place.
    const char *space = "help:transform-space";
    // The same moment in both chapters, so the difference in the marks comes from the chapter
    // alone. The left centre carries a mark in the local chapter, while in the world chapter that
    // spot is clear and the mark stands at the shared pivot.
    const QImage local = frame(space, 0.8, 0), world = frame(space, 0.8, 1);
    EXPECT_GT(alphaNear(local, pt(0.28, 0.52), p.highlight, 1), 200) << "each centre marked";
    EXPECT_EQ(alphaNear(world, pt(0.28, 0.52), p.highlight, 1), 0);
    EXPECT_GT(alphaNear(world, pt(0.50, 0.52), p.highlight, 1), 200) << "pivot marked";
}

// The panel scenes at the moments where something changes.
TEST(DemoScenes, PanelScenesChangeAtTheirMoments)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    const UiTheme::Palette &p = dark();
    auto frame = [&](const char *key, int chapter, double t) {
        const ToolDemoScene *scene = registry.scene(QString::fromLatin1(key));
        EXPECT_NE(scene, nullptr) << key;
        // A lambda that returns an image cannot use ASSERT_NE, which returns nothing. The empty
        // image lets the test carry on after the failed expectation without touching a null scene.
        if (!scene)
            return QImage();
        return paint(chapter < 0 ? scene->draw : scene->chapters[size_t(chapter)].draw, t, {200, 200});
    };
    auto pt = [](double fx, double fy) { return QPointF(fx * 200, fy * 200); };

    // The eye-and-lock chapter fades from 0.9, the restack one from 0.94:
    // their top rows' label bars (text x 0.75) before and inside that span.
    const char *stack = "panel-help:dock-object-stack";
    const QPointF eyeLockBar = pt(0.04 + 0.92 * 0.2, 0.12 + 0.19 / 2);
    // Text colour at 0.75 gives an alpha of about 191. Above 180 therefore means full strength and
    // below 170 means the fade has begun. At 0.93 one chapter is already fading while the other is
    // not, which keeps their two fade times apart.
    EXPECT_GT(alphaNear(frame(stack, 1, 0.89), eyeLockBar, p.text, 0), 180);
    EXPECT_LT(alphaNear(frame(stack, 1, 0.93), eyeLockBar, p.text, 0), 170);
    const QPointF restackBar = pt(0.04 + 0.5 * 0.5, 0.14 + 0.1);
    EXPECT_GT(alphaNear(frame(stack, 0, 0.93), restackBar, p.text, 0), 180);

    // Undo and redo: the marker row is the number of hidden objects.
    const char *undo = "panel-help:dock-undo-redo";
    // Undo hides the triangle first and then the circle, and redo brings them back in reverse, the
    // circle by 0.6 and the triangle by 0.8. The pair 0.59 and 0.6 pins the turn from undo to
    // redo.
    const struct
    {
        double t;
        int marker;
        bool triangle, circle;
    } steps[] = {
        {0.1, 0, true, true}, {0.18, 1, false, true}, {0.38, 2, false, false}, {0.59, 2, false, false},
        {0.6, 1, false, true}, {0.7, 1, false, true}, {0.8, 0, true, true}, {0.9, 0, true, true},
    };
    for (const auto &step : steps) {
        const QImage image = frame(undo, -1, step.t);
        // Compares two truth values, so the same line checks both that a visible object is drawn
        // and that a hidden one is gone.
        EXPECT_EQ(alphaNear(image, pt(0.65, 0.8), p.text, 1) > 100, step.triangle) << step.t;
        EXPECT_EQ(alphaNear(image, pt(0.82 + 0.065, 0.36), p.text, 1) > 100, step.circle) << step.t;
        for (int row = 0; row < 3; ++row) {
            // The marker's place left of the list: x is 10 - 8.68 = 1.32, and y is 39, 77 or 115
            // for rows 0, 1 and 2. Each step probes all three rows, so a marker left behind in its
            // old row fails too.
            const QPointF chevron(0.05 * 200 - 0.14 * 0.31 * 200, (0.12 + 0.19 * row + 0.075) * 200);
            EXPECT_EQ(alphaNear(image, chevron, p.highlight, 2) > 100, row == step.marker) << step.t << " " << row;
        }
    }
    // "Ctrl+Z" goes at 0.6 as "Ctrl+Y" comes; "Ctrl+Y" goes at 0.97 while
    // the scene still fades out.
    const demo::Metrics m = demo::metricsFor(QRectF(0, 0, 200, 200));
    // The key badge is centred here, at (138, 190). The rectangle below starts 3 pixels under the
    // view, at y = 187, so the cropped images hold the badge without the view's changing contents.
    const QPointF key = pt(0.69, 0.95);
    // Below the view's outline, which ends at 0.92 of the height.
    const QRect badge = QRectF(key.x() - 2.9 * m.cursorSize, 0.92 * 200 + 3, 5.8 * m.cursorSize,
                               key.y() + 0.6 * m.cursorSize - (0.92 * 200 + 3))
                            .toRect();
    const QImage z = frame(undo, -1, 0.59).copy(badge), y6 = frame(undo, -1, 0.6).copy(badge),
                 y9 = frame(undo, -1, 0.9).copy(badge);
    EXPECT_GT(maxAlpha(z), 100);
    // Equal crops at 0.6 and 0.9 mean the second badge is at full strength at once and stays
    // unchanged, although objects and marker move on in between. The next line shows that its
    // picture differs from the first badge's.
    EXPECT_EQ(y6, y9);
    EXPECT_NE(y6, z);
    // At 0.965 the badge is weakened by the scene's fade but still visible, and at 0.97 it is gone
    // completely. The check at 0.17 covers the time before the first undo.
    EXPECT_GT(maxAlpha(frame(undo, -1, 0.965).copy(badge)), 50);
    EXPECT_EQ(maxAlpha(frame(undo, -1, 0.97).copy(badge)), 0);
    EXPECT_EQ(maxAlpha(frame(undo, -1, 0.17).copy(badge)), 0);

    // Document controls: the Design tab loses its emphasis half-way
    // (t = 0.55 gives P a hair above 0.5 in doubles), where both view
    // contents are at half strength; the Paperwork tab is emphasised after.
    const char *controls = "panel-help:dock-document-controls";
    const QImage before = frame(controls, -1, 0.54), half = frame(controls, -1, 0.55),
                 after = frame(controls, -1, 0.7);
    // Spots on the upper part of each tab, (28, 14) and (126, 14). Emphasis is read from the
    // colour there: highlight on the active tab, secondary text on the other.
    const QPointF designTop = pt(0.04 + 0.1, 0.07), paperTop = pt(0.53 + 0.1, 0.07);
    EXPECT_GT(alphaNear(before, designTop, p.highlight, 1), 90);
    EXPECT_GT(alphaNear(half, designTop, p.textSecondary, 1), 60);
    EXPECT_LT(alphaNear(half, designTop, p.highlight, 1), 40);
    EXPECT_GT(alphaNear(before, paperTop, p.textSecondary, 1), 60);
    EXPECT_LT(alphaNear(before, paperTop, p.highlight, 1), 40);
    EXPECT_GT(alphaNear(after, paperTop, p.highlight, 1), 90);
    // Limited on both sides, because at the half-way point full strength would be as wrong as
    // nothing at all.
    const int design = alphaNear(half, pt(0.29, 0.42), p.text, 1);
    EXPECT_GT(design, 80);
    EXPECT_LT(design, 140);
    EXPECT_LT(alphaNear(after, pt(0.29, 0.42), p.text, 1), 20) << "only the sheet's faint fill";

    // Departments: "Hidden" already at c2 = 0.5, the objects at 0.2.
    const char *org = "panel-help:dock-object-organization";
    const QPointF objectEdge = pt(0.655, 0.4);
    // The two accepted ranges, 100 to 140 and 35 to 70, do not overlap, so the change must fall
    // between 0.49 and 0.5. An opacity of 0.2 gives about 51, inside the second range.
    const int transparent = alphaNear(frame(org, 2, 0.49), objectEdge, p.text, 1);
    const int hidden = alphaNear(frame(org, 2, 0.5), objectEdge, p.text, 1);
    EXPECT_GT(transparent, 100);
    EXPECT_LT(transparent, 140);
    EXPECT_GT(hidden, 35);
    EXPECT_LT(hidden, 70);

    // Object types at 0.5: the fill fully changed in the swatch and on the
    // objects, the stroke not yet started.
    const QImage types = frame(org, 1, 0.5);
    // The first table row in pixels: x 6, y 48, 88 wide and 36 high. The swatch is 0.36 of the
    // height, 12.96, and centred on y = 66, so its top lies at 59.52. The probes below are
    // measured from these numbers.
    const QRectF row0(0.03 * 200, 0.24 * 200, 0.44 * 200, 0.18 * 200);
    const double u = 0.36 * row0.height();
    const double swatchTop = row0.center().y() - u / 2;
    // Away from the press dot on the fill swatch and the crosshair's arms.
    const QPointF fillSwatch(row0.x() + 0.85 * row0.width() + 2, swatchTop + 2);
    const QPointF strokeSwatch(row0.x() + 0.7 * row0.width(), swatchTop + u - 4);
    const QPointF objectEdge1(0.57 * 200, (0.28 + 0.085) * 200), objectInside(0.65 * 200, (0.28 + 0.085) * 200);
    // The start and end colours of both changes, repeated from the scene. The checks search for
    // exactly these, so a new colour in the scene has to be entered here as well.
    const QColor fillFrom(0x96, 0x7b, 0xbf), fillTo(0xdd, 0x7a, 0x5f), strokeFrom(0x60, 0x50, 0x7c),
        strokeTo(0x96, 0x4a, 0x34);
    EXPECT_GT(alphaNear(types, fillSwatch, fillTo, 1), 150);
    // The old fill must be entirely absent, which tells a finished change from one that is still
    // blending.
    EXPECT_EQ(alphaNear(types, fillSwatch, fillFrom, 1), 0);
    EXPECT_GT(alphaNear(types, objectInside, fillTo, 1), 100);
    EXPECT_EQ(alphaNear(types, objectInside, fillFrom, 1), 0);
    // The stroke is checked the other way round: the old colour is still strong and the new one
    // absent, both in the swatch and on the object's edge.
    for (const QPointF &edge : {strokeSwatch, objectEdge1}) {
        EXPECT_GT(alphaNear(types, edge, strokeFrom, 1), 150) << edge.x() << "," << edge.y();
        EXPECT_EQ(alphaNear(types, edge, strokeTo, 1), 0) << edge.x() << "," << edge.y();
    }
}

// The moments the insertion-mode scenes are built around, probed on a
// 200 x 200 frame (pixel = 200 x frame fraction).
TEST(ModeScenes, MomentsTheModesPromise)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    const UiTheme::Palette &p = dark();
    const QColor accent = p.highlight, ink = p.text;
    // The numbers follow from the geometry. The top of the finished arc's circle is 90.94 - 57.06,
    // about 33.9. The tangent probes (77, 113) and (102, 102) lie a quarter and half of the way
    // from (52, 124) to (152, 80), where a rubber line would run.
    const struct
    {
        const char *what;
        const char *key;
        int chapter;
        double t;
        // A null point asks for the scan along the dashed square's bottom instead of a single
        // probe. The origin itself can therefore not be used as a probe here.
        QPointF at;
        // Chooses the colour to look for: true for the text colour of finished geometry, false for
        // the accent colour. Outside the struct the same name is the colour itself, so c.ink and
        // ink in the loop are different things.
        bool ink;
        int radius;
        bool shown;
    } cases[] = {
        // Start-End-Point: a straight chord A-B while the third point sits on
        // B, a bend through the cursor afterwards, and the finished arc on
        // the side of P (circle centre (100, 90.94), radius 57.06).
        {"chord while the third point is on B", "ArcThreePoint", -1, 0.43, {100, 80}, false, 1, true},
        {"bent away from the chord later", "ArcThreePoint", -1, 0.60, {100, 80}, false, 1, false},
        {"finished arc below, through P's side", "ArcThreePoint", -1, 0.85, {140.3, 131.3}, true, 1, true},
        {"finished arc not over the top", "ArcThreePoint", -1, 0.85, {100, 33.9}, true, 2, false},
        // Start-Center-End: at 0.42 the cursor jumps from the centre to S
        // (its right arm at S + 13.3); Center-Start-End is already there.
        {"cursor still at the centre", "ArcStartCenterEnd", -1, 0.41, {69.3, 60}, false, 1, false},
        {"cursor jumped onto S", "ArcStartCenterEnd", -1, 0.43, {69.3, 60}, false, 1, true},
        {"no jump: cursor already on S", "ArcCenterStartEnd", -1, 0.41, {69.3, 60}, false, 1, true},
        // Start-End-Tangent: no rubber line while the end is sought.
        {"dot on the start", "ArcStartEndTangent", -1, 0.36, {52, 124}, false, 0, true},
        {"no rubber line, quarter way", "ArcStartEndTangent", -1, 0.36, {77, 113}, false, 2, false},
        {"no rubber line, half way", "ArcStartEndTangent", -1, 0.36, {102, 102}, false, 2, false},
        // Corner with Shift, a drag wider than high: the dashed square's
        // bottom (y 159.2) lies far below the box's (y 100.3).
        {"square reaches below the box", "CircleCorner", 1, 0.5, {}, false, 1, true},
        {"no badge in the first 5 %", "CircleCorner", 1, 0.04, {181.4, 20}, false, 2, false},
        {"badge fading in", "CircleCorner", 1, 0.10, {181.4, 20}, false, 2, true},
        // Points: nothing but the held cursor when the drag starts.
        {"no sample dot at the drag start", "FreehandPoints", -1, 0.18, {36.5, 85}, false, 1, false},
        {"sample dot mid-drag", "FreehandPoints", -1, 0.5, {36.5, 85}, false, 1, true},
        // Line keeps the chord V0-V1; Arc bends away from it (the cubic's
        // middle lies at (52.7, 91.2)).
        {"line mode on the chord", "PolylineLine", -1, 0.85, {56, 96}, true, 0, true},
        {"arc mode off the chord", "PolylineArc", -1, 0.85, {56, 96}, true, 0, false},
        {"arc mode on its curve", "PolylineArc", -1, 0.85, {52.7, 91.2}, true, 0, true},
    };
    const QString folder = QStringLiteral(":/icons/tools/design/%1_modes/%2.svg");
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.key);
        // Works the folder out from the start of the name, with polyline as the remaining case.
        // PolylineArc does not begin with "Arc", so it rightly ends up there, and ArcThreePoint
        // gives arc_modes/ArcThreePoint.svg.
        const QString family = name.startsWith(QLatin1String("Arc"))        ? QStringLiteral("arc")
                               : name.startsWith(QLatin1String("Circle"))   ? QStringLiteral("circle")
                               : name.startsWith(QLatin1String("Freehand")) ? QStringLiteral("freehand")
                                                                            : QStringLiteral("polyline");
        const ToolDemoScene *scene = registry.scene(folder.arg(family, name));
        ASSERT_NE(scene, nullptr) << c.key;
        const QImage frame = paint(c.chapter < 0 ? scene->draw : scene->chapters[size_t(c.chapter)].draw, c.t, {200, 200});
        int alpha = 0;
        if (c.at.isNull()) {
            // One probe on a dashed line might fall into a gap. Eleven probes along the bottom
            // side, from x = 40 to 60, are taken and the strongest counts.
            for (int x = 40; x <= 60; x += 2)
                alpha = std::max(alpha, alphaNear(frame, QPointF(x, 159), accent, c.radius));
        } else {
            // The colour choice matters as much as the place: a preview and a finished shape can
            // cross the same pixel, and only the requested one may satisfy the row.
            alpha = alphaNear(frame, c.at, c.ink ? ink : accent, c.radius);
        }
        if (c.shown) {
            EXPECT_GT(alpha, 100) << c.what;
        } else {
            EXPECT_EQ(alpha, 0) << c.what;
        }
    }

    // The end of the freehand drag keeps all 35 samples, the last on f(1).
    const ToolDemoScene *points =
        registry.scene(QStringLiteral(":/icons/tools/design/freehand_modes/FreehandPoints.svg"));
    const QImage end = paint(points->draw, 0.89, {200, 200});
    const double tau = 2 * std::numbers::pi;
    for (int i = 0; i <= 34; ++i) {
        // Dividing by 34 puts the 35 samples at even steps with both ends included. The last one,
        // s = 1, lands at about (172, 62.2).
        const double s = i / 34.0;
        const QPointF f(200 * (0.14 + 0.72 * s), 200 * (0.52 - 0.22 * std::sin(tau * 1.3 * s) +
                                                       0.06 * std::sin(tau * 6.5 * s) + 0.035 * std::sin(tau * 12 * s)));
        EXPECT_GT(alphaNear(end, f, accent, 0), 200) << "sample " << i;
    }
}

// Chevrons point right when closed and down when open; the glyphs and the
// held cursor's ring stand where their shapes put them.
TEST(DemoPieces, ShapesFaceTheWayTheySay)
{
    // The parameter paint hides the file's helper of that name. This lambda draws a single piece
    // straight onto a small image, without a scene or a time.
    auto draw = [](const std::function<void(QPainter &)> &paint) {
        QImage image(60, 60, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        paint(p);
        return image;
    };
    const QColor white(Qt::white);
    // With centre (30, 30) and size 10 the closed tip is probed 6.5 to the right and the ends 3.5
    // back and 10 up or down. Opening turns this a quarter clockwise, so the tip goes to (30,
    // 36.5) and the ends to (40, 26.5) and (20, 26.5).
    const QImage closed = draw([&](QPainter &p) { demo::drawChevron(p, {30, 30}, 10, white, 0.0, 2); });
    const QImage open = draw([&](QPainter &p) { demo::drawChevron(p, {30, 30}, 10, white, 1.0, 2); });
    const QImage line = draw([&](QPainter &p) { demo::drawCellGlyph(p, {0, 0, 40, 40}, 0, white, 2); });
    const QImage arc = draw([&](QPainter &p) { demo::drawCellGlyph(p, {0, 0, 40, 40}, 3, white, 2); });
    // With a dot radius of 3 the ring lies at 1.9 x 3 = 5.7 from the centre. The probe (34, 34) is
    // 5.66 away and hits it, while (32.7, 32.7) is 3.8 away, in the gap between dot and ring.
    const QImage held = draw([&](QPainter &p) { demo::drawHeldCursor(p, {30, 30}, 12, 3, white); });
    const struct
    {
        const char *what;
        // A reference, so several rows share one image without copying it. The images are declared
        // before the table and outlive it.
        const QImage &image;
        QPointF at;
        bool shown;
    } cases[] = {
        {"closed tip right", closed, {36.5, 30}, true},
        {"closed upper end", closed, {26.5, 20}, true},
        {"closed lower end", closed, {26.5, 40}, true},
        {"closed has no end on the left", closed, {20, 26.5}, false},
        {"open tip down", open, {30, 36.5}, true},
        {"open right end", open, {40, 26.5}, true},
        {"open left end", open, {20, 26.5}, true},
        {"open has no end at the top", open, {26.5, 20}, false},
        {"line through bottom-left", line, {14, 26}, true},
        {"line not through top-left", line, {14, 14}, false},
        {"arc over the top", arc, {20, 11.2}, true},
        {"arc round the left", arc, {11.2, 20}, true},
        {"arc leaves the bottom", arc, {20, 28.8}, false},
        {"arc leaves the right", arc, {28.8, 20}, false},
        {"ring at 1.9 r", held, {34, 34}, true},
        {"gap between dot and ring", held, {32.7, 32.7}, false},
    };
    for (const auto &c : cases) {
        // A stroke that should be there may be off by a pixel, hence radius 1. Where nothing
        // should be, radius 0 keeps a neighbouring stroke from being picked up, and the limit of
        // 40 leaves room for an antialiased edge.
        const int alpha = alphaNear(c.image, c.at, white, c.shown ? 1 : 0);
        if (c.shown) {
            EXPECT_GT(alpha, 100) << c.what;
        } else {
            EXPECT_LT(alpha, 40) << c.what;
        }
    }
}

// Where each panel scene hands over to its next chapter, and the caption the
// card shows there.
TEST(DemoRegistration, PanelChaptersStartWhereTheirSharesEnd)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    const struct
    {
        const char *dock;
        // The start as a fraction of the whole loop. Values such as 0.41667, which is 3000 of 7200
        // ms, are rounded to five places. That error is far below the 1e-4 by which the probes
        // step aside.
        double start;
        int chapter;
        QString caption;
    } cases[] = {
        {"dock-object-attributes", 0.41667, 1,
         QStringLiteral("Type into a field or pick from a dropdown — the object updates")},
        {"dock-library", 0.31915, 1, QStringLiteral("Double-click a symbol to place it on the canvas")},
        {"dock-library", 0.63830, 2, QStringLiteral("Drag a texture onto a shape to fill it")},
        {"dock-project-objects", 0.48387, 1, QStringLiteral("Expand an object to inspect its attributes")},
        {"dock-object-organization", 5760.0 / 17600, 1, QString()},
        {"dock-object-organization", 11840.0 / 17600, 2, QString()},
        {"dock-toolbox", 4000.0 / 8600, 1, QStringLiteral("Activate a tool, then draw it in the view — here, a circle")},
        {"dock-snapping", 0.46667, 1, QStringLiteral("The cursor locks onto snap points while you draw")},
        {"dock-object-stack", 3400.0 / 6400, 1, QStringLiteral("The eye hides an object, the lock protects it")},
    };
    for (const auto &c : cases) {
        const ToolDemoScene *scene = registry.scene(QStringLiteral("panel-help:") + QString::fromLatin1(c.dock));
        ASSERT_NE(scene, nullptr) << c.dock;
        const ToolDemoScene::Moment before = scene->momentAt(c.start - 1e-4);
        const ToolDemoScene::Moment after = scene->momentAt(c.start + 1e-4);
        EXPECT_EQ(before.chapter, c.chapter - 1) << c.dock;
        // A step of 1e-4 of the loop is a tiny part of any chapter, for instance 0.00024 of one
        // that fills 0.41667 of it. The old chapter must therefore be almost finished and the new
        // one barely begun, which shows that progress restarts at each boundary.
        EXPECT_GT(before.progress, 0.99) << c.dock;
        EXPECT_EQ(after.chapter, c.chapter) << c.dock;
        EXPECT_LT(after.progress, 0.01) << c.dock;
        EXPECT_EQ(scene->captionAt(after), c.caption) << c.dock;
        EXPECT_TRUE(static_cast<bool>(scene->painterAt(after))) << c.dock;
    }
    // The three plain scenes hand the raw loop fraction to their painters.
    for (const char *dock : {"dock-basic-tools", "dock-undo-redo", "dock-document-controls"}) {
        const ToolDemoScene *scene = registry.scene(QStringLiteral("panel-help:") + QString::fromLatin1(dock));
        ASSERT_NE(scene, nullptr) << dock;
        const ToolDemoScene::Moment late = scene->momentAt(0.73);
        // A chapter of -1 marks a scene without chapters. captionAt then falls back to the scene's
        // own caption, as the last check in this loop confirms.
        EXPECT_EQ(late.chapter, -1) << dock;
        EXPECT_DOUBLE_EQ(late.progress, 0.73) << dock;
        EXPECT_EQ(scene->captionAt(late), scene->caption) << dock;
    }
}

// Frames at fixed times against reference images made once and looked at.
// VRO_WRITE_DEMO_REFERENCES=1 writes them anew.
TEST(DemoScenes, FramesMatchTheirReferenceImages)
{
    const struct
    {
        // Selects the reference image. The time in the name is just text, so a changed t needs a
        // new name and a new reference with it.
        const char *name;
        const char *key;
        int chapter;
        double t;
    } cases[] = {
        {"select_crossing_0.50", ":/icons/tools/design/Select.svg", 1, 0.5},
        {"circle_0.40", ":/icons/tools/design/Circle.svg", -1, 0.4},
        {"rotate_alt_0.50", ":/icons/tools/drawing/Rotate.svg", 1, 0.5},
        {"aligned_0.70", ":/icons/tools/paperwork/AlignedDimension.svg", -1, 0.7},
        {"annotation_0.80", ":/icons/tools/paperwork/Annotation.svg", -1, 0.8},
        {"arc_three_point_0.60", ":/icons/tools/design/arc_modes/ArcThreePoint.svg", -1, 0.6},
        {"axis_ends_0.85", ":/icons/tools/design/circle_modes/CircleAxisEnds.svg", -1, 0.85},
        {"toolbox_activate_0.60", "panel-help:dock-toolbox", 1, 0.6},
        {"attributes_edit_0.80", "panel-help:dock-object-attributes", 1, 0.8},
        {"undo_redo_0.45", "panel-help:dock-undo-redo", -1, 0.45},
    };
    for (const auto &c : cases) {
        const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(QString::fromLatin1(c.key));
        ASSERT_NE(scene, nullptr) << c.key;
        // The references belong to this frame size, so changing 120 x 120 means writing all of
        // them again.
        const QImage frame = paint(c.chapter < 0 ? scene->draw : scene->chapters[size_t(c.chapter)].draw, c.t, {120, 120});
        test::expectLikeReference(frame, QString::fromLatin1(c.name), 100);
    }
}

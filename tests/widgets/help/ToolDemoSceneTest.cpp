// Demo scenes, their registry, loop timing and the reference painters.
#include "DemoFrames.h"
#include "widgets/help/DemoPieces.h"
#include "widgets/help/ToolDemos.h"
#include "widgets/theme/UiTheme.h"

#include <gtest/gtest.h>

#include <cmath>

#include <QDir>
#include <QImage>
#include <QPainter>

using namespace VRO;

namespace {

// The resource path itself is the registry key, so both strings must match the registered ones
// exactly, case included.
const QString k_rectangle = QStringLiteral(":/icons/tools/design/Rectangle.svg");
const QString k_polyline = QStringLiteral(":/icons/tools/design/Polyline.svg");

// Builds a scene whose chapters have an empty painter and a numbered caption, starting at "chapter
// 0". Because the number equals the chapter's index, a test can tell from the caption alone which
// chapter was picked.
ToolDemoScene chaptered(std::initializer_list<int> durations)
{
    ToolDemoScene scene;
    int i = 0;
    for (int d : durations)
        scene.chapters.push_back({{}, d, QStringLiteral("chapter %1").arg(i++)});
    return scene;
}

const UiTheme::Palette &dark()
{
    return test::darkPalette();
}

// One frame on a transparent image.
QImage frameOf(const QString &key, double t, QSize size)
{
    // An unregistered key hands paintDemo an empty painter instead of dereferencing null. The time
    // goes straight to the scene's own painter, without momentAt, so this helper suits scenes
    // without chapters.
    const ToolDemoScene *scene = ToolDemoRegistry::instance().scene(key);
    return test::paintDemo(scene ? scene->draw : ToolDemoScene::Painter(), t, size);
}

using test::alphaNear;
using test::maxAlpha;

} // namespace

TEST(ToolDemoRegistry, KeepsTheLastSceneAndIgnoresEmptyKeys)
{
    // A separate registry built with the Empty tag starts without scenes, so the entries made here
    // never touch the shared instance that the other tests read.
    ToolDemoRegistry registry(ToolDemoRegistry::Empty::Tag);
    EXPECT_EQ(registry.scene(QStringLiteral("a")), nullptr);
    ToolDemoScene first;
    first.caption = QStringLiteral("first");
    ToolDemoScene second;
    second.caption = QStringLiteral("second");
    // Registering under an empty key leaves no entry behind: the lookup that follows still yields
    // null.
    registry.registerScene(QString(), first);
    EXPECT_EQ(registry.scene(QString()), nullptr);
    registry.registerScene(QStringLiteral("a"), first);
    // A second registration under the same key replaces the first one, which the caption check
    // below tells apart.
    registry.registerScene(QStringLiteral("a"), second);
    ASSERT_NE(registry.scene(QStringLiteral("a")), nullptr);
    EXPECT_EQ(registry.scene(QStringLiteral("a"))->caption, QStringLiteral("second"));
    EXPECT_EQ(registry.scene(QStringLiteral("A")), nullptr) << "keys are case-sensitive";
    EXPECT_EQ(registry.scene(QStringLiteral("b")), nullptr);
}

TEST(ToolDemoRegistry, BuiltInScenes)
{
    const ToolDemoRegistry &registry = ToolDemoRegistry::instance();
    EXPECT_EQ(&registry, &ToolDemoRegistry::instance());
    const struct
    {
        const char *key;
        int durationMs;
        const char *caption;
    } cases[] = {
        {":/icons/tools/design/Line.svg", 3000, "Click two points"},
        {":/icons/tools/design/Rectangle.svg", 3000, "Click two corners"},
        {":/icons/tools/design/Polyline.svg", 4000, "Click points to chain segments"},
    };
    for (const auto &c : cases) {
        const ToolDemoScene *scene = registry.scene(QString::fromLatin1(c.key));
        // This has to be an ASSERT, since the lines after it dereference the pointer.
        ASSERT_NE(scene, nullptr) << c.key;
        EXPECT_TRUE(static_cast<bool>(scene->draw)) << c.key;
        EXPECT_EQ(scene->durationMs, c.durationMs) << c.key;
        EXPECT_EQ(scene->caption, QString::fromLatin1(c.caption)) << c.key;
        // Chapters would take precedence over the painter, caption and duration checked above, so
        // these scenes must have none.
        EXPECT_TRUE(scene->chapters.empty()) << c.key;
    }
    const ToolDemoScene *space = registry.scene(QStringLiteral("help:transform-space"));
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->chapters.size(), 2u);
    EXPECT_TRUE(space->hasContent());
}

TEST(ToolDemoScene, ContentAndLoopLength)
{
    ToolDemoScene captionOnly;
    captionOnly.caption = QStringLiteral("Click");
    // A caption by itself does not count as content; it takes a painter or at least one chapter.
    EXPECT_FALSE(captionOnly.hasContent());
    // With durationMs left untouched, the loop lasts the default 3200 ms.
    EXPECT_EQ(captionOnly.loopLengthMs(), 3200);
    ToolDemoScene zero;
    zero.durationMs = 0;
    zero.draw = [](QPainter &, double, const UiTheme::Palette &, const QRectF &) {};
    EXPECT_TRUE(zero.hasContent());
    // A zero duration is raised to 1 ms, which keeps the loop length positive.
    EXPECT_EQ(zero.loopLengthMs(), 1);
    EXPECT_EQ(chaptered({3000, 4200}).loopLengthMs(), 7200);
    // Each chapter counts for at least 1 ms before the sum is taken: three zeros give 3, and -5
    // with 10 gives 1 + 10 = 11.
    EXPECT_EQ(chaptered({0, 0, 0}).loopLengthMs(), 3);
    EXPECT_EQ(chaptered({-5, 10}).loopLengthMs(), 11);
    EXPECT_TRUE(chaptered({0}).hasContent()) << "chapters alone are content";
}

TEST(ToolDemoScene, ProgressMapsToChapterAndCaption)
{
    // Progress is scaled to the whole loop and then measured within its chapter. For {3000, 4200},
    // 0.2 is 1440 ms, or 0.48 of chapter 0; 0.5 is 3600 ms, so 600 of 4200 ms into chapter 1.
    // Values below 0 or above 1 stick to the first or last end. The rows 1e-6 beside the boundary
    // are about 0.007 ms off it, so they pick a definite chapter while staying within the 1e-4
    // tolerance.
    const struct
    {
        ToolDemoScene scene;
        double p;
        int chapter;
        double progress;
    } cases[] = {
        {chaptered({3000, 4200}), 0.0, 0, 0.0},
        {chaptered({3000, 4200}), 0.2, 0, 0.2 * 7200 / 3000},
        {chaptered({3000, 4200}), 3000.0 / 7200 - 1e-6, 0, 1.0},
        {chaptered({3000, 4200}), 3000.0 / 7200 + 1e-6, 1, 0.0},
        {chaptered({3000, 4200}), 0.5, 1, (0.5 - 3000.0 / 7200) * 7200 / 4200},
        {chaptered({3000, 4200}), 1.0, 1, 1.0},
        {chaptered({3000, 4200}), 1.5, 1, 1.0},
        {chaptered({3000, 4200}), -0.5, 0, 0.0},
        {chaptered({3000, 3200}), 0.48, 0, 0.48 * 6200 / 3000},
        {chaptered({3000, 3200}), 0.5, 1, 0.03125},
        // Zero durations: equal shares.
        {chaptered({0, 0, 0}), 0.2, 0, 0.6},
        {chaptered({0, 0, 0}), 0.5, 1, 0.5},
        {chaptered({0, 0, 0}), 0.999999, 2, 1.0},
    };
    for (const auto &c : cases) {
        const ToolDemoScene::Moment m = c.scene.momentAt(c.p);
        EXPECT_EQ(m.chapter, c.chapter) << c.p;
        EXPECT_NEAR(m.progress, c.progress, 1e-4) << c.p;
        EXPECT_EQ(c.scene.captionAt(m), QStringLiteral("chapter %1").arg(c.chapter)) << c.p;
    }
    // Without chapters the loop progress passes through unclamped.
    ToolDemoScene plain;
    plain.caption = QStringLiteral("own");
    const ToolDemoScene::Moment m = plain.momentAt(1.25);
    // Chapter -1 means the scene has no chapters, and captionAt then returns the scene's own
    // caption.
    EXPECT_EQ(m.chapter, -1);
    EXPECT_DOUBLE_EQ(m.progress, 1.25);
    EXPECT_EQ(plain.captionAt(m), QStringLiteral("own"));
    // Chapters replace the scene's own painter and caption.
    ToolDemoScene both = chaptered({100, 100});
    both.caption = QStringLiteral("unused");
    int ownCalls = 0;
    both.draw = [&ownCalls](QPainter &, double, const UiTheme::Palette &, const QRectF &) { ++ownCalls; };
    // 0.75 of 200 ms is 150 ms, which falls in chapter 1.
    const ToolDemoScene::Moment bm = both.momentAt(0.75);
    EXPECT_EQ(both.captionAt(bm), QStringLiteral("chapter 1"));
    // That chapter has no painter, and the result stays empty: the scene's own painter is no
    // fallback once chapters exist.
    EXPECT_FALSE(static_cast<bool>(both.painterAt(bm)));
}

TEST(DemoPieces, MetricsFollowTheSmallerSide)
{
    // Sizes are fractions of the shorter side with a lower limit: side 100 gives stroke 2 and
    // cursor 9.5, side 300 gives 6 and 28.5. At side 50 the cursor would be 4.75 and is held at 8,
    // the click radius 6.5 and is held at 10. The frame offset in the third row has no influence.
    const struct
    {
        QRectF frame;
        demo::Metrics expected;
    } cases[] = {
        {QRectF(0, 0, 100, 100), {2, 1.6, 9.5, 2.4, 13}},
        {QRectF(0, 0, 50, 80), {2, 1.5, 8, 2.4, 10}},
        {QRectF(10, 10, 300, 200), {4, 3.2, 19, 4.8, 26}},
        {QRectF(0, 0, 60, 200), {2, 1.5, 8, 2.4, 10}},
        {QRectF(0, 0, 300, 400), {6, 4.8, 28.5, 7.2, 39}},
    };
    for (const auto &c : cases) {
        const demo::Metrics m = demo::metricsFor(c.frame);
        EXPECT_DOUBLE_EQ(m.stroke, c.expected.stroke);
        EXPECT_DOUBLE_EQ(m.thinStroke, c.expected.thinStroke);
        EXPECT_DOUBLE_EQ(m.cursorSize, c.expected.cursorSize);
        EXPECT_DOUBLE_EQ(m.dotRadius, c.expected.dotRadius);
        EXPECT_DOUBLE_EQ(m.clickRadius, c.expected.clickRadius);
    }
    // The fade rises from 0 to 1 over the first 0.05 and falls back to 0 between fadeOut and 1. So
    // 0.95 is halfway down when fadeOut is 0.9, and 0.97 is halfway down when it is 0.94.
    const struct
    {
        double t;
        double fadeOut;
        double expected;
    } fades[] = {{-1, 0.9, 0}, {0, 0.9, 0}, {0.025, 0.9, 0.5}, {0.05, 0.9, 1}, {0.5, 0.9, 1},
                 {0.9, 0.9, 1}, {0.95, 0.9, 0.5}, {1, 0.9, 0}, {0.97, 0.94, 0.5}};
    for (const auto &f : fades)
        EXPECT_NEAR(demo::fade(f.t, f.fadeOut), f.expected, 1e-9) << f.t;
    // The alpha factor is clamped at both ends, so an overshooting animation value cannot produce
    // an invalid colour.
    EXPECT_EQ(demo::withAlpha(QColor(10, 20, 30, 200), 2.0).alpha(), 255);
    EXPECT_EQ(demo::withAlpha(QColor(10, 20, 30, 200), -1.0).alpha(), 0);
}

TEST(ReferenceDemos, NothingVisibleAtTheLoopStart)
{
    // The 50x80 frame is included because its sizes come from the lower limits rather than from
    // the proportions.
    for (const QString &key : {k_rectangle, k_polyline, QStringLiteral(":/icons/tools/design/Line.svg")})
        for (QSize size : {QSize(100, 100), QSize(50, 80)})
            EXPECT_EQ(maxAlpha(frameOf(key, 0.0, size)), 0) << key.toStdString();
}

TEST(ReferenceDemos, RectangleFramesAtItsPhases)
{
    const UiTheme::Palette &p = dark();
    const QSize size(200, 200);
    // Corners are fractions of the frame, giving A = (60, 128) and B = (144, 60). As y grows
    // downwards, A is the lower left corner and B the upper right.
    const QPointF a(0.30 * 200, 0.64 * 200), b(0.72 * 200, 0.30 * 200);
    // Mid-drag: the preview corner sits on A, the finished outline not yet.
    const QImage drag = frameOf(k_rectangle, 0.30, size);
    EXPECT_GT(alphaNear(drag, a, p.highlight), 200) << "dot on the first corner";
    EXPECT_EQ(alphaNear(drag, b, p.text), 0) << "nothing reaches B yet";
    // Placed: the ink outline through both corners, the accent ring on B.
    const QImage placed = frameOf(k_rectangle, 0.75, size);
    EXPECT_GT(alphaNear(placed, QPointF(a.x(), (a.y() + b.y()) / 2), p.text), 200) << "left edge in ink";
    EXPECT_GT(alphaNear(placed, QPointF((a.x() + b.x()) / 2, b.y()), p.text), 200) << "top edge in ink";
    EXPECT_EQ(alphaNear(placed, QPointF((a.x() + b.x()) / 2, (a.y() + b.y()) / 2), p.text, 4), 0) << "no fill";
    // The crosshair on B: until 0.58, not after.
    const double arm = demo::metricsFor(QRectF(QPointF(), QSizeF(size))).cursorSize;
    // The probe lies 0.8 of an arm to the right of B: 0.8 * 19 = 15.2 px, beyond the rectangle's
    // right edge, so the outline cannot be mistaken for the crosshair.
    const QPointF armTip(b.x() + 0.8 * arm, b.y());
    EXPECT_GT(alphaNear(frameOf(k_rectangle, 0.55, size), armTip, p.highlight, 1), 100);
    EXPECT_EQ(alphaNear(frameOf(k_rectangle, 0.60, size), armTip, p.highlight, 1), 0);
}

TEST(ReferenceDemos, PolylineTurnsToInkWhenFinished)
{
    const UiTheme::Palette &p = dark();
    const QSize size(200, 200);
    // The middle of the first segment, (56, 94), is away from the dots on its ends, so the colour
    // found there is the line's own.
    const QPointF mid01((0.16 + 0.40) / 2 * 200, (0.62 + 0.32) / 2 * 200);
    for (double t : {0.76, 0.78})
        EXPECT_EQ(alphaNear(frameOf(k_polyline, t, size), mid01, p.text), 0) << t;
    for (double t : {0.76, 0.78})
        EXPECT_GT(alphaNear(frameOf(k_polyline, t, size), mid01, p.highlight), 150) << t;
    // The change from accent to ink falls between 0.78 and 0.80; moving that moment in the painter
    // means moving these times too.
    EXPECT_GT(alphaNear(frameOf(k_polyline, 0.80, size), mid01, p.text), 200);
    // Before the second click only the rubber band leaves V0.
    const QImage early = frameOf(k_polyline, 0.2, size);
    EXPECT_GT(alphaNear(early, QPointF(0.16 * 200, 0.62 * 200), p.highlight), 200) << "dot on V0";
    EXPECT_EQ(alphaNear(early, QPointF(0.62 * 200, 0.66 * 200), p.highlight), 0) << "V2 not placed";
}

// The moments the two demos turn on: the click rings start and end, the
// polyline's preview pen with all four dots, and a wide frame that places
// points by its own width and height but sizes by its height.
TEST(ReferenceDemos, ClicksAndEdgesAtTheirMoments)
{
    const UiTheme::Palette &p = dark();
    const QSize square(300, 300);
    const QPointF a(0.30 * 300, 0.64 * 300), b(0.72 * 300, 0.30 * 300);
    const double click = demo::metricsFor(QRectF(QPointF(), QSizeF(square))).clickRadius;
    // Off the axes the crosshair uses, down-left of A and up-right of B,
    // where neither rectangle reaches.
    const auto ring = [&](QPointF centre, double phase, double sx, double sy) {
        const double r = demo::smoothstep(phase) * click / std::sqrt(2.0);
        return QPointF(centre.x() + sx * r, centre.y() + sy * r);
    };
    const QImage pressed = frameOf(k_rectangle, 0.14, square);
    EXPECT_GT(alphaNear(pressed, a, p.highlight, 0), 200) << "dot on A as the drag starts";
    // The same point is probed here and at 0.20, so the pair shows the ring growing out to it.
    EXPECT_EQ(alphaNear(pressed, ring(a, 1.0 / 3.0, -1, 1), p.highlight, 1), 0) << "the ring starts at radius 0";
    EXPECT_GT(alphaNear(frameOf(k_rectangle, 0.20, square), ring(a, 1.0 / 3.0, -1, 1), p.highlight, 1), 60);
    // The ring on B runs from 0.52 to 0.70, so 0.69 is phase 0.17 / 0.18 = 17/18. The frame at
    // 0.71 is probed at the same point and must be empty.
    EXPECT_GT(alphaNear(frameOf(k_rectangle, 0.69, square), ring(b, 17.0 / 18.0, 1, -1), p.highlight, 1), 0)
        << "the ring on B still spreads just before 0.70";
    EXPECT_EQ(alphaNear(frameOf(k_rectangle, 0.71, square), ring(b, 17.0 / 18.0, 1, -1), p.highlight, 1), 0);

    const QPointF v2(0.62 * 300, 0.66 * 300), v3(0.86 * 300, 0.36 * 300);
    const QPointF mid23 = (v2 + v3) / 2;
    // By these times the last point is placed, yet the segments still have the preview colour; ink
    // appears at 0.80.
    for (double t : {0.75, 0.78}) {
        const QImage closing = frameOf(k_polyline, t, square);
        EXPECT_GT(alphaNear(closing, v3, p.highlight, 0), 200) << "dot on V3 at " << t;
        EXPECT_GT(alphaNear(closing, mid23, p.highlight, 1), 150) << "preview pen at " << t;
        EXPECT_EQ(alphaNear(closing, mid23, p.text, 1), 0) << t;
    }
    EXPECT_GT(alphaNear(frameOf(k_polyline, 0.80, square), mid23, p.text, 1), 200);

    const QSize wide(300, 150);
    // Here A = (90, 96) and B = (216, 45): x follows the width and y the height.
    const QPointF wa(0.30 * 300, 0.64 * 150), wb(0.72 * 300, 0.30 * 150);
    const QImage placed = frameOf(k_rectangle, 0.55, wide);
    EXPECT_GT(alphaNear(placed, QPointF(wa.x(), (wa.y() + wb.y()) / 2), p.text, 1), 200) << "left edge in ink";
    EXPECT_GT(alphaNear(placed, wb, p.highlight, 0), 200) << "dot on B";
    // The cursor fraction is written out instead of taken from metricsFor, so the check does not
    // depend on the function it covers. The height gives an arm of 14.25 px and a probe 11.4 px
    // from B; sizing by the width would put ink 22.8 px away, which must stay empty.
    const double arm = 0.095 * 150;
    EXPECT_GT(alphaNear(placed, QPointF(wb.x() + 0.8 * arm, wb.y()), p.highlight, 0), 100) << "arm by the height";
    EXPECT_EQ(alphaNear(placed, QPointF(wb.x() + 0.8 * 0.095 * 300, wb.y()), p.highlight, 1), 0)
        << "not by the width";
}

// Frames at fixed times against reference images made once and looked at.
// VRO_WRITE_DEMO_REFERENCES=1 writes them anew.
TEST(ReferenceDemos, FramesMatchTheirReferenceImages)
{
    const struct
    {
        // The name selects the reference image and repeats the scene, time and size of its row by
        // hand, so a change to one of those needs a new name and a new image.
        const char *name;
        QString key;
        double t;
        QSize size;
    } cases[] = {
        {"rectangle_0.30_100x100", k_rectangle, 0.30, {100, 100}},
        {"rectangle_0.60_100x100", k_rectangle, 0.60, {100, 100}},
        {"rectangle_0.60_50x80", k_rectangle, 0.60, {50, 80}},
        {"polyline_0.45_100x100", k_polyline, 0.45, {100, 100}},
        {"polyline_0.82_100x100", k_polyline, 0.82, {100, 100}},
        {"polyline_0.82_50x80", k_polyline, 0.82, {50, 80}},
    };
    for (const auto &c : cases)
        test::expectLikeReference(frameOf(c.key, c.t, c.size), QString::fromLatin1(c.name), 200);
}

/*
 * Drives the snapping engine and the input chord map with hand-placed coordinates and synthetic Qt
 * events, then compares the results with values that can be worked out on paper. Snap queries draw
 * candidates from paths in a renderer, a paper rectangle, the origin and axes, or points acquired
 * earlier, and report a kind plus a snapped point. The engine keeps its settings and acquired
 * points between calls, so the order of statements inside a test matters. The chord tests register
 * bindings under integer ids and then query them by id.
 */
#include "render2d/Scene2DRenderer.h"
#include "tools/InputMap.h"
#include "tools/SnapEngine.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace VRO;

namespace {

UniqueId addPath(Scene2DRenderer &renderer, const QPainterPath &path)
{
    // Default construction yields a fresh id, unlike createNull(), so each call adds a separate
    // renderable.
    const UniqueId id;
    renderer.renderable(id, true)->setWorldPath(path);
    renderer.touch(id);
    return id;
}

QPainterPath line(QPointF a, QPointF b)
{
    QPainterPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

} // namespace

TEST(SnapEngine, KindsAndScores)
{
    Scene2DRenderer renderer;
    const UniqueId h = addPath(renderer, line(QPointF(0, 0), QPointF(100, 0)));
    const UniqueId v = addPath(renderer, line(QPointF(50, -50), QPointF(50, 50)));
    SnapEngine engine;
    engine.enabled = true;
    struct Case
    {
        const char *what;
        QPointF at;
        QPointF expected;
        int kind;
    };
    // Distances decide these: (53, 3) is 3 from the horizontal line but about 4.24 from the
    // crossing, so the intersection wins by rank, not by nearness. At (80, 5) the endpoint is over
    // 20 away, outside the 12 px reach, which leaves the edge.
    const Case cases[] = {
        {"endpoint", QPointF(102, 3), QPointF(100, 0), SnapEngine::Endpoint},
        {"intersection beats the nearer edge", QPointF(53, 3), QPointF(50, 0), SnapEngine::Intersection},
        {"edge", QPointF(80, 5), QPointF(80, 0), SnapEngine::OnLine},
        {"midpoint of the horizontal line when nearer", QPointF(25, 1), QPointF(25, 0), SnapEngine::OnLine},
        {"nothing within 12 px", QPointF(80, 30), QPointF(), SnapEngine::None},
    };
    for (const Case &c : cases) {
        const SnapEngine::SnapResult r = engine.snap(&renderer, c.at, 1.0, 12, nullptr, nullptr, 6.0, nullptr, false,
                                                     nullptr);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        // On a miss just the kind is checked; the point is not part of what this test expects.
        if (c.kind != SnapEngine::None) {
            EXPECT_EQ(r.point, c.expected) << c.what;
        }
    }
    // An endpoint 10 px away (score 10) beats a midpoint 6 px away (8.3).
    Scene2DRenderer two;
    addPath(two, line(QPointF(0, 0), QPointF(100, 0)));
    const SnapEngine::SnapResult r =
        engine.snap(&two, QPointF(50, 6), 1.0, 12, nullptr, nullptr, 6.0, nullptr, false, nullptr);
    EXPECT_EQ(r.kind, int(SnapEngine::Midpoint));
    const SnapEngine::SnapResult e =
        engine.snap(&two, QPointF(100, 10), 1.0, 12, nullptr, nullptr, 6.0, nullptr, false, nullptr);
    EXPECT_EQ(e.kind, int(SnapEngine::Endpoint));

    // Candidate restriction, exclusion, master switch.
    const QSet<UniqueId> onlyV{v};
    EXPECT_EQ(engine.snap(&renderer, QPointF(102, 3), 1.0, 12, nullptr, nullptr, 6.0, &onlyV, false, nullptr).kind,
              int(SnapEngine::None));
    const QSet<UniqueId> noH{h};
    EXPECT_EQ(engine.snap(&renderer, QPointF(102, 3), 1.0, 12, nullptr, nullptr, 6.0, nullptr, false, &noH).kind,
              int(SnapEngine::None));
    engine.enabled = false;
    EXPECT_EQ(engine.snap(&renderer, QPointF(102, 3), 1.0, 12, nullptr, nullptr, 6.0, nullptr, false, nullptr).kind,
              int(SnapEngine::None));
}

TEST(SnapEngine, PaperOriginAndAxes)
{
    SnapEngine engine;
    engine.enabled = true;
    const QRectF paper(0, 0, 4200, 2970);
    struct Case
    {
        QPointF at;
        QPointF expected;
        int kind;
    };
    // No renderer is passed, so the paper rectangle alone supplies the corner, edge midpoint and
    // edge candidates.
    const Case cases[] = {
        {QPointF(4195, 2968), QPointF(4200, 2970), SnapEngine::Endpoint},
        {QPointF(2101, 5), QPointF(2100, 0), SnapEngine::Midpoint},
        {QPointF(1000, 2966), QPointF(1000, 2970), SnapEngine::OnLine},
    };
    for (const Case &c : cases) {
        const SnapEngine::SnapResult r = engine.snap(nullptr, c.at, 1.0, 12, &paper, nullptr, 6.0, nullptr, false, nullptr);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.point, c.expected);
    }
    // The flag set to true enables the origin and axes. From (3, 4) the axes are 3 and 4 away and
    // the origin 5, yet the origin wins.
    EXPECT_EQ(engine.snap(nullptr, QPointF(3, 4), 1.0, 12, nullptr, nullptr, 6.0, nullptr, true, nullptr).point,
              QPointF(0, 0));
    EXPECT_EQ(engine.snap(nullptr, QPointF(500, 4), 1.0, 12, nullptr, nullptr, 6.0, nullptr, true, nullptr).point,
              QPointF(500, 0));
    // Same position with the flag off, which shows the previous hit came from the axis.
    EXPECT_EQ(engine.snap(nullptr, QPointF(500, 4), 1.0, 12, nullptr, nullptr, 6.0, nullptr, false, nullptr).kind,
              int(SnapEngine::None));
}

TEST(SnapEngine, AcquiredPointsAndAxes)
{
    SnapEngine engine;
    engine.enabled = true;
    const UniqueId a;
    const UniqueId b;
    engine.acquirePoint({QPointF(0, 0), 100.0, a, UniqueId::createNull()});
    // Duplicates are detected by position within a tolerance: the source differs, yet the list
    // stays at one entry.
    engine.acquirePoint({QPointF(0, 0.0000001), 100.0, b, UniqueId::createNull()}); // a duplicate
    ASSERT_EQ(engine.acquired.size(), 1);
    engine.acquirePoint({QPointF(200, 100), 100.0, b, a});

    SnapEngine::SnapResult r = engine.snapAxisOnly(QPointF(400, 3), 1.0, 12);
    EXPECT_EQ(r.kind, int(SnapEngine::AxisExtension));
    EXPECT_EQ(r.point, QPointF(400, 0));
    EXPECT_EQ(r.axisIndexA, 0);
    EXPECT_EQ(r.axisOriginA, QPointF(0, 0));
    // On the diagonal (1, 1) through the second point: axis 2.
    r = engine.snapAxisOnly(QPointF(252, 148), 1.0, 12);
    EXPECT_EQ(r.kind, int(SnapEngine::AxisExtension));
    EXPECT_EQ(r.axisIndexA, 2);
    EXPECT_NEAR(r.point.x(), 250, 1e-9);
    EXPECT_NEAR(r.point.y(), 150, 1e-9);
    // Where the vertical of one point crosses the horizontal of the other.
    r = engine.snapAxisOnly(QPointF(201, 1), 1.0, 12);
    EXPECT_EQ(r.kind, int(SnapEngine::AxisCrossing));
    EXPECT_EQ(r.point, QPointF(200, 0));
    // The closest line, the diagonal through (200, 100), is about 21 away.
    EXPECT_EQ(engine.snapAxisOnly(QPointF(120, 50), 1.0, 12).kind, int(SnapEngine::None));

    // At most two, the oldest goes first.
    engine.acquirePoint({QPointF(500, 500), 100.0, UniqueId::createNull(), UniqueId::createNull()});
    ASSERT_EQ(engine.acquired.size(), 2);
    EXPECT_EQ(engine.acquired.first().point, QPointF(200, 100));
    // The newest point carries null sources, so a null id must be rejected rather than treated as
    // a match.
    EXPECT_FALSE(engine.removeAcquiredPointsForSource(UniqueId::createNull()));
    EXPECT_TRUE(engine.removeAcquiredPointsForSource(a)); // as second source
    EXPECT_EQ(engine.acquired.size(), 1);
    EXPECT_FALSE(engine.removeAcquiredPointsForSource(a));

    // The anchor axis works without acquired points; axis extensions off stops both.
    engine.acquired.clear();
    engine.axisFromActive = true;
    engine.axisFrom = QPointF(10, 10);
    engine.axisFromWeight = 100.0;
    EXPECT_EQ(engine.snapAxisOnly(QPointF(13, 80), 1.0, 12).point, QPointF(10, 80));
    engine.axisExtensions = false;
    EXPECT_EQ(engine.snapAxisOnly(QPointF(13, 80), 1.0, 12).kind, int(SnapEngine::None));
}

TEST(InputMap, ChordMatching)
{
    InputMap map;
    // The "any" factories ignore modifiers, while the plain mouse() chord demands an exact set
    // unless anyModifiers is raised, which turns its modifiers into a required minimum.
    map.add(1, "Select", {InputChord::mouseAny(Qt::LeftButton, InputTrigger::Click)});
    map.add(2, "Box select", {InputChord::mouse(Qt::LeftButton, InputTrigger::Drag)});
    // At least Shift: the exact chord with the any-modifier rule.
    InputChord addChord = InputChord::mouse(Qt::LeftButton, InputTrigger::Click, Qt::ShiftModifier);
    addChord.anyModifiers = true;
    map.add(4, "Add", {addChord});
    map.add(7, "Deselect", {InputChord::keyAny(Qt::Key_Escape)});
    struct Case
    {
        int id;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        bool match;
    };
    const Case cases[] = {
        {1, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, true},
        {1, Qt::RightButton, Qt::NoModifier, false},
        {2, Qt::LeftButton, Qt::NoModifier, true},
        {2, Qt::LeftButton, Qt::ShiftModifier, false},
        {4, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, true},
        {4, Qt::LeftButton, Qt::ControlModifier, false},
        // Keypad and group switch modifiers do not take part.
        {2, Qt::LeftButton, Qt::KeypadModifier, true},
    };
    for (const Case &c : cases) {
        // A plain press is used for Click and Drag bindings alike, so matches() must accept it for
        // either trigger and decide on button and modifiers.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(), QPointF(), c.button, c.button, c.modifiers);
        EXPECT_EQ(map.matches(c.id, &e), c.match) << c.id << " " << int(c.modifiers);
    }
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_TRUE(map.matches(7, &esc));
    // A key event must not satisfy a mouse chord, even one that accepts any modifiers.
    EXPECT_FALSE(map.matches(1, &esc));
    // held() looks at modifiers without a button: Shift plus Control covers the required Shift,
    // Control alone does not, and an unregistered id gives false.
    EXPECT_TRUE(map.held(4, Qt::ShiftModifier | Qt::ControlModifier));
    EXPECT_FALSE(map.held(4, Qt::ControlModifier));
    EXPECT_FALSE(map.held(99, Qt::ShiftModifier));
    QList<InputHint> hints;
    // Without a label argument the hint takes the registered name; an explicit label replaces it,
    // and an unknown id appends nothing, hence two hints from three calls.
    map.append(hints, 4, true);
    map.append(hints, 2, false, "Marquee");
    map.append(hints, 99, false);
    ASSERT_EQ(hints.size(), 2);
    EXPECT_EQ(hints[0].label, "Add");
    EXPECT_TRUE(hints[0].active);
    EXPECT_EQ(hints[1].label, "Marquee");
}

// The reshape grips on their own, against a host that records what they
// ask of the view: when they take the application's events, what they
// redraw and when the scene and the selection's chrome are made anew.
#include "ops/DrawingOps.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/rig/HoistObject.h"
#include "view3d/Reshape3D.h"

#include "tests/tools/ToolTestSupport.h"

#include <QSignalSpy>
#include <QVariantMap>

#include <limits>
#include <vector>

using namespace VRO;
using namespace VRO::testing;

namespace {

// The getters hand back plain fields that a test sets directly, and the other overrides only count
// or list their calls. Nothing here tells the grips that a field changed, so a test that sets one
// must call select() again for it to count.
struct Host : ReshapeHost
{
    Document *doc = nullptr;
    // A QPointer turns null when its object is deleted, so an entry here can go null without
    // leaving the list.
    QList<QPointer<DocumentObject>> selection;
    bool selecting = true;
    bool gizmo = false;
    // Baked space is y up, about an origin of (1000, 2000) on the plan.
    QPointF origin{1000, 2000};
    // These totals run over the whole test and are not set back between drags, so a second press
    // and release makes both 2.
    int holds = 0;
    int releases = 0;
    int rebuilds = 0;
    int reshapes = 0;
    // One entry for each ended drag, in order, so a test can tell an unedited click from a real
    // edit after both have happened.
    std::vector<bool> ends;
    std::vector<UniqueId> touches;

    Document *document() const override { return doc; }
    bool inSelectMode() const override { return selecting; }
    const QList<QPointer<DocumentObject>> &selectedObjects() const override { return selection; }
    bool gizmoLive() const override { return gizmo; }
    QVector3D bakedFromDoc(const glm::dvec3 &p) const override
    {
        // Plan x stays x, height becomes y and plan y becomes z. The origin is taken off in double
        // precision before narrowing to float: (3000, 4000, 0) gives (2000, 0, 2000).
        return QVector3D(float(p.x - origin.x()), float(p.z), float(p.y - origin.y()));
    }
    QPointF bakeOrigin() const override { return origin; }
    void holdEvents() override { ++holds; }
    void releaseEvents() override { ++releases; }
    void touched(const UniqueId &id) override { touches.push_back(id); }
    void rebuildNow() override { ++rebuilds; }
    void reshaped() override { ++reshapes; }
    void reshapeEnded(bool edited) override { ends.push_back(edited); }
};

// A grip without an id yields an empty string instead of being skipped, so the list keeps the
// number and order of the grips.
QStringList gripIds(const QVariantList &grips)
{
    QStringList ids;
    for (const QVariant &g : grips)
        ids.append(g.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

class Reshape3DTest : public ToolTestBase
{
protected:
    void SetUp() override { host.doc = &doc; }
    // Replaces the whole selection, then asks for the grips by hand, since the host sends no
    // signal of its own.
    void select(const QList<DocumentObject *> &objects)
    {
        host.selection.clear();
        for (DocumentObject *object : objects)
            host.selection.append(object);
        grips.updateHandles();
    }
    // A ray straight down onto the plan point, in baked space.
    void press(const QString &id, double x, double y)
    {
        // The plan's y goes in as the third coordinate. With the default origin, plan point (100,
        // 100) gives a ray starting at (-900, 10000, -1900).
        grips.press(id, x - host.origin.x(), 10000, y - host.origin.y(), 0, -1, 0, 5, 5);
    }
    void drag(double x, double y) { grips.drag(x - host.origin.x(), 10000, y - host.origin.y(), 0, -1, 0, 6, 6); }

    // Must stay declared before the grips: they take a reference to it, and members are built in
    // this order and destroyed in reverse.
    Host host;
    Reshape3D grips{host};
};

} // namespace

// Grips stand where the host's baked space puts the object's vertices.
TEST_F(Reshape3DTest, GripsFollowTheSelectionAndTheHostsSpace)
{
    RectangleObject *r = nullptr;
    HoistObject *hoist = nullptr;
    setUpStep([&] {
        r = rect({3000, 4000, 0});
        hoist = doc.addObject<HoistObject>();
        hoist->setLocation({5000, 8000, 4000});
    });
    QSignalSpy changed(&grips, &Reshape3D::changed);
    select({r});
    ASSERT_EQ(grips.handles().size(), 8) << "four vertices, four edges";
    EXPECT_TRUE(grips.active());
    EXPECT_EQ(changed.count(), 1);
    bool foundFar = false;
    for (const QVariant &g : grips.handles()) {
        const QVariantMap m = g.toMap();
        // Only the vertex grips are compared with the corners; the edge grips are left out.
        if (m.value(QStringLiteral("kind")).toInt() != 0)
            continue;
        const float x = m.value(QStringLiteral("x")).toFloat(), z = m.value(QStringLiteral("z")).toFloat();
        // The near corner is 3000 - 1000 = 2000 in x and 4000 - 2000 = 2000 in z; the far one is
        // 100 more in both. Whole numbers this small are exact in float, so plain equality holds.
        EXPECT_TRUE(x == 2000.0f || x == 2100.0f) << x;
        EXPECT_TRUE(z == 2000.0f || z == 2100.0f) << z;
        // The two range checks would also pass with all the grips on one corner, so both far
        // values must turn up in the same grip.
        foundFar = foundFar || (x == 2100.0f && z == 2100.0f);
    }
    EXPECT_TRUE(foundFar) << "the far corner, moved by the bake origin";

    select({hoist});
    EXPECT_EQ(gripIds(grips.handles()), QStringList{QStringLiteral("reshape:rc:0")});
    // From here one condition is changed at a time and the one before it put back, so each empty
    // list has a single cause.
    host.gizmo = true;
    select({hoist});
    EXPECT_TRUE(grips.handles().isEmpty()) << "a live gizmo drag offers no rig points";
    EXPECT_FALSE(grips.active());
    host.gizmo = false;
    host.selecting = false;
    select({r});
    EXPECT_TRUE(grips.handles().isEmpty()) << "grips only in select mode";
    host.doc = nullptr;
    host.selecting = true;
    select({r});
    EXPECT_TRUE(grips.handles().isEmpty()) << "nothing without a document";
}

// What the scene may send as a grip id or a ray: none of these starts a
// drag, takes the application's events or opens a step.
TEST_F(Reshape3DTest, DamagedGripIdsAndRaysStartNothing)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    select({r});
    // Every ordered comparison with NaN is false, so a check that only asks whether a value is too
    // small lets it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A usable id has three parts: prefix, type and number. The rectangle's edges count from 0 to
    // 3, so edge 4 is the first past the end. The last three rows pair a good id with a bad ray.
    const struct
    {
        const char *name;
        QString id;
        double dx, dy, dz;
    } cases[] = {
        {"empty", QString(), 0, -1, 0},
        {"no type", QStringLiteral("reshape"), 0, -1, 0},
        {"no number", QStringLiteral("reshape:v"), 0, -1, 0},
        {"four parts", QStringLiteral("reshape:v:1:2"), 0, -1, 0},
        {"another prefix", QStringLiteral("gizmo:v:0"), 0, -1, 0},
        {"upper case", QStringLiteral("RESHAPE:v:0"), 0, -1, 0},
        {"no such vertex", QStringLiteral("reshape:v:9"), 0, -1, 0},
        {"negative edge", QStringLiteral("reshape:e:-1"), 0, -1, 0},
        {"no such edge", QStringLiteral("reshape:e:4"), 0, -1, 0},
        {"no rig point", QStringLiteral("reshape:rc:0"), 0, -1, 0},
        {"not a run", QStringLiteral("reshape:sg:0"), 0, -1, 0},
        {"height seen from above", QStringLiteral("reshape:zv:0"), 0, -1, 0},
        {"zero ray", QStringLiteral("reshape:v:0"), 0, 0, 0},
        {"ray along the plane", QStringLiteral("reshape:v:0"), 1, 0, 0},
        {"not a number", QStringLiteral("reshape:v:0"), nan, -1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectStep(nullptr, [&] {
            // Called directly because the fixture's own press always sends its ray straight down.
            grips.press(c.id, 0, 10000, 0, c.dx, c.dy, c.dz, 5, 5);
            // This ray is sound, so a drag wrongly left open by the refused press would show up as
            // an edit.
            grips.drag(50, 10000, 50, 0, -1, 0, 6, 6);
        });
        EXPECT_EQ(grips.kind(), ReshapeKind::None);
        EXPECT_FALSE(grips.held());
        EXPECT_EQ(host.holds, 0);
        EXPECT_EQ(host.rebuilds, 0);
        EXPECT_TRUE(host.touches.empty());
    }
}

// A press holds the events and opens nothing; the first move opens the
// step and redraws the object; the end lets go and tells whether it edited.
TEST_F(Reshape3DTest, ADragTellsTheHostEachOfItsSteps)
{
    RectangleObject *r = nullptr;
    setUpStep([&] { r = rect({0, 0, 0}); });
    select({r});
    // Kept by value, so the object can be looked up again after the step instead of through the
    // old pointer.
    const UniqueId id = r->id();

    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:v:2"), 100, 100);
        EXPECT_TRUE(grips.held());
        EXPECT_EQ(grips.activeHandle(), QStringLiteral("reshape:v:2"));
        grips.release();
    });
    EXPECT_EQ(host.holds, 1);
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(host.ends, std::vector<bool>{false}) << "a click edits nothing";
    EXPECT_EQ(host.rebuilds, 0);
    EXPECT_TRUE(host.touches.empty());

    expectStep("Edit Vertex", [&] {
        // Pressed exactly on the corner, so the drag moves it by (30, 20), from (100, 100) to
        // (130, 120).
        press(QStringLiteral("reshape:v:2"), 100, 100);
        drag(130, 120);
        EXPECT_TRUE(grips.transactionOpen());
        grips.release();
    });
    EXPECT_EQ(host.holds, 2);
    EXPECT_EQ(host.releases, 2);
    EXPECT_EQ(host.ends, (std::vector<bool>{false, true}));
    EXPECT_EQ(host.rebuilds, 1) << "the first live step shows at once";
    ASSERT_FALSE(host.touches.empty());
    EXPECT_EQ(host.touches.back(), id);
    auto *edited = byId<RectangleObject>(id);
    ASSERT_NE(edited, nullptr);
    // The corner is stored relative to the location, so the sum gives its place on the plan
    // however the edit divides the move between them.
    EXPECT_EQ(edited->location() + edited->corner2(), glm::dvec3(130, 120, 0));
    EXPECT_FALSE(grips.held());

    select({edited});
    const glm::dvec3 before = edited->corner1();
    expectStep(nullptr, [&] {
        press(QStringLiteral("reshape:e:3"), 0, 50);
        drag(-40, 50);
        grips.cancel();
    });
    EXPECT_EQ(edited->corner1(), before);
    // The flag is true although no step remains: it tells that the drag had changed what is shown,
    // not that the change was kept.
    EXPECT_EQ(host.ends.back(), true) << "the scene shows the edge back where it was";
    EXPECT_EQ(host.releases, 3);
}

// Hovering names only reshape grips, and stays while a drag edits; the
// hovered vertex is the one a delete removes.
TEST_F(Reshape3DTest, TheHoveredVertexIsTheOneRemoved)
{
    PolylineObject *line = nullptr;
    setUpStep([&] { line = Ops::drawPolyline(&doc, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, false); });
    ASSERT_NE(line, nullptr);
    const UniqueId id = line->id();
    select({line});
    QSignalSpy changed(&grips, &Reshape3D::changed);
    grips.hover(QStringLiteral("gizmo:x"));
    EXPECT_TRUE(grips.activeHandle().isEmpty());
    EXPECT_EQ(changed.count(), 0) << "nothing hovered before either";
    grips.hover(QStringLiteral("reshape:v:1"));
    EXPECT_EQ(grips.activeHandle(), QStringLiteral("reshape:v:1"));
    EXPECT_EQ(changed.count(), 1);

    press(QStringLiteral("reshape:v:0"), 0, 0);
    drag(10, 10);
    grips.hover(QStringLiteral("reshape:v:3"));
    EXPECT_EQ(grips.activeHandle(), QStringLiteral("reshape:v:0")) << "the held grip stays named";
    EXPECT_FALSE(grips.removeHovered()) << "not while a drag edits";
    grips.cancel();

    select({byId<PolylineObject>(id)});
    grips.hover(QStringLiteral("reshape:e:1"));
    expectStep(nullptr, [&] { EXPECT_FALSE(grips.removeHovered()) << "an edge grip removes nothing"; });
    grips.hover(QStringLiteral("reshape:v:1"));
    // The cancelled drag above may already have added to this count, so only the difference is
    // checked.
    const int reshapes = host.reshapes;
    expectStep("Remove Vertex", [&] { EXPECT_TRUE(grips.removeHovered()); });
    EXPECT_EQ(host.reshapes, reshapes + 1);
    // Vertices are named by number, so a hover left on 1 would now name the vertex that moved up
    // into the gap.
    EXPECT_TRUE(grips.activeHandle().isEmpty());
    EXPECT_EQ(byId<PolylineObject>(id)->editHandles().size(), 3);
}

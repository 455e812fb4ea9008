/*
 * Checks leaders, the lines that join a tag to its object, from stored attributes to painted
 * paths. LeaderAttributes turns attributes into a LeaderSpec and back; buildLeaderGeometry
 * combines a spec with LeaderInputs into points, handles and end markers; leaderPaths turns that
 * geometry into a stroke path and a fill path. Hidden geometry carries no points and yields two
 * empty paths. The last test covers the cache, which is shared static state keyed by id, and the
 * record ids derived from an owner's id.
 */
#include "scene/data/drawing/Annotation.h"
#include "scene/data/drawing/LeaderAttributes.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/paperwork/DataTagInstance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace VRO;

namespace {

// A bare document object that owns one leader group, so the attributes can be tested without a
// real tag. The member is initialised after the DocumentObject base, which lets the group add its
// attributes to an owner that is ready for them.
class LeaderHolder : public DocumentObject
{
public:
    QString typeName() const override { return QStringLiteral("LeaderHolder"); }
    LeaderAttributes leader{this, QStringLiteral("TagLeader")};
};

void expectPointNear(const QPointF &a, const QPointF &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance);
    EXPECT_NEAR(a.y(), b.y(), tolerance);
}

// Auto-hide is on by default and would drop leaders whose object lies close to the frame, so
// geometry tests switch it off. The shape stays at its default, 0, a straight line.
LeaderSpec straightSpec()
{
    LeaderSpec spec;
    spec.autoHide = false;
    return spec;
}

// A 100 x 40 frame centred on (0, 0) and a target to its left.
LeaderInputs frameInputs(const QPointF &objectPoint)
{
    LeaderInputs in;
    in.objectPoint = objectPoint;
    in.frame = QRectF(-50, -20, 100, 40);
    in.anchor = QPointF(0, 0);
    in.defaultMarkerSize = 10;
    return in;
}

} // namespace

TEST(LeaderTest, AttributeGroupNamesDefaultsAndSpec)
{
    LeaderHolder holder;
    QStringList names;
    for (const Attribute *attribute : holder.attributes())
        if (attribute->name().startsWith(QLatin1String("TagLeader")))
            names << attribute->name();
    // The list comparison covers order as well as names, so a reordered, renamed or added
    // attribute under this prefix fails here.
    EXPECT_EQ(names, QStringList({"TagLeaderShape", "TagLeaderObjectEnd", "TagLeaderTagEnd",
                                  "TagLeaderTagAttach", "TagLeaderShoulder", "TagLeaderBend", "TagLeaderMarkerSize",
                                  "TagLeaderAutoHide", "TagLeaderStrokeColor", "TagLeaderStrokeWidth",
                                  "TagLeaderStrokeStyle"}));

    const LeaderSpec defaults = holder.leader.spec();
    EXPECT_EQ(defaults.shape, 0);
    EXPECT_EQ(defaults.objectEnd, 1);
    EXPECT_EQ(defaults.tagEnd, 0);
    EXPECT_TRUE(defaults.autoHide);
    EXPECT_EQ(defaults.strokeColor, 0xff000000u);
    EXPECT_EQ(defaults.strokeWidth, 1.0);

    LeaderSpec spec;
    spec.shape = 2;
    // The value is stored as given: 9 comes back as 9, although no marker is drawn for it further
    // down.
    spec.objectEnd = 9;
    spec.tagEnd = 3;
    spec.tagAttach = 1;
    spec.shoulder = 12.5;
    spec.bend = QPointF(3, -4);
    spec.markerSize = 7;
    spec.autoHide = false;
    spec.strokeColor = 0x80ff0000u;
    spec.strokeWidth = 2.5;
    spec.strokeStyle = 4;
    holder.leader.setSpec(spec);
    const LeaderSpec back = holder.leader.spec();
    EXPECT_EQ(back.shape, 2);
    EXPECT_EQ(back.objectEnd, 9);
    EXPECT_EQ(back.tagEnd, 3);
    EXPECT_EQ(back.tagAttach, 1);
    EXPECT_EQ(back.shoulder, 12.5);
    EXPECT_EQ(back.bend, QPointF(3, -4));
    // The bend is stored as a three-part vector, of which the spec uses x and y; z must stay 0.
    EXPECT_EQ(holder.leader.bend.value().z, 0.0);
    EXPECT_EQ(back.markerSize, 7);
    EXPECT_FALSE(back.autoHide);
    EXPECT_EQ(back.strokeColor, 0x80ff0000u);
    EXPECT_EQ(back.strokeWidth, 2.5);
    EXPECT_EQ(back.strokeStyle, 4);

    Annotation annotation;
    DataTagInstance tag;
    LineObject line;
    // The cast matters because the LeaderHost part of an object may lie at a different address
    // from the object itself.
    EXPECT_EQ(asLeaderHost(&annotation), static_cast<LeaderHost *>(&annotation));
    EXPECT_EQ(asLeaderHost(&tag), static_cast<LeaderHost *>(&tag));
    EXPECT_EQ(asLeaderHost(&line), nullptr);
    EXPECT_EQ(asLeaderHost(nullptr), nullptr);
}

TEST(LeaderTest, EndsOnTheFrameEdgeAndTheTargetOutline)
{
    // No outline: object end is the point, tag end on the frame towards it.
    LeaderGeometry g = buildLeaderGeometry(straightSpec(), frameInputs({-150, 0}));
    ASSERT_FALSE(g.hidden);
    ASSERT_EQ(g.points.size(), 2);
    expectPointNear(g.points[0], {-150, 0});
    expectPointNear(g.points[1], {-50, 0});
    expectPointNear(g.objectHandle, {-150, 0});
    expectPointNear(g.midPoint, {-100, 0});
    expectPointNear(g.bendHandle, {-100, 0});
    // End directions point outwards along the line, away from its middle: the object end faces
    // left and the tag end faces right into the frame.
    expectPointNear(g.objectEnd.direction, {-1, 0});
    expectPointNear(g.tagEnd.direction, {1, 0});
    EXPECT_EQ(g.objectEnd.kind, 1);
    // The spec sets no marker size, so the inputs' defaultMarkerSize is used.
    EXPECT_EQ(g.objectEnd.size, 10);

    // Diagonal: the ray leaves through the nearer of the two edges.
    g = buildLeaderGeometry(straightSpec(), frameInputs({-100, -100}));
    // From the centre towards (-100, -100) the top edge is reached after 0.2 of the way and the
    // left edge only after 0.5, so the line stops at (-20, -20).
    expectPointNear(g.points[1], {-20, -20});

    // Attached at the anchor instead of the frame.
    LeaderSpec attached = straightSpec();
    // With this setting the line runs on to the anchor, even though (10, 5) lies inside the frame.
    attached.tagAttach = 1;
    LeaderInputs in = frameInputs({-150, 0});
    in.anchor = QPointF(10, 5);
    g = buildLeaderGeometry(attached, in);
    expectPointNear(g.points[1], {10, 5});

    // Outline: the crossing nearest to the tag wins.
    in = frameInputs({-300, 0});
    // The line crosses this box at x = -250 and again at x = -200; the second is closer to the
    // tag.
    in.outline = {{-250, -50}, {-200, -50}, {-200, 50}, {-250, 50}};
    g = buildLeaderGeometry(straightSpec(), in);
    expectPointNear(g.points[0], {-200, 0});
    // A target the segment never reaches: the nearest outline point.
    in.objectPoint = QPointF(-225, 200);
    // At y = 100 the line is at x = -112.5 and misses this outline. The end falls back to the
    // outline point nearest the object point, (-225, 100), not the one nearest the tag, (-200,
    // 100).
    in.outline = {{-250, 100}, {-200, 100}};
    g = buildLeaderGeometry(straightSpec(), in);
    expectPointNear(g.points[0], {-225, 100});
}

TEST(LeaderTest, HidingRules)
{
    const struct
    {
        const char *name;
        QPointF objectPoint;
        QList<QPointF> outline;
        // Switching this off disables the closeness test alone. An object point inside the frame
        // or a coordinate that is not finite still hides the leader.
        bool autoHide;
        // The hiding margin grows with the marker: at 0.2 its limit lies between 0.9 and 1.1
        // outside the frame, while at 10 it covers a point 8 outside. Outline points count too, so
        // a distant object point does not keep the leader visible when its outline comes close.
        double markerSize;
        bool hidden;
    } cases[] = {
        {"inside the frame", {10, 5}, {}, false, 0, true},
        {"far away", {-150, 0}, {}, true, 0, false},
        {"within the grown frame", {-50.9, 0}, {}, true, 0.2, true},
        {"just outside the grown frame", {-51.1, 0}, {}, true, 0.2, false},
        {"outline point near the frame", {-150, 0}, {{-150, 10}, {-50.9, 10}}, true, 0.2, true},
        {"marker size grows the frame", {-58, 0}, {}, true, 10, true},
        {"auto-hide off", {-50.5, 0}, {}, false, 0, false},
        {"not a number", {std::numeric_limits<double>::quiet_NaN(), 0}, {}, false, 0, true},
        {"infinite", {-std::numeric_limits<double>::infinity(), 0}, {}, false, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        LeaderSpec spec;
        spec.autoHide = c.autoHide;
        spec.markerSize = c.markerSize;
        LeaderInputs in = frameInputs(c.objectPoint);
        in.outline = c.outline;
        const LeaderGeometry g = buildLeaderGeometry(spec, in);
        EXPECT_EQ(g.hidden, c.hidden);
        if (g.hidden) {
            EXPECT_TRUE(g.points.isEmpty());
            EXPECT_EQ(g.objectEnd.kind, 0);
            const auto [stroke, fill] = leaderPaths(g);
            EXPECT_TRUE(stroke.isEmpty());
            EXPECT_TRUE(fill.isEmpty());
        }
    }
    // Without a frame the anchor is the tag end; the same point hides it.
    LeaderInputs in;
    in.objectPoint = in.anchor = QPointF(3, 3);
    EXPECT_TRUE(buildLeaderGeometry(straightSpec(), in).hidden);
}

TEST(LeaderTest, ElbowCurveAndOtherShapes)
{
    LeaderInputs in;
    in.objectPoint = QPointF(0, 0);
    in.anchor = QPointF(100, 0);
    LeaderSpec spec = straightSpec();

    spec.shape = 1;
    const struct
    {
        // Zero or a negative value selects an automatic length, 35 here. A length of 500 exceeds
        // the gap of 100 and is cut to 90, so the elbow stays short of the object.
        double shoulder, expected;
    } shoulders[] = {{0, 35}, {-1, 35}, {20, 20}, {500, 90}};
    for (const auto &c : shoulders) {
        spec.shoulder = c.shoulder;
        const LeaderGeometry g = buildLeaderGeometry(spec, in);
        ASSERT_EQ(g.points.size(), 3);
        expectPointNear(g.points[1], {100 - c.expected, 0});
        expectPointNear(g.bendHandle, g.points[1]);
        expectPointNear(g.midPoint, g.points[1]);
    }
    // The shoulder sits on the side facing the object.
    in.objectPoint = QPointF(200, 50);
    spec.shoulder = 10;
    LeaderGeometry g = buildLeaderGeometry(spec, in);
    expectPointNear(g.points[1], {110, 0});
    // The object end takes its direction from the last segment, elbow to object, (200, 50) - (110,
    // 0) = (90, 50), and not from the straight line between the two ends.
    expectPointNear(g.objectEnd.direction, QPointF(90, 50) / std::hypot(90, 50));
    expectPointNear(g.tagEnd.direction, {-1, 0});

    // Curved with no bend: 21 points along the chord.
    in.objectPoint = QPointF(0, 0);
    spec.shape = 2;
    g = buildLeaderGeometry(spec, in);
    ASSERT_EQ(g.points.size(), 21);
    for (int j = 0; j <= 20; ++j)
        expectPointNear(g.points[j], {5.0 * j, 0});
    expectPointNear(g.bendHandle, {50, 0});
    // A bend to the left of the chord: the curve passes through it.
    spec.bend = QPointF(10, 30);
    g = buildLeaderGeometry(spec, in);
    // Index 10 of 0 to 20 is the middle of the curve. The bend is an offset from the chord's
    // middle, so (50, 0) plus (10, 30) gives (60, 30). midPoint stays on the chord, unlike the
    // elbow's, which sits on the corner.
    expectPointNear(g.points[10], {60, 30});
    expectPointNear(g.bendHandle, {60, 30});
    expectPointNear(g.midPoint, {50, 0});
    expectPointNear(g.points.front(), {0, 0});
    expectPointNear(g.points.back(), {100, 0});

    // An unknown shape falls back to a straight line and ignores the bend still set in the spec.
    // An unknown marker kind is passed through in the geometry but adds nothing to either path.
    spec.shape = 7;
    spec.objectEnd = 9;
    g = buildLeaderGeometry(spec, in);
    EXPECT_EQ(g.points.size(), 2);
    EXPECT_EQ(g.objectEnd.kind, 9);
    const auto [stroke, fill] = leaderPaths(g);
    EXPECT_EQ(stroke.elementCount(), 2);
    EXPECT_TRUE(fill.isEmpty());
}

TEST(LeaderTest, MarkerPaths)
{
    LeaderGeometry g;
    g.points = {{0, 0}, {100, 0}};
    const struct
    {
        int kind;
        double size;
        int strokeElements; // the polyline's two, plus the marker's
        // A null rectangle stands for no fill. Kinds 1 and 3 are filled; kinds 2 and 4 add three
        // and two elements to the stroke instead.
        QRectF fillBounds;
    } cases[] = {
        {0, 10, 2, QRectF()},
        {1, 10, 2, QRectF(0, -4, 10, 8)},
        {2, 10, 5, QRectF()},
        {3, 10, 2, QRectF(-3.5, -3.5, 7, 7)},
        {4, 10, 4, QRectF()},
        {1, 0, 2, QRectF(0, -16, 40, 32)}, // size 0 draws at 40
        {5, 10, 2, QRectF()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // The path arrives at the object end travelling towards -x.
        g.objectEnd = LeaderMarker{c.kind, {0, 0}, {-1, 0}, c.size};
        const auto [stroke, fill] = leaderPaths(g);
        EXPECT_EQ(stroke.elementCount(), c.strokeElements);
        if (c.fillBounds.isNull()) {
            EXPECT_TRUE(fill.isEmpty());
        } else {
            const QRectF b = fill.boundingRect();
            EXPECT_NEAR(b.left(), c.fillBounds.left(), 1e-9);
            EXPECT_NEAR(b.top(), c.fillBounds.top(), 1e-9);
            EXPECT_NEAR(b.width(), c.fillBounds.width(), 1e-9);
            EXPECT_NEAR(b.height(), c.fillBounds.height(), 1e-9);
        }
    }
    // A tick is a 45-degree slash through the end point.
    g.objectEnd = LeaderMarker{4, {0, 0}, {1, 0}, 10};
    const QPainterPath tick = leaderPaths(g).first;
    // Elements 0 and 1 are the polyline, so the tick starts at 2. Size 10 gives 5 each way along
    // both axes.
    expectPointNear(tick.elementAt(2), {-5, -5});
    expectPointNear(tick.elementAt(3), {5, 5});
    // No direction, no marker.
    g.objectEnd = LeaderMarker{1, {0, 0}, {0, 0}, 10};
    EXPECT_TRUE(leaderPaths(g).second.isEmpty());
    g.points = {{0, 0}};
    EXPECT_TRUE(leaderPaths(g).first.isEmpty());
}

TEST(LeaderTest, CacheAndRecordIds)
{
    const UniqueId a, b;
    EXPECT_FALSE(LeaderGeometryCache::lookup(a).has_value());
    LeaderGeometry g;
    g.points = {{1, 2}, {3, 4}};
    LeaderGeometryCache::publish(a, g);
    g.points.append({5, 6});
    // Publishing again under the same id replaces the entry, so the lookup finds three points and
    // not the earlier two.
    LeaderGeometryCache::publish(a, g);
    ASSERT_TRUE(LeaderGeometryCache::lookup(a).has_value());
    EXPECT_EQ(LeaderGeometryCache::lookup(a)->points.size(), 3);
    EXPECT_FALSE(LeaderGeometryCache::lookup(b).has_value());
    LeaderGeometryCache::forget(b);
    // The cache outlives the test, so the entry is taken out again. Forgetting an id that was
    // never published, as with b, has no effect.
    LeaderGeometryCache::forget(a);
    EXPECT_FALSE(LeaderGeometryCache::lookup(a).has_value());

    const UniqueId owner(QUuid(QStringLiteral("{00000001-0002-0003-0405-060708090a0b}")));
    // The first group of the owner's id is replaced by a fixed value, one for the stroke and one
    // for the fill, and the rest is kept. The same owner therefore gets the same two record ids
    // each time.
    EXPECT_EQ(LeaderChrome::strokeId(owner).toString(), "1ead5700-0002-0003-0405-060708090a0b");
    EXPECT_EQ(LeaderChrome::fillId(owner).toString(), "1ead5703-0002-0003-0405-060708090a0b");
}

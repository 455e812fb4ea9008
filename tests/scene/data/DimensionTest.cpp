/*
 * Checks dimension objects, which turn measured points into generated children: lines, arrows and
 * a text label. buildChildren creates the children and links them; recompute or regenerateChildren
 * later rewrites their geometry and text in place. The tests set points, run one of these steps,
 * then read the children back by index or link name, mostly in world coordinates. Others cover
 * number formatting, upright labels, undo and redo, duplicates, non-finite input, and endpoint
 * flags that follow a viewport's record of what it showed. Ten scene units make a millimetre, so a
 * measured 10000 reads "1000.0".
 */
#include "DocumentTestObjects.h"
#include "SceneObjectFixtures.h"

#include "scene/data/document/SceneUnits.h"
#include "scene/data/drawing/DimensionAlignedObject.h"
#include "scene/data/drawing/DimensionLinearObject.h"
#include "scene/data/drawing/DimensionRadiusObject.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/PolylineObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/Viewport.h"

#include <cmath>
#include <limits>

using namespace VRO;
using namespace VRO::testing;

namespace {

constexpr double kPi = 3.141592653589793;
// Comes to 2133.6 scene units, the distance expected between a dimension line and its label's
// location.
constexpr double kGap = 254.0 * 12.0 * 0.7; // label stand-off of a 12-point design label

class DimensionTest : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The display unit is shared through instance() and one of the tests changes it, so each
        // test has to start from millimetres again.
        SceneUnits::instance()->setUnit(SceneUnits::Millimetres);
    }

    // Gives a horizontal measure: the points lie 10000 apart along x, their 2000 in y does not
    // count, and the line point puts the dimension line at y = -3000. The expected coordinates in
    // several tests follow from these numbers.
    DimensionLinearObject *placedLinear()
    {
        auto *dimension = add<DimensionLinearObject>();
        dimension->setUnit(SceneUnits::Millimetres);
        dimension->setPoint1({-5000, 0, 0});
        dimension->setPoint2({5000, 2000, 0});
        dimension->setLinePoint({0, -3000, 0});
        dimension->buildChildren(doc.get());
        return dimension;
    }

    // Null for an index past the end and for a child of another type, so a null check on the
    // result covers both.
    template <typename T>
    static T *child(const SceneGroup *group, int index)
    {
        const auto &children = group->childrenLink().linkedObjects();
        return index < int(children.size()) ? qobject_cast<T *>(children[index]) : nullptr;
    }

    // An attribute that is not a link, an empty link and a target of another type all give null.
    template <typename T>
    static T *linked(const DocumentObject *object, const char *name)
    {
        auto *link = dynamic_cast<AttributeLink *>(object->attributeByName(QLatin1String(name)));
        return link ? qobject_cast<T *>(link->linkedObject()) : nullptr;
    }

    int countOf(const char *type) const
    {
        int n = 0;
        for (const auto &object : doc->objects())
            n += object->typeName() == QLatin1String(type);
        return n;
    }
};

// World ends of a generated line.
QLineF worldLine(const LineObject *line)
{
    // The stored points are local to the line object, so they must be converted before they can be
    // compared with the dimension's own points.
    return QLineF(line->localToWorld(QPointF(line->startPoint().x, line->startPoint().y)),
                  line->localToWorld(QPointF(line->endPoint().x, line->endPoint().y)));
}

// The ends are compared in order, so a line drawn from the opposite end fails even if it covers
// the same stretch.
void expectLineNear(const QLineF &a, const QLineF &b)
{
    expectPointNear(a.p1(), b.p1(), 1e-6);
    expectPointNear(a.p2(), b.p2(), 1e-6);
}

} // namespace

// The same length reads differently by unit: 15000 is 1500 mm, 150 cm or 1.5 m. 4572 is 18 inches,
// which unit 3 shows as 1.50 feet and unit 5 splits into 1' 6.0".
TEST_F(DimensionTest, MeasurementFormatsInEveryUnit)
{
    const struct
    {
        // Formatted by magnitude, without a sign: -15000 gives "1.50", just as 15000 does.
        double su;
        // The number of decimals. -3 gives one decimal, and 0 rounds 1.5 up to "2".
        int unit, precision;
        // Trimming removes zeros after the decimal point, and the point too if nothing is left:
        // "10.00" becomes "10", while "100" keeps its zeros. The feet-and-inches form of unit 5 is
        // not trimmed.
        bool trim;
        const char *expected;
    } cases[] = {
        {15000, 0, 1, false, "1500.0"},
        {15000, 1, 1, false, "150.0"},
        {15000, 2, 2, false, "1.50"},
        {15000, 2, 2, true, "1.5"},
        {15000000, 7, 3, false, "1.500"},
        {15000000, 7, 3, true, "1.5"},
        {4572, 3, 2, false, "1.50"},
        {254, 4, 1, false, "1.0"},
        {254, 4, 1, true, "1"},
        {13716, 6, 1, false, "1.5"},
        {4572, 5, 1, false, "1' 6.0\""},
        {4572, 5, 1, true, "1' 6.0\""},
        {3047.9999, 5, 1, false, "1' 0.0\""},
        {3047.99, 5, 1, false, "0' 12.0\""},
        {-4572, 5, 0, false, "1' 6\""},
        {1000, 0, 0, true, "100"},
        {1000, 1, 2, true, "10"},
        {-15000, 2, 2, false, "1.50"},
        {15000, 2, -3, false, "1.5"},
        {15000, 2, 0, false, "2"},
    };
    DimensionLinearObject dimension;
    for (const auto &c : cases) {
        dimension.setUnit(c.unit);
        dimension.setPrecision(c.precision);
        dimension.setSuppressTrailingZeros(c.trim);
        EXPECT_EQ(dimension.formatMeasurement(c.su), QString::fromUtf8(c.expected))
            << c.su << " in unit " << c.unit << ", precision " << c.precision;
    }
}

TEST_F(DimensionTest, ScaleRoundingUnitFallbackAndAffixes)
{
    const struct
    {
        // A scale of 0 counts as 1, and a rounding step of 0 or less means no rounding. With a
        // step of 500, 1524 is 3.048 steps, so 3 steps or 1500 units remain, shown as "150.0".
        double scale, rounding;
        // -1 and 8 lie outside the units 0 to 7 and fall back on the display unit: 1524 then reads
        // "15.2" in centimetres and "6.0" in inches.
        int unit;
        SceneUnits::Unit display;
        const char *expected;
    } cases[] = {
        {1, 0, 0, SceneUnits::Millimetres, "152.4"},
        {0, 0, 0, SceneUnits::Millimetres, "152.4"},
        {2, 0, 0, SceneUnits::Millimetres, "304.8"},
        {1, 500, 0, SceneUnits::Millimetres, "150.0"},
        {1, 1524, 0, SceneUnits::Millimetres, "152.4"},
        {1, -5, 0, SceneUnits::Millimetres, "152.4"},
        {1, 0, -1, SceneUnits::Centimetres, "15.2"},
        {1, 0, 8, SceneUnits::Inches, "6.0"},
    };
    DimensionLinearObject dimension;
    dimension.setTextPrefix(QStringLiteral("L="));
    dimension.setTextSuffix(QStringLiteral(" ca."));
    for (const auto &c : cases) {
        SceneUnits::instance()->setUnit(c.display);
        dimension.setMeasurementScale(c.scale);
        dimension.setRounding(c.rounding);
        dimension.setUnit(c.unit);
        EXPECT_EQ(dimension.formatMeasurement(1524), QStringLiteral("L=%1 ca.").arg(QLatin1String(c.expected)))
            << c.scale << " " << c.rounding << " " << c.unit;
    }
    // Rounding halves away from zero.
    dimension.setUnit(0);
    dimension.setMeasurementScale(1);
    dimension.setRounding(500);
    // 1250 is 2.5 steps of 500, which becomes 3 steps, or 150.0; rounding halves to even would
    // give 100.0.
    EXPECT_EQ(dimension.formatMeasurement(1250), "L=150.0 ca.");

    // Point1 is still at the origin, so the measured value is 1524.
    dimension.setPoint2({1524, 0, 0});
    dimension.setRounding(0);
    EXPECT_EQ(dimension.displayText(), "L=152.4 ca.");
    // An override replaces the whole text, prefix and suffix included, and displayText returns it
    // as typed, angle brackets too.
    dimension.setOverrideText(QStringLiteral("<typ.>"));
    EXPECT_EQ(dimension.displayText(), "<typ.>");
}

TEST_F(DimensionTest, LinearAndAlignedBuildTheirDrawing)
{
    auto *dimension = placedLinear();
    EXPECT_EQ(dimension->measuredValue(), 10000);
    ASSERT_EQ(dimension->childrenLink().size(), 6);
    // Named in the order the children are built, so one index serves both the child list and the
    // links.
    const char *links[] = {"ExtLine1", "ExtLine2", "DimLine", "Arrow1", "Arrow2", "Label"};
    for (int i = 0; i < 6; ++i) {
        auto *object = child<SceneObject>(dimension, i);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(linked<SceneObject>(dimension, links[i]), object) << links[i];
        // The relation must hold from both sides: the group lists the child and the child links
        // back to the group.
        EXPECT_EQ(object->parentGroupLink().linkedObject(), dimension);
    }
    EXPECT_EQ(dimension->labelObject(), child<TextObject>(dimension, 5));

    // An extension line starts 450 away from its measured point and ends 750 past the dimension
    // line: 0 - 450 = -450 and -3000 - 750 = -3750. From Point2 it starts at 2000 - 450 = 1550.
    expectLineNear(worldLine(child<LineObject>(dimension, 0)), QLineF(-5000, -450, -5000, -3750));
    expectLineNear(worldLine(child<LineObject>(dimension, 1)), QLineF(5000, 1550, 5000, -3750));
    expectLineNear(worldLine(child<LineObject>(dimension, 2)), QLineF(-5000, -3000, 5000, -3000));

    auto *arrow = child<PolylineObject>(dimension, 3);
    // The location is the middle of the arrow's 1500 length, 750 in from the end of the dimension
    // line, so the tip at local x = -750 lands on -5000.
    expectVecNear(arrow->location(), {-4250, -3000, 0});
    ASSERT_EQ(arrow->points().size(), 3u);
    expectVecNear(arrow->points()[0], {-750, 0, 0});
    expectVecNear(arrow->points()[1], {750, -270, 0});
    expectVecNear(arrow->points()[2], {750, 270, 0});
    EXPECT_TRUE(arrow->isClosed());
    EXPECT_EQ(arrow->appearance().fillOpacity.value(), 1.0);
    // The colour is held as a signed int, so opaque black must be converted from its unsigned form
    // to compare equal.
    EXPECT_EQ(arrow->appearance().fillColor.value(), int(0xff000000u));
    expectVecNear(child<PolylineObject>(dimension, 4)->location(), {4250, -3000, 0});

    auto *label = dimension->labelObject();
    // Centred between the line's ends at x = 0 and kGap lower in y, at -5133.6.
    expectVecNear(label->location(), {0, -3000 - kGap, 0});
    EXPECT_EQ(label->rotation(), glm::dvec3(0, 0, 0));
    EXPECT_EQ(label->richText(), "<p>1000.0</p>");
    EXPECT_EQ(label->verticalAnchor(), 1);
    EXPECT_EQ(label->appearance().strokeWidth.value(), 0.0);
    expectPointNear(dimension->textHandleWorld(), {0, -3000 - kGap}, 1e-6);

    // The aligned kind measures along its points.
    auto *aligned = add<DimensionAlignedObject>();
    aligned->setPoint1({-5000, 0, 0});
    aligned->setPoint2({5000, 2000, 0});
    aligned->setLinePoint({0, 1000, 0});
    // Both differences count along the slope, giving about 10198 where the linear kind measures
    // 10000.
    EXPECT_NEAR(aligned->measuredValue(), std::hypot(10000.0, 2000.0), 1e-9);
    aligned->buildChildren(doc.get());
    auto *dimLine = child<LineObject>(aligned, 2);
    // The line point (0, 1000) lies on the straight line through both measured points, so the
    // dimension line coincides with the measured stretch.
    expectLineNear(worldLine(dimLine), QLineF(-5000, 0, 5000, 2000));
    // Ext line 1 has zero length at Point1 when the dimension line passes through it.
    expectLineNear(worldLine(child<LineObject>(aligned, 0)), QLineF(-5000, 0, -5000, 0));
    EXPECT_NEAR(aligned->labelObject()->rotation().z, std::atan2(2000.0, 10000.0), 1e-12);
}

TEST_F(DimensionTest, BuildingTwiceAndUnbuiltDimensions)
{
    auto *dimension = placedLinear();
    const size_t objects = doc->objects().size();
    // The children exist already, so neither this call nor the next, which has no document to add
    // to, may create a second set.
    dimension->buildChildren(doc.get());
    dimension->buildChildren(nullptr);
    EXPECT_EQ(doc->objects().size(), objects);
    EXPECT_EQ(dimension->childrenLink().size(), 6);

    DimensionLinearObject unbuilt;
    unbuilt.setPoint2({30, 0, 0});
    unbuilt.setUnit(0);
    // With no children there is nothing to write, and none may be created here. The text still
    // comes from the points: 30 units read "3.0".
    unbuilt.regenerateChildren();
    unbuilt.recompute();
    EXPECT_EQ(unbuilt.childrenLink().size(), 0);
    EXPECT_EQ(unbuilt.measurementText(), "3.0");
    EXPECT_EQ(unbuilt.labelObject(), nullptr);
    // Without a label the handle falls back to the origin.
    expectPointNear(unbuilt.textHandleWorld(), {0, 0}, 1e-6);
}

TEST_F(DimensionTest, LabelStaysUpright)
{
    const struct
    {
        // The line's angle and the one written to the label. Half a turn is added or removed to
        // keep the text upright, so 170 becomes -10 and -100 becomes 80, while 90 and -90 both
        // stay as they are.
        double degrees, written;
    } cases[] = {{170, -10}, {-100, 80}, {90, 90}, {-90, -90}, {0, 0}, {180, 0}, {-180, 0}, {45, 45}};
    DimensionLinearObject dimension;
    // The z of 99 must not reach the label, whose z is expected to stay 0.
    dimension.setTextOffset({10, 20, 99});
    for (const auto &c : cases) {
        TextObject label;
        dimension.setLabel(&label, QPointF(100, 200), c.degrees * kPi / 180.0);
        const double a = c.written * kPi / 180.0;
        EXPECT_NEAR(label.rotation().z, a, 1e-12) << c.degrees;
        // The gap runs along (sin a, -cos a), square to the text, and uses the written angle, not
        // the given one. At 0 degrees this gives x = 110 and y = 200 - 2133.6 + 20 = -1913.6.
        expectVecNear(label.location(), {100 + kGap * std::sin(a) + 10, 200 - kGap * std::cos(a) + 20, 0}, 1e-6);
    }
    dimension.setLabel(nullptr, QPointF(), 0); // nothing to write
}

TEST_F(DimensionTest, RadiusBuildsItsDrawing)
{
    auto *dimension = add<DimensionRadiusObject>();
    dimension->setUnit(0);
    // With the centre at the origin, this gives a radius of 5000 and the direction (0.6, 0.8) used
    // in the coordinates below.
    dimension->setArcPoint({3000, 4000, 0});
    dimension->buildChildren(doc.get());
    ASSERT_EQ(dimension->childrenLink().size(), 4);
    const char *links[] = {"RadialLine", "LeaderLine", "Arrow", "Label"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(linked<SceneObject>(dimension, links[i]), child<SceneObject>(dimension, i)) << links[i];
    EXPECT_EQ(dimension->measurementText(), "R500.0");

    expectLineNear(worldLine(child<LineObject>(dimension, 0)), QLineF(0, 0, 3000, 4000));
    // The leader has no length yet, so its line collapses onto the arc point but still exists as a
    // child.
    expectLineNear(worldLine(child<LineObject>(dimension, 1)), QLineF(3000, 4000, 3000, 4000));
    auto *arrow = child<PolylineObject>(dimension, 2);
    expectPointNear(arrow->localToWorld(QPointF(arrow->points()[0].x, arrow->points()[0].y)), {3000, 4000},
                    1e-6);
    TextObject *label = dimension->labelObject();
    EXPECT_EQ(label->rotation().z, 0.0);
    // Without a leader the label sits one arrow size, 1500, beyond the arc point: 3000 + 0.6 *
    // 1500 = 3900 and 4000 + 0.8 * 1500 = 5200, less kGap in y.
    expectVecNear(label->location(), {3900, 5200 - kGap, 0}, 1e-6);
    EXPECT_EQ(label->richText(), "<p>R500.0</p>");

    // A leader length replaces the arrow size in placing the label: 1000 along (0.6, 0.8) adds 600
    // and 800, so leader and label both go to (3600, 4800), the label again kGap lower.
    dimension->setLeaderLength(1000);
    dimension->recompute();
    expectLineNear(worldLine(child<LineObject>(dimension, 1)), QLineF(3000, 4000, 3600, 4800));
    expectVecNear(label->location(), {3600, 4800 - kGap, 0}, 1e-6);
}

TEST_F(DimensionTest, RecomputeUndoAndRedoKeepChildrenInStep)
{
    DimensionLinearObject *dimension = nullptr;
    // Placement and move are separate transactions, so they are undone one at a time below.
    inTransaction([&] { dimension = placedLinear(); });
    const size_t objects = doc->objects().size();
    // Stays usable through the move, its undo and its redo, because regeneration rewrites the
    // existing children instead of replacing them.
    auto *dimLine = child<LineObject>(dimension, 2);

    inTransaction([&] {
        dimension->setPoint2({7000, 2000, 0});
        dimension->recompute();
    });
    expectLineNear(worldLine(dimLine), QLineF(-5000, -3000, 7000, -3000));
    EXPECT_EQ(dimension->labelObject()->richText(), "<p>1200.0</p>");

    doc->undo();
    expectLineNear(worldLine(dimLine), QLineF(-5000, -3000, 5000, -3000));
    EXPECT_EQ(dimension->labelObject()->richText(), "<p>1000.0</p>");
    doc->redo();
    expectLineNear(worldLine(dimLine), QLineF(-5000, -3000, 7000, -3000));
    EXPECT_EQ(doc->objects().size(), objects);

    // Undoing the placement takes the children with it; redo brings them back linked.
    doc->undo();
    // The first undo takes back the move, this one the placement.
    doc->undo();
    EXPECT_EQ(countOf("LineObject"), 0);
    EXPECT_EQ(countOf("DimensionLinearObject"), 0);
    doc->redo();
    ASSERT_EQ(countOf("DimensionLinearObject"), 1);
    EXPECT_EQ(countOf("LineObject"), 3);
    EXPECT_EQ(countOf("PolylineObject"), 2);
    EXPECT_EQ(countOf("TextObject"), 1);
    // The placement's undo removed the dimension, so the restored one is looked up afresh instead
    // of through the earlier pointer.
    for (const auto &object : doc->objects())
        if (auto *again = qobject_cast<DimensionLinearObject *>(object.get())) {
            ASSERT_NE(again->labelObject(), nullptr);
            // Just the placement was redone, so the text is that of the original 10000, not of the
            // move.
            EXPECT_EQ(again->labelObject()->richText(), "<p>1000.0</p>");
            EXPECT_EQ(again->childrenLink().size(), 6);
        }
}

TEST_F(DimensionTest, NestedRegenerationReturnsAtOnce)
{
    auto *dimension = placedLinear();
    int nested = 0;
    // This signal fires while regeneration is writing the line, so the handler enters
    // regenerateChildren a second time. If the nested call did the work again, the two would keep
    // calling each other.
    QObject::connect(child<LineObject>(dimension, 2), &DocumentObject::objectChanged, dimension, [&] {
        ++nested;
        dimension->regenerateChildren();
    });
    dimension->setPoint1({-6000, 0, 0});
    dimension->regenerateChildren();
    // Without this check the test would also pass if the handler had not run at all.
    EXPECT_GT(nested, 0);
    expectLineNear(worldLine(child<LineObject>(dimension, 2)), QLineF(-6000, -3000, 5000, -3000));
    // The outer run must still finish the children after the interrupted one: -6000 to 5000 is
    // 11000, or 1100.0.
    EXPECT_EQ(dimension->labelObject()->richText(), "<p>1100.0</p>");
}

TEST_F(DimensionTest, DuplicatesLinkTheirOwnChildren)
{
    auto *dimension = placedLinear();
    auto *copy = qobject_cast<DimensionLinearObject *>(dimension->duplicate(doc.get()));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->childrenLink().size(), 6);
    const char *links[] = {"ExtLine1", "ExtLine2", "DimLine", "Arrow1", "Arrow2", "Label"};
    for (int i = 0; i < 6; ++i) {
        auto *own = linked<SceneObject>(copy, links[i]);
        // Links copied as they stand would still lead to the original's children, and recomputing
        // the copy would then redraw the original. Each must point to the copy's own child at the
        // same index.
        EXPECT_EQ(own, child<SceneObject>(copy, i)) << links[i];
        EXPECT_NE(own, linked<SceneObject>(dimension, links[i])) << links[i];
        EXPECT_EQ(own->parentGroupLink().linkedObject(), copy);
    }
    EXPECT_EQ(copy->labelObject()->richText(), "<p>1000.0</p>");

    // A copy with fewer children than links leaves the surplus empty.
    doc->removeObject(dimension->labelObject()->id());
    auto *shortCopy = qobject_cast<DimensionLinearObject *>(dimension->duplicate(doc.get()));
    ASSERT_NE(shortCopy, nullptr);
    EXPECT_EQ(shortCopy->childrenLink().size(), 5);
    EXPECT_EQ(shortCopy->labelObject(), nullptr);
    // The five remaining children fill the first five links. "Label" is the sixth and must hold a
    // null id, not that of the original's removed label.
    EXPECT_TRUE(dynamic_cast<AttributeLink *>(shortCopy->attributeByName("Label"))->linkedId().isNull());

    auto *radius = add<DimensionRadiusObject>();
    radius->setArcPoint({100, 0, 0});
    radius->buildChildren(doc.get());
    auto *radiusCopy = qobject_cast<DimensionRadiusObject *>(radius->duplicate(doc.get()));
    ASSERT_NE(radiusCopy, nullptr);
    EXPECT_EQ(linked<SceneObject>(radiusCopy, "RadialLine"), child<SceneObject>(radiusCopy, 0));
    // The radius kind has four children, with the label last at index 3.
    EXPECT_EQ(radiusCopy->labelObject(), child<TextObject>(radiusCopy, 3));
}

TEST_F(DimensionTest, DegenerateGeometryNeverSpreadsIntoChildren)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto *dimension = placedLinear();
    auto *dimLine = child<LineObject>(dimension, 2);
    // Taking all the line's attributes shows up a partial write as well, such as a new location
    // with old end points.
    const QVariantMap before = dimLine->attributesToVariantMap();
    // The infinite y must be rejected too, although this horizontal measure depends on x alone.
    for (const glm::dvec3 &bad : {glm::dvec3(nan, 0, 0), glm::dvec3(0, inf, 0)}) {
        dimension->setPoint1(bad);
        dimension->recompute();
        EXPECT_EQ(dimLine->attributesToVariantMap(), before);
    }
    // The point has to be valid again so that the arrow size is the one bad input left.
    dimension->setPoint1({-5000, 0, 0});
    dimension->setArrowSize(nan);
    dimension->recompute();
    EXPECT_EQ(dimLine->attributesToVariantMap(), before);

    // A zero-length dimension still draws finite geometry and measures 0.
    dimension->setArrowSize(1500);
    dimension->setPoint1({0, 0, 0});
    dimension->setPoint2({0, 0, 0});
    dimension->recompute();
    EXPECT_EQ(dimension->measurementText(), "0.0");
    for (const DocumentObject *object : dimension->childrenLink().linkedObjects()) {
        const glm::dvec3 &p = qobject_cast<const SceneObject *>(object)->location();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << object->typeName().toStdString();
    }
    // Both points project onto the same spot of the dimension line, straight across from the
    // origin at y = -3000.
    expectLineNear(worldLine(dimLine), QLineF(0, -3000, 0, -3000));

    auto *radius = add<DimensionRadiusObject>();
    radius->buildChildren(doc.get()); // arc point at the centre
    EXPECT_EQ(radius->measuredValue(), 0.0);
    radius->setArcPoint({nan, 1, 0});
    // The children were already built with valid input, so the label must not pick up the NaN.
    radius->recompute();
    EXPECT_TRUE(std::isfinite(radius->labelObject()->location().x));
}

TEST_F(DimensionTest, ZeroLengthDimensionKeepsItsMeasuringDirection)
{
    // Arrow tip minus the middle of its base, in world space, as a unit vector.
    const auto pointing = [](const PolylineObject *arrow) {
        const auto world = [arrow](const glm::dvec3 &p) { return arrow->localToWorld(QPointF(p.x, p.y)); };
        // With the tip at x = -750 and the base corners at x = 750, as in a horizontal dimension's
        // first arrow, this gives (-1500, 0), scaled to (-1, 0).
        const QPointF v = world(arrow->points()[0]) - (world(arrow->points()[1]) + world(arrow->points()[2])) / 2.0;
        return v / std::hypot(v.x(), v.y());
    };
    const struct
    {
        // The measuring direction has to come from this angle, since the points have no distance
        // along it to derive one from.
        double degrees;
        glm::dvec3 point1, point2;
    } cases[] = {
        {90, {0, 0, 0}, {0, 0, 0}},         // coincident points
        {30, {100, 200, 0}, {100, 200, 0}}, // coincident, oblique
        {0, {0, 0, 0}, {0, 4000, 0}},       // distinct points, nothing along the measure
        {180, {0, 0, 0}, {0, -2500, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.degrees);
        auto *dimension = add<DimensionLinearObject>();
        const double t = c.degrees * kPi / 180.0;
        dimension->setDimLineAngle(t);
        dimension->setPoint1(c.point1);
        dimension->setPoint2(c.point2);
        dimension->setLinePoint({-3000, 3000, 0});
        dimension->buildChildren(doc.get());
        EXPECT_NEAR(dimension->measuredValue(), 0.0, 1e-3);
        const QLineF dimLine = worldLine(child<LineObject>(dimension, 2));
        EXPECT_NEAR(dimLine.length(), 0.0, 1e-3);

        const QPointF u(std::cos(t), std::sin(t));
        auto *first = child<PolylineObject>(dimension, 3);
        auto *second = child<PolylineObject>(dimension, 4);
        // Both arrows lie along the measuring direction, point away from each
        // other and have their tips on the dimension line.
        expectPointNear(pointing(first), -u, 1e-6);
        expectPointNear(pointing(second), u, 1e-6);
        // The dimension line has no length, so p1 stands for both its ends and the two tips must
        // meet there.
        for (const PolylineObject *arrow : {first, second})
            expectPointNear(arrow->localToWorld(QPointF(arrow->points()[0].x, arrow->points()[0].y)), dimLine.p1(), 1e-3);
        // The label reads along the measuring direction (kept upright).
        double upright = std::remainder(t, kPi);
        // Near a right angle, rounding error could tip std::remainder to either sign, so the sign
        // is taken from t: 90 degrees expects +90. For 180 degrees the remainder is 0 and this
        // branch is not taken.
        if (std::abs(upright - kPi / 2) < 1e-9 || std::abs(upright + kPi / 2) < 1e-9)
            upright = t > 0 ? kPi / 2 : -kPi / 2;
        EXPECT_NEAR(dimension->labelObject()->rotation().z, upright, 1e-9);
    }
}

TEST_F(DimensionTest, EndpointValidityFollowsTheViewport)
{
    auto *dimension = placedLinear();
    // No viewport is linked yet, so recomputing leaves both flags at their initial true.
    dimension->recompute();
    EXPECT_TRUE(dimension->endpoint1Valid());
    EXPECT_TRUE(dimension->endpoint2Valid());

    // The viewport's last render showed `shown` only.
    auto *viewport = add<Viewport>();
    auto *shown = add<LineObject>();
    auto *hidden = add<LineObject>();
    // Lists `shown` alone; `hidden` exists in the document but is absent from the viewport's
    // record.
    Viewport::ScopeRecord record;
    record.objectId = shown->id();
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 2;
    snapshot.records = {record};
    viewport->setScopeSnapshot(snapshot);

    const struct
    {
        const char *name;
        // `hidden` doubles as a link target that is not a Viewport. Such a link, like an empty
        // one, leaves the flag as it was.
        DocumentObject *link; // what the end is attached through
        // Held as text, so it need not be an id at all. With a viewport linked, a null id and
        // unreadable text both make the end invalid.
        QString sourceId;
        // Put into the attribute before recomputing, to tell a computed result from one left
        // alone: a source the viewport shows ends up true from either start.
        bool before;
        bool after;
    } cases[] = {
        {"a source the viewport shows stays valid", viewport, shown->id().toString(), true, true},
        {"a source the viewport shows becomes valid again", viewport, shown->id().toString(), false, true},
        {"a source outside the scope", viewport, hidden->id().toString(), true, false},
        {"a null source id", viewport, UniqueId::createNull().toString(), true, false},
        {"an unreadable source id", viewport, QStringLiteral("not an id"), true, false},
        {"a link to no viewport keeps a true flag", hidden, hidden->id().toString(), true, true},
        {"a link to no viewport keeps a false flag", hidden, shown->id().toString(), false, false},
        {"no link keeps a false flag", nullptr, shown->id().toString(), false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both ends are computed alike, each from its own attributes.
        for (int end = 1; end <= 2; ++end) {
            SCOPED_TRACE(end);
            AttributeLink &link = end == 1 ? dimension->endpoint1ViewportLink() : dimension->endpoint2ViewportLink();
            const QString valid = QStringLiteral("Endpoint%1Valid").arg(end);
            dimension->attributeByName(valid)->fromVariant(c.before);
            if (c.link)
                link.setLink(c.link);
            else
                link.clearLink();
            if (end == 1)
                dimension->setEndpoint1SourceObjectId(c.sourceId);
            else
                dimension->setEndpoint2SourceObjectId(c.sourceId);
            dimension->recompute();
            EXPECT_EQ(end == 1 ? dimension->endpoint1Valid() : dimension->endpoint2Valid(), c.after);
            // Reset so the next end is judged from its own attributes only.
            link.clearLink();
        }
    }

    // A scope marked stale no longer vouches for what it listed.
    dimension->endpoint1ViewportLink().setLink(viewport);
    dimension->setEndpoint1SourceObjectId(shown->id().toString());
    // The record still lists `shown`, which made the end valid in the first case, so the stale
    // mark alone turns the result.
    viewport->visibleIndexStale = true;
    dimension->recompute();
    EXPECT_FALSE(dimension->endpoint1Valid());
}

TEST_F(DimensionTest, PanelRowsAndStoredLabelLink)
{
    DimensionRadiusObject dimension;
    const struct
    {
        // Rows are compared by position, so a change in the panel's order fails as well as a
        // missing row.
        const char *label, *attribute;
        int hint;
    } rows[] = {
        {"Text Override", "OverrideText", 0}, {"Font", "FontFamily", 6},     {"Size", "FontSize", 0},
        {"Bold", "FontBold", 10},             {"Italic", "FontItalic", 10},  {"Underline", "FontUnderline", 10},
        {"Strikethrough", "FontStrikethrough", 10}, {"Colour", "TextColor", 1}, {"Alignment", "Alignment", 7},
        {"Arrow Size", "ArrowSize", 4},       {"Line Colour", "StrokeColor", 1}, {"Units", "Unit", 13},
        {"Precision", "Precision", 0},        {"Measure Scale", "MeasurementScale", 0},
        {"Rounding", "Rounding", 4},          {"Prefix", "TextPrefix", 0},   {"Suffix", "TextSuffix", 0},
        {"Trim Zeros", "SuppressTrailingZeros", 0},
    };
    const QList<EditableAttribute> panel = dimension.editableAttributes();
    ASSERT_EQ(panel.size(), int(std::size(rows)));
    for (int i = 0; i < panel.size(); ++i) {
        EXPECT_EQ(panel[i].label, rows[i].label);
        // Compares pointers: the row must refer to this dimension's own attribute, not just to one
        // with the right name.
        EXPECT_EQ(panel[i].attribute, dimension.attributeByName(rows[i].attribute)) << rows[i].label;
        EXPECT_EQ(panel[i].hint, rows[i].hint) << rows[i].label;
        EXPECT_TRUE(panel[i].choices.isEmpty());
    }

    const QVariantMap stored = dimension.attributesToPersistentMap();
    EXPECT_EQ(stored.value("ArrowSize").toDouble(), 1500.0);
    EXPECT_EQ(stored.value("StrokeColor").toInt(), int(0xff000000u));
    // Lies outside the units 0 to 7, so a new dimension follows the display unit until one is set.
    EXPECT_EQ(stored.value("Unit").toInt(), -1);
    EXPECT_EQ(stored.value("Precision").toInt(), 1);
    // The radius kind's default prefix, which gives the "R" in "R500.0".
    EXPECT_EQ(stored.value("TextPrefix").toString(), "R");
    EXPECT_TRUE(stored.value("Endpoint1Valid").toBool());
    // The key holds the (empty) label link, not the text "Radius Dimension".
    EXPECT_TRUE(UniqueId::fromString(stored.value("Label").toString()).isNull());
    EXPECT_NE(stored.value("Label").toString(), "Radius Dimension");
    EXPECT_EQ(dimension.label(), "Radius Dimension");
}

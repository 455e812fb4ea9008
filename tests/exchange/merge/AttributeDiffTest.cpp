// Attribute values compared with the tolerance of their attribute.
#include "exchange/merge/AttributeDiff.h"
#include "scene/data/document/AttributeKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace VRO;

namespace {

// The builders below all come through here. T has to be spelled out by the caller, because it
// cannot be deduced from a lambda; once it is given, the lambda converts to the std::function.
// fill runs before the return, so a lambda may capture the caller's locals by reference.
template <typename T>
std::unique_ptr<T> named(const char *name, const std::function<void(T &)> &fill)
{
    auto attribute = std::make_unique<T>();
    attribute->setName(QString::fromLatin1(name));
    fill(*attribute);
    return attribute;
}

// Returns the base type, so that one table can hold attributes of different classes side by side.
std::unique_ptr<Attribute> floatOf(const char *name, double value)
{
    return named<AttributeFloat>(name, [=](AttributeFloat &a) { a.fromVariant(value); });
}

std::unique_ptr<Attribute> vectorOf(const char *name, double x, double y, double z)
{
    return named<AttributeVector>(name, [=](AttributeVector &a) { a.fromVariant(QVariantList{x, y, z}); });
}

// The name is fixed, so two lists of one case can differ in their values alone.
std::unique_ptr<Attribute> floatsOf(std::vector<double> values)
{
    return named<AttributeFloatList>("Widths", [&](AttributeFloatList &a) {
        QVariantList list;
        for (double v : values)
            list << v;
        a.fromVariant(list);
    });
}

// Point i lies at (i, 0, 0), except that the last one gets last as its y: pointsOf(2, 1e-3) gives
// (0, 0, 0) and (1, 0.001, 0). With a count of 0 the list is empty and last goes unused.
std::unique_ptr<Attribute> pointsOf(int count, double last)
{
    return named<AttributeVectorList>("Points", [=](AttributeVectorList &a) {
        QVariantList list;
        for (int i = 0; i < count; ++i)
            list << QVariant(QVariantList{double(i), i + 1 == count ? last : 0.0, 0.0});
        a.fromVariant(list);
    });
}

// qx is the x part of a quaternion whose w is 1. It is not normalised here; at 2e-9 the length
// differs from 1 by about 2e-18, too little for a double to hold.
std::unique_ptr<Attribute> placementOf(double x, double qx)
{
    return named<AttributePlacement>("Placement", [=](AttributePlacement &a) {
        a.setPlacement({x, 0.0, 0.0}, glm::dquat(1.0, qx, 0.0, 0.0));
    });
}

std::unique_ptr<Attribute> intOf(const char *name, int value)
{
    return named<AttributeInt>(name, [=](AttributeInt &a) { a.fromVariant(value); });
}

// The link gets its target as id text, with no document or object involved.
std::unique_ptr<Attribute> linkTo(const UniqueId &id)
{
    return named<AttributeLink>("AssetDef", [&](AttributeLink &a) { a.fromVariant(id.toString()); });
}

} // namespace

TEST(AttributeDiff, TolerancesByNameAndClass)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The last row of the table needs a default-made UniqueId to differ from this one.
    const UniqueId target;
    struct Case
    {
        const char *what;
        std::unique_ptr<Attribute> a;
        std::unique_ptr<Attribute> b;
        bool equal;
    };
    // The rows hold unique_ptrs, which cannot be copied out of an initializer list, so this is a
    // plain array filled in place. The step of 1e-8 lies between the two tolerances, 1e-9 for the
    // angles and 1e-6 for other names. The row that hits the tolerance exactly starts at 0.0,
    // where the subtraction brings no rounding.
    Case cases[] = {
        {"location 1e-7 apart", vectorOf("Location", 1, 2, 3), vectorOf("Location", 1, 2 + 1e-7, 3), true},
        {"location 2e-6 apart", vectorOf("Location", 1, 2, 3), vectorOf("Location", 1, 2 + 2e-6, 3), false},
        {"start angle 1e-8 apart", floatOf("StartAngle", 0.5), floatOf("StartAngle", 0.5 + 1e-8), false},
        {"end angle 1e-8 apart", floatOf("EndAngle", 0.5), floatOf("EndAngle", 0.5 + 1e-8), false},
        {"dimension angle 1e-8 apart", floatOf("DimLineAngle", 0.5), floatOf("DimLineAngle", 0.5 + 1e-8), false},
        {"other float 1e-8 apart", floatOf("StrokeWidth", 0.5), floatOf("StrokeWidth", 0.5 + 1e-8), true},
        {"difference equal to the tolerance", floatOf("StrokeWidth", 0.0), floatOf("StrokeWidth", 1e-6), true},
        {"both NaN", floatOf("StrokeWidth", nan), floatOf("StrokeWidth", nan), false},
        {"NaN against a number", floatOf("StrokeWidth", nan), floatOf("StrokeWidth", 0), false},
        {"float lists of other lengths", floatsOf({1, 2}), floatsOf({1, 2, 3}), false},
        {"float lists within tolerance", floatsOf({1, 2}), floatsOf({1, 2 + 1e-7}), true},
        {"empty float lists", floatsOf({}), floatsOf({}), true},
        {"vector lists of other lengths", pointsOf(2, 0), pointsOf(3, 0), false},
        {"vector lists apart", pointsOf(2, 0), pointsOf(2, 1e-3), false},
        {"empty vector lists", pointsOf(0, 0), pointsOf(0, 0), true},
        {"placement rotated 2e-9", placementOf(1, 0), placementOf(1, 2e-9), false},
        {"placement moved 1e-7", placementOf(1, 0), placementOf(1 + 1e-7, 0), true},
        {"same value, other class", intOf("Width", 1), floatOf("Width", 1), false},
        {"equal integers", intOf("StrokeColor", 5), intOf("StrokeColor", 5), true},
        {"different integers", intOf("StrokeColor", 5), intOf("StrokeColor", 6), false},
        {"absent on one side", floatOf("StrokeWidth", 1), nullptr, false},
        // Links of two documents never share targets, only ids.
        {"links to one id", linkTo(target), linkTo(target), true},
        {"links to other ids", linkTo(target), linkTo(UniqueId()), false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AttributeDiff::valuesEqual(c.a.get(), c.b.get()), c.equal) << c.what;
        // The comparison must not depend on which side comes first; this also puts the null of the
        // one-sided row on the left.
        EXPECT_EQ(AttributeDiff::valuesEqual(c.b.get(), c.a.get()), c.equal) << c.what << " (swapped)";
    }
    // Absent on both sides counts as equal, unlike absent on one.
    EXPECT_TRUE(AttributeDiff::valuesEqual(nullptr, nullptr));
    EXPECT_EQ(AttributeDiff::toleranceFor(QStringLiteral("StartAngle")), 1e-9);
    // The lookup is case-sensitive: the lower-case spelling gets the general tolerance.
    EXPECT_EQ(AttributeDiff::toleranceFor(QStringLiteral("startangle")), 1e-6);
}

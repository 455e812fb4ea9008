/*
 * Decides whether two attributes hold the same value when documents are compared. valuesEqual
 * settles identity, null and class first, then picks a comparison by kind: floats, vectors and
 * lists of them within the tolerance toleranceFor gives for the name, placements with a separate
 * one for the rotation, and other classes by their variant form.
 */
#include "exchange/merge/AttributeDiff.h"

#include "scene/data/document/Attribute.h"
#include "scene/data/document/AttributeKinds.h"

#include <QHash>

#include <cmath>

namespace VRO::AttributeDiff {

namespace {

// Absolute, not relative to size: 1000 and 1000.0000005 are equal, 0 and 0.00001 are not.
constexpr double kDefaultTolerance = 1e-6;
// Quaternion components are unit-scaled, so position tolerances would hide
// real turns.
constexpr double kRotationTolerance = 1e-9;

const QHash<QString, double> &tolTable()
{
    // Built on the first call and shared afterwards; the match is exact and case-sensitive.
    static const QHash<QString, double> table{
        {QStringLiteral("StartAngle"), 1e-9},
        {QStringLiteral("EndAngle"), 1e-9},
        {QStringLiteral("DimLineAngle"), 1e-9},
    };
    return table;
}

// A NaN difference fails the comparison, so NaN is never equal.
bool within(double a, double b, double tol) { return std::abs(a - b) <= tol; }

bool within(const glm::dvec3 &a, const glm::dvec3 &b, double tol)
{
    return within(a.x, b.x, tol) && within(a.y, b.y, tol) && within(a.z, b.z, tol);
}

template <typename Item>
bool listsWithin(const std::vector<Item> &a, const std::vector<Item> &b, double tol)
{
    // The size check also keeps b[i] in range below. Items are paired by position, so the same
    // items in another order count as different.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!within(a[i], b[i], tol))
            return false;
    return true;
}

} // namespace

double toleranceFor(const QString &name) { return tolTable().value(name, kDefaultTolerance); }

bool valuesEqual(const Attribute *a, const Attribute *b)
{
    // Covers two nulls as well, so the next test sees at most one.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // Same class from here on, so the casts below match on both sides.
    if (a->typeName() != b->typeName())
        return false;
    const double tol = toleranceFor(a->name());
    if (auto *fa = dynamic_cast<const AttributeFloat *>(a))
        return within(fa->value(), static_cast<const AttributeFloat *>(b)->value(), tol);
    if (auto *va = dynamic_cast<const AttributeVector *>(a))
        return within(va->value(), static_cast<const AttributeVector *>(b)->value(), tol);
    if (auto *la = dynamic_cast<const AttributeVectorList *>(a))
        return listsWithin(la->value(), static_cast<const AttributeVectorList *>(b)->value(), tol);
    if (auto *la = dynamic_cast<const AttributeFloatList *>(a))
        return listsWithin(la->value(), static_cast<const AttributeFloatList *>(b)->value(), tol);
    if (auto *pa = dynamic_cast<const AttributePlacement *>(a)) {
        auto *pb = static_cast<const AttributePlacement *>(b);
        const glm::dquat &ra = pa->rotation();
        const glm::dquat &rb = pb->rotation();
        return within(pa->position(), pb->position(), tol) && within(ra.w, rb.w, kRotationTolerance)
               && within(ra.x, rb.x, kRotationTolerance) && within(ra.y, rb.y, kRotationTolerance)
               && within(ra.z, rb.z, kRotationTolerance);
    }
    // No tolerance applies here; texts, integers, flags and links must match exactly.
    return a->toVariant() == b->toVariant();
}

} // namespace VRO::AttributeDiff

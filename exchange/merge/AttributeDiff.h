#pragma once

#include <QString>

namespace VRO {

class Attribute;

// Whether two attributes of the same name hold the same value: numbers within
// a small absolute tolerance, everything else exactly.
namespace AttributeDiff {

// 1e-6 unless the name is one of the angles kept to 1e-9.
double toleranceFor(const QString &name);
// Either may be null; a null never equals an attribute, attributes of other
// classes never equal each other, and a NaN equals nothing.
bool valuesEqual(const Attribute *a, const Attribute *b);

} // namespace AttributeDiff
} // namespace VRO

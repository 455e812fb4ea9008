#pragma once

#include <QVariant>

namespace VRO {

// JSON has no NaN or infinities. Before a value tree goes to JSON every
// non-finite double becomes {"@nonfinite": "nan" | "inf" | "-inf"}; after
// reading, such objects become the doubles again.
QVariant encodeNonFiniteNumbers(const QVariant &value);
QVariant decodeNonFiniteNumbers(const QVariant &value);

} // namespace VRO

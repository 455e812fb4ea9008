#pragma once

#include <QString>

namespace VRO {

// Drops the zeros after the last significant decimal, and the point when
// nothing is left after it ("12.50" → "12.5", "3.00" → "3"); text without a
// decimal point is returned as it is.
QString stripTrailingZeros(QString text);

} // namespace VRO

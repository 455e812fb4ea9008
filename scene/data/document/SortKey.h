#pragma once

#include <QString>

namespace VRO {

// Stacking keys: short strings whose plain string order is the stacking order.
class SortKey
{
public:
    // The key read as a base-36 fraction; non-digits are skipped.
    static double toFraction(const QString &key);
    // A key that sorts after `key`.
    static QString after(const QString &key);
    // A key strictly between `a` and `b` (for a < b); an empty `b` is no bound.
    static QString between(const QString &a, const QString &b);
};

} // namespace VRO

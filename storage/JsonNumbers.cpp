/*
 * Walks a QVariant tree and swaps non-finite numbers for small tagged maps, or tagged maps back
 * for doubles. Both functions recurse through maps and lists, work on a copy of each container,
 * and return other values as they came. They share one tag key, so changing it leaves numbers that
 * were stored under the old key undecoded.
 */
#include "storage/JsonNumbers.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>
#include <limits>

namespace VRO {
namespace {

const QString kTag = QStringLiteral("@nonfinite");

} // namespace

QVariant encodeNonFiniteNumbers(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        // A float is tested as a double too, and if non-finite it comes back from decoding as a
        // double.
        if (std::isfinite(number))
            return value;
        const QString text = std::isnan(number) ? QStringLiteral("nan")
                             : number > 0       ? QStringLiteral("inf")
                                                : QStringLiteral("-inf");
        return QVariantMap{{kTag, text}};
    }
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = encodeNonFiniteNumbers(it.value());
        return map;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // Texts hold no numbers. Returning here keeps the type, where the path below would make a
        // QVariantList of it.
        if (value.typeId() == QMetaType::QStringList)
            return value;
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = encodeNonFiniteNumbers(element);
        return list;
    }
    default:
        return value;
    }
}

QVariant decodeNonFiniteNumbers(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        QVariantMap map = value.toMap();
        // The tag must be the sole key: a map with a second key is an ordinary one, and its values
        // are searched below.
        if (map.size() == 1 && map.contains(kTag)) {
            const QString text = map.value(kTag).toString();
            if (text == QLatin1String("nan"))
                return std::numeric_limits<double>::quiet_NaN();
            if (text == QLatin1String("inf"))
                return std::numeric_limits<double>::infinity();
            if (text == QLatin1String("-inf"))
                return -std::numeric_limits<double>::infinity();
            return map;
        }
        for (auto it = map.begin(); it != map.end(); ++it)
            it.value() = decodeNonFiniteNumbers(it.value());
        return map;
    }
    case QMetaType::QVariantList: {
        QVariantList list = value.toList();
        for (QVariant &element : list)
            element = decodeNonFiniteNumbers(element);
        return list;
    }
    default:
        return value;
    }
}

} // namespace VRO

/*
 * Turns attribute values into the text a user reads, and reads numbers back from text. A lookup by
 * key first answers the three "@" keys from the object itself, then finds the attribute and hands
 * it to the overload that picks a format by the attribute's kind. Whole numbers and links each go
 * through one helper, so they read alike alone and inside a list or vector. What cannot be shown,
 * such as a missing object or attribute, gives an empty string.
 */
#include "scene/data/document/AttributeDisplay.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/document/SceneUnits.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"

#include <QStringList>

#include <cmath>
#include <iterator>
#include <typeinfo>

namespace VRO {

namespace {

// An object type reads as its full path, any other target as its label. Null gives an empty
// string, which the link list branch below drops.
QString linkedLabel(const DocumentObject *target)
{
    if (!target)
        return QString();
    if (const auto *type = qobject_cast<const ObjectType *>(target))
        return type->displayPath();
    return target->label();
}

// QString::number(value) without the locale machinery behind it: schedules
// and tags write thousands of these.
QString wholeNumberText(qint64 value)
{
    // The longest qint64 has 19 digits and a sign, so 24 places are enough. They are filled from
    // the end backwards.
    char16_t digits[24];
    qsizetype at = std::size(digits);
    // Negated as unsigned, because the lowest qint64, -2^63, has no positive counterpart; 0 -
    // quint64(value) wraps to exactly 2^63.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    // Runs at least once, so that 0 gives "0" and not an empty text.
    do {
        digits[--at] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--at] = u'-';
    // For -42 the digits land at 23 and 22 and the sign at 21, so the text starts at 21 and is 24
    // - 21 = 3 long.
    return QString(reinterpret_cast<const QChar *>(digits + at), qsizetype(std::size(digits)) - at);
}

} // namespace

QString displayNumber(double value)
{
    // The bound keeps the cast to qint64 in range. Negative zero passes as well and reads "0".
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return wholeNumberText(qint64(value));
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // Six significant digits: 0.1234567 reads "0.123457", and 1234567.5 reads "1.23457e+06".
    return QString::number(value, 'g', 6);
}

bool mayReadAsNumber(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        const char16_t u = c.unicode();
        const bool letter = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        return !letter || u == u'i' || u == u'I' || u == u'n' || u == u'N';
    }
    return false;
}

double textNumber(QStringView text, bool *ok)
{
    // An optional sign and up to 15 ASCII digits read exactly as a double.
    qsizetype i = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    const qsizetype digits = text.size() - i;
    // Fifteen digits stay below 2^53, so the double is exact and the sum cannot overflow. At least
    // one digit is required, which sends a bare sign and an empty text on to the checks below.
    if (digits >= 1 && digits <= 15) {
        qint64 whole = 0;
        for (; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            if (u < u'0' || u > u'9')
                break;
            whole = whole * 10 + (u - u'0');
        }
        // Reached with i short of the end when the loop met something other than a digit: "12.5"
        // stops at 2 and is parsed the general way.
        if (i == text.size()) {
            if (ok)
                *ok = true;
            const double value = double(whole);
            // The double is negated, not the integer, so "-0" keeps its sign as negative zero.
            return text[0] == u'-' ? -value : value;
        }
    }
    if (!mayReadAsNumber(text)) {
        if (ok)
            *ok = false;
        return 0.0;
    }
    return text.toDouble(ok);
}

QString objectTypeDisplayPath(const DocumentObject *object)
{
    // qobject_cast passes null through, so a null object, one that is no SceneObject, or a link
    // without an ObjectType all end in the empty string.
    const auto *scene = qobject_cast<const SceneObject *>(object);
    const auto *type = scene ? qobject_cast<const ObjectType *>(scene->objectTypeLink().linkedObject()) : nullptr;
    return type ? type->displayPath() : QString();
}

QString designLayerName(const DocumentObject *object)
{
    const auto *scene = qobject_cast<const SceneObject *>(object);
    const auto *layer = scene ? qobject_cast<const DesignLayer *>(scene->designLayerLink().linkedObject()) : nullptr;
    return layer ? layer->name() : QString();
}

QString attributeDisplayText(const DocumentObject *object, const QString &key)
{
    if (!object || key.isEmpty())
        return QString();
    if (key == QLatin1String("@type"))
        return objectTypeDisplayPath(object);
    if (key == QLatin1String("@layer"))
        return designLayerName(object);
    if (key == QLatin1String("@name"))
        return object->label();
    return attributeDisplayText(object->attributeByName(key));
}

QString attributeDisplayText(const Attribute *attribute)
{
    if (!attribute)
        return QString();
    // The common exact kinds skip the chain of casts, which walks each
    // failed kind's type hierarchy.
    const std::type_info &type = typeid(*attribute);
    if (type == typeid(AttributeString))
        return static_cast<const AttributeString *>(attribute)->value();
    if (type == typeid(AttributeInt))
        return wholeNumberText(static_cast<const AttributeInt *>(attribute)->value());
    // The exact types were handled above; these two casts catch classes derived from them. A new
    // kind needs its branch before the toVariant() fallback at the end.
    if (const auto *text = dynamic_cast<const AttributeString *>(attribute))
        return text->value();
    if (const auto *number = dynamic_cast<const AttributeInt *>(attribute))
        return wholeNumberText(number->value());
    if (const auto *number = dynamic_cast<const AttributeFloat *>(attribute))
        return displayNumber(number->value());
    if (const auto *flag = dynamic_cast<const AttributeBool *>(attribute))
        return flag->value() ? QStringLiteral("Yes") : QStringLiteral("No");
    if (const auto *link = dynamic_cast<const AttributeLink *>(attribute))
        return linkedLabel(link->linkedObject());
    if (const auto *links = dynamic_cast<const AttributeLinkList *>(attribute)) {
        QStringList labels;
        for (const DocumentObject *target : links->linkedObjects()) {
            const QString label = linkedLabel(target);
            // Targets without a label are left out, so the joined text has no empty places between
            // commas.
            if (!label.isEmpty())
                labels.append(label);
        }
        return labels.join(QStringLiteral(", "));
    }
    if (const auto *vector = dynamic_cast<const AttributeVector *>(attribute)) {
        const glm::dvec3 &v = vector->value();
        // A placement reads plan Y up in schedules and tags, as everywhere
        // else a user reads a position.
        const double y = vector->name() == QLatin1String("Location") ? SceneUnits::shownPlanY(v.y) : v.y;
        return QStringLiteral("%1, %2, %3").arg(displayNumber(v.x), displayNumber(y), displayNumber(v.z));
    }
    const QVariant value = attribute->toVariant();
    return value.canConvert<QString>() ? value.toString() : QString();
}

} // namespace VRO

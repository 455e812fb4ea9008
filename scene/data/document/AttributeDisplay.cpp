#include "scene/data/document/AttributeDisplay.h"

#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"

#include <QStringList>

#include <cmath>
#include <typeinfo>

namespace VRO {

namespace {

QString linkedLabel(const DocumentObject *target)
{
    if (!target)
        return QString();
    if (const auto *type = qobject_cast<const ObjectType *>(target))
        return type->displayPath();
    return target->label();
}

} // namespace

QString displayNumber(double value)
{
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    return QString::number(value, 'g', 6);
}

QString objectTypeDisplayPath(const DocumentObject *object)
{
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
        return QString::number(static_cast<const AttributeInt *>(attribute)->value());
    if (const auto *text = dynamic_cast<const AttributeString *>(attribute))
        return text->value();
    if (const auto *number = dynamic_cast<const AttributeInt *>(attribute))
        return QString::number(number->value());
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
            if (!label.isEmpty())
                labels.append(label);
        }
        return labels.join(QStringLiteral(", "));
    }
    if (const auto *vector = dynamic_cast<const AttributeVector *>(attribute)) {
        const glm::dvec3 &v = vector->value();
        return QStringLiteral("%1, %2, %3").arg(displayNumber(v.x), displayNumber(v.y), displayNumber(v.z));
    }
    const QVariant value = attribute->toVariant();
    return value.canConvert<QString>() ? value.toString() : QString();
}

} // namespace VRO

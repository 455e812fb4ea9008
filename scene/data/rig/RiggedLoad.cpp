/*
 * Works out, each time it is asked, what hangs on a rig member and how much that weighs, and
 * serves the result as two derived fields of the member's equipment. loadField first lets
 * loadFieldMember decide whether the field is one of the two, then has riggedLoadOf gather the
 * load, and turns either the sum or the sorted names into text. Nothing is cached here, so each
 * lookup walks the member's connections again.
 */
#include "scene/data/rig/RiggedLoad.h"

#include "scene/data/document/AttributeDisplay.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/HoistObject.h"
#include "scene/data/rig/HoistObjectHanging.h"
#include "scene/data/rig/RigMemberObject.h"

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// A finite, non-negative weight in kg, whichever kind of attribute holds it;
// anything else counts as nothing.
double weightOf(const DocumentObject *object, const QString &key)
{
    const DocumentObject *host = DataTagFields::fieldHost(object);
    if (!host)
        return 0.0;
    double value = 0.0;
    // A float attribute gives its number directly. Other kinds go through their text, so " 12.5 "
    // reads as 12.5 while "12 kg" does not parse and counts as 0.
    if (const auto *number = dynamic_cast<const AttributeFloat *>(host->attributeByName(key))) {
        value = number->value();
    } else {
        bool ok = false;
        value = DataTagFields::rawValue(object, key).trimmed().toDouble(&ok);
        if (!ok)
            return 0.0;
    }
    // Text such as "inf" or "nan" parses as a number, and one such value would spoil the whole
    // sum.
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

} // namespace

RiggedLoad riggedLoadOf(const RigMemberObject *member)
{
    RiggedLoad load;
    if (!member)
        return load;
    if (const EquipmentObject *equipment = member->equipment()) {
        // Members without a self weight field may carry a plain weight.
        load.totalWeight = weightOf(equipment, QStringLiteral("selfWeight"));
        if (!(load.totalWeight > 0.0))
            load.totalWeight = weightOf(equipment, QStringLiteral("weight"));
    }
    Document *document = member->ownerDocument();
    if (!document)
        return load;
    for (const Connection *connection : rigConnectionsOf(document, member->id())) {
        // A connection runs from the hung object to its host, so one where the member is on the
        // "from" side is its own suspension and adds no load.
        if (connection->connectionType() != QLatin1String("hanging")
            || connection->toObject().linkedId() != member->id())
            continue;
        auto *object = qobject_cast<SceneObject *>(document->objectById(connection->fromObject().linkedId()));
        // An object hung by both ends has two connections to the member; the search lets its 40 kg
        // count as 40, not 80.
        if (!object || object == member || qobject_cast<const HoistObject *>(object)
            || std::find(load.hung.begin(), load.hung.end(), object) != load.hung.end())
            continue;
        load.hung.push_back(object);
        load.totalWeight += weightOf(object, QStringLiteral("weight"));
    }
    return load;
}

QStringList hungObjectNames(const RiggedLoad &load)
{
    QStringList names;
    for (const SceneObject *object : load.hung)
        names << (object->label().isEmpty() ? object->typeName() : object->label());
    names.sort(Qt::CaseInsensitive);
    return names;
}

const RigMemberObject *loadFieldMember(const DocumentObject *host, const QString &key)
{
    if (key != QLatin1String("totalWeight") && key != QLatin1String("hungObjects"))
        return nullptr;
    const auto *scene = qobject_cast<const SceneObject *>(host);
    const auto *member = scene ? qobject_cast<const RigMemberObject *>(scene->parentGroupLink().linkedObject()) : nullptr;
    // Being grouped under a member is not enough: the member must also name this very object as
    // its equipment.
    return member && member->equipment() == host ? member : nullptr;
}

std::optional<LoadField> loadField(const DocumentObject *host, const QString &key)
{
    const RigMemberObject *member = loadFieldMember(host, key);
    if (!member)
        return std::nullopt;
    LoadField field;
    field.member = member;
    field.load = riggedLoadOf(member);
    if (key == QLatin1String("totalWeight")) {
        field.number = field.load.totalWeight;
        field.text = displayNumber(field.load.totalWeight);
    } else {
        field.text = hungObjectNames(field.load).join(QStringLiteral(", "));
    }
    return field;
}

} // namespace VRO

/*
 * Derives the sizes, plan footprint and stage mesh parameters of a placed piece of equipment from
 * its schema attributes. Reads look an attribute up by name and class and fall back to a default,
 * so a partly filled schema still yields geometry. A custom footprint of three or more points
 * comes before whatever the type name selects, both for the stage outline and for the plan bounds.
 * The attribute pointers for rig sizes sit in an atomically published cache, whose replaced
 * entries live until the object is destroyed. A change also rebuilds the mesh of the rig member
 * that uses this equipment.
 */
#include "scene/data/rig/EquipmentObject.h"

#include "scene/data/geometry/PlanFrame.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/RigMemberObject.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <memory>

namespace VRO {

namespace {

const QString kFootprint = QStringLiteral("footprint");

// Null both for a missing attribute and for one of another class, since dynamic_cast passes null
// through, so callers need a single check.
template <typename T>
T *schemaAttribute(const AttributeContainer &container, const QString &name)
{
    return dynamic_cast<T *>(container.attributeByName(name));
}

// The list must not be empty, as the first point seeds the limits.
QRectF boundingRect(const QList<QPointF> &points)
{
    double minX = points.front().x(), maxX = minX, minY = points.front().y(), maxY = minY;
    for (const QPointF &p : points) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

// Corners in the order (x, y), (x + w, y), (x + w, y + h), (x, y + h).
std::array<QPointF, 4> corners(const QRectF &r)
{
    return {QPointF(r.x(), r.y()), QPointF(r.x() + r.width(), r.y()), QPointF(r.x() + r.width(), r.y() + r.height()),
            QPointF(r.x(), r.y() + r.height())};
}

} // namespace

// One published lookup result. It is not altered after publishing, which lets readers use it
// without a lock.
struct EquipmentObject::RigSizeCache
{
    size_t attributeCount = 0;
    RigSizeAttributes attributes;
    const RigSizeCache *previous = nullptr;
};

EquipmentObject::EquipmentObject() = default;

// Frees the newest entry and then each one it replaced, so no reader may still hold a reference
// from rigSizeAttributes.
EquipmentObject::~EquipmentObject()
{
    const RigSizeCache *cache = m_rigSizes.load(std::memory_order_acquire);
    while (cache) {
        const RigSizeCache *previous = cache->previous;
        delete cache;
        cache = previous;
    }
}

const EquipmentObject::RigSizeAttributes &EquipmentObject::rigSizeAttributes() const
{
    const RigSizeCache *current = m_rigSizes.load(std::memory_order_acquire);
    // Pointers found at 10 attributes are reused while the count is 10 and looked up again at 11.
    // Null results are cached too, so a size added later is found because the count changes.
    const size_t count = attributes().size();
    if (current && current->attributeCount == count)
        return current->attributes;
    auto built = std::make_unique<RigSizeCache>();
    built->attributeCount = count;
    built->previous = current;
    RigSizeAttributes &a = built->attributes;
    a.length = schemaAttribute<const AttributeFloat>(*this, QStringLiteral("length"));
    a.width = schemaAttribute<const AttributeFloat>(*this, QStringLiteral("width"));
    a.height = schemaAttribute<const AttributeFloat>(*this, QStringLiteral("height"));
    a.chordDiameter = schemaAttribute<const AttributeFloat>(*this, QStringLiteral("chordDiameter"));
    a.diameter = schemaAttribute<const AttributeFloat>(*this, QStringLiteral("diameter"));
    a.crossSectionShape = schemaAttribute<const AttributeString>(*this, QStringLiteral("crossSectionShape"));
    // Concurrent first readers: the first to publish wins.
    if (!m_rigSizes.compare_exchange_strong(current, built.get(), std::memory_order_acq_rel,
                                            std::memory_order_acquire))
        return current->attributes; // `built` was never seen by anyone else
    // Ownership passes to m_rigSizes here. On the losing path above, the unique_ptr frees the new
    // entry alone, as previous is a plain pointer.
    return built.release()->attributes;
}

double EquipmentObject::schemaFloatValue(const AttributeFloat *attribute, double fallback)
{
    if (!attribute)
        return fallback;
    // An infinite size would make the stage builders loop without end.
    const double value = attribute->value();
    // A stored 0, a negative size or NaN gives the fallback, as does a missing attribute.
    return std::isfinite(value) && value > 1e-9 ? value : fallback;
}

void EquipmentObject::onChanged()
{
    AssetInstance::onChanged();
    // Only the equipment that the member itself reports triggers the rebuild. Without a parent
    // group the cast gives null and nothing more happens.
    auto *member = qobject_cast<RigMemberObject *>(parentGroupLink().linkedObject());
    if (member && member->equipment() == this)
        member->regenerateMesh();
}

QString EquipmentObject::typeName() const
{
    return QStringLiteral("EquipmentObject");
}

bool EquipmentObject::hasGenerated2D() const
{
    return true;
}

double EquipmentObject::schemaFloat(const QString &name, double fallback) const
{
    return schemaFloatValue(schemaAttribute<const AttributeFloat>(*this, name), fallback);
}

QString EquipmentObject::schemaText(const QString &name) const
{
    const auto *attribute = schemaAttribute<const AttributeString>(*this, name);
    return attribute ? attribute->value() : QString();
}

bool EquipmentObject::schemaBool(const QString &name, bool fallback) const
{
    const auto *attribute = schemaAttribute<const AttributeBool>(*this, name);
    return attribute ? attribute->value() : fallback;
}

void EquipmentObject::setSchemaFloat(const QString &name, double value)
{
    // The limits on floats apply on reading, not here, so a stored 0 reads back as the caller's
    // fallback.
    if (auto *attribute = schemaAttribute<AttributeFloat>(*this, name))
        attribute->setValue(value);
}

void EquipmentObject::setSchemaText(const QString &name, const QString &value)
{
    if (auto *attribute = schemaAttribute<AttributeString>(*this, name))
        attribute->setValue(value);
}

void EquipmentObject::setSchemaBool(const QString &name, bool value)
{
    if (auto *attribute = schemaAttribute<AttributeBool>(*this, name))
        attribute->setValue(value);
}

QString EquipmentObject::equipmentTypeName() const
{
    const auto *type = qobject_cast<const ObjectType *>(m_objectType.linkedObject());
    return type ? type->name() : QString();
}

void EquipmentObject::applySchemaFromType(const ObjectType *type)
{
    if (type)
        applySharedSchema(type->sharedAttributeDefinitions());
}

// An empty list is written as {"pts":[]}, which reads back as no points and so lets the type
// decide the footprint again.
void EquipmentObject::setFootprintPolygonLocal(const QList<QPointF> &points)
{
    auto *footprint = schemaAttribute<AttributeString>(*this, kFootprint);
    if (!footprint)
        return;
    QJsonArray pts;
    for (const QPointF &p : points)
        pts.append(QJsonArray{p.x(), p.y()});
    const QByteArray json = QJsonDocument(QJsonObject{{QStringLiteral("pts"), pts}}).toJson(QJsonDocument::Compact);
    footprint->setValue(QString::fromUtf8(json));
}

QList<QPointF> EquipmentObject::footprintPolygonLocal() const
{
    QList<QPointF> out;
    const auto *footprint = schemaAttribute<const AttributeString>(*this, kFootprint);
    if (!footprint || footprint->value().isEmpty())
        return out;
    // Malformed text parses to a null document, whose object and array are empty, so the result is
    // an empty list.
    const QJsonArray pts =
        QJsonDocument::fromJson(footprint->value().toUtf8()).object().value(QStringLiteral("pts")).toArray();
    out.reserve(pts.size());
    for (const QJsonValue &element : pts) {
        const QJsonArray pair = element.toArray();
        // Entries that are not pairs are dropped without ending the read, so the result can fall
        // below the three points an outline needs.
        if (!element.isArray() || pair.size() != 2)
            continue;
        out.append(QPointF(pair.at(0).toDouble(0.0), pair.at(1).toDouble(0.0)));
    }
    return out;
}

QList<QPointF> EquipmentObject::stageOutlineLocal(int segments) const
{
    QList<QPointF> custom = footprintPolygonLocal();
    if (custom.size() >= 3)
        return custom;
    if (equipmentTypeName() != QLatin1String("Stage Deck"))
        return {};
    QString shape = schemaText(QStringLiteral("deckShape"));
    if (shape.isEmpty())
        shape = QStringLiteral("Rectangular");
    // The fallbacks match those in localFootprint; if they differed, a deck without stored sizes
    // would be outlined at one size and bounded at another.
    return StageMesh::deckOutline(shape, schemaFloat(QStringLiteral("width"), 20000.0),
                                  schemaFloat(QStringLiteral("depth"), 10000.0), segments);
}

StageMesh::Params EquipmentObject::stageParams() const
{
    StageMesh::Params params;
    params.outline = stageOutlineLocal(64);
    params.height = schemaFloat(QStringLiteral("height"), 6000.0);
    // Thicknesses, tube diameters, post spacing and railing inset are fixed here, while the
    // height, the legs and the railings follow the schema.
    params.deckThickness = 500.0;
    params.legs = schemaBool(QStringLiteral("legs"), true);
    params.legSpacing = schemaFloat(QStringLiteral("legSpacing"), 12000.0);
    params.legDiameter = 483.0;
    params.railings = {schemaBool(QStringLiteral("railingFront"), false),
                       schemaBool(QStringLiteral("railingBack"), false),
                       schemaBool(QStringLiteral("railingLeft"), false),
                       schemaBool(QStringLiteral("railingRight"), false)};
    params.railingHeight = schemaFloat(QStringLiteral("railingHeight"), 11000.0);
    params.railingDiameter = 420.0;
    params.postSpacing = 15000.0;
    params.railingInset = 500.0;
    // "facade" only switches panels on; off, the older "skirted" decides.
    params.facade = schemaBool(QStringLiteral("facade"), false) || schemaBool(QStringLiteral("skirted"), false);
    params.facadeThickness = 180.0;
    return params;
}

QRectF EquipmentObject::localFootprint() const
{
    // Custom points keep their place relative to the origin, so this box, unlike those below, need
    // not be centred on it.
    const QList<QPointF> custom = footprintPolygonLocal();
    if (custom.size() >= 3)
        return boundingRect(custom);

    const QString type = equipmentTypeName();
    // A deck of 20000 by 10000 becomes the box from (-10000, -5000) to (10000, 5000).
    const auto centred = [](double w, double d) { return QRectF(-w / 2.0, -d / 2.0, w, d); };
    if (type == QLatin1String("Stage Deck"))
        return centred(schemaFloat(QStringLiteral("width"), 20000.0), schemaFloat(QStringLiteral("depth"), 10000.0));
    if (type == QLatin1String("Lighting Position (Pipe)"))
        return centred(schemaFloat(QStringLiteral("length"), 30000.0), schemaFloat(QStringLiteral("diameter"), 483.0));
    if (type == QLatin1String("Straight Truss"))
        return centred(schemaFloat(QStringLiteral("length"), 20000.0), schemaFloat(QStringLiteral("width"), 3000.0));
    if (type == QLatin1String("Lighting Device"))
        return QRectF(-1600.0, -2300.0, 3200.0, 4600.0);
    if (type == QLatin1String("Hoist"))
        return QRectF(-1250.0, -2250.0, 2500.0, 4500.0);
    // An unknown or missing type gets a small box, so the object still has bounds with an area.
    return QRectF(-100.0, -100.0, 200.0, 200.0);
}

QRectF EquipmentObject::worldBounds() const
{
    const PlanFrame frame(*this);
    QList<QPointF> mapped;
    mapped.reserve(4);
    // Corners are mapped first and bounded afterwards, because a turned footprint needs an upright
    // box around its turned corners.
    for (const QPointF &corner : corners(localFootprint()))
        mapped.append(frame.map(corner));
    return boundingRect(mapped);
}

QList<QPointF> EquipmentObject::keyVertices() const
{
    const PlanFrame frame(*this);
    QList<QPointF> out;
    out.reserve(5);
    out.append(frame.map(0.0, 0.0));
    // Unlike in worldBounds, the mapped corners are kept as they are, so they lie on the turned
    // footprint itself.
    for (const QPointF &corner : corners(localFootprint()))
        out.append(frame.map(corner));
    return out;
}

} // namespace VRO

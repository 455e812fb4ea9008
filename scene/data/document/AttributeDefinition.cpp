#include "scene/data/document/AttributeDefinition.h"

#include "scene/data/document/AttributeKinds.h"

#include <QJsonDocument>

#include <array>

namespace VRO {

namespace {

const std::array<QLatin1StringView, 7> kTypeNames = {
    QLatin1StringView("text"),   QLatin1StringView("int"),    QLatin1StringView("float"),
    QLatin1StringView("bool"),   QLatin1StringView("colour"), QLatin1StringView("vector"),
    QLatin1StringView("reference"),
};

const std::array<QLatin1StringView, 11> kQuantityNames = {
    QLatin1StringView("none"),      QLatin1StringView("length"),    QLatin1StringView("angle"),
    QLatin1StringView("weight"),    QLatin1StringView("power"),     QLatin1StringView("frequency"),
    QLatin1StringView("voltage"),   QLatin1StringView("current"),   QLatin1StringView("ratio"),
    QLatin1StringView("count"),     QLatin1StringView("temperature"),
};

// Qt 6 reads a text as a list of its characters; a text is no list here.
QVariantList asList(const QVariant &value)
{
    const int type = value.metaType().id();
    if (type == QMetaType::QString || type == QMetaType::QByteArray)
        return {};
    return value.toList();
}

void setTypeAndShapeFrom(AttributeDefinition &definition, const Attribute *attribute)
{
    if (!attribute)
        return;
    const QString kind = attribute->typeName();
    definition.type = attributeTypeForTypeName(kind);
    definition.shape = attributeShapeForTypeName(kind);
}

} // namespace

QString attributeTypeToString(AttributeType type)
{
    const int value = int(type);
    return (value >= 1 && value <= 6) ? QString(kTypeNames[size_t(value)]) : QStringLiteral("text");
}

AttributeType attributeTypeFromString(const QString &text)
{
    for (size_t i = 1; i < kTypeNames.size(); ++i)
        if (text == kTypeNames[i])
            return AttributeType(int(i));
    return AttributeType::Text;
}

QString attributeShapeToString(AttributeShape shape)
{
    switch (int(shape)) {
    case 1:
        return QStringLiteral("choice");
    case 2:
        return QStringLiteral("list");
    default:
        return QStringLiteral("single");
    }
}

AttributeShape attributeShapeFromString(const QString &text)
{
    if (text == QLatin1StringView("choice"))
        return AttributeShape::Choice;
    if (text == QLatin1StringView("list"))
        return AttributeShape::List;
    return AttributeShape::Single;
}

QString quantityKindToString(QuantityKind kind)
{
    const int value = int(kind);
    return (value >= 0 && value <= 10) ? QString(kQuantityNames[size_t(value)]) : QStringLiteral("none");
}

QuantityKind quantityKindFromString(const QString &text)
{
    for (size_t i = 1; i < kQuantityNames.size(); ++i)
        if (text == kQuantityNames[i])
            return QuantityKind(int(i));
    return QuantityKind::None;
}

QMap<QString, QVariant> AttributeDefinition::toMap() const
{
    QMap<QString, QVariant> map;
    map.insert(QStringLiteral("key"), key);
    if (!label.isEmpty())
        map.insert(QStringLiteral("label"), label);
    map.insert(QStringLiteral("type"), attributeTypeToString(type));
    if (int(shape) != 0)
        map.insert(QStringLiteral("shape"), attributeShapeToString(shape));
    if (int(quantity) != 0)
        map.insert(QStringLiteral("quantity"), quantityKindToString(quantity));
    if (!options.isEmpty())
        map.insert(QStringLiteral("options"), QVariant(options));
    if (!refCategory.isEmpty())
        map.insert(QStringLiteral("refCategory"), refCategory);
    if (defaultValue.isValid() && !defaultValue.isNull())
        map.insert(QStringLiteral("default"), defaultValue);
    if (!desc.isEmpty())
        map.insert(QStringLiteral("desc"), desc);
    if (!editorVisible)
        map.insert(QStringLiteral("editorVisible"), false);
    if (readOnly)
        map.insert(QStringLiteral("readOnly"), true);
    if (category)
        map.insert(QStringLiteral("category"), true);
    if (!children.empty())
        map.insert(QStringLiteral("children"), QVariant(toVariantList(children)));
    return map;
}

AttributeDefinition AttributeDefinition::fromMap(const QMap<QString, QVariant> &map)
{
    AttributeDefinition d;
    d.key = map.value(QStringLiteral("key")).toString();
    d.label = map.value(QStringLiteral("label")).toString();
    d.type = attributeTypeFromString(map.value(QStringLiteral("type")).toString());
    d.shape = attributeShapeFromString(map.value(QStringLiteral("shape")).toString());
    d.quantity = quantityKindFromString(map.value(QStringLiteral("quantity")).toString());
    d.options = asList(map.value(QStringLiteral("options")));
    d.refCategory = map.value(QStringLiteral("refCategory")).toString();
    d.defaultValue = map.value(QStringLiteral("default"));
    d.desc = map.value(QStringLiteral("desc")).toString();
    const auto visible = map.constFind(QStringLiteral("editorVisible"));
    d.editorVisible = visible == map.cend() ? true : visible->toBool();
    d.readOnly = map.value(QStringLiteral("readOnly")).toBool();
    d.category = map.value(QStringLiteral("category")).toBool();
    d.children = fromVariantList(asList(map.value(QStringLiteral("children"))));
    return d;
}

QList<QVariant> AttributeDefinition::toVariantList(const std::vector<AttributeDefinition> &definitions)
{
    QList<QVariant> list;
    list.reserve(qsizetype(definitions.size()));
    for (const AttributeDefinition &d : definitions)
        list.append(QVariant(d.toMap()));
    return list;
}

std::vector<AttributeDefinition> AttributeDefinition::fromVariantList(const QList<QVariant> &list)
{
    std::vector<AttributeDefinition> result;
    result.reserve(size_t(list.size()));
    for (const QVariant &element : list)
        result.push_back(fromMap(element.toMap()));
    return result;
}

QString AttributeDefinition::toJson(const std::vector<AttributeDefinition> &definitions)
{
    if (definitions.empty())
        return QString();
    return QString::fromUtf8(QJsonDocument::fromVariant(QVariant(toVariantList(definitions)))
                                 .toJson(QJsonDocument::Compact));
}

std::vector<AttributeDefinition> AttributeDefinition::fromJson(const QString &json)
{
    if (json.isEmpty())
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    if (!document.isArray())
        return {};
    return fromVariantList(document.toVariant().toList());
}

Attribute *makeAttribute(const AttributeDefinition &definition)
{
    if (!definition.children.empty())
        return nullptr;
    const bool list = definition.shape == AttributeShape::List;
    switch (definition.type) {
    case AttributeType::Text:
        return list ? static_cast<Attribute *>(new AttributeStringList) : new AttributeString;
    case AttributeType::Int:
    case AttributeType::Colour:
        return list ? static_cast<Attribute *>(new AttributeIntList) : new AttributeInt;
    case AttributeType::Float:
        return list ? static_cast<Attribute *>(new AttributeFloatList) : new AttributeFloat;
    case AttributeType::Bool:
        return list ? nullptr : new AttributeBool;
    case AttributeType::Vector:
        return list ? static_cast<Attribute *>(new AttributeVectorList) : new AttributeVector;
    case AttributeType::Reference:
        return list ? static_cast<Attribute *>(new AttributeLinkList) : new AttributeLink;
    }
    return nullptr;
}

AttributeType attributeTypeForTypeName(const QString &typeName)
{
    if (typeName == QLatin1StringView("AttributeInt") || typeName == QLatin1StringView("AttributeIntList"))
        return AttributeType::Int;
    if (typeName == QLatin1StringView("AttributeFloat") || typeName == QLatin1StringView("AttributeFloatList"))
        return AttributeType::Float;
    if (typeName == QLatin1StringView("AttributeBool"))
        return AttributeType::Bool;
    if (typeName == QLatin1StringView("AttributeVector") || typeName == QLatin1StringView("AttributeVectorList")
        || typeName == QLatin1StringView("AttributePlacement"))
        return AttributeType::Vector;
    if (typeName == QLatin1StringView("AttributeLink") || typeName == QLatin1StringView("AttributeLinkList"))
        return AttributeType::Reference;
    return AttributeType::Text;
}

AttributeShape attributeShapeForTypeName(const QString &typeName)
{
    return typeName.endsWith(QLatin1StringView("List")) ? AttributeShape::List : AttributeShape::Single;
}

void applyAttributeDefault(Attribute *attribute, const AttributeDefinition &definition)
{
    if (!attribute || !definition.defaultValue.isValid() || definition.defaultValue.isNull())
        return;
    attribute->fromVariant(definition.defaultValue);
}

int hintForDefinition(const AttributeDefinition &definition)
{
    if (definition.type == AttributeType::Colour)
        return EditorHint::Colour;
    if (definition.type == AttributeType::Text && definition.shape == AttributeShape::Choice
        && !definition.options.isEmpty())
        return EditorHint::Choice;
    if (definition.shape == AttributeShape::List)
        return EditorHint::Auto;
    if (definition.quantity == QuantityKind::Length)
        return EditorHint::Length;
    if (definition.quantity == QuantityKind::Angle)
        return EditorHint::Angle;
    return EditorHint::Auto;
}

AttributeDefinition describeAttribute(const Attribute *attribute, const QString &name, const QString &label)
{
    AttributeDefinition d;
    d.key = name;
    d.label = label.isEmpty() ? name : label;
    setTypeAndShapeFrom(d, attribute);
    return d;
}

AttributeDefinition attributeFromEditable(const EditableAttribute &row)
{
    AttributeDefinition d;
    d.key = row.label;
    d.label = row.label;
    setTypeAndShapeFrom(d, row.attribute);
    d.hint = row.hint;
    const auto intOptions = [](int count) {
        QList<QVariant> options;
        for (int i = 0; i < count; ++i)
            options.append(i);
        return options;
    };
    switch (row.hint) {
    case EditorHint::Colour:
        d.type = AttributeType::Colour;
        break;
    case EditorHint::Angle:
        d.type = AttributeType::Float;
        d.quantity = QuantityKind::Angle;
        break;
    case EditorHint::Length:
        d.type = AttributeType::Float;
        d.quantity = QuantityKind::Length;
        break;
    case EditorHint::MultilineText:
        d.type = AttributeType::Text;
        break;
    case EditorHint::FontFamily:
        d.type = AttributeType::Text;
        d.shape = AttributeShape::Choice;
        break;
    case EditorHint::HorizontalAlign:
        d.type = AttributeType::Int;
        d.shape = AttributeShape::Choice;
        d.options = intOptions(4);
        break;
    case EditorHint::VerticalAlign:
    case EditorHint::ListStyle:
        d.type = AttributeType::Int;
        d.shape = AttributeShape::Choice;
        d.options = intOptions(3);
        break;
    case EditorHint::Flag:
        d.type = AttributeType::Bool;
        break;
    case EditorHint::Scale:
        d.type = AttributeType::Float;
        d.quantity = QuantityKind::Ratio;
        break;
    default:
        break;
    }
    return d;
}

} // namespace VRO

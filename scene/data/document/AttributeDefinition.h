/*
 * Declares the plain records that describe dynamic attributes and the functions that carry them
 * between forms. An AttributeDefinition is the schema of one attribute or, through its children,
 * of a tree of them; it converts to and from variant maps, lists of these and JSON text, and
 * makeAttribute() takes it to a live Attribute. An EditableAttribute starts from an attribute that
 * exists and adds what a panel row needs, and attributeFromEditable() leads from such a row back
 * to a definition.
 */
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <vector>

namespace VRO {

class Attribute;

enum class AttributeType : int { Text = 0, Int = 1, Float = 2, Bool = 3, Colour = 4, Vector = 5, Reference = 6 };
enum class AttributeShape : int { Single = 0, Choice = 1, List = 2 };
enum class QuantityKind : int {
    None = 0,
    Length = 1,
    Angle = 2,
    Weight = 3,
    Power = 4,
    Frequency = 5,
    Voltage = 6,
    Current = 7,
    Ratio = 8,
    Count = 9,
    Temperature = 10,
};

// Which editor the attribute panels build for a row; stored as a plain int.
namespace EditorHint {
enum Value : int {
    Auto = 0,
    Colour = 1,
    Angle = 2,
    Rotation = 3,
    Length = 4,
    MultilineText = 5,
    FontFamily = 6,
    HorizontalAlign = 7,
    VerticalAlign = 8,
    ListStyle = 9,
    Flag = 10,
    Scale = 11,
    RenderDpi = 12,
    Unit = 13,
    Choice = 14,
};
} // namespace EditorHint

// The schema record of one dynamic attribute, or of a group of them.
struct AttributeDefinition
{
    QString key;
    QString label;
    AttributeType type = AttributeType::Text;
    AttributeShape shape = AttributeShape::Single;
    QuantityKind quantity = QuantityKind::None;
    QList<QVariant> options;
    QString refCategory;
    QVariant defaultValue;
    QString desc;
    // Nested by value, so copying a group copies its whole subtree; std::vector may be declared
    // here while its element type is still incomplete.
    std::vector<AttributeDefinition> children;
    bool editorVisible = true;
    bool readOnly = false;
    bool category = false;
    // The default 0 equals EditorHint::Auto.
    int hint = 0;

    QMap<QString, QVariant> toMap() const;
    static AttributeDefinition fromMap(const QMap<QString, QVariant> &map);
    static QList<QVariant> toVariantList(const std::vector<AttributeDefinition> &definitions);
    static std::vector<AttributeDefinition> fromVariantList(const QList<QVariant> &list);
    static QString toJson(const std::vector<AttributeDefinition> &definitions);
    static std::vector<AttributeDefinition> fromJson(const QString &json);
};

// One row of the object attributes panel.
struct EditableAttribute
{
    QString label;
    // The row does not delete this pointer, and copies of a row point at the same attribute.
    Attribute *attribute = nullptr;
    int hint = EditorHint::Auto;
    // Each of these four callbacks may be empty, and calling an empty std::function throws, so
    // test it before the call.
    std::function<void(double)> doubleSetter;
    std::function<bool(double)> valueAcceptable;
    std::function<QString(double)> valueWarning;
    std::function<void()> action;
    // Both bounds default to 0.0, which alone would look like a range holding only zero; this flag
    // tells the two cases apart.
    bool hasRange = false;
    double minimum = 0.0;
    double maximum = 0.0;
    QList<QVariant> choices;
};

QString attributeTypeToString(AttributeType type);
AttributeType attributeTypeFromString(const QString &text);
QString attributeShapeToString(AttributeShape shape);
AttributeShape attributeShapeFromString(const QString &text);
QString quantityKindToString(QuantityKind kind);
QuantityKind quantityKindFromString(const QString &text);

// A new attribute of the kind the definition calls for (caller owns), or null.
Attribute *makeAttribute(const AttributeDefinition &definition);
AttributeType attributeTypeForTypeName(const QString &typeName);
AttributeShape attributeShapeForTypeName(const QString &typeName);
void applyAttributeDefault(Attribute *attribute, const AttributeDefinition &definition);
int hintForDefinition(const AttributeDefinition &definition);
AttributeDefinition describeAttribute(const Attribute *attribute, const QString &name, const QString &label);
AttributeDefinition attributeFromEditable(const EditableAttribute &row);

} // namespace VRO

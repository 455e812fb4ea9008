/*
 * Checks attribute definitions, the descriptions from which attributes are made and edited. The
 * tests follow a definition through its text names, its map and JSON forms, the attribute made
 * from it and the editor hint derived from it, and back from a live attribute or an editor row to
 * a definition. Much of the weight lies on fallbacks: unknown names, numbers outside the enums and
 * entries of the wrong kind have to end in a default, an empty result or null. No document is
 * involved.
 */
#include "scene/data/document/AttributeDefinition.h"
#include "scene/data/document/AttributeKinds.h"

#include <gtest/gtest.h>

#include <memory>

using namespace VRO;

TEST(AttributeDefinition, StringTables)
{
    // Names are matched by exact case, so "Colour" is as unknown as an empty string, and both fall
    // back to Text.
    EXPECT_EQ(attributeTypeFromString(QStringLiteral("colour")), AttributeType::Colour);
    EXPECT_EQ(attributeTypeFromString(QStringLiteral("Colour")), AttributeType::Text);
    EXPECT_EQ(attributeTypeFromString(QString()), AttributeType::Text);
    // A number without a name is written as the fallback's name, so what is written can always be
    // read again.
    EXPECT_EQ(attributeTypeToString(AttributeType(9)), QStringLiteral("text"));
    EXPECT_EQ(attributeTypeToString(AttributeType::Reference), QStringLiteral("reference"));
    // Two of these reach Single only through the fallback: "Single" has the wrong case and "grid"
    // is no known shape.
    for (const char *s : {"single", "Single", "grid"})
        EXPECT_EQ(attributeShapeFromString(QString::fromLatin1(s)), AttributeShape::Single);
    EXPECT_EQ(attributeShapeFromString(QStringLiteral("list")), AttributeShape::List);
    EXPECT_EQ(attributeShapeToString(AttributeShape(5)), QStringLiteral("single"));
    EXPECT_EQ(quantityKindToString(QuantityKind(12)), QStringLiteral("none"));
    EXPECT_EQ(quantityKindFromString(QStringLiteral("temperature")), QuantityKind::Temperature);
    // A kind whose name was missing from the table would be written as "none" and come back as a
    // different kind, so the round trip finds gaps in either direction.
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(quantityKindFromString(quantityKindToString(QuantityKind(i))), QuantityKind(i));
}

TEST(AttributeDefinition, MapFormWritesOnlyNonDefaults)
{
    AttributeDefinition plain;
    plain.key = QStringLiteral("Weight");
    const QVariantMap map = plain.toMap();
    // The key and the type are written even though text is the default type; the other fields are
    // left out while they hold their defaults.
    EXPECT_EQ(map, (QVariantMap{{QStringLiteral("key"), QStringLiteral("Weight")}, {QStringLiteral("type"), QStringLiteral("text")}}));
    const AttributeDefinition back = AttributeDefinition::fromMap(map);
    EXPECT_EQ(back.key, plain.key);
    EXPECT_TRUE(back.editorVisible);
    EXPECT_FALSE(back.readOnly);
    EXPECT_FALSE(back.category);

    AttributeDefinition odd;
    // 5 and 12 have no names. They differ from the defaults, so the entries are written, but under
    // the fallback names "single" and "none".
    odd.shape = AttributeShape(5);
    odd.quantity = QuantityKind(12);
    odd.editorVisible = false;
    // Such a variant has a type and counts as valid, yet it is null. It must be left out of the
    // map like a default that was never set.
    odd.defaultValue = QVariant(QMetaType::fromType<int>(), nullptr); // null
    const QVariantMap m = odd.toMap();
    EXPECT_EQ(m.value(QStringLiteral("shape")), QVariant(QStringLiteral("single")));
    EXPECT_EQ(m.value(QStringLiteral("quantity")), QVariant(QStringLiteral("none")));
    EXPECT_EQ(m.value(QStringLiteral("editorVisible")), QVariant(false));
    EXPECT_FALSE(m.contains(QStringLiteral("default")));

    // Entries of the wrong kind: a text under "options" gives no options.
    const AttributeDefinition wrong = AttributeDefinition::fromMap(
        {{QStringLiteral("options"), QStringLiteral("abc")}, {QStringLiteral("children"), QStringLiteral("xy")},
         {QStringLiteral("editorVisible"), QStringLiteral("false")}});
    // The text "false" does count as a value for a flag: QVariant turns it into the bool false, so
    // the definition really is hidden.
    EXPECT_TRUE(wrong.options.isEmpty());
    EXPECT_TRUE(wrong.children.empty());
    EXPECT_FALSE(wrong.editorVisible);
}

TEST(AttributeDefinition, JsonRoundTripWithGroups)
{
    AttributeDefinition leaf;
    leaf.key = QStringLiteral("Beam");
    leaf.label = QStringLiteral("Beam angle");
    leaf.type = AttributeType::Float;
    leaf.quantity = QuantityKind::Angle;
    leaf.defaultValue = 12.5;
    leaf.readOnly = true;
    AttributeDefinition choice;
    choice.key = QStringLiteral("Mode");
    choice.shape = AttributeShape::Choice;
    choice.options = {QStringLiteral("a"), QStringLiteral("b")};
    AttributeDefinition group;
    group.key = QStringLiteral("Optics");
    group.category = true;
    group.children = {leaf, choice};

    const QString json = AttributeDefinition::toJson({group});
    // The JSON is compact, on a single line.
    EXPECT_FALSE(json.contains(QLatin1Char('\n')));
    const auto back = AttributeDefinition::fromJson(json);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back[0].category);
    // Fatal, because the children are indexed below.
    ASSERT_EQ(back[0].children.size(), 2u);
    const AttributeDefinition &l = back[0].children[0];
    EXPECT_EQ(l.label, leaf.label);
    EXPECT_EQ(l.type, AttributeType::Float);
    EXPECT_EQ(l.quantity, QuantityKind::Angle);
    EXPECT_EQ(l.defaultValue.toDouble(), 12.5);
    EXPECT_TRUE(l.readOnly);
    EXPECT_EQ(back[0].children[1].options, choice.options);
    // Writing the result again must give the same text, which also covers the fields not compared
    // one by one above.
    EXPECT_EQ(AttributeDefinition::toJson(back), json);

    // No definitions give an empty string, not an empty JSON array. Reading accepts both, and
    // answers an object or broken text with an empty list as well.
    EXPECT_EQ(AttributeDefinition::toJson({}), QString());
    for (const char *text : {"", "[]", "{}", "not json"})
        EXPECT_TRUE(AttributeDefinition::fromJson(QString::fromLatin1(text)).empty()) << text;
    // Elements that are not maps give all-default definitions.
    const auto odd = AttributeDefinition::fromVariantList({QVariant(3)});
    // The element is kept as a default definition, not dropped, so the result is as long as the
    // list that was passed in.
    ASSERT_EQ(odd.size(), 1u);
    EXPECT_TRUE(odd[0].key.isEmpty());
}

TEST(AttributeDefinition, MakeAttributeByTypeAndShape)
{
    struct Case { AttributeType type; AttributeShape shape; const char *kind; };
    // A colour is stored as an int. Choice makes the same kind as Single, since it limits the
    // values and not the storage. A list of bools and the unnamed type 9 have no kind, so null is
    // expected.
    const Case cases[] = {
        {AttributeType::Text, AttributeShape::Single, "AttributeString"},
        {AttributeType::Text, AttributeShape::List, "AttributeStringList"},
        {AttributeType::Colour, AttributeShape::Single, "AttributeInt"},
        {AttributeType::Colour, AttributeShape::List, "AttributeIntList"},
        {AttributeType::Float, AttributeShape::Choice, "AttributeFloat"},
        {AttributeType::Bool, AttributeShape::Single, "AttributeBool"},
        {AttributeType::Bool, AttributeShape::List, nullptr},
        {AttributeType::Vector, AttributeShape::Choice, "AttributeVector"},
        {AttributeType::Reference, AttributeShape::Single, "AttributeLink"},
        {AttributeType::Reference, AttributeShape::List, "AttributeLinkList"},
        {AttributeType(9), AttributeShape::Single, nullptr},
    };
    for (const Case &c : cases) {
        AttributeDefinition d;
        d.type = c.type;
        d.shape = c.shape;
        // The caller owns the new attribute, hence the unique_ptr.
        std::unique_ptr<Attribute> a(makeAttribute(d));
        if (!c.kind) {
            EXPECT_EQ(a, nullptr);
            // Without this the checks below would read through the null pointer.
            continue;
        }
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->typeName(), QString::fromLatin1(c.kind));
    }
    AttributeDefinition group;
    // One child is enough to make this a group. The category flag is not set and the type is still
    // the default, which would otherwise give a string attribute.
    group.children.resize(1);
    EXPECT_EQ(makeAttribute(group), nullptr);

    AttributeDefinition withDefault;
    withDefault.type = AttributeType::Int;
    std::unique_ptr<Attribute> a(makeAttribute(withDefault));
    applyAttributeDefault(a.get(), withDefault); // invalid default: untouched
    EXPECT_EQ(a->toVariant(), QVariant(0));
    // The default is converted to the attribute's own kind, so the text "8" arrives as the number
    // 8.
    withDefault.defaultValue = QStringLiteral("8");
    applyAttributeDefault(a.get(), withDefault);
    EXPECT_EQ(a->toVariant(), QVariant(8));
}

TEST(AttributeDefinition, KindNamesAndHints)
{
    // A placement counts as a vector, and a name that is not known falls back to Text, as in the
    // string tables.
    EXPECT_EQ(attributeTypeForTypeName(QStringLiteral("AttributePlacement")), AttributeType::Vector);
    EXPECT_EQ(attributeTypeForTypeName(QStringLiteral("Whatever")), AttributeType::Text);
    EXPECT_EQ(attributeShapeForTypeName(QStringLiteral("AttributeIntList")), AttributeShape::List);
    EXPECT_EQ(attributeShapeForTypeName(QStringLiteral("AttributeInt")), AttributeShape::Single);

    struct Case { AttributeType type; AttributeShape shape; QuantityKind quantity; int options; int hint; };
    // Colour gives its hint even for a list, whereas Length needs a single value. Ratio has no
    // editor of its own and stays Auto. The Choice hint needs both a text type and at least one
    // option: a text choice without options and an int choice with two options both end as Auto.
    const Case cases[] = {
        {AttributeType::Colour, AttributeShape::List, QuantityKind::None, 0, EditorHint::Colour},
        {AttributeType::Float, AttributeShape::List, QuantityKind::Length, 0, EditorHint::Auto},
        {AttributeType::Float, AttributeShape::Single, QuantityKind::Ratio, 0, EditorHint::Auto},
        {AttributeType::Float, AttributeShape::Single, QuantityKind::Length, 0, EditorHint::Length},
        {AttributeType::Float, AttributeShape::Single, QuantityKind::Angle, 0, EditorHint::Angle},
        {AttributeType::Text, AttributeShape::Choice, QuantityKind::None, 2, EditorHint::Choice},
        {AttributeType::Text, AttributeShape::Choice, QuantityKind::None, 0, EditorHint::Auto},
        {AttributeType::Int, AttributeShape::Choice, QuantityKind::None, 2, EditorHint::Auto},
    };
    for (const Case &c : cases) {
        AttributeDefinition d;
        d.type = c.type;
        d.shape = c.shape;
        d.quantity = c.quantity;
        for (int i = 0; i < c.options; ++i)
            d.options.append(i);
        // Only the number of options matters here, so the loop above fills in plain integers.
        EXPECT_EQ(hintForDefinition(d), c.hint);
    }
}

TEST(AttributeDefinition, DescribeAndFromEditable)
{
    AttributeInt align;
    AttributeFloat dpi;
    // With an empty label the key is shown instead.
    const AttributeDefinition described = describeAttribute(&dpi, QStringLiteral("Dpi"), QString());
    EXPECT_EQ(described.label, QStringLiteral("Dpi"));
    EXPECT_EQ(described.type, AttributeType::Float);

    EditableAttribute row;
    row.label = QStringLiteral("Align");
    row.attribute = &align;
    row.hint = EditorHint::HorizontalAlign;
    // These choices must not reach the definition: the alignment hint brings its own four options,
    // 0 to 3, and turns the int into a Choice.
    row.choices = {QStringLiteral("ignored")};
    const AttributeDefinition h = attributeFromEditable(row);
    // The row has no key field set here, so its label serves as the key.
    EXPECT_EQ(h.key, QStringLiteral("Align"));
    EXPECT_EQ(h.type, AttributeType::Int);
    EXPECT_EQ(h.shape, AttributeShape::Choice);
    EXPECT_EQ(h.options, (QList<QVariant>{0, 1, 2, 3}));
    EXPECT_EQ(h.hint, int(EditorHint::HorizontalAlign));

    row.attribute = &dpi;
    row.hint = EditorHint::RenderDpi;
    const AttributeDefinition d = attributeFromEditable(row);
    EXPECT_EQ(d.type, AttributeType::Float);
    EXPECT_EQ(d.shape, AttributeShape::Single);
    EXPECT_EQ(d.hint, int(EditorHint::RenderDpi));
    // The row still carries the choices set above, and this hint does not pass them on either.
    EXPECT_TRUE(d.options.isEmpty());

    // The hint outweighs the attribute's kind: align is an int attribute, yet a length is
    // described as a Float with the Length quantity, so that fractions can be entered.
    row.hint = EditorHint::Length;
    row.attribute = &align;
    EXPECT_EQ(attributeFromEditable(row).quantity, QuantityKind::Length);
    EXPECT_EQ(attributeFromEditable(row).type, AttributeType::Float);
}

/*
 * Exercises the life of an object's attributes: the built-in ones, those created from a schema,
 * and their way through a stored map and back. applySchema creates the dynamic attributes and
 * keeps the schema as text under InstanceSchema; materializeDynamicAttributes recreates them from
 * that text, and attributesFromVariantMap then fills in the values. Several tests keep objects
 * with equal schemas alive together, since these share text, parse and lookup index but must never
 * share attributes. The rest cover transactions, links to removed objects, the modification stamp
 * and the touched flag.
 */
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/SharedSchemas.h"
#include "scene/data/document/Transaction.h"

#include "DocumentTestObjects.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>
#include <memory>
#include <vector>

using namespace VRO;

namespace {

// Without a third argument the default value is an invalid QVariant, which means that the
// definition has none.
AttributeDefinition def(const QString &key, AttributeType type, const QVariant &defaultValue = QVariant())
{
    AttributeDefinition d;
    d.key = key;
    d.type = type;
    d.defaultValue = defaultValue;
    return d;
}

} // namespace

TEST(DocumentObject, NewObjectBuiltIns)
{
    TestObject obj;
    EXPECT_FALSE(obj.id().isNull());
    EXPECT_NE(obj.id(), TestObject().id());
    // Guards the three indexed reads below. The built-in attributes come first and in this order.
    ASSERT_GE(obj.attributes().size(), 3u);
    EXPECT_EQ(obj.attributes()[0]->name(), QStringLiteral("Label"));
    EXPECT_EQ(obj.attributes()[1]->name(), QStringLiteral("SortKey"));
    EXPECT_EQ(obj.attributes()[2]->name(), QStringLiteral("ModifiedAt"));
    const QVariantMap map = obj.attributesToPersistentMap();
    EXPECT_EQ(map.value(QStringLiteral("Label")), QVariant(QString()));
    EXPECT_EQ(map.value(QStringLiteral("ModifiedAt")), QVariant(0.0));
    // This entry appears once a schema has been applied, even an empty one, as the next test
    // shows.
    EXPECT_FALSE(map.contains(QStringLiteral("InstanceSchema")));
    EXPECT_EQ(obj.document(), nullptr);
    EXPECT_TRUE(qobject_cast<DocumentObject *>(&obj));
    // The base class may lie at another address within the object, so the lookup by name has to
    // return the adjusted pointer that static_cast gives.
    EXPECT_EQ(obj.qt_metacast("VRO::AttributeContainer"), static_cast<AttributeContainer *>(&obj));
}

TEST(DocumentObject, EmptySchemaRegistersInstanceSchemaOnly)
{
    TestObject obj;
    const size_t before = obj.attributes().size();
    obj.applySchema({});
    EXPECT_EQ(obj.attributes().size(), before + 1);
    const QVariantMap map = obj.attributesToPersistentMap();
    EXPECT_EQ(map.value(QStringLiteral("InstanceSchema")), QVariant(QString()));

    // The way back is not symmetrical: an empty stored text creates nothing, not even the
    // InstanceSchema attribute that applySchema({}) had added.
    TestObject rebuilt;
    rebuilt.materializeDynamicAttributes(map);
    EXPECT_EQ(rebuilt.attributeByName(QStringLiteral("InstanceSchema")), nullptr);
    EXPECT_TRUE(rebuilt.dynamicAttributes().empty());
}

// Objects of one type share their stored schema text; schemas that differ in
// any way, even one the stored text barely shows, keep texts of their own.
TEST(DocumentObject, StoredSchemaTextFollowsEachSchema)
{
    // Builds the same two-part schema each time and passes the nested "mode" definition to the
    // callback. The change therefore sits inside a group, where comparing just the top level would
    // miss it.
    const auto schemaWith = [](const std::function<void(AttributeDefinition &)> &change) {
        AttributeDefinition mode = def(QStringLiteral("mode"), AttributeType::Text, QStringLiteral("Standard"));
        mode.shape = AttributeShape::Choice;
        mode.options = {QStringLiteral("Standard"), QStringLiteral("Extended")};
        AttributeDefinition group;
        group.key = QStringLiteral("dmx");
        group.category = true;
        group.children = {mode, def(QStringLiteral("footprint"), AttributeType::Int, 1)};
        std::vector<AttributeDefinition> schema{def(QStringLiteral("Watts"), AttributeType::Float, 575.0), group};
        change(schema[1].children[0]);
        return schema;
    };
    struct Row
    {
        const char *name;
        std::function<void(AttributeDefinition &)> change;
    };
    // Several cases differ in type but hardly in value, such as true against 1. If these were
    // taken as equal, the second object would store the first one's text and read back a different
    // default.
    const Row rows[] = {
        {"same", [](AttributeDefinition &) {}},
        {"other mode names", [](AttributeDefinition &d) { d.options = {QStringLiteral("Basic")}; }},
        {"one more mode", [](AttributeDefinition &d) { d.options.append(QStringLiteral("Basic")); }},
        {"modes in another order", [](AttributeDefinition &d) { std::swap(d.options[0], d.options[1]); }},
        {"option as a number", [](AttributeDefinition &d) { d.options[1] = 1; }},
        {"default true, not 1", [](AttributeDefinition &d) { d.defaultValue = true; }},
        {"default 1, not true", [](AttributeDefinition &d) { d.defaultValue = 1; }},
        {"default 0.5, not 1", [](AttributeDefinition &d) { d.defaultValue = 0.5; }},
        {"label", [](AttributeDefinition &d) { d.label = QStringLiteral("DMX mode"); }},
        {"description", [](AttributeDefinition &d) { d.desc = QStringLiteral("Chosen mode"); }},
        {"read only", [](AttributeDefinition &d) { d.readOnly = true; }},
        {"hidden", [](AttributeDefinition &d) { d.editorVisible = false; }},
        {"nested list option", [](AttributeDefinition &d) { d.options[1] = QVariantList{1, 2}; }},
        {"nested list option, other values", [](AttributeDefinition &d) { d.options[1] = QVariantList{1, 3}; }},
    };
    const auto storedText = [](const DocumentObject &o) {
        return o.attributesToPersistentMap().value(QStringLiteral("InstanceSchema")).toString();
    };
    const std::vector<AttributeDefinition> base = schemaWith([](AttributeDefinition &) {});
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<AttributeDefinition> changed = schemaWith(row.change);
        // All three stay alive together, so sharing can take place. The third applies the base
        // schema again after the changed one and must get the base text back.
        TestObject first, second, third;
        first.applySchema(base);
        second.applySchema(changed);
        third.applySchema(base);
        EXPECT_EQ(storedText(first), AttributeDefinition::toJson(base));
        EXPECT_EQ(storedText(second), AttributeDefinition::toJson(changed));
        EXPECT_EQ(storedText(third), storedText(first));
        // The conversion to std::string compares the characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(storedText(second) == storedText(first), std::string(row.name) == "same");
    }
}

TEST(DocumentObject, SchemaGroupsDuplicatesAndBuiltInNames)
{
    AttributeDefinition group;
    group.key = QStringLiteral("Electrical");
    group.children = {def(QStringLiteral("Watts"), AttributeType::Float, 575.0),
                      def(QStringLiteral("Volts"), AttributeType::Int, 230)};
    TestObject obj;
    // Set before the schema is applied, to show that the schema's "Label" entry with its default
    // doesn't overwrite the built-in attribute.
    obj.setLabel(QStringLiteral("kept"));
    // The first "Gel" wins and the second creates no attribute. The group creates none of its own
    // either, but its children do.
    obj.applySchema({group, def(QStringLiteral("Label"), AttributeType::Text, QStringLiteral("default")),
                     def(QStringLiteral("Gel"), AttributeType::Text, QStringLiteral("L201")),
                     def(QStringLiteral("Gel"), AttributeType::Text, QStringLiteral("second")),
                     def(QStringLiteral("Flags"), AttributeType::Bool)});
    ASSERT_EQ(obj.dynamicAttributes().size(), 4u); // Watts, Volts, Gel, Flags
    EXPECT_EQ(obj.attributeByName(QStringLiteral("Electrical")), nullptr);
    EXPECT_EQ(obj.attributeByName(QStringLiteral("Watts"))->toVariant(), QVariant(575.0));
    EXPECT_EQ(obj.attributeByName(QStringLiteral("Gel"))->toVariant(), QVariant(QStringLiteral("L201")));
    EXPECT_EQ(obj.label(), QStringLiteral("kept"));
    // The schema is kept as given, with the group, the "Label" entry and both "Gel" entries,
    // although just four attributes came from it.
    EXPECT_EQ(obj.schema().size(), 5u);

    const QList<EditableAttribute> rows = obj.dynamicEditableAttributes();
    // No row for the group; the "Label" row edits the built-in attribute.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].attribute, obj.attributeByName(QStringLiteral("Label")));
    EXPECT_EQ(rows[0].label, QStringLiteral("Label"));
    EXPECT_EQ(obj.panelAttributes().size(), 4);

    const auto descriptions = obj.attributeDescriptions();
    ASSERT_EQ(descriptions.size(), 5u);
    EXPECT_EQ(descriptions[0].children.size(), 2u);
}

// A schema grows an object past the index its class shares; objects of the
// same final layout then share one again. Each must still find its own
// attributes, and what it gains afterwards, whichever way it grew.
TEST(DocumentObject, SchemaGrownObjectsFindTheirOwnAttributes)
{
    std::vector<AttributeDefinition> schema;
    // Each field's default is its own index, so a lookup that lands on a neighbour shows up as a
    // wrong number.
    for (int i = 0; i < 24; ++i)
        schema.push_back(def(QStringLiteral("Field%1").arg(i), AttributeType::Int, i));
    std::vector<AttributeDefinition> other = schema;
    // Has the same names but another layout, with Field23 first and Field0 last. An index shared
    // by names alone would return the wrong attributes here.
    std::swap(other.front(), other.back());
    struct Grown
    {
        const char *label;
        std::function<void(TestObject &)> grow;
    };
    const std::vector<Grown> cases{
        {"applied", [&](TestObject &o) { o.applySchema(schema); }},
        {"applied again on another", [&](TestObject &o) { o.applySchema(schema); }},
        {"another order", [&](TestObject &o) { o.applySchema(other); }},
        {"read back", [&](TestObject &o) {
             // The source is destroyed when the lambda returns, so the grown object must not
             // depend on anything it owned.
             TestObject source;
             source.applySchema(schema);
             o.materializeDynamicAttributes(source.attributesToVariantMap());
         }},
        {"copied", [&](TestObject &o) {
             TestObject source;
             source.applySchema(schema);
             o.copyDynamicAttributesFrom(source);
         }},
    };
    // Held by pointer and kept until the end, so that all the objects exist while their lookup
    // index may be shared.
    std::vector<std::unique_ptr<TestObject>> objects;
    for (const Grown &grown : cases) {
        objects.push_back(std::make_unique<TestObject>());
        // Looks up an attribute before growing, so the index from before the growth has been in
        // use and must not answer for the new layout.
        ASSERT_EQ(objects.back()->attributeByName(QStringLiteral("Number")), &objects.back()->number);
        grown.grow(*objects.back());
    }
    // Runs after all objects have grown, so that an object whose index was spoiled by a later one
    // is noticed.
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(cases[c].label);
        TestObject &o = *objects[c];
        ASSERT_EQ(o.dynamicAttributes().size(), schema.size());
        for (const Attribute *attribute : o.dynamicAttributes())
            EXPECT_EQ(o.attributeByName(attribute->name()), attribute) << attribute->name().toStdString();
        EXPECT_EQ(o.attributeByName(QStringLiteral("Number")), &o.number);
        EXPECT_EQ(o.attributeByName(QStringLiteral("Missing")), nullptr);
        if (c != 2) {
            // Field7 has the default 7 after applySchema. Reading back and copying create the
            // attributes without the schema's defaults, so cases 3 and 4 hold 0 until values are
            // loaded.
            EXPECT_EQ(o.attributeByName(QStringLiteral("Field7"))->toVariant(), QVariant(c >= 3 ? 0 : 7));
        }
        // One object gains an attribute while others may share its index. The following objects
        // must still pass the same checks.
        const Attribute *later = o.addDynamicAttribute(def(QStringLiteral("Later"), AttributeType::Text));
        ASSERT_NE(later, nullptr);
        EXPECT_EQ(o.attributeByName(QStringLiteral("Later")), later);
        // Holds for the swapped order as well, since just the first and last fields changed
        // places.
        EXPECT_EQ(o.attributeByName(QStringLiteral("Field12")), o.dynamicAttributes()[12]);
    }
    EXPECT_EQ(objects[2]->attributeByName(QStringLiteral("Field23")), objects[2]->dynamicAttributes().front());
}

TEST(DocumentObject, RebuildFromMapUsesStoredValues)
{
    TestObject source;
    source.applySchema({def(QStringLiteral("Watts"), AttributeType::Float, 575.0)});
    // Differs from the default of 575, so the rebuilt object can get 1000 from the stored value
    // alone.
    source.attributeByName(QStringLiteral("Watts"))->fromVariant(1000.0);
    source.number.fromVariant(3);
    const QVariantMap map = source.attributesToVariantMap();

    TestObject rebuilt;
    // Has to precede loading the values, because a stored "Watts" needs an attribute to go into.
    rebuilt.materializeDynamicAttributes(map);
    rebuilt.attributesFromVariantMap(map);
    ASSERT_NE(rebuilt.attributeByName(QStringLiteral("Watts")), nullptr);
    EXPECT_EQ(rebuilt.attributeByName(QStringLiteral("Watts"))->toVariant(), QVariant(1000.0));
    EXPECT_EQ(rebuilt.number.value(), 3);
    EXPECT_EQ(rebuilt.attributesToVariantMap(), map);

    TestObject broken;
    broken.materializeDynamicAttributes({{QStringLiteral("InstanceSchema"), QStringLiteral("[{oops")}});
    EXPECT_TRUE(broken.dynamicAttributes().empty());
}

// Objects read with the same stored schema share one parse of it, and the
// parse goes with the last of them; each still gets attributes of its own.
TEST(DocumentObject, ObjectsStoringOneSchemaShareItsParse)
{
    TestObject source;
    source.applySchema({def(QStringLiteral("Lumens"), AttributeType::Float, 12000.0),
                        def(QStringLiteral("Lamp"), AttributeType::Text)});
    const QVariantMap map = source.attributesToVariantMap();
    // The count spans the whole process, so the checks below compare with this starting value and
    // not with zero.
    const int liveBefore = SharedSchemas::liveCount();
    {
        auto a = std::make_unique<TestObject>();
        auto b = std::make_unique<TestObject>();
        a->materializeDynamicAttributes(map);
        b->materializeDynamicAttributes(map);
        ASSERT_EQ(a->schema().size(), 2u);
        // Equal addresses prove that there is one parse and not two equal ones.
        EXPECT_EQ(&a->schema(), &b->schema());
        EXPECT_EQ(SharedSchemas::liveCount(), liveBefore + 1);
        ASSERT_NE(a->attributeByName(QStringLiteral("Lumens")), nullptr);
        EXPECT_NE(a->attributeByName(QStringLiteral("Lumens")), b->attributeByName(QStringLiteral("Lumens")));
        // Changing a's value must leave b's as it was: the definitions are shared, the attributes
        // are not.
        a->attributeByName(QStringLiteral("Lumens"))->fromVariant(9000.0);
        EXPECT_NE(a->attributeByName(QStringLiteral("Lumens"))->toVariant(), b->attributeByName(QStringLiteral("Lumens"))->toVariant());

        TestObject other;
        other.materializeDynamicAttributes({{QStringLiteral("InstanceSchema"),
                                             QStringLiteral(R"([{"key":"Lumens","type":"int"}])")}});
        ASSERT_EQ(other.schema().size(), 1u);
        EXPECT_NE(&other.schema(), &a->schema());
        EXPECT_EQ(other.schema().front().type, AttributeType::Int);
        // a still uses the shared parse after b is gone. With the one held by other, that makes
        // two above the starting value.
        b.reset();
        EXPECT_EQ(SharedSchemas::liveCount(), liveBefore + 2);
    }
    EXPECT_EQ(SharedSchemas::liveCount(), liveBefore);

    // Damaged and hostile stored schemas give no attributes, read first or
    // from the parse the first reading left.
    const QString cases[] = {
        QStringLiteral("[{oops"),
        QStringLiteral("{\"key\":\"Lumens\"}"),
        QStringLiteral("[1, \"two\", null, []]"),
        QStringLiteral("[{\"key\":\"\"}]"),
        QStringLiteral("[{\"key\":\"Lumens\",\"type\":\"float\"}"),
        QString(2048, QLatin1Char('[')),
        QStringLiteral("[{\"key\":{\"key\":\"Lumens\"}}]"),
    };
    for (const QString &text : cases) {
        SCOPED_TRACE(text.left(40).toStdString());
        TestObject broken;
        broken.materializeDynamicAttributes({{QStringLiteral("InstanceSchema"), text}});
        EXPECT_TRUE(broken.dynamicAttributes().empty());
        // broken is still alive here, so this reading can meet the result that the first one left.
        TestObject again;
        again.materializeDynamicAttributes({{QStringLiteral("InstanceSchema"), text}});
        EXPECT_TRUE(again.dynamicAttributes().empty());
    }
}

TEST(DocumentObject, ApplySchemaInDocumentRecordsInstanceSchemaOnly)
{
    Document doc;
    auto *obj = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    SignalCounter changed(obj, &DocumentObject::objectChanged);
    doc.openTransaction(QStringLiteral("Schema"));
    obj->applySchema({def(QStringLiteral("Watts"), AttributeType::Float, 575.0)});
    // The new Watts attribute gets no snapshot of its own; the change to InstanceSchema is the one
    // entry for the whole schema.
    ASSERT_EQ(doc.activeTransaction()->snapshots().size(), 1u);
    EXPECT_EQ(doc.activeTransaction()->snapshots()[0].propertyName, QStringLiteral("InstanceSchema"));
    EXPECT_EQ(changed.count(), 1);
}

TEST(DocumentObject, ReferencedObjectRemovedClearsDynamicLinks)
{
    AttributeDefinition ref = def(QStringLiteral("Host"), AttributeType::Reference);
    AttributeDefinition refs = def(QStringLiteral("Hosts"), AttributeType::Reference);
    // The list shape yields an AttributeLinkList instead of an AttributeLink, which the two
    // static_casts below rely on.
    refs.shape = AttributeShape::List;
    Document doc;
    auto *holder = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    auto *gone = doc.addObject(std::make_unique<TestObject>());
    auto *stays = doc.addObject(std::make_unique<TestObject>());
    holder->applySchema({ref, refs});
    auto *link = static_cast<AttributeLink *>(holder->attributeByName(QStringLiteral("Host")));
    auto *list = static_cast<AttributeLinkList *>(holder->attributeByName(QStringLiteral("Hosts")));
    link->setLink(gone);
    list->addLink(gone);
    list->addLink(stays);

    // Null must be ignored; the links set above are still there for the next call to clear.
    holder->onReferencedObjectRemoved(nullptr);
    // Called directly while the object is still in the document, so the clearing below is due to
    // this call and not to a removal.
    holder->onReferencedObjectRemoved(gone);
    EXPECT_EQ(link->linkedObject(), nullptr);
    // The stored identifier must go as well as the pointer, or the link would still name the
    // removed object.
    EXPECT_TRUE(link->linkedId().isNull());
    EXPECT_EQ(list->linkedIds(), std::vector<UniqueId>{stays->id()});
}

TEST(DocumentObject, StampModifiedIsSilent)
{
    Document doc;
    auto *obj = static_cast<TestObject *>(doc.addObject(std::make_unique<TestObject>()));
    // With a transaction open, a recorded change would leave a snapshot, so the empty transaction
    // below means something.
    doc.openTransaction(QStringLiteral("Stamp"));
    SignalCounter changed(obj, &DocumentObject::objectChanged);
    // The exact stamp can't be predicted, so clock readings from before and after the call enclose
    // it.
    const double before = double(QDateTime::currentMSecsSinceEpoch());
    obj->stampModified();
    EXPECT_GE(obj->modifiedAt(), before);
    EXPECT_LE(obj->modifiedAt(), double(QDateTime::currentMSecsSinceEpoch()));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(doc.activeTransaction()->isEmpty());
    // Even the attribute's own change time stays at zero, so stamping does not count as an edit of
    // ModifiedAt.
    EXPECT_EQ(obj->attributeByName(QStringLiteral("ModifiedAt"))->modifiedTime(), 0u);
}

// The flag stays set until purgeTouched clears it, and a new object starts without it.
TEST(DocumentObject, TouchedMarker)
{
    TestObject obj;
    EXPECT_FALSE(obj.isTouched());
    obj.touch();
    EXPECT_TRUE(obj.isTouched());
    obj.purgeTouched();
    EXPECT_FALSE(obj.isTouched());
}

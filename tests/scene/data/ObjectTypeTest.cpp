/*
 * Exercises ObjectType: its defaults, the values it derives by walking up its parents, the sorted
 * hierarchy, the attribute schema kept as JSON text, and the parent link when the parent is
 * removed. Most types are placed in the fixture's document by a helper that writes the parent link
 * directly, which also lets a test build odd states such as a parent cycle or a parent that is not
 * a type. Depth, display path and visibility all follow from that link, so a changed link shows up
 * in them at once. Changes that are to be undone run inside a transaction, and one undo takes back
 * the whole step.
 */
#include "scene/data/organisation/ObjectType.h"

#include "SceneObjectFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace VRO;

namespace {

class ObjectTypeTest : public VRO::testing::SceneFixture
{
protected:
    // Adds a type and sets its link directly instead of going through the document's addObjectType
    // calls. With a null parent the link stays unset and the type is top-level.
    ObjectType *type(const QString &name, ObjectType *parent = nullptr, double visibility = 1.0, int stackOrder = 0)
    {
        auto *added = add<ObjectType>();
        added->setName(name);
        added->setVisibility(visibility);
        added->setStackOrder(stackOrder);
        if (parent)
            added->parentLink().setLink(parent);
        return added;
    }

    // Compares order by name, so that a mismatch prints readable text instead of pointers.
    static QStringList names(const std::vector<ObjectType *> &types)
    {
        QStringList result;
        for (const ObjectType *t : types)
            result << t->name();
        return result;
    }
};

// Builds a definition without children; a caller that wants a group fills them in afterwards.
AttributeDefinition definition(const QString &key, AttributeType kind)
{
    AttributeDefinition d;
    d.key = key;
    d.label = key.toUpper();
    d.type = kind;
    return d;
}

} // namespace

TEST_F(ObjectTypeTest, NewTypeHasItsDefaultsAndAttributeOrder)
{
    // Built on the stack and never added to a document, so the ancestry queries below must also
    // answer for a type that stands alone.
    ObjectType fresh;
    EXPECT_EQ(fresh.typeName(), "ObjectType");
    EXPECT_EQ(fresh.visibility(), 1.0);
    EXPECT_EQ(fresh.stackOrder(), 0);
    EXPECT_EQ(fresh.strokeColour(), int(0xFF000000u));
    // Colours are ARGB bits in a signed int: -1 is 0xFFFFFFFF, opaque white, and the stroke
    // default above is opaque black.
    EXPECT_EQ(fresh.fillColour(), -1);
    EXPECT_TRUE(fresh.attributeDefinitions().empty());
    EXPECT_EQ(fresh.parentType(), nullptr);
    EXPECT_EQ(fresh.depth(), 0);
    EXPECT_EQ(fresh.ancestorVisibility(), 1.0);
    EXPECT_TRUE(fresh.childTypes().empty());
    fresh.setName("Spot");
    EXPECT_EQ(fresh.displayPath(), "Spot");

    // The end of the attribute list, in order; whatever precedes it is left unchecked.
    // "StrokeColor" and "StrokeColour" are two separate attributes, as are "FillColor" and
    // "FillColour", so neither spelling may be changed to match the other.
    const char *tail[] = {"StrokeColor", "StrokeWidth", "StrokeStyle", "StrokeInherited", "UseClassStrokeColor",
                          "FillColor", "FillOpacity", "UseClassFillColor", "FillType", "FillTextureId",
                          "FillTextureFit", "FillGradient", "FillFilter", "FillClip", "IsClosed",
                          "Name", "Description", "Visibility", "StackOrder", "Parent",
                          "StrokeColour", "FillColour", "AttributeSchema"};
    const auto &attributes = fresh.attributes();
    // Guards the unsigned subtraction below, which would wrap round if there were fewer attributes
    // than names.
    ASSERT_GE(attributes.size(), std::size(tail));
    const size_t first = attributes.size() - std::size(tail);
    for (size_t i = 0; i < std::size(tail); ++i)
        EXPECT_EQ(attributes[first + i]->name(), QString::fromLatin1(tail[i]));
}

TEST_F(ObjectTypeTest, VisibilityIsTheMinimumAlongTheAncestryCappedAtOne)
{
    // The ancestors' value leaves out the type's own. For {0.8, 0.5} the type gives min(1, 0.8,
    // 0.5) = 0.5 while its ancestors give min(1, 0.8) = 0.8. For {2.0} there are no ancestors,
    // which counts as 1.0, and the type's own 2.0 is capped to 1.0.
    struct Case
    {
        std::vector<double> chain; // top-level first, the type last
        double effective;
        double ancestors;
    } cases[] = {
        {{0.8, 0.5}, 0.5, 0.8},
        {{0.0, 1.0}, 0.0, 0.0},
        {{2.0}, 1.0, 1.0},
        {{3.0, 2.0}, 1.0, 1.0},
        {{0.2, 0.9, 0.3}, 0.2, 0.2},
        {{1.0, 0.5, 1.0, 0.7}, 0.5, 0.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.chain));
        // Each new type takes the previous one as its parent, so after the loop this is the
        // deepest, with a depth of one less than the chain's length.
        ObjectType *current = nullptr;
        for (double v : c.chain)
            current = type(QStringLiteral("T"), current, v);
        EXPECT_DOUBLE_EQ(current->effectiveVisibility(), c.effective);
        EXPECT_DOUBLE_EQ(current->ancestorVisibility(), c.ancestors);
        EXPECT_EQ(current->depth(), int(c.chain.size()) - 1);
    }
}

TEST_F(ObjectTypeTest, TypesByPathNestInheritColoursAndVisibility)
{
    auto *rig = static_cast<ObjectType *>(doc->addObjectType(QStringLiteral("Rig")));
    // The colours are set before the path is added, so that the types created under Rig can take
    // them over.
    rig->setFillColour(int(0xFF112233u));
    rig->setStrokeColour(int(0xFF445566u));
    rig->setVisibility(0.5);
    // The path is split at the dashes and the parts are trimmed, giving Truss, Box and Corner
    // nested in that order. The call returns the last one, which sits at depth 3 below Rig.
    auto *box = static_cast<ObjectType *>(doc->addObjectTypePath(QStringLiteral(" Truss - Box-Corner "), rig));
    ASSERT_NE(box, nullptr);

    EXPECT_EQ(box->displayPath(), "Rig-Truss-Box-Corner");
    EXPECT_EQ(box->depth(), 3);
    EXPECT_EQ(box->fillColour(), int(0xFF112233u));
    EXPECT_EQ(box->strokeColour(), int(0xFF445566u));
    EXPECT_DOUBLE_EQ(box->effectiveVisibility(), 0.5);
    EXPECT_TRUE(rig->isAncestorOf(box));
    EXPECT_FALSE(box->isAncestorOf(rig));
    // A type is not its own ancestor as long as its parents form no loop.
    EXPECT_FALSE(rig->isAncestorOf(rig));
    EXPECT_FALSE(rig->isAncestorOf(nullptr));

    ObjectType *truss = box->parentType()->parentType();
    ASSERT_NE(truss, nullptr);
    EXPECT_EQ(truss->name(), "Truss");
    // Direct children only: Box and Corner lie below Rig too but are not listed.
    EXPECT_EQ(rig->childTypes(), std::vector<ObjectType *>({truss}));
    EXPECT_EQ(truss->childTypes(), std::vector<ObjectType *>({box->parentType()}));
    EXPECT_TRUE(box->childTypes().empty());

    // A name holding "-" is not escaped; an empty ancestor name leaves an
    // empty segment.
    auto *dashed = type(QStringLiteral("A-B"), box);
    // Such a path cannot be split back into levels: "A-B" is one type here but reads like two.
    EXPECT_EQ(dashed->displayPath(), "Rig-Truss-Box-Corner-A-B");
    auto *blank = type(QString());
    EXPECT_EQ(type(QStringLiteral("X"), blank)->displayPath(), "-X");
}

TEST_F(ObjectTypeTest, ANonTypeParentMakesATopLevelType)
{
    auto *layer = add<DesignLayer>();
    auto *odd = type(QStringLiteral("Odd"));
    // The link accepts an object of another kind; it is parentType() that ignores it, and depth,
    // path and hierarchy follow suit.
    odd->parentLink().setLink(layer);
    EXPECT_EQ(odd->parentType(), nullptr);
    EXPECT_EQ(odd->depth(), 0);
    EXPECT_EQ(odd->displayPath(), "Odd");
    EXPECT_EQ(ObjectType::flattenedHierarchy({odd}), std::vector<ObjectType *>({odd}));
}

TEST_F(ObjectTypeTest, HierarchyListsParentsBeforeChildrenBySortOrderThenId)
{
    // Among siblings the greater stack order comes first: high (7) before low (3), and top (5)
    // before the two ties (1).
    auto *low = type(QStringLiteral("low"), nullptr, 1.0, 3);
    auto *high = type(QStringLiteral("high"), nullptr, 1.0, 7);
    auto *tieA = type(QStringLiteral("tieA"), high, 1.0, 1);
    auto *tieB = type(QStringLiteral("tieB"), high, 1.0, 1);
    auto *top = type(QStringLiteral("top"), high, 1.0, 5);
    auto *leaf = type(QStringLiteral("leaf"), tieA);
    // The ids are not known beforehand, so the expected order of the ties is worked out from them,
    // smaller id first. The leaf moves along with tieA, since children directly follow their
    // parent.
    const bool aFirst = tieA->id() < tieB->id();
    const QStringList ties = aFirst ? QStringList{"tieA", "leaf", "tieB"} : QStringList{"tieB", "tieA", "leaf"};
    const QStringList expected = QStringList{"high", "top"} + ties + QStringList{"low"};

    // Children stand before their parents here on purpose; the result must not depend on the order
    // of the input.
    std::vector<ObjectType *> input = {leaf, low, tieB, top, high, tieA};
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(names(ObjectType::flattenedHierarchy(input)), expected);
        // Feeds the same types in another order: the second round starts from leaf, tieA, high,
        // top, tieB, low.
        std::rotate(input.begin(), input.begin() + 1, input.end());
        std::reverse(input.begin(), input.end());
    }

    // A child whose parent is not in the input is sorted among the roots.
    EXPECT_EQ(names(ObjectType::flattenedHierarchy({low, leaf, top})), QStringList({"top", "low", "leaf"}));
    EXPECT_TRUE(ObjectType::flattenedHierarchy({}).empty());
}

TEST_F(ObjectTypeTest, ParentCyclesNeitherHangNorAppearInTheHierarchy)
{
    auto *a = type(QStringLiteral("A"));
    auto *b = type(QStringLiteral("B"), a);
    auto *below = type(QStringLiteral("Below"), b);
    auto *free = type(QStringLiteral("Free"));
    // Closes the loop: A's parent is now B and B's parent is A, with Below hanging from it.
    a->parentLink().setLink(b);

    // No root leads to the loop, so A and B are left out, and so is Below, although it is not part
    // of the loop itself.
    EXPECT_EQ(names(ObjectType::flattenedHierarchy({a, b, below, free})), QStringList({"Free"}));
    // The walk up would not end by itself; it stops after maxAncestors steps, and that count is
    // the depth reported.
    EXPECT_EQ(a->depth(), ObjectType::maxAncestors);
    EXPECT_EQ(below->depth(), ObjectType::maxAncestors);
    // Walking up from A comes back to A, so inside a loop a type does count as its own ancestor.
    EXPECT_TRUE(a->isAncestorOf(a));
    EXPECT_TRUE(b->isAncestorOf(b));
    // The names hold no dash, so each dash stands for one ancestor visited before the walk was cut
    // off.
    EXPECT_EQ(a->displayPath().count(QLatin1Char('-')), ObjectType::maxAncestors);
    EXPECT_DOUBLE_EQ(below->effectiveVisibility(), 1.0);
}

TEST_F(ObjectTypeTest, SchemaIsStoredAsJsonAndUndoesWithTheStep)
{
    auto *t = type(QStringLiteral("Hoist"));
    AttributeDefinition group = definition(QStringLiteral("load"), AttributeType::Text);
    group.children = {definition(QStringLiteral("capacity"), AttributeType::Float),
                      definition(QStringLiteral("chain"), AttributeType::Int)};
    const std::vector<AttributeDefinition> schema = {definition(QStringLiteral("maker"), AttributeType::Text), group};

    // Counts change signals: writing the whole schema, nested children included, must be announced
    // once.
    int changes = 0;
    QObject::connect(t, &DocumentObject::objectChanged, [&changes] { ++changes; });
    inTransaction([&] { t->setAttributeDefinitions(schema); });
    EXPECT_EQ(changes, 1);
    // The JSON is written in compact form, on a single line.
    EXPECT_FALSE(t->attributeSchema().contains(QLatin1Char('\n')));
    const auto read = t->attributeDefinitions();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].key, "maker");
    ASSERT_EQ(read[1].children.size(), 2u);
    EXPECT_EQ(read[1].children[1].key, "chain");
    EXPECT_EQ(read[1].children[1].type, AttributeType::Int);

    // The parsed schema is kept between calls: undo, redo and a write that
    // passes by setAttributeDefinitions must each be seen.
    doc->undo();
    EXPECT_TRUE(t->attributeSchema().isEmpty());
    EXPECT_TRUE(t->attributeDefinitions().empty());
    doc->redo();
    EXPECT_EQ(t->attributeDefinitions().size(), 2u);
    const QString oneKey = AttributeDefinition::toJson({definition(QStringLiteral("weight"), AttributeType::Float)});
    // Writes the text straight into the attribute, so the setter has no chance to refresh the
    // parsed schema.
    t->attributeByName("AttributeSchema")->fromVariant(oneKey);
    ASSERT_EQ(t->attributeDefinitions().size(), 1u);
    EXPECT_EQ(t->attributeDefinitions()[0].key, "weight");

    // An empty list is stored as empty text, not as "[]".
    t->setAttributeDefinitions({});
    EXPECT_EQ(t->attributeSchema(), QString());
    // Text that is no list of definitions reads as an empty schema. The last sample is valid JSON,
    // but an object stands where an array is needed.
    for (const char *text : {"", "[]", "{not json", "{\"key\":\"a\"}"}) {
        SCOPED_TRACE(text);
        t->attributeByName("AttributeSchema")->fromVariant(QString::fromLatin1(text));
        EXPECT_TRUE(t->attributeDefinitions().empty());
    }
}

// Removing a parent must not leave its children pointing at the destroyed
// object, and undo and redo must restore and clear the link again.
TEST_F(ObjectTypeTest, RemovingTheParentClearsTheLinkAndUndoRestoresIt)
{
    auto *parent = type(QStringLiteral("Lighting"), nullptr, 0.25);
    auto *child = type(QStringLiteral("Spot"), parent);
    auto *other = type(QStringLiteral("Other"));
    // Kept because the pointer must not be used once the parent has been removed; from then on the
    // parent is found by id.
    const UniqueId parentId = parent->id();

    // A notice about null or about an unrelated type must leave the link alone.
    child->onReferencedObjectRemoved(nullptr);
    child->onReferencedObjectRemoved(other);
    EXPECT_EQ(child->parentType(), parent);
    // The type itself answers the removal notice for its built-in link.
    auto *notified = type(QStringLiteral("Notified"), parent);
    notified->onReferencedObjectRemoved(parent);
    // The parent is still in the document here, so a null id shows that the link itself was
    // cleared and did not merely fail to resolve.
    EXPECT_TRUE(notified->parentLink().linkedId().isNull());

    // Removal and clearing of the child's link fall into one transaction, so a single undo brings
    // back both.
    inTransaction([&] { doc->removeObjectType(parent); });
    EXPECT_EQ(doc->objectById(parentId), nullptr);
    EXPECT_TRUE(child->parentLink().linkedId().isNull());
    EXPECT_EQ(child->parentType(), nullptr);
    EXPECT_EQ(child->displayPath(), "Spot");
    EXPECT_DOUBLE_EQ(child->effectiveVisibility(), 1.0);

    doc->undo();
    // Looked up afresh, since the restored parent need not be at the old address.
    auto *restored = qobject_cast<ObjectType *>(doc->objectById(parentId));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(child->parentType(), restored);
    EXPECT_EQ(child->displayPath(), "Lighting-Spot");
    EXPECT_DOUBLE_EQ(child->effectiveVisibility(), 0.25);
    // Only Spot is back: the link of "Notified" was cleared before the transaction, so this undo
    // does not touch it.
    EXPECT_EQ(restored->childTypes(), std::vector<ObjectType *>({child}));

    doc->redo();
    EXPECT_EQ(doc->objectById(parentId), nullptr);
    EXPECT_EQ(child->parentType(), nullptr);
    EXPECT_TRUE(child->parentLink().linkedId().isNull());
}

/*
 * Checks the functions that find or create object types by name in a document: catalogue types,
 * children of a given parent, and the drape type. The tests set up a tree by hand, call an ensure
 * function, and compare the returned pointer with the type that should have been found, or count
 * types to show that nothing was doubled. Many tests change the document between two lookups, by
 * rename, removal, undo or redo, because a lookup has to answer for the document as it is now. The
 * order in which types are made matters throughout, since it decides between types of equal name.
 */
#include "scene/data/rig/EquipmentObjectTypes.h"

#include "SceneObjectFixtures.h"

#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/LightingDevice.h"

#include <gtest/gtest.h>

using namespace VRO;

namespace {

// Types made through userType do not pass through the functions under test, so they can act as
// older, nested or foreign rivals for a name.
class EquipmentObjectTypesTest : public VRO::testing::SceneFixture
{
protected:
    // The type is added before its parent link is set, so both ends of the link are already in the
    // document. With no parent given, the type stays top-level.
    ObjectType *userType(const QString &name, ObjectType *parent = nullptr)
    {
        auto *type = add<ObjectType>();
        type->setName(name);
        if (parent)
            type->parentLink().setLink(parent);
        return type;
    }

    int typeCount() const
    {
        // Objects of other kinds can share the document, so each is cast and a successful cast
        // adds 1. A count taken before and after a call reveals a duplicate that the returned
        // pointer alone would not show.
        int n = 0;
        for (const auto &object : doc->objects())
            n += qobject_cast<const ObjectType *>(object.get()) != nullptr;
        return n;
    }
};

} // namespace

TEST_F(EquipmentObjectTypesTest, CreatesACatalogueTypeOnceWithItsSchemaAndColours)
{
    // The caller opens the transaction and the function creates the type inside it. The check
    // before the commit shows that the function did not close a step it does not own.
    doc->openTransaction(QStringLiteral("Place Hoist"));
    ObjectType *hoist = ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist"));
    EXPECT_TRUE(doc->hasActiveTransaction());
    doc->commitTransaction();
    ASSERT_NE(hoist, nullptr);

    const SchemaTypeEntry *entry = equipmentSeedCatalog().find(QStringLiteral("Hoist"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(hoist->name(), "Hoist");
    EXPECT_EQ(hoist->description(), entry->description);
    EXPECT_FALSE(hoist->attributeSchema().isEmpty());
    // The schemas are compared in their JSON form, so a difference in any serialised field of any
    // nested definition makes the strings differ.
    EXPECT_EQ(hoist->attributeSchema(),
              AttributeDefinition::toJson(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Hoist"))));
    EXPECT_EQ(hoist->parentType(), nullptr);
    // Colours are held as int, and with a top byte of 0xFF the value is negative, so the cast lets
    // it be compared with plain hex. The stroke is the fill at 78 percent with fractions dropped:
    // 0xE6 is 230, 230 * 0.78 is 179.4, and 179 is 0xB3.
    EXPECT_EQ(std::uint32_t(hoist->fillColour()), 0xFFE67348u);
    EXPECT_EQ(std::uint32_t(hoist->strokeColour()), 0xFFB35938u);

    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), hoist);
    EXPECT_EQ(typeCount(), 1);

    // The creation belongs to the caller's step.
    const UniqueId id = hoist->id();
    // One undo is enough to remove the type, because its creation was part of the single committed
    // step. From here on the type is looked up by id, as the old pointer need not name a live
    // object.
    doc->undo();
    EXPECT_EQ(doc->objectById(id), nullptr);
    doc->redo();
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), doc->objectById(id));
    EXPECT_EQ(typeCount(), 1);
}

TEST_F(EquipmentObjectTypesTest, RefusesWhatItCannotBuild)
{
    // A real Hoist is in the document first, so that "hoist" and "Hoist " are near misses against
    // an existing type as well as against the catalogue.
    ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist"));
    const size_t before = doc->objects().size();
    // The rows cover a null document, an empty name, an unknown name, a difference in case and
    // trailing spaces. Names are matched exactly, without trimming or case folding.
    struct Case
    {
        Document *document;
        const char *name;
    } cases[] = {
        {nullptr, "Hoist"}, {doc.get(), ""}, {doc.get(), "Unknown Thing"}, {doc.get(), "hoist"},
        {doc.get(), "Hoist "}, {doc.get(), "Lighting Device "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ensureEquipmentObjectType(c.document, QString::fromLatin1(c.name)), nullptr);
    }
    // All objects are counted here, not just types, so a refused call may not leave anything
    // behind.
    EXPECT_EQ(doc->objects().size(), before);
    EXPECT_EQ(ensureChildObjectType(nullptr, nullptr, QStringLiteral("Spot")), nullptr);
    // The document is valid in this call, so the null parent alone has to cause the refusal.
    EXPECT_EQ(ensureChildObjectType(doc.get(), nullptr, QStringLiteral("Spot")), nullptr);
    EXPECT_EQ(ensureDrapeObjectType(nullptr), nullptr);
    EXPECT_FALSE(doc->hasActiveTransaction());
}

TEST_F(EquipmentObjectTypesTest, FindsTheOldestTypeOfANameAnywhereInTheTree)
{
    auto *rig = userType(QStringLiteral("Rig"));
    // This type is older than the next one of the same name, so it wins although it sits below
    // another type.
    auto *nested = userType(QStringLiteral("Hoist"), rig);
    auto *later = userType(QStringLiteral("Hoist"));
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), nested);

    // Non-catalogue names are found too once a type carries them.
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Rig")), rig);

    // A signalled rename refiles at once; an empty name files nowhere.
    nested->setName(QStringLiteral("Motor"));
    // With the older type renamed, the next oldest holder of the name takes over and no new type
    // is made.
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), later);
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Motor")), nested);
    nested->setName(QString());
    // No type carries "Motor" any more and the catalogue has no such entry, so there is nothing to
    // find and nothing to build from.
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Motor")), nullptr);

    // Removal takes a type out of the index.
    doc->removeObjectType(later);
    // One former Hoist is now nameless and the other is removed, so this call has to create a new
    // top-level type.
    ObjectType *fresh = ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, nested);
    EXPECT_EQ(fresh->parentType(), nullptr);
}

// Renames through the document write "Name" without a change signal; the
// index must neither return the renamed type under its old name nor create a
// duplicate of its new one.
TEST_F(EquipmentObjectTypesTest, SilentRenamesAreNoticedBeforeCreating)
{
    ObjectType *hoist = ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist"));
    auto *other = userType(QStringLiteral("Chain"));
    ASSERT_NE(hoist, nullptr);

    doc->renameObjectType(hoist, QStringLiteral("Motor"));
    // The first type is now called "Motor", so a new Hoist is due. Returning the old pointer would
    // mean the lookup trusted the name it had filed.
    ObjectType *second = ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist"));
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, hoist);
    EXPECT_EQ(second->name(), "Hoist");
    // "Motor" is not in the catalogue, so this can succeed only by noticing the new name of the
    // existing type.
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Motor")), hoist);

    // Another type silently renamed to a catalogue name is found, not doubled.
    doc->renameObjectType(second, QStringLiteral("Old"));
    doc->renameObjectType(other, QStringLiteral("Hoist"));
    // Counted after both renames and before the lookup, so a type created by mistake would show as
    // one more.
    const int before = typeCount();
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), other);
    EXPECT_EQ(typeCount(), before);

    // Children are found by their current names as well.
    auto *spot = ensureChildObjectType(doc.get(), hoist, QStringLiteral("Spot"));
    doc->renameObjectType(spot, QStringLiteral("Wash"));
    EXPECT_EQ(ensureChildObjectType(doc.get(), hoist, QStringLiteral("Wash")), spot);
    // The only child once called "Spot" is now "Wash", so asking for "Spot" must give a different
    // type.
    EXPECT_NE(ensureChildObjectType(doc.get(), hoist, QStringLiteral("Spot")), spot);
}

TEST_F(EquipmentObjectTypesTest, ChildrenAreFoundOnlyUnderTheirParent)
{
    auto *parent = userType(QStringLiteral("Speaker"));
    parent->setFillColour(int(0xFF102030u));
    parent->setStrokeColour(int(0xFF405060u));
    AttributeDefinition power;
    power.key = QStringLiteral("power");
    power.type = AttributeType::Float;
    parent->setAttributeDefinitions({power});
    auto *elsewhere = userType(QStringLiteral("Other"));
    // This "Sub" is older than the one created below, so a search that ignored the parent would
    // return it.
    auto *foreign = userType(QStringLiteral("Sub"), elsewhere);

    ObjectType *sub = ensureChildObjectType(doc.get(), parent, QStringLiteral("Sub"));
    ASSERT_NE(sub, nullptr);
    EXPECT_NE(sub, foreign);
    EXPECT_EQ(sub->parentType(), parent);
    // A new child starts with its parent's colours and schema. Children of "Lighting Device"
    // differ in that they get colours of their own.
    EXPECT_EQ(sub->fillColour(), int(0xFF102030u));
    EXPECT_EQ(sub->strokeColour(), int(0xFF405060u));
    EXPECT_EQ(sub->attributeSchema(), parent->attributeSchema());
    EXPECT_EQ(ensureChildObjectType(doc.get(), parent, QStringLiteral("Sub")), sub);
    EXPECT_EQ(ensureChildObjectType(doc.get(), elsewhere, QStringLiteral("Sub")), foreign);
    EXPECT_EQ(sub->displayPath(), "Speaker-Sub");

    // The copy is independent of the parent's later schema changes.
    parent->setAttributeDefinitions({});
    // The parent now has no definitions, while the child still has the one it was created with.
    EXPECT_EQ(sub->attributeDefinitions().size(), 1u);
}

TEST_F(EquipmentObjectTypesTest, LightingDeviceChildrenTakePaletteColoursFarFromTheirSiblings)
{
    ObjectType *device = ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device"));
    ASSERT_NE(device, nullptr);
    auto *unrelated = userType(QStringLiteral("Unrelated"));
    // This child exists before the others and hangs under another type, so it must not influence
    // the colours picked below.
    ensureChildObjectType(doc.get(), unrelated, QStringLiteral("Far")); // not a sibling

    struct Expected
    {
        const char *name;
        std::uint32_t fill, stroke;
    } expected[] = {
        {"Spot", 0xFFE7A8B8u, 0xFFB4838Fu},
        {"Wash", 0xFF9FD1E1u, 0xFF7CA3AFu},
        {"Beam", 0xFFC8D99Eu, 0xFF9CA97Bu},
        {"Strobe", 0xFFD0AFE3u, 0xFFA288B1u},
    };
    // The rows share one document, so each child is made beside the ones before it, and the
    // expected colours hold for this order. Strokes are again 78 percent of the fill: for "Spot",
    // 0xE7 is 231, which gives 180, or 0xB4.
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.name);
        ObjectType *child = ensureChildObjectType(doc.get(), device, QString::fromLatin1(e.name));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(std::uint32_t(child->fillColour()), e.fill);
        EXPECT_EQ(std::uint32_t(child->strokeColour()), e.stroke);
        EXPECT_EQ(child->attributeSchema(), device->attributeSchema());
    }
}

// A child linked before it was in the document had no dependency edge: the
// parent never listed it and its removal left the child pointing at nothing.
TEST_F(EquipmentObjectTypesTest, ChildIsADependentOfItsParentThroughRemovalUndoAndRedo)
{
    ObjectType *device = ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device"));
    doc->openTransaction(QStringLiteral("Import"));
    ObjectType *spot = ensureChildObjectType(doc.get(), device, QStringLiteral("Spot"));
    doc->commitTransaction();
    ASSERT_NE(spot, nullptr);
    // The parent listing its child shows that the dependency exists, which the removal below
    // relies on to clear the child's link.
    EXPECT_EQ(device->childTypes(), std::vector<ObjectType *>({spot}));

    // The id is kept because the device pointer must not be used once the type has been removed.
    const UniqueId deviceId = device->id();
    doc->openTransaction(QStringLiteral("Delete"));
    doc->removeObjectType(device);
    doc->commitTransaction();
    // The child survives the removal of its parent and becomes top-level: its link is cleared, not
    // left holding the id of a type that is gone.
    EXPECT_EQ(spot->parentType(), nullptr);
    EXPECT_TRUE(spot->parentLink().linkedId().isNull());
    EXPECT_EQ(spot->displayPath(), "Spot");

    doc->undo();
    auto *restored = qobject_cast<ObjectType *>(doc->objectById(deviceId));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(spot->parentType(), restored);
    EXPECT_EQ(restored->childTypes(), std::vector<ObjectType *>({spot}));
    // The lookup must work with the restored parent too, giving the existing child and not a
    // second "Spot".
    EXPECT_EQ(ensureChildObjectType(doc.get(), restored, QStringLiteral("Spot")), spot);

    doc->redo();
    EXPECT_EQ(spot->parentType(), nullptr);

    // Undoing the import as well removes the child; redo brings it back linked.
    const UniqueId spotId = spot->id();
    // The first undo takes back the delete and the second the import. The single redo that follows
    // repeats only the import, so the device is present for the child to link to.
    doc->undo();
    doc->undo();
    EXPECT_EQ(doc->objectById(spotId), nullptr);
    doc->redo();
    auto *back = qobject_cast<ObjectType *>(doc->objectById(spotId));
    ASSERT_NE(back, nullptr);
    restored = qobject_cast<ObjectType *>(doc->objectById(deviceId));
    EXPECT_EQ(back->parentType(), restored);
    EXPECT_EQ(restored->childTypes(), std::vector<ObjectType *>({back}));
}

TEST_F(EquipmentObjectTypesTest, ATypeBackFromRedoIsNewerThanOthersOfItsName)
{
    doc->openTransaction(QStringLiteral("Place Hoist"));
    ObjectType *placed = ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist"));
    doc->commitTransaction();
    const UniqueId placedId = placed->id();
    // Made after the placed type, and outside the transaction, so the undo below takes away only
    // the placed one.
    auto *user = userType(QStringLiteral("Hoist"));
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), placed);

    doc->undo();
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), user);
    doc->redo();
    ASSERT_NE(doc->objectById(placedId), nullptr);
    // Both types carry the name again, but the redone one re-entered the document last and so
    // counts as the younger.
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Hoist")), user);
}

TEST_F(EquipmentObjectTypesTest, TypesMadeDuringABulkAddAreFoundAtOnce)
{
    // Lookups between the begin and end calls must already see types created in the same span,
    // both top-level and child, or each repeated call would add a duplicate.
    doc->beginBulkAdd();
    ObjectType *deck = ensureEquipmentObjectType(doc.get(), QStringLiteral("Stage Deck"));
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Stage Deck")), deck);
    ObjectType *plug = ensureChildObjectType(doc.get(), deck, QStringLiteral("Plug"));
    EXPECT_EQ(ensureChildObjectType(doc.get(), deck, QStringLiteral("Plug")), plug);
    doc->endBulkAdd();
    EXPECT_EQ(typeCount(), 2);
    EXPECT_EQ(ensureEquipmentObjectType(doc.get(), QStringLiteral("Stage Deck")), deck);
}

TEST_F(EquipmentObjectTypesTest, IndexesArePerDocument)
{
    Document second;
    ObjectType *mine = ensureEquipmentObjectType(doc.get(), QStringLiteral("Speaker"));
    ObjectType *theirs = ensureEquipmentObjectType(&second, QStringLiteral("Speaker"));
    ASSERT_NE(theirs, nullptr);
    EXPECT_NE(mine, theirs);
    EXPECT_EQ(theirs->document(), &second);

    // A document made after another was destroyed starts with its own index.
    {
        // The inner scope destroys this document before the next is constructed, which may then
        // occupy the same address. Index data kept by address alone could hand out a type that no
        // longer exists.
        Document transient;
        ensureEquipmentObjectType(&transient, QStringLiteral("Camera"));
    }
    Document fresh;
    EXPECT_NE(ensureEquipmentObjectType(&fresh, QStringLiteral("Camera")), nullptr);
    EXPECT_EQ(fresh.objects().size(), 1u);
}

TEST_F(EquipmentObjectTypesTest, DrapeTypeIsTopLevel)
{
    auto *softGoods = userType(QStringLiteral("Soft Goods"));
    // A nested "Drape" does not count. This differs from the catalogue lookup, which accepts a
    // type at any depth.
    auto *nestedDrape = userType(QStringLiteral("Drape"), softGoods);
    ObjectType *drape = ensureDrapeObjectType(doc.get());
    ASSERT_NE(drape, nullptr);
    EXPECT_NE(drape, nestedDrape);
    EXPECT_EQ(drape->parentType(), nullptr);
    EXPECT_EQ(drape->name(), "Drape");
    EXPECT_EQ(drape->description(), "A placed drape / soft-goods run.");
    EXPECT_TRUE(drape->attributeSchema().isEmpty());
    EXPECT_EQ(drape->fillColour(), -1);
    EXPECT_EQ(ensureDrapeObjectType(doc.get()), drape);
}

// The drape type is the first top-level "Drape" in document order, by the
// name each type holds now: a type renamed without a change signal counts at
// once, and one renamed away no longer does.
TEST_F(EquipmentObjectTypesTest, DrapeTypeIsTheFirstTopLevelDrapeInDocumentOrder)
{
    // Made before the drape, so as soon as it is renamed to "Drape" it comes first in document
    // order and takes precedence.
    auto *curtain = userType(QStringLiteral("Curtain"));
    auto *drape = userType(QStringLiteral("Drape"));
    EXPECT_EQ(ensureDrapeObjectType(doc.get()), drape);

    doc->renameObjectType(curtain, QStringLiteral("Drape"));
    const int before = typeCount();
    EXPECT_EQ(ensureDrapeObjectType(doc.get()), curtain);
    doc->renameObjectType(curtain, QStringLiteral("Curtain"));
    EXPECT_EQ(ensureDrapeObjectType(doc.get()), drape);
    EXPECT_EQ(typeCount(), before);

    doc->renameObjectType(drape, QStringLiteral("Border"));
    // Neither top-level type is called "Drape" now, so exactly one new type is made.
    ObjectType *made = ensureDrapeObjectType(doc.get());
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, drape);
    EXPECT_NE(made, curtain);
    EXPECT_EQ(made->name(), "Drape");
    EXPECT_EQ(typeCount(), before + 1);
}

// Objects hold the definitions their type had when they took them, though
// the type shares them rather than copying; a later schema of the type is
// the next objects' alone.
TEST_F(EquipmentObjectTypesTest, ObjectsKeepTheSchemaTheyTookWhenTheTypeChanges)
{
    ObjectType *type = ensureEquipmentObjectType(doc.get(), QStringLiteral("Lighting Device"));
    ASSERT_NE(type, nullptr);
    const QString before = AttributeDefinition::toJson(type->attributeDefinitions());
    auto *first = doc->addObject<LightingDevice>(nullptr, type);
    auto *second = doc->addObject<LightingDevice>(nullptr, type);
    first->applySchemaFromType(type);
    second->applySchemaFromType(type);
    EXPECT_EQ(AttributeDefinition::toJson(first->schema()), before);
    // Comparing addresses shows that both objects refer to the same definitions; equal content
    // alone would not prove sharing.
    EXPECT_EQ(&first->schema(), &second->schema()) << "one type, one set of definitions";

    AttributeDefinition only;
    only.key = QStringLiteral("only");
    only.label = QStringLiteral("Only");
    type->setAttributeDefinitions({only});
    const QString after = AttributeDefinition::toJson(type->attributeDefinitions());
    // If both schemas gave the same JSON, the comparisons below could not tell old from new, so
    // the test stops here in that case.
    ASSERT_NE(after, before);
    auto *third = doc->addObject<LightingDevice>(nullptr, type);
    third->applySchemaFromType(type);
    EXPECT_EQ(AttributeDefinition::toJson(first->schema()), before);
    EXPECT_EQ(AttributeDefinition::toJson(second->schema()), before);
    EXPECT_EQ(AttributeDefinition::toJson(third->schema()), after);
    EXPECT_NE(third->attributeByName(QStringLiteral("only")), nullptr);
    // The first object took its schema before the change and has not applied it again, so the new
    // field must be absent from it.
    EXPECT_EQ(first->attributeByName(QStringLiteral("only")), nullptr);
}

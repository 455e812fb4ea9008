// MVR identity of document objects: which object claims a stored UUID, how
// the hidden group is added and kept, and that a stamp survives a save.
#include "MvrTestSupport.h"

#include "exchange/mvr/MvrIdentity.h"
#include "exchange/mvr/MvrUuid.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/MvrAttributeGroup.h"
#include "scene/data/document/SceneGroup.h"
#include "storage/DocumentStore.h"

#include <QTemporaryDir>

#include <cmath>

using namespace VRO;
using namespace vro_test;

namespace {

// Both keys belong to one stamp: the first holds the UUID, the second the identifier of the object
// it was given to. The tests write them separately to build stamps that do not match their object.
const QString kUuid = QString::fromLatin1(MvrBag::kUuid);
const QString kOwner = QString::fromLatin1(MvrBag::kUuidOwner);

class MvrIdentityTest : public ::testing::Test
{
protected:
    void SetUp() override { registerDocumentTypes(); }

    SceneGroup *object() { return doc.addObject<SceneGroup>(); }

    // Number of change signals the object sends while f runs.
    template <typename F>
    static int changes(DocumentObject *o, F &&f)
    {
        // Counts by reference into this local, so the connection is dropped before returning; a
        // later signal would otherwise write to a dead variable.
        int n = 0;
        const auto c = QObject::connect(o, &DocumentObject::objectChanged, [&n] { ++n; });
        f();
        QObject::disconnect(c);
        return n;
    }

    // Lists groups and plain attributes alike, in schema order and with repeats kept, so a test
    // can see both where a group sits and whether it occurs twice. Children of a group are not
    // listed.
    static QStringList topKeys(const DocumentObject *o)
    {
        QStringList keys;
        for (const AttributeDefinition &d : o->schema())
            keys << d.key;
        return keys;
    }

    // A fresh document for each test, since the fixture is built anew each time. Objects are
    // reached through the raw pointers object() returns and the tests never delete them.
    Document doc;
};

// Builds a plain attribute for hand-made schemas. The default is what the attribute reads as until
// a value is set.
AttributeDefinition leaf(const char *key, AttributeType type, QVariant value)
{
    AttributeDefinition d;
    d.key = QString::fromLatin1(key);
    d.type = type;
    d.defaultValue = std::move(value);
    return d;
}

// Builds a category, which carries children instead of a value. The flag is what tells it from a
// leaf of the same key, a difference the group replacement test relies on.
AttributeDefinition groupOf(const char *key, std::vector<AttributeDefinition> children)
{
    AttributeDefinition g;
    g.key = QString::fromLatin1(key);
    g.category = true;
    g.children = std::move(children);
    return g;
}

} // namespace

TEST_F(MvrIdentityTest, OnlyTheStampedObjectClaimsItsUuid)
{
    const QString u = mvrId(42);
    SceneGroup *stamped = object();
    // Stamped in lower case but expected back in the upper-case spelling of mvrId, so the stored
    // form is normalised.
    MvrIdentity::stamp(stamped, u.toLower());
    EXPECT_EQ(MvrIdentity::storedUuid(stamped), u);
    EXPECT_EQ(MvrIdentity::exportUuid(stamped), u);
    EXPECT_EQ(MvrIdentity::value(stamped, kOwner).toString(), stamped->id().toString());

    // A copy holds the same values under another identifier.
    SceneGroup *copy = object();
    // Both values are copied, owner included. The owner still names the first object, so the copy
    // has no stored UUID and exports one made from its own identifier; two objects never export
    // the same UUID this way.
    MvrIdentity::setValue(copy, kUuid, MvrIdentity::value(stamped, kUuid));
    MvrIdentity::setValue(copy, kOwner, MvrIdentity::value(stamped, kOwner));
    EXPECT_TRUE(MvrIdentity::storedUuid(copy).isEmpty());
    EXPECT_EQ(MvrIdentity::exportUuid(copy), MvrUuid::fromUniqueId(copy->id()));

    struct Case
    {
        const char *label;
        QString uuid;
        QString owner;
        QString stored;
    };
    SceneGroup *o = object();
    const QString own = o->id().toString();
    // Each row is a UUID, an owner and the expected stored UUID, where empty means the claim is
    // refused. Letter case in the owner does not matter, but a leading blank does. Braces around
    // the UUID are accepted and removed, and text that is no UUID is refused even when the owner
    // matches.
    const Case cases[] = {
        {"owner empty", u, QString(), QString()},
        {"owner in upper case", u, own.toUpper(), u},
        {"owner with blanks", u, QStringLiteral(" ") + own, QString()},
        {"stored value is no UUID", QStringLiteral("not a uuid"), own, QString()},
        {"stored value in braces", QStringLiteral("{") + u.toLower() + QStringLiteral("}"), own, u},
    };
    // One object serves all rows. Both values are overwritten each round, so no row depends on
    // what the previous one left behind.
    for (const Case &c : cases) {
        MvrIdentity::setValue(o, kUuid, c.uuid);
        MvrIdentity::setValue(o, kOwner, c.owner);
        EXPECT_EQ(MvrIdentity::storedUuid(o), c.stored) << c.label;
        // A refused claim must fall back to the object's own identifier, never to an empty export.
        EXPECT_EQ(MvrIdentity::exportUuid(o), c.stored.isEmpty() ? MvrUuid::fromUniqueId(o->id()) : c.stored)
            << c.label;
    }
}

TEST_F(MvrIdentityTest, StampingWithTheOwnIdentifierClearsAndAddsNothing)
{
    SceneGroup *plain = object();
    const QString own = MvrUuid::fromUniqueId(plain->id());
    // Four spellings of one identifier: upper-case as exported, lower case, in braces and without
    // hyphens. Each must be recognised as the object's own, so stamping has nothing to record and
    // must not even add the group.
    const QString spellings[] = {own, own.toLower(), QStringLiteral("{") + own.toLower() + QStringLiteral("}"),
                                 QString(own).remove(QLatin1Char('-'))};
    for (const QString &s : spellings) {
        EXPECT_EQ(changes(plain, [&] { MvrIdentity::stamp(plain, s); }), 0) << s.toStdString();
        EXPECT_FALSE(MvrIdentity::hasMvrGroup(plain));
    }

    SceneGroup *stamped = object();
    MvrIdentity::stamp(stamped, mvrId(7));
    ASSERT_EQ(MvrIdentity::storedUuid(stamped), mvrId(7));
    // On an object that already carries a foreign stamp, its own identifier does cause a change:
    // both values are emptied, and the export returns to the identifier. Clearing only the UUID
    // would leave a stray owner behind.
    MvrIdentity::stamp(stamped, QStringLiteral("{") + stamped->id().toString().toUpper() + QStringLiteral("}"));
    EXPECT_TRUE(MvrIdentity::value(stamped, kUuid).toString().isEmpty());
    EXPECT_TRUE(MvrIdentity::value(stamped, kOwner).toString().isEmpty());
    EXPECT_EQ(MvrIdentity::exportUuid(stamped), MvrUuid::fromUniqueId(stamped->id()));

    // An empty string, text that is no UUID and the nil UUID are all ignored. Unlike the own
    // identifier, they do not clear an existing stamp either.
    for (const QString &junk : {QString(), QStringLiteral("xyz"), QStringLiteral("00000000-0000-0000-0000-000000000000")}) {
        SceneGroup *o = object();
        EXPECT_EQ(changes(o, [&] { MvrIdentity::stamp(o, junk); }), 0);
        EXPECT_FALSE(MvrIdentity::hasMvrGroup(o));
        // Stamped afresh each round so that the junk has a valid stamp to damage; the check then
        // shows that it was left in place.
        MvrIdentity::stamp(stamped, mvrId(8));
        MvrIdentity::stamp(stamped, junk);
        EXPECT_EQ(MvrIdentity::storedUuid(stamped), mvrId(8));
    }
}

TEST_F(MvrIdentityTest, SetValueConvertsByTypeAndRecordsRealChangesOnly)
{
    SceneGroup *o = object();
    // The unknown key still makes setValue add the group, which is where the signals come from.
    // The value itself is dropped, and reading the key gives an invalid variant. The UUID key now
    // exists and reads as its default, an empty string.
    EXPECT_GT(changes(o, [&] { MvrIdentity::setValue(o, QStringLiteral("notAMember"), 5); }), 0);
    EXPECT_TRUE(MvrIdentity::hasMvrGroup(o));
    EXPECT_FALSE(MvrIdentity::value(o, QStringLiteral("notAMember")).isValid());
    EXPECT_EQ(MvrIdentity::value(o, kUuid), QVariant(QString()));

    struct Case
    {
        const char *key;
        QVariant in;
        QVariant stored;
    };
    // The type of the attribute decides the stored form, not the type passed in: the number 101
    // becomes the text "101", the text "12" becomes the number 12, 3.7 is rounded to 4 instead of
    // cut to 3, and 1 becomes true.
    const Case cases[] = {
        {MvrBag::kFixtureId, 101, QVariant(QStringLiteral("101"))},
        {MvrBag::kUnitNumber, QStringLiteral("12"), QVariant(12)},
        {MvrBag::kCustomId, 3.7, QVariant(4)},
        {MvrBag::kInvertPan, QStringLiteral("true"), QVariant(true)},
        {MvrBag::kCastShadow, 1, QVariant(true)},
        {MvrBag::kExtraXml, QStringLiteral("<Protocols/>"), QVariant(QStringLiteral("<Protocols/>"))},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromLatin1(c.key);
        // The group was added above, so the single signal comes from the value alone. The second
        // call passes the unconverted input again: 3.7 must be converted to 4 before it is
        // compared, or it would count as a change each time.
        EXPECT_EQ(changes(o, [&] { MvrIdentity::setValue(o, key, c.in); }), 1) << c.key;
        EXPECT_EQ(MvrIdentity::value(o, key), c.stored) << c.key;
        EXPECT_EQ(changes(o, [&] { MvrIdentity::setValue(o, key, c.in); }), 0) << c.key;
    }

    // A floating-point attribute outside the group: NaN always counts as a change.
    std::vector<AttributeDefinition> withWeight = o->schema();
    // Extends a copy of the present schema, because applySchema takes the whole list; passing the
    // new leaf alone would leave out the group.
    withWeight.push_back(leaf("weightKg", AttributeType::Float, 0.0));
    o->applySchema(withWeight);
    const QString weight = QStringLiteral("weightKg");
    EXPECT_EQ(changes(o, [&] { MvrIdentity::setValue(o, weight, 2.5); }), 1);
    EXPECT_EQ(changes(o, [&] { MvrIdentity::setValue(o, weight, 2.5); }), 0);
    // NaN is not equal to itself, so writing it twice sends two signals, where writing 2.5 twice
    // sends one.
    EXPECT_EQ(changes(o, [&] { MvrIdentity::setValue(o, weight, std::nan("")); }), 1);
    EXPECT_EQ(changes(o, [&] { MvrIdentity::setValue(o, weight, std::nan("")); }), 1);
}

TEST_F(MvrIdentityTest, EnsureGroupReplacesAnOlderGroupInPlace)
{
    SceneGroup *o = object();
    // An incomplete group with an extra member, a second group of the same key, and a plain
    // attribute that merely shares the key. Other entries stand before and between them so that a
    // change of position would show.
    std::vector<AttributeDefinition> schema{
        groupOf("rigging", {leaf("load", AttributeType::Int, 0)}),
        groupOf("mvr", {leaf("mvrUuid", AttributeType::Text, QString()), leaf("mvrOld", AttributeType::Text, QString())}),
        leaf("note", AttributeType::Text, QString()),
        groupOf("mvr", {leaf("mvrUuidOwner", AttributeType::Text, QString())}),
        leaf("mvr", AttributeType::Text, QString()),
    };
    o->applySchema(schema);
    // Set before the replacement, to show that values outlive the change of schema, even for a key
    // the older group alone brought in.
    MvrIdentity::setValue(o, kUuid, mvrId(3));
    MvrIdentity::setValue(o, QStringLiteral("mvrOld"), QStringLiteral("kept"));

    MvrIdentity::ensureMvrGroup(o);
    // Five entries become four. The first group is completed where it stood, the second group
    // goes, and the last "mvr" is the plain attribute, which is why it has no children below.
    EXPECT_EQ(topKeys(o), (QStringList{"rigging", "mvr", "note", "mvr"}));
    ASSERT_EQ(o->schema().size(), 4u);
    EXPECT_EQ(o->schema()[1].children.size(), mvrAttributeGroup().children.size());
    EXPECT_TRUE(o->schema()[3].children.empty());
    EXPECT_EQ(MvrIdentity::value(o, kUuid).toString(), mvrId(3));
    EXPECT_EQ(MvrIdentity::value(o, QStringLiteral("mvrOld")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(MvrIdentity::value(o, QString::fromLatin1(MvrBag::kInvertTilt)), QVariant(false));

    const std::vector<AttributeDefinition> after = o->schema();
    // Running it again on a complete group must send no signal and leave the schema identical, so
    // callers may call it without checking first.
    EXPECT_EQ(changes(o, [&] { MvrIdentity::ensureMvrGroup(o); }), 0);
    EXPECT_EQ(AttributeDefinition::toJson(o->schema()), AttributeDefinition::toJson(after));

    // A complete group nested in another one is found and left alone.
    SceneGroup *nested = object();
    // The search goes below the top level. If it looked only at top keys, a second group would be
    // appended here and the same keys would exist twice.
    nested->applySchema({groupOf("equipment", {mvrAttributeGroup()})});
    MvrIdentity::ensureMvrGroup(nested);
    EXPECT_EQ(topKeys(nested), QStringList{QStringLiteral("equipment")});

    // No group yet: appended at the end.
    SceneGroup *fresh = object();
    fresh->applySchema({leaf("note", AttributeType::Text, QString())});
    MvrIdentity::ensureMvrGroup(fresh);
    EXPECT_EQ(topKeys(fresh), (QStringList{"note", "mvr"}));
}

// Reads on null return an invalid variant, false or an empty string, and the writing calls return
// without effect. A real object without the group also reads as invalid, which differs from the
// empty string it gives once the group exists.
TEST_F(MvrIdentityTest, NullObjectsAreHarmless)
{
    EXPECT_FALSE(MvrIdentity::value(nullptr, kUuid).isValid());
    EXPECT_FALSE(MvrIdentity::hasMvrGroup(nullptr));
    EXPECT_TRUE(MvrIdentity::storedUuid(nullptr).isEmpty());
    EXPECT_TRUE(MvrIdentity::exportUuid(nullptr).isEmpty());
    MvrIdentity::ensureMvrGroup(nullptr);
    MvrIdentity::setValue(nullptr, kUuid, mvrId(1));
    MvrIdentity::stamp(nullptr, mvrId(1));
    SceneGroup *o = object();
    EXPECT_FALSE(MvrIdentity::value(o, kUuid).isValid());
}

TEST_F(MvrIdentityTest, StampSurvivesSavingAndReopening)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rig.VRO"));
    SceneGroup *stamped = object();
    SceneGroup *copy = object();
    // Everything up to the commit forms one undo step. The objects were added before it, so
    // undoing takes back the stamp but not the objects, and the pointers stay usable.
    doc.openTransaction(QStringLiteral("Stamp"));
    MvrIdentity::ensureMvrGroup(stamped);
    MvrIdentity::stamp(stamped, mvrId(99));
    MvrIdentity::setValue(stamped, QString::fromLatin1(MvrBag::kUnitNumber), 4);
    // The copy gets no explicit ensureMvrGroup; setValue adds the group when needed. Its owner
    // names the other object, so the file holds the same UUID twice with one rightful claim.
    MvrIdentity::setValue(copy, kUuid, mvrId(99));
    MvrIdentity::setValue(copy, kOwner, stamped->id().toString());
    doc.commitTransaction();
    {
        // The store lives in its own block, so it is gone before the reader opens the same path.
        DocumentStore store;
        ASSERT_TRUE(store.create(path) && store.save(&doc)) << store.lastError().toStdString();
    }
    Document back;
    DocumentStore reader;
    ASSERT_TRUE(reader.open(path) && reader.load(&back, true, true)) << reader.lastError().toStdString();
    // Looked up by the old identifiers, which must survive the save: a stamp counts only while its
    // owner equals the object's identifier, so a renumbered object would lose it.
    const DocumentObject *again = back.objectById(stamped->id());
    const DocumentObject *copyAgain = back.objectById(copy->id());
    ASSERT_TRUE(again && copyAgain);
    EXPECT_EQ(MvrIdentity::storedUuid(again), mvrId(99));
    EXPECT_EQ(MvrIdentity::exportUuid(again), mvrId(99));
    EXPECT_EQ(MvrIdentity::value(again, QString::fromLatin1(MvrBag::kUnitNumber)), QVariant(4));
    EXPECT_EQ(MvrIdentity::exportUuid(copyAgain), MvrUuid::fromUniqueId(copy->id()));
    EXPECT_EQ(topKeys(again), topKeys(stamped));

    // Undo takes the stamp away again.
    doc.undo();
    // One undo is enough, as the whole stamp was committed together.
    EXPECT_TRUE(MvrIdentity::storedUuid(stamped).isEmpty());
}

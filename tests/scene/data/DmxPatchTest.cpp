/*
 * Checks how patch data is read from document objects and how computeDmxCollisions reports
 * fixtures that share channels or run past the end of a universe. Tables describe patches, a
 * helper turns them into fixtures in the test's document, and the result, a hash keyed by object
 * pointer, is compared entry by entry down to the message text. Tests that loop over cases remove
 * their fixtures after each one. The later tests cover ties, objects that have no usable patch, a
 * device from the real catalogue, and the readers for rig position, purpose and world position.
 */
#include "scene/data/organisation/DmxPatch.h"

#include "scene/data/document/DocumentObjectFactory.h"
#include "scene/data/document/DocumentTypeRegistration.h"

#include "DmxTestFixtures.h"

#include <climits>
#include <functional>
#include <map>

using namespace VRO;
using namespace VRO::dmxtest;

namespace {

// A patch covers the channels from address to address + footprint - 1, so {"A", 1, 505, 12} stands
// for 505 to 516 in universe 1.
struct Patch
{
    const char *label;
    int universe;
    int address;
    int footprint;
};

struct Expected
{
    bool overlap;
    bool overflow;
    // The whole text in UTF-8, with one line per finding. The ranges contain an en dash, so it has
    // to be decoded with fromUtf8.
    const char *message;
};

class DmxPatch : public DmxFixtureTest
{
protected:
    QList<DocumentObject *> patched(const std::vector<Patch> &patches)
    {
        QList<DocumentObject *> out;
        for (const Patch &p : patches)
            out << fixture(QString::fromUtf8(p.label), p.universe, p.address, p.footprint);
        // The order of the table is the order in which the collision check receives the fixtures.
        return out;
    }

    // Every fixture with an expectation has exactly that entry; all others none.
    static void expectCollisions(const QHash<const DocumentObject *, DmxCollision> &result,
                                 const QList<DocumentObject *> &fixtures, const std::map<QString, Expected> &expected,
                                 const std::string &name)
    {
        int entries = 0;
        for (const DocumentObject *f : fixtures) {
            // Expectations are looked up by label, so the fixtures of one case need distinct
            // labels.
            const auto it = expected.find(f->label());
            if (it == expected.end()) {
                EXPECT_FALSE(result.contains(f)) << name << ": unexpected entry for " << f->label().toStdString()
                                                 << ": " << result.value(f).message.toStdString();
                continue;
            }
            ++entries;
            // A failure leaves just this helper, so the remaining fixtures of the case are not
            // compared, but the caller still goes on to remove them from the document.
            ASSERT_TRUE(result.contains(f)) << name << ": no entry for " << f->label().toStdString();
            const DmxCollision c = result.value(f);
            EXPECT_EQ(c.overlap, it->second.overlap) << name << " " << f->label().toStdString();
            EXPECT_EQ(c.overflow, it->second.overflow) << name << " " << f->label().toStdString();
            EXPECT_EQ(c.message, QString::fromUtf8(it->second.message)) << name << " " << f->label().toStdString();
        }
        // Catches entries the loop can't see, such as one under a null key or for an object that
        // was not passed in.
        EXPECT_EQ(result.size(), entries) << name;
    }
};

} // namespace

TEST_F(DmxPatch, PatchInfoReadsIntegerAttributesOnly)
{
    const auto intField = [](const char *k) { return fieldDefinition(k, AttributeType::Int); };
    struct Case
    {
        const char *name;
        // Builds the object when its case runs. The objects stay in the document until the test
        // ends, which doesn't disturb later cases because each reads a single object.
        std::function<DocumentObject *()> make;
        DmxPatchInfo expected;
    };
    // Universe and address must both exist as integer attributes. If either does not, the result
    // is 0, 0, 1 and invalid, even when the other one could be read. The footprint is optional:
    // missing, of another type or below one, it counts as one channel, so {1, 5, -4} reads as {1,
    // 5, 1}. Validity says nothing about being patched, as universe 0 and address 0 are still
    // valid.
    const std::vector<Case> cases = {
        {"patched", [&] { return fixture("F", 2, 10, 12); }, {2, 10, 12, true}},
        {"unpatched is still valid", [&] { return fixture("F", 0, 0, 0); }, {0, 0, 1, true}},
        {"negative footprint counts one", [&] { return fixture("F", 1, 5, -4); }, {1, 5, 1, true}},
        {"negative universe is read as is", [&] { return fixture("F", -2, 5, 3); }, {-2, 5, 3, true}},
        {"no footprint attribute",
         [&] {
             DocumentObject *f = withFields("F", {intField("universe"), intField("address")});
             setInt(f, "universe", 4);
             setInt(f, "address", 7);
             return f;
         },
         {4, 7, 1, true}},
        {"footprint of another kind",
         [&] {
             DocumentObject *f = withFields(
                 "F", {intField("universe"), intField("address"), fieldDefinition("footprint", AttributeType::Float)});
             setInt(f, "address", 7);
             return f;
         },
         {0, 7, 1, true}},
        {"universe of another kind",
         [&] {
             return withFields("F", {fieldDefinition("universe", AttributeType::Float), intField("address"),
                                     intField("footprint")});
         },
         {0, 0, 1, false}},
        {"no address", [&] { return withFields("F", {intField("universe"), intField("footprint")}); }, {0, 0, 1, false}},
        {"no schema", [&] { return add<BareObject>(); }, {0, 0, 1, false}},
        {"null", [] { return nullptr; }, {0, 0, 1, false}},
    };
    for (const Case &c : cases) {
        const DmxPatchInfo info = dmxPatchInfo(c.make());
        EXPECT_EQ(info.universe, c.expected.universe) << c.name;
        EXPECT_EQ(info.address, c.expected.address) << c.name;
        EXPECT_EQ(info.footprint, c.expected.footprint) << c.name;
        EXPECT_EQ(info.valid, c.expected.valid) << c.name;
    }
}

// Overlaps are found by walking the fixtures of a universe in order of start address and comparing
// each with the holder, the fixture that reaches furthest so far. A fixture therefore names the
// holder it ran into, and the holder lists each fixture that ran into it.
TEST_F(DmxPatch, CollisionsPerFixtureWithMessages)
{
    struct Case
    {
        const char *name;
        std::vector<Patch> patches;
        // A label left out of the map must have no entry at all, so an empty map means that
        // nothing is reported.
        std::map<QString, Expected> expected;
    };
    // The last channel is address + footprint - 1: 512 + 1 - 1 still fits, 512 + 2 - 1 = 513 does
    // not. The largest address gives 2147483647 + 599 = 2147484246, which needs arithmetic wider
    // than int. In the holder case F2 (3–4) and F3 (4–6) share channel 4, yet both name just F1
    // (1–10), which holds throughout. In the next one B ends on 10 like A but doesn't replace it,
    // so C at 10 is paired with A.
    const std::vector<Case> cases = {
        {"runs past 512",
         {{"A", 1, 505, 12}},
         {{"A", {false, true, "Footprint 12 runs past channel 512 (addresses 505–516)"}}}},
        {"ends on 512", {{"A", 1, 512, 1}}, {}},
        {"one past 512",
         {{"A", 1, 512, 2}},
         {{"A", {false, true, "Footprint 2 runs past channel 512 (addresses 512–513)"}}}},
        {"address past 512",
         {{"A", 1, 600, 1}},
         {{"A", {false, true, "Footprint 1 runs past channel 512 (addresses 600–600)"}}}},
        {"largest address",
         {{"A", 1, INT_MAX, 600}},
         {{"A", {false, true, "Footprint 600 runs past channel 512 (addresses 2147483647–2147484246)"}}}},
        {"footprint larger than a universe",
         {{"A", 7, 1, 600}},
         {{"A", {false, true, "Footprint 600 runs past channel 512 (addresses 1–600)"}}}},
        {"unpatched fixtures are never reported",
         {{"A", 0, 1, 600}, {"B", 1, 0, 600}, {"C", -1, 5, 600}, {"D", 1, -5, 600}, {"E", 0, 0, 1}},
         {}},
        {"overlap names the other fixture",
         {{"F3", 3, 1, 510}, {"F2", 3, 100, 8}, {"F1", 1, 500, 12}},
         {{"F3", {true, false, "Overlaps F2 (universe 3, addresses 100–107)"}},
          {"F2", {true, false, "Overlaps F3 (universe 3, addresses 1–510)"}}}},
        {"same addresses in different universes", {{"A", 1, 1, 10}, {"B", 2, 1, 10}}, {}},
        {"adjacent ranges", {{"A", 1, 1, 10}, {"B", 1, 11, 10}}, {}},
        {"ranges sharing one channel",
         {{"A", 1, 1, 10}, {"B", 1, 10, 11}},
         {{"A", {true, false, "Overlaps B (universe 1, addresses 10–20)"}},
          {"B", {true, false, "Overlaps A (universe 1, addresses 1–10)"}}}},
        {"rows pair with the holder only",
         {{"F3", 1, 4, 3}, {"F1", 1, 1, 10}, {"F2", 1, 3, 2}},
         {{"F1",
           {true, false, "Overlaps F2 (universe 1, addresses 3–4)\nOverlaps F3 (universe 1, addresses 4–6)"}},
          {"F2", {true, false, "Overlaps F1 (universe 1, addresses 1–10)"}},
          {"F3", {true, false, "Overlaps F1 (universe 1, addresses 1–10)"}}}},
        {"an equal end does not take over the holder",
         {{"A", 1, 1, 10}, {"B", 1, 5, 6}, {"C", 1, 10, 1}},
         {{"A", {true, false, "Overlaps B (universe 1, addresses 5–10)\nOverlaps C (universe 1, addresses 10–10)"}},
          {"B", {true, false, "Overlaps A (universe 1, addresses 1–10)"}},
          {"C", {true, false, "Overlaps A (universe 1, addresses 1–10)"}}}},
        {"unnamed fixture",
         {{"", 1, 1, 4}, {"B", 1, 2, 1}},
         {{"", {true, false, "Overlaps B (universe 1, addresses 2–2)"}},
          {"B", {true, false, "Overlaps (unnamed fixture) (universe 1, addresses 1–4)"}}}},
        {"past 512 line comes first",
         {{"A", 1, 505, 10}, {"B", 1, 508, 2}},
         {{"A",
           {true, true,
            "Footprint 10 runs past channel 512 (addresses 505–514)\nOverlaps B (universe 1, addresses 508–509)"}},
          {"B", {true, false, "Overlaps A (universe 1, addresses 505–514)"}}}},
        {"zero and negative footprints take one channel",
         {{"A", 1, 5, 0}, {"B", 1, 5, -3}, {"C", 1, 6, 0}},
         {{"A", {true, false, "Overlaps B (universe 1, addresses 5–5)"}},
          {"B", {true, false, "Overlaps A (universe 1, addresses 5–5)"}}}},
        {"labels are not read as placeholders",
         {{"%2 %1", 1, 1, 2}, {"B", 1, 2, 1}},
         {{"%2 %1", {true, false, "Overlaps B (universe 1, addresses 2–2)"}},
          {"B", {true, false, "Overlaps %2 %1 (universe 1, addresses 1–2)"}}}},
    };
    for (const Case &c : cases) {
        const QList<DocumentObject *> fixtures = patched(c.patches);
        expectCollisions(computeDmxCollisions(fixtures), fixtures, c.expected, c.name);
        // Each case starts with none of the previous fixtures in the document.
        for (DocumentObject *f : fixtures)
            doc.removeObject(f->id());
    }
}

// A label that occurs once is used alone. If several fixtures in the checked list share it, the
// first number available is added: channel, then fixture id, then unit number.
TEST_F(DmxPatch, OverlapOfOneOfSeveralAlikeNamesItsNumber)
{
    // The second fixture is described to the first, which shares its label or not.
    struct Case
    {
        const char *name;
        const char *firstLabel;
        const char *secondLabel;
        int channel;
        // Surrounding spaces are trimmed, so " 101 " is shown as 101, and a text of spaces alone
        // counts as empty and passes the choice on to the unit number.
        const char *fixtureId;
        const char *unitNumber;
        const char *described;
    };
    // In the last case the second fixture shares its label with one in universe 5 that overlaps
    // nothing. It still gets its channel number, so alike labels are counted over the whole list
    // and not per universe.
    const Case cases[] = {
        {"a label of its own", "Wash", "Tetra2", 12, "101", "3", "Tetra2"},
        {"channel first", "Tetra2", "Tetra2", 12, "101", "3", "Tetra2, channel 12"},
        {"then the fixture id", "Tetra2", "Tetra2", 0, " 101 ", "3", "Tetra2, ID 101"},
        {"then the unit number", "Tetra2", "Tetra2", 0, "", "3", "Tetra2, unit 3"},
        {"no number at all", "Tetra2", "Tetra2", 0, "  ", "", "Tetra2"},
        {"two unnamed fixtures", "", "", 7, "", "", "(unnamed fixture), channel 7"},
        {"alike to a fixture in another universe", "Wash", "Third", 4, "", "", "Third, channel 4"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The first covers 1 to 30 and the second 20 to 20 + 34 - 1 = 53, so they overlap in 20 to
        // 30. The first one's message is the one that describes the second.
        DocumentObject *first = fixture(QString::fromUtf8(c.firstLabel), 2, 1, 30);
        DocumentObject *second = fixture(QString::fromUtf8(c.secondLabel), 2, 20, 34);
        // Channel 0 means that there is no channel number, and the description moves on to the
        // fixture id.
        setInt(second, "channel", c.channel);
        setText(second, "fixtureId", QString::fromUtf8(c.fixtureId));
        setText(second, "unitNumber", QString::fromUtf8(c.unitNumber));
        // Patched elsewhere, overlapping nothing.
        DocumentObject *third = fixture(QStringLiteral("Third"), 5, 1, 1);
        const auto result = computeDmxCollisions({first, second, third});
        EXPECT_EQ(result.value(first).message,
                  QStringLiteral("Overlaps %1 (universe 2, addresses 20\u201353)").arg(QString::fromUtf8(c.described)));
        for (DocumentObject *f : {first, second, third})
            doc.removeObject(f->id());
    }
}

TEST_F(DmxPatch, EqualStartAddressesAreOrderedByIdentifier)
{
    // Whichever of two equal rows has the smaller id holds, so the third
    // fixture is paired with it alone.
    DocumentObject *a = fixture("A", 1, 1, 10);
    DocumentObject *b = fixture("B", 1, 1, 10);
    DocumentObject *c = fixture("C", 1, 5, 1);
    // Identifiers need not follow the order of creation, so the test has to find out which of the
    // two is smaller.
    DocumentObject *first = a->id() < b->id() ? a : b;
    DocumentObject *second = first == a ? b : a;

    // Both list orders must give the same messages. If the tie were settled by list order, one of
    // the two passes would fail.
    for (const QList<DocumentObject *> &order : {QList<DocumentObject *>{a, b, c}, QList<DocumentObject *>{c, b, a}}) {
        const auto result = computeDmxCollisions(order);
        ASSERT_EQ(result.size(), 3);
        const QString firstName = first->label();
        const QString secondName = second->label();
        EXPECT_EQ(result.value(second).message,
                  QStringLiteral("Overlaps %1 (universe 1, addresses 1–10)").arg(firstName));
        EXPECT_EQ(result.value(c).message, QStringLiteral("Overlaps %1 (universe 1, addresses 1–10)").arg(firstName));
        // The holder lists the equal row first and C second. The other row also covers C's address
        // 5, but neither of those two mentions the other.
        EXPECT_EQ(result.value(first).message, QStringLiteral("Overlaps %1 (universe 1, addresses 1–10)\n"
                                                              "Overlaps C (universe 1, addresses 5–5)")
                                                   .arg(secondName));
    }
}

TEST_F(DmxPatch, CollisionCheckSkipsObjectsWithoutAPatch)
{
    DocumentObject *a = fixture("A", 1, 1, 10);
    DocumentObject *b = fixture("B", 1, 5, 1);
    // Its address 5 lies inside A's range, but a universe that is not an integer attribute makes
    // the patch invalid, so it must neither appear in the result nor be named in a message.
    DocumentObject *floatUniverse = withFields(
        "W", {fieldDefinition("universe", AttributeType::Float), fieldDefinition("address", AttributeType::Int)});
    setInt(floatUniverse, "address", 5);
    DocumentObject *textAddress = withFields(
        "T", {fieldDefinition("universe", AttributeType::Int), fieldDefinition("address", AttributeType::Text)});
    setInt(textAddress, "universe", 1);
    DocumentObject *bare = add<BareObject>();

    // Nulls stand at both ends, and unusable objects before and between the two real patches, so
    // skipping one must not end the walk or hide the pair a and b.
    const auto result = computeDmxCollisions({nullptr, floatUniverse, a, bare, textAddress, b, nullptr});
    EXPECT_EQ(result.size(), 2);
    EXPECT_EQ(result.value(a).message, QStringLiteral("Overlaps B (universe 1, addresses 5–5)"));
    EXPECT_EQ(result.value(b).message, QStringLiteral("Overlaps A (universe 1, addresses 1–10)"));
    EXPECT_TRUE(computeDmxCollisions({}).isEmpty());
}

TEST_F(DmxPatch, LightingDeviceWithoutAModeTakesOneChannel)
{
    // Has to come before create(), which knows just the types registered so far.
    registerDocumentTypes();
    auto *device = static_cast<SceneObject *>(
        doc.addObject(std::unique_ptr<DocumentObject>(DocumentObjectFactory::create(QStringLiteral("LightingDevice")))));
    ASSERT_NE(device, nullptr);
    // The type name has no space, but the catalogue entry does. Without this schema the device
    // would lack the universe and address set below.
    device->applySchema(equipmentSeedCatalog().resolvedSchema(QStringLiteral("Lighting Device")));
    device->setLabel(QStringLiteral("Device"));
    setInt(device, "universe", 1);
    setInt(device, "address", 20);
    EXPECT_EQ(textOf(device, "mode"), QString());
    // The stored footprint stays 0 until something sets it. Reading the patch is what turns it
    // into one channel, and the attribute itself is not changed.
    EXPECT_EQ(intOf(device, "footprint"), 0);

    const DmxPatchInfo info = dmxPatchInfo(device);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.footprint, 1);

    // The device occupies channel 20 alone. Next starts at 21 and stays clear of it, while Same on
    // 20 collides.
    DocumentObject *next = fixture("Next", 1, 21, 4);
    DocumentObject *same = fixture("Same", 1, 20, 1);
    const auto result = computeDmxCollisions({device, next, same});
    EXPECT_FALSE(result.contains(next));
    EXPECT_TRUE(result.value(device).overlap);
    EXPECT_TRUE(result.value(same).overlap);
}

TEST_F(DmxPatch, RigPositionPurposeAndWorldPosition)
{
    PatchFixture *pipe = fixture(QStringLiteral(" Pipe 1 "));
    PatchFixture *hung = fixtureAt(QStringLiteral("Hung"), 1, 2, 3);
    dynamic_cast<AttributeLink *>(hung->attributeByName(QStringLiteral("position")))->setLink(pipe);
    setText(hung, "purpose", QStringLiteral("Front Wash"));
    PatchFixture *loose = fixture(QStringLiteral("Loose"));
    // Has the right key but an integer type, so its purpose must read as empty text and not as a
    // number.
    DocumentObject *intPurpose = withFields("P", {fieldDefinition("purpose", AttributeType::Int)});
    DocumentObject *bare = add<BareObject>();

    EXPECT_EQ(dmxFixtureRigPosition(hung), QStringLiteral(" Pipe 1 ")); // as stored
    EXPECT_EQ(dmxFixturePurpose(hung), QStringLiteral("Front Wash"));
    // The casts give the list one element type, which the range-based for needs to deduce it.
    for (const DocumentObject *o : {static_cast<DocumentObject *>(loose), intPurpose, bare,
                                    static_cast<DocumentObject *>(nullptr)}) {
        EXPECT_EQ(dmxFixtureRigPosition(o), QString());
        EXPECT_EQ(dmxFixturePurpose(o), QString());
    }

    // Through the attach parent's placement.
    PatchFixture *parent = fixtureAt(QStringLiteral("Parent"), 10, 0, 0);
    // The child's world position is its own location moved by the parent's: (10, 0, 0) + (1, 2, 3)
    // = (11, 2, 3). Hung is linked to a pipe by its position attribute, which is no attachment, so
    // its own location stands.
    PatchFixture *child = fixtureAt(QStringLiteral("Child"), 1, 2, 3);
    child->attachParentLink().setLink(parent);
    EXPECT_EQ(dmxFixtureWorldXYZ(hung), (QList<double>{1, 2, 3}));
    EXPECT_EQ(dmxFixtureWorldXYZ(child), (QList<double>{11, 2, 3}));
    EXPECT_EQ(dmxFixtureWorldXYZ(bare), (QList<double>{0, 0, 0}));
    EXPECT_EQ(dmxFixtureWorldXYZ(nullptr), (QList<double>{0, 0, 0}));

    // A removed position leaves no name behind.
    doc.removeObject(pipe->id());
    EXPECT_EQ(dmxFixtureRigPosition(hung), QString());
}

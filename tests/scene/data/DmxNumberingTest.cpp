/*
 * Checks how lighting fixtures get consecutive DMX slots, unit numbers and channels, both as
 * computed values and as undoable document edits. A shared helper builds fixtures from a list of
 * footprints, and small readers turn their stored attributes into lists, so one comparison covers
 * values and order together. The first test looks at the slot computation alone, and the later
 * ones run the writing operations on the document and inspect its undo stack. Start values at the
 * edges of int appear throughout, because numbering must stop or widen there rather than wrap.
 */
#include "scene/data/organisation/DmxPatch.h"

#include "DmxTestFixtures.h"

#include <climits>

using namespace VRO;
using namespace VRO::dmxtest;

namespace {

// Footprints of 0 and -2 are real inputs below, so the marker has to lie far away from them.
constexpr int kNoAddress = INT_MIN; // marks a fixture without an "address" attribute

class DmxNumbering : public DmxFixtureTest
{
protected:
    // Builds one fixture per footprint, in list order, labelled F1, F2 and so on. Normal fixtures
    // start at universe 9, address 9, values that differ from the results expected after patching,
    // so a write that did not happen shows up.
    QList<DocumentObject *> withFootprints(const std::vector<int> &footprints)
    {
        QList<DocumentObject *> out;
        int n = 0;
        for (int footprint : footprints) {
            const QString label = QStringLiteral("F%1").arg(++n);
            if (footprint == kNoAddress) {
                // Has a universe but no address, so it cannot hold a complete patch. The universe
                // of 77 lets a test notice if half a patch is written anyway.
                DocumentObject *f = withFields(label, {fieldDefinition("universe", AttributeType::Int),
                                                       fieldDefinition("footprint", AttributeType::Int)});
                setInt(f, "universe", 77);
                out << f;
            } else {
                out << fixture(label, 9, 9, footprint);
            }
        }
        return out;
    }

    // A fixture lacking the address attribute reads as -999999 here, which keeps it distinct from
    // a stored 0.
    static QList<std::pair<int, int>> patchOf(const QList<DocumentObject *> &fixtures)
    {
        QList<std::pair<int, int>> out;
        for (const DocumentObject *f : fixtures)
            out.append({intOf(f, "universe"), intOf(f, "address")});
        return out;
    }

    // A fixture lacking the attribute yields "<missing>", while one that is present but unset
    // yields an empty string.
    static QStringList unitsOf(const QList<DocumentObject *> &fixtures)
    {
        QStringList out;
        for (const DocumentObject *f : fixtures)
            out << textOf(f, "unitNumber");
        return out;
    }

    static QList<int> channelsOf(const QList<DocumentObject *> &fixtures)
    {
        QList<int> out;
        for (const DocumentObject *f : fixtures)
            out << intOf(f, "channel");
        return out;
    }
};

} // namespace

TEST_F(DmxNumbering, SlotsPackFixturesWithoutSplittingThem)
{
    struct Case
    {
        const char *name;
        std::vector<int> footprints;
        int startUniverse;
        int startAddress;
        QList<std::pair<int, int>> expectedSlots;
    };
    // A fixture takes the addresses from its start to start + footprint - 1, and these must end by
    // 512. In the first case 12 channels at 500 end at 511, leaving 512 free. The next 8 do not
    // fit there and open universe 2 at address 1, ending at 8. Then 510 channels from 9 would end
    // at 518, so they open universe 3. In the INT_MAX universe case the last fixture would fit at
    // 512, yet it still gets a zero slot because an earlier one found no room.
    const std::vector<Case> cases = {
        {"moves on when a fixture does not fit", {12, 8, 510}, 1, 500, {{1, 500}, {2, 1}, {3, 1}}},
        {"fills up to 512", {8, 1}, 1, 505, {{1, 505}, {2, 1}}},
        {"last channel", {1, 1}, 1, 512, {{1, 512}, {2, 1}}},
        {"exact halves", {256, 256, 1}, 1, 1, {{1, 1}, {1, 257}, {2, 1}}},
        {"larger than a universe at address 1 stays", {600, 1}, 1, 1, {{1, 1}, {2, 1}}},
        {"larger than a universe moves to address 1", {600, 1}, 1, 100, {{2, 1}, {3, 1}}},
        {"address 0 acts as 1", {1}, 1, 0, {{1, 1}}},
        {"negative address acts as 1", {1}, 1, -5, {{1, 1}}},
        {"address 513 acts as 512", {1, 1}, 1, 513, {{1, 512}, {2, 1}}},
        {"huge address acts as 512", {1}, 3, INT_MAX, {{3, 512}}},
        {"universe 0 acts as 1", {1}, 0, 1, {{1, 1}}},
        {"negative universe acts as 1", {1}, -3, 1, {{1, 1}}},
        {"fixtures without a mode take one channel", {0, -2, 1}, 1, 1, {{1, 1}, {1, 2}, {1, 3}}},
        {"a fixture without address is skipped", {10, kNoAddress, 5}, 2, 1, {{2, 1}, {0, 0}, {2, 11}}},
        {"largest footprint", {INT_MAX, 1}, 4, 1, {{4, 1}, {5, 1}}},
        // No universe after the largest one: the rest is left alone, in order.
        {"past the last universe", {2, 8, 1}, INT_MAX, 510, {{INT_MAX, 510}, {0, 0}, {0, 0}}},
        {"empty list", {}, 1, 1, {}},
    };
    for (const Case &c : cases) {
        const QList<DmxSlot> computed = dmxComputePatchSlots(withFootprints(c.footprints), c.startUniverse, c.startAddress);
        QList<std::pair<int, int>> got;
        for (const DmxSlot &s : computed)
            got.append({s.universe, s.address});
        // Comparing whole lists also checks that skipped fixtures keep a place in the result, so
        // slots can be matched to fixtures by index.
        EXPECT_EQ(got, c.expectedSlots) << c.name;
    }
    // Objects without a patch get a zero slot and leave the cursor alone.
    DocumentObject *bare = add<BareObject>();
    DocumentObject *f = fixture(QStringLiteral("F"), 0, 0, 4);
    const QList<DmxSlot> computed = dmxComputePatchSlots({nullptr, bare, f}, 1, 1);
    // Stops the test on a wrong size, since the lines below index into the list.
    ASSERT_EQ(computed.size(), 3);
    EXPECT_EQ(computed[0].universe, 0);
    EXPECT_EQ(computed[1].universe, 0);
    EXPECT_EQ(computed[2].universe, 1);
    EXPECT_EQ(computed[2].address, 1);
}

TEST_F(DmxNumbering, SequentialPatchIsOneUndoStep)
{
    const QList<DocumentObject *> fixtures = withFootprints({12, kNoAddress, 8, 510});
    const QList<std::pair<int, int>> before = patchOf(fixtures);
    // Must be read before patching, because it is the value the skipped fixture should still have
    // afterwards.
    const int untouchedUniverse = intOf(fixtures[1], "universe");

    ASSERT_TRUE(dmxPatchSequentially(&doc, fixtures, 1, 500));
    // Same packing as in the slot test: the skipped second fixture uses up no addresses, so the 8
    // channel fixture goes to universe 2 and the 510 channel one to universe 3.
    const QList<std::pair<int, int>> after = {{1, 500}, {untouchedUniverse, -999999}, {2, 1}, {3, 1}};
    EXPECT_EQ(patchOf(fixtures), after);
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Patch Fixtures")});
    EXPECT_FALSE(doc.hasActiveTransaction());

    doc.undo();
    EXPECT_EQ(patchOf(fixtures), before);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
    doc.redo();
    EXPECT_EQ(patchOf(fixtures), after);

    // Patching again to the same expectedSlots changes nothing and leaves no step.
    ASSERT_TRUE(dmxPatchSequentially(&doc, fixtures, 1, 500));
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Patch Fixtures")});
}

// With a transaction already open, the three operations add their writes to it and leave
// committing to the caller. One undo therefore reverts the purpose text, patch, units and channels
// together.
TEST_F(DmxNumbering, WritingOperationsJoinTheCallersTransaction)
{
    const QList<DocumentObject *> fixtures = withFootprints({4, 4});
    doc.openTransaction(QStringLiteral("Caller"));
    setText(fixtures[0], "purpose", QStringLiteral("Wash"));
    EXPECT_TRUE(dmxPatchSequentially(&doc, fixtures, 2, 1));
    EXPECT_TRUE(dmxRenumberUnits(&doc, fixtures, 1));
    EXPECT_TRUE(dmxNumberChannels(&doc, fixtures, 10));
    EXPECT_TRUE(doc.hasActiveTransaction()); // not committed by them
    doc.commitTransaction();
    EXPECT_EQ(doc.undoStackNames(), QStringList{QStringLiteral("Caller")});

    doc.undo();
    EXPECT_EQ(patchOf(fixtures), (QList<std::pair<int, int>>{{9, 9}, {9, 9}}));
    EXPECT_EQ(unitsOf(fixtures), (QStringList{QString(), QString()}));
    EXPECT_EQ(channelsOf(fixtures), (QList<int>{0, 0}));
    EXPECT_EQ(textOf(fixtures[0], "purpose"), QString());
}

TEST_F(DmxNumbering, NothingToWriteOpensNoTransaction)
{
    const QList<DocumentObject *> fixtures = withFootprints({4});
    DocumentObject *bare = add<BareObject>();
    // The attribute names match but the types do not: unitNumber is an Int, channel a Text and
    // address a Float. The universe is a valid Int, which shows that one usable half is not enough
    // for a patch.
    DocumentObject *wrongKinds = withFields(
        "W", {fieldDefinition("unitNumber", AttributeType::Int), fieldDefinition("channel", AttributeType::Text),
              fieldDefinition("universe", AttributeType::Int), fieldDefinition("address", AttributeType::Float)});
    int opened = 0;
    // Has to be connected before the table below, because the operations run while that table is
    // being initialised.
    QObject::connect(&doc, &Document::transactionOpened, [&opened] { ++opened; });

    struct Case
    {
        const char *name;
        bool result;
    };
    const Case cases[] = {
        {"patch, null document", dmxPatchSequentially(nullptr, fixtures, 1, 1)},
        {"units, null document", dmxRenumberUnits(nullptr, fixtures, 1)},
        {"channels, null document", dmxNumberChannels(nullptr, fixtures, 1)},
        {"patch, empty list", dmxPatchSequentially(&doc, {}, 1, 1)},
        {"units, empty list", dmxRenumberUnits(&doc, {}, 1)},
        {"channels, empty list", dmxNumberChannels(&doc, {}, 1)},
        {"patch, no patch attributes", dmxPatchSequentially(&doc, {bare, wrongKinds, nullptr}, 1, 1)},
        {"units, no unit attribute", dmxRenumberUnits(&doc, {bare, wrongKinds, nullptr}, 1)},
        {"channels, no channel attribute", dmxNumberChannels(&doc, {bare, wrongKinds, nullptr}, 1)},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(c.result) << c.name;
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(doc.undoStackNames().isEmpty());
    // The calls with a null document were given these real fixtures, so their patch must still be
    // the initial one.
    EXPECT_EQ(patchOf(fixtures), (QList<std::pair<int, int>>{{9, 9}}));
}

TEST_F(DmxNumbering, UnitNumbersAreDecimalTexts)
{
    struct Case
    {
        int start;
        QStringList units;
    };
    // The fixture without a unit number does not consume one: 101, 102, skipped, 103. Starting at
    // INT_MAX the texts continue with 2147483648, so the count must run in a type wider than int.
    const Case cases[] = {
        {101, {"101", "102", "<missing>", "103"}},
        {-1, {"-1", "0", "<missing>", "1"}},
        {INT_MAX, {"2147483647", "2147483648", "<missing>", "2147483649"}},
    };
    QList<DocumentObject *> fixtures = withFootprints({1, 1, kNoAddress, 1});
    for (const Case &c : cases) {
        // Gives the first fixture a non-empty old text, so the undo below proves that previous
        // values are restored and not just cleared.
        setText(fixtures[0], "unitNumber", QStringLiteral("A"));
        ASSERT_TRUE(dmxRenumberUnits(&doc, fixtures, c.start));
        EXPECT_EQ(unitsOf(fixtures), c.units) << c.start;
        EXPECT_EQ(doc.undoText(), QStringLiteral("Renumber Units"));
        doc.undo();
        EXPECT_EQ(unitsOf(fixtures), (QStringList{"A", "", "<missing>", ""})) << c.start;
    }
}

TEST_F(DmxNumbering, ChannelsFollowTheListOrder)
{
    QList<DocumentObject *> fixtures{fixtureAt(QStringLiteral("c"), 30, 0), fixtureAt(QStringLiteral("a"), 10, 0),
                                     fixtureAt(QStringLiteral("b"), 20, 0)};
    ASSERT_TRUE(dmxNumberChannels(&doc, fixtures, 1));
    EXPECT_EQ(channelsOf(fixtures), (QList<int>{1, 2, 3}));
    EXPECT_EQ(doc.undoText(), QStringLiteral("Number Channels"));

    // Sorting reorders the list but not the stored channels. The first numbering gave c 1, a 2 and
    // b 3, so after the sort to a, b, c the first undo reads 2, 3, 1.
    dmxSortFixtures(fixtures, DmxSortKey::PositionX);
    ASSERT_TRUE(dmxNumberChannels(&doc, fixtures, 1));
    EXPECT_EQ(labels(fixtures), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(channelsOf(fixtures), (QList<int>{1, 2, 3}));
    doc.undo();
    EXPECT_EQ(channelsOf(fixtures), (QList<int>{2, 3, 1}));
    doc.undo();
    EXPECT_EQ(channelsOf(fixtures), (QList<int>{0, 0, 0}));

    // Channels stop at the largest int instead of wrapping.
    ASSERT_TRUE(dmxNumberChannels(&doc, fixtures, INT_MAX - 1));
    // The third fixture has no number left and keeps the 0 it had after the undo.
    EXPECT_EQ(channelsOf(fixtures), (QList<int>{INT_MAX - 1, INT_MAX, 0}));
}

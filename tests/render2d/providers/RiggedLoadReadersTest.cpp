/*
 * Hangs weight on a truss and checks that a tag, a placed tag's field and a live table reading its
 * total weight catch up. addLoadReaders() builds these readers inside an open transaction; the
 * tests then hand the members to their group providers and run the event loop before taking
 * baselines. One test drives hang, undo and redo, the other compares edits that change the total
 * with edits that do not. Updates are awaited because they may arrive after the commit, and
 * rasterPending is cleared before each step so that a later true belongs to that step.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/AnnotationViewProviders.h"
#include "render2d/providers/ScheduleTableViewProvider.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Connection.h"
#include "scene/data/paperwork/DataTag.h"
#include "scene/data/paperwork/DataTagDisplay.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "tests/scene/data/RigTestFixtures.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// Compares whole cell texts in the live rows, so "20" does not match "120". It looks at the
// table's data, not at the drawn cells.
bool tableShows(const ScheduleTableObject *table, const QString &text)
{
    for (const ScheduleTableRow &row : table->liveRows())
        for (const ScheduleCell &cell : row.cells)
            if (cell.text == text)
                return true;
    return false;
}

// A tag on the member reading its total weight, a placed tag with one field
// and a live table listing the trusses with their total weight, added inside
// the caller's open step.
struct LoadReaders
{
    DataTag *tag = nullptr;
    DataTagInstance *placed = nullptr;
    TextObject *field = nullptr;
    ScheduleTableObject *table = nullptr;
};

// The caller must have a transaction open and must call adoptMembers() for the table and the
// placed tag afterwards.
LoadReaders addLoadReaders(ProviderHarness &h, RigMemberObject *member)
{
    LoadReaders r;
    r.tag = h.add<DataTag>();
    r.tag->setLocation({5000, 5000, 0});
    r.tag->targetLink().setLink(member);
    dynamic_cast<AttributeString *>(r.tag->attributeByName(QStringLiteral("AttributeName")))
        ->setValue(QStringLiteral("totalWeight"));
    r.placed = h.add<DataTagInstance>();
    r.placed->targetLink().setLink(member);
    r.field = h.add<TextObject>();
    // The field becomes a child only after it was added, so onAdded() saw no parent for it. That
    // is why the tests adopt the placed tag's members later.
    r.placed->addChild(r.field);
    auto *schedule = h.add<ScheduleObject>();
    schedule->setScheduleObjectType(QStringLiteral("Box Truss"));
    schedule->setRowMode(1);
    // The weight is the only column, so a match in tableShows() can only come from a weight.
    ScheduleTableColumn weight;
    weight.key = QStringLiteral("totalWeight");
    schedule->setTableColumnList({weight});
    r.table = h.add<ScheduleTableObject>();
    r.table->scheduleLink().setLink(schedule);
    // The table is given a first result before its children are built, so there are rows to build
    // from.
    r.table->setLiveResult(r.table->evaluate());
    r.table->buildChildren(&h.doc);
    return r;
}

} // namespace

// A truss's Total Weight on a tag or in a table placed on the plan follows a
// fixture hung on it, taken down by undo and hung again by redo, though the
// truss itself is never touched.
TEST(RiggedLoadReaders, TagsAndTablesOnThePlanFollowWhatHangsOnAMember)
{
    // Nothing hangs on the truss yet, so the baseline is its own weight of 20. Hanging a 9 gives
    // 20 + 9 = 29, undo goes back to 20 and redo returns to 29.
    ProviderHarness h;
    h.doc.openTransaction(QStringLiteral("Setup"));
    RigMemberObject *member = VRO::testing::makeTruss(&h.doc, QStringLiteral("Square"), 8000);
    VRO::testing::setSchemaValue(member->equipment(), QStringLiteral("selfWeight"), 20);
    auto [tag, placed, field, table] = addLoadReaders(h, member);
    h.doc.commitTransaction();
    h.adoptMembers(table);
    h.adoptMembers(placed);
    ProviderHarness::processEvents();
    // Brings the tag's text up to date by hand, so the baseline does not depend on a refresh
    // having run.
    tag->refreshBoundText();
    const QString fieldHtml = QStringLiteral("<p>{object.totalWeight}</p>");
    ASSERT_EQ(tag->richText(), QStringLiteral("<p>20</p>"));
    ASSERT_EQ(DataTagDisplay::displayHtml(field, fieldHtml), QStringLiteral("<p>20</p>"));
    ASSERT_TRUE(tableShows(table, QStringLiteral("20")));
    Renderable2D *fieldRecord = h.record(field);
    ASSERT_NE(fieldRecord, nullptr);

    // The order matters: undo needs the committed hang before it, and redo needs the undo.
    const struct
    {
        const char *step;
        QString weight;
    } steps[] = {{"hang", QStringLiteral("29")}, {"undo", QStringLiteral("20")}, {"redo", QStringLiteral("29")}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        // Cleared before the edit; otherwise a flag left from setup or the previous step would
        // satisfy the wait below.
        fieldRecord->rasterPending = false;
        // The step is a plain char pointer, so comparing it with a literal directly would compare
        // addresses. The string_view makes it a comparison of text.
        if (s.step == std::string_view("hang")) {
            // The fixture, its weight and the connection share one transaction, so the single undo
            // below takes all of them back together.
            h.doc.openTransaction(QStringLiteral("Hang"));
            EquipmentObject *fixture = VRO::testing::makeEquipment(&h.doc, QStringLiteral("Lighting Accessory"),
                                                              QStringLiteral("Lighting Accessory"));
            VRO::testing::setSchemaValue(fixture, QStringLiteral("weight"), 9);
            auto *hanging = h.add<Connection>();
            hanging->setConnectionType(QStringLiteral("hanging"));
            hanging->fromObject().setLink(fixture);
            hanging->toObject().setLink(member);
            h.doc.commitTransaction();
        } else if (s.step == std::string_view("undo")) {
            h.doc.undo();
        } else {
            h.doc.redo();
        }
        // The pointer is copied by an init-capture because tag is a structured binding, which a
        // lambda cannot capture by name before C++20.
        EXPECT_TRUE(test::waitUntil([&, tag = tag] { return tag->richText() == QStringLiteral("<p>%1</p>").arg(s.weight); },
                                    5000))
            << tag->richText().toStdString();
        EXPECT_TRUE(test::waitUntil([&, table = table] { return tableShows(table, s.weight); }, 5000));
        EXPECT_TRUE(test::waitUntil([&] { return fieldRecord->rasterPending; }, 5000)) << "the tag's field is drawn again";
        EXPECT_EQ(DataTagDisplay::displayHtml(field, fieldHtml), QStringLiteral("<p>%1</p>").arg(s.weight));
    }
}

// On a large rig every step reaches each tag and table that reads a member's
// load; only the steps that change what hangs there, or its weight, lay them
// out or evaluate them again.
TEST(RiggedLoadReaders, OnlyStepsThatMoveTheLoadRedrawItsReaders)
{
    // The starting total is 20 + 9 = 29. The loose object weighs 4 but has no connection, so it
    // must not count; a total of 33 would mean it did.
    ProviderHarness h;
    h.doc.openTransaction(QStringLiteral("Setup"));
    RigMemberObject *member = VRO::testing::makeTruss(&h.doc, QStringLiteral("Square"), 8000);
    VRO::testing::setSchemaValue(member->equipment(), QStringLiteral("selfWeight"), 20);
    EquipmentObject *hung = VRO::testing::makeEquipment(&h.doc, QStringLiteral("Lighting Accessory"),
                                                        QStringLiteral("Lighting Accessory"));
    VRO::testing::setSchemaValue(hung, QStringLiteral("weight"), 9);
    auto *hanging = h.add<Connection>();
    hanging->setConnectionType(QStringLiteral("hanging"));
    hanging->fromObject().setLink(hung);
    hanging->toObject().setLink(member);
    EquipmentObject *loose = VRO::testing::makeEquipment(&h.doc, QStringLiteral("Lighting Accessory"),
                                                         QStringLiteral("Lighting Accessory"));
    VRO::testing::setSchemaValue(loose, QStringLiteral("weight"), 4);
    auto [tag, placed, field, table] = addLoadReaders(h, member);
    auto *other = h.add<TextObject>();
    h.doc.commitTransaction();
    h.adoptMembers(table);
    h.adoptMembers(placed);
    ProviderHarness::processEvents();
    tag->refreshBoundText();
    // Runs whatever the refresh has queued, so leftovers from setup are not mistaken for a redraw
    // caused by the first step.
    ProviderHarness::processEvents();
    ASSERT_EQ(tag->richText(), QStringLiteral("<p>29</p>"));
    ASSERT_TRUE(test::waitUntil([&, table = table] { return tableShows(table, QStringLiteral("29")); }, 5000));
    auto *tableProvider = qobject_cast<ScheduleTableViewProvider *>(h.provider(table));
    ASSERT_NE(tableProvider, nullptr);
    Renderable2D *tagRecord = h.record(tag);
    Renderable2D *fieldRecord = h.record(field);
    ASSERT_NE(tagRecord, nullptr);
    ASSERT_NE(fieldRecord, nullptr);

    // The edits build on one another. The first two leave the total at 29, then the hung object
    // going from 9 to 14 gives 20 + 14 = 34, and the truss going from 20 to 25 gives 25 + 14 = 39.
    // Reordering them changes the expected weights.
    const struct
    {
        const char *step;
        std::function<void()> edit;
        QString weight; // empty: the load does not move
    } steps[] = {
        {"an unrelated object moves", [&] { other->setLocation({90000, 90000, 0}); }, QString()},
        {"an object hung nowhere gets heavier",
         [&] { VRO::testing::setSchemaValue(loose, QStringLiteral("weight"), 6); }, QString()},
        {"the hung object gets heavier",
         [&] { VRO::testing::setSchemaValue(hung, QStringLiteral("weight"), 14); }, QStringLiteral("34")},
        {"the member's own weight changes",
         [&] { VRO::testing::setSchemaValue(member->equipment(), QStringLiteral("selfWeight"), 25); },
         QStringLiteral("39")},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        tagRecord->rasterPending = false;
        fieldRecord->rasterPending = false;
        // Read just before the edit, so any evaluation the step causes shows as a difference.
        const int evaluations = tableProvider->evaluationCount();
        h.doc.openTransaction(QString::fromLatin1(s.step));
        s.edit();
        h.doc.commitTransaction();
        // There is no condition to wait for when nothing should happen, so the event loop gets its
        // turns first. Checking straight after the commit could pass merely because the queued
        // work had not run yet.
        if (s.weight.isEmpty()) {
            // Whatever a step sets going runs on the next turns of the loop.
            ProviderHarness::processEvents();
            EXPECT_FALSE(tagRecord->rasterPending);
            EXPECT_FALSE(fieldRecord->rasterPending);
            EXPECT_EQ(tableProvider->evaluationCount(), evaluations);
            continue;
        }
        EXPECT_TRUE(test::waitUntil([&, tag = tag] { return tag->richText() == QStringLiteral("<p>%1</p>").arg(s.weight); },
                                    5000))
            << tag->richText().toStdString();
        EXPECT_TRUE(test::waitUntil([&, table = table] { return tableShows(table, s.weight); }, 5000));
        EXPECT_TRUE(test::waitUntil([&] { return fieldRecord->rasterPending; }, 5000));
    }
}

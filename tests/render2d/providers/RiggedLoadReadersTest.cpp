#include "ProviderTestSupport.h"

#include "render2d/providers/AnnotationViewProviders.h"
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

bool tableShows(const ScheduleTableObject *table, const QString &text)
{
    for (const ScheduleTableRow &row : table->liveRows())
        for (const ScheduleCell &cell : row.cells)
            if (cell.text == text)
                return true;
    return false;
}

} // namespace

// A truss's Total Weight on a tag or in a table placed on the plan follows a
// fixture hung on it, taken down by undo and hung again by redo, though the
// truss itself is never touched.
TEST(RiggedLoadReaders, TagsAndTablesOnThePlanFollowWhatHangsOnAMember)
{
    ProviderHarness h;
    h.doc.openTransaction(QStringLiteral("Setup"));
    RigMemberObject *member = VRO::testing::makeTruss(&h.doc, QStringLiteral("Square"), 8000);
    VRO::testing::setSchemaValue(member->equipment(), QStringLiteral("selfWeight"), 20);
    auto *tag = h.add<DataTag>();
    tag->setLocation({5000, 5000, 0});
    tag->targetLink().setLink(member);
    dynamic_cast<AttributeString *>(tag->attributeByName(QStringLiteral("AttributeName")))
        ->setValue(QStringLiteral("totalWeight"));
    auto *placed = h.add<DataTagInstance>();
    placed->targetLink().setLink(member);
    auto *field = h.add<TextObject>();
    placed->addChild(field);
    auto *schedule = h.add<ScheduleObject>();
    schedule->setScheduleObjectType(QStringLiteral("Box Truss"));
    schedule->setRowMode(1);
    ScheduleTableColumn weight;
    weight.key = QStringLiteral("totalWeight");
    schedule->setTableColumnList({weight});
    auto *table = h.add<ScheduleTableObject>();
    table->scheduleLink().setLink(schedule);
    table->setLiveResult(table->evaluate());
    table->buildChildren(&h.doc);
    h.doc.commitTransaction();
    h.adoptMembers(table);
    h.adoptMembers(placed);
    ProviderHarness::processEvents();
    tag->refreshBoundText();
    const QString fieldHtml = QStringLiteral("<p>{object.totalWeight}</p>");
    ASSERT_EQ(tag->richText(), QStringLiteral("<p>20</p>"));
    ASSERT_EQ(DataTagDisplay::displayHtml(field, fieldHtml), QStringLiteral("<p>20</p>"));
    ASSERT_TRUE(tableShows(table, QStringLiteral("20")));
    Renderable2D *fieldRecord = h.record(field);
    ASSERT_NE(fieldRecord, nullptr);

    const struct
    {
        const char *step;
        QString weight;
    } steps[] = {{"hang", QStringLiteral("29")}, {"undo", QStringLiteral("20")}, {"redo", QStringLiteral("29")}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        fieldRecord->rasterPending = false;
        if (s.step == std::string_view("hang")) {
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
        EXPECT_TRUE(test::waitUntil([&] { return tag->richText() == QStringLiteral("<p>%1</p>").arg(s.weight); },
                                    5000))
            << tag->richText().toStdString();
        EXPECT_TRUE(test::waitUntil([&] { return tableShows(table, s.weight); }, 5000));
        EXPECT_TRUE(test::waitUntil([&] { return fieldRecord->rasterPending; }, 5000)) << "the tag's field is drawn again";
        EXPECT_EQ(DataTagDisplay::displayHtml(field, fieldHtml), QStringLiteral("<p>%1</p>").arg(s.weight));
    }
}

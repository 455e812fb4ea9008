/*
 * Builds a filtered schedule table on a sheet and checks its cells after edits to the listed
 * devices. SetUp() leaves a committed document with two matching rows and the table's members
 * adopted; each test then edits in its own transaction and waits for the live result. Cells are
 * found by slot and column among the table's children and read as plain text, while render records
 * and text providers tell what is drawn.
 */
#include "ProviderTestSupport.h"

#include "render2d/providers/ScheduleTableViewProvider.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/SchedulePresets.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/rig/EquipmentObjectTypes.h"
#include "scene/data/rig/LightingDevice.h"
#include "tests/support/WaitUntil.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// An "Instrument Schedule" table on a sheet, filtered to the spots.
class ScheduleTableLiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        h.doc.openTransaction("Setup");
        type = ensureEquipmentObjectType(&h.doc, QStringLiteral("Lighting Device"));
        // The units are added out of order, so the sorted table differs from the fixtures list:
        // fixtures[0] is unit 3 and lands in slot 1, fixtures[1] is unit 1 and lands in slot 0.
        // Unit 2 is a wash and fails the filter.
        fixture("3", "Spot", 30);
        fixture("1", "Spot", 10);
        fixture("2", "Wash", 20);
        schedule = h.doc.addObject<ScheduleObject>();
        SchedulePresets::applyInstrumentSchedule(schedule);
        schedule->setGroupKey(QString());
        // The devices carry "Spot" with a capital, and the tests expect them to match, so they
        // also rely on the comparison ignoring case.
        schedule->setFilterExpr(QStringLiteral("purpose = 'spot' and channel < 100"));
        paper = h.doc.addObject<PaperProperties>();
        sheet = h.doc.addObject<GeneralSceneDescription>();
        sheet->paperSetupLink().setLink(paper);
        // The sheet is the active container only while the table and its children are added, and
        // is cleared again so that devices added by a test are not created under it.
        h.doc.setActiveContainer(sheet);
        table = h.doc.addObject<ScheduleTableObject>();
        table->scheduleLink().setLink(schedule);
        table->setMaxHeight(240);  // three slots under the header
        table->setLiveResult(table->evaluate());
        table->buildChildren(&h.doc);
        h.doc.setActiveContainer(nullptr);
        h.doc.commitTransaction();
        h.adoptMembers(table);
        ProviderHarness::processEvents();
    }

    // Must be called inside an open transaction. The schema is applied before the values are set
    // because the casts below are dereferenced and need the attributes to exist. The list keeps
    // creation order, not the table's order.
    LightingDevice *fixture(const char *unit, const char *purpose, int channel)
    {
        auto *device = h.doc.addObject<LightingDevice>(nullptr, type);
        device->applySchemaFromType(type);
        dynamic_cast<AttributeString *>(device->attributeByName("unitNumber"))->setValue(unit);
        dynamic_cast<AttributeString *>(device->attributeByName("purpose"))->setValue(purpose);
        dynamic_cast<AttributeInt *>(device->attributeByName("channel"))->setValue(channel);
        fixtures.append(device);
        return device;
    }

    // Cells lie row by row from bodyCellStart. With eight columns, slot 1 and column 4 give
    // bodyCellStart + 1 * 8 + 4, the twelfth child after the first body cell. The slot and column
    // must lie within what was built, since the index is not checked.
    const TextObject *cellAt(int slot, int column) const
    {
        const auto map = ScheduleTableObject::liveLayout(table->builtFlowCols(), table->builtRowsPerCol(),
                                                          table->builtColCount());
        return qobject_cast<const TextObject *>(
            table->childrenLink().linkedObjects()[std::size_t(map.bodyCellStart + slot * map.colCount + column)]);
    }

    // The text of the body cell at slot and column of flow column 0.
    QString drawnCell(int slot, int column) const
    {
        // The cell stores rich text; passing it through a text document strips the markup, so
        // tests can compare plain strings.
        QTextDocument html;
        html.setHtml(cellAt(slot, column)->richText());
        return html.toPlainText();
    }

    ScheduleTableViewProvider *provider() { return qobject_cast<ScheduleTableViewProvider *>(h.provider(table)); }

    // Owns the document, and with it the objects that the pointers below refer to.
    ProviderHarness h;
    ObjectType *type = nullptr;
    QList<LightingDevice *> fixtures;
    ScheduleObject *schedule = nullptr;
    PaperProperties *paper = nullptr;
    GeneralSceneDescription *sheet = nullptr;
    ScheduleTableObject *table = nullptr;
};

TEST_F(ScheduleTableLiveTest, TheFilteredScheduleShowsItsCellsAndFollowsEdits)
{
    ASSERT_NE(provider(), nullptr);
    ASSERT_EQ(table->liveRows().size(), 2) << "the wash is filtered out";
    EXPECT_EQ(drawnCell(0, 1), "1") << "sorted by unit";
    EXPECT_EQ(drawnCell(0, 4), "10");
    EXPECT_EQ(drawnCell(1, 4), "30");
    EXPECT_EQ(drawnCell(1, 5), "0.000") << "an unpatched address";

    // The renderer rebuilds a text's glyphs when its provider redraws it.
    Renderable2D *record = h.record(cellAt(0, 4));
    ASSERT_NE(record, nullptr);
    record->rasterPending = false;
    // The expected stack is noted before the edit: the present names plus this one step. A refresh
    // that recorded itself as undoable would add another name and fail the comparison.
    const QStringList steps = h.doc.undoStackNames() + QStringList{"Channel"};
    h.doc.openTransaction("Channel");
    // This is unit 1, shown in slot 0, whose channel cell goes from 10 to 12.
    dynamic_cast<AttributeInt *>(fixtures[1]->attributeByName("channel"))->setValue(12);
    h.doc.commitTransaction();
    ASSERT_TRUE(test::waitUntil([&] { return drawnCell(0, 4) == "12"; }, 5000)) << drawnCell(0, 4).toStdString();
    EXPECT_TRUE(record->rasterPending) << "the changed cell is drawn again";
    EXPECT_EQ(h.doc.undoStackNames(), steps) << "the refresh is no step of its own";
    EXPECT_FALSE(table->isOutOfDate());

    // A channel past the filter's bound drops the row: fewer rows than slots
    // built, so the table is out of date but still shows the rest.
    h.doc.openTransaction("Channel");
    // This is unit 3 in slot 1. As 500 is not below 100, only unit 1 remains and the cells of slot
    // 1 must become empty.
    dynamic_cast<AttributeInt *>(fixtures[0]->attributeByName("channel"))->setValue(500);
    h.doc.commitTransaction();
    ASSERT_TRUE(test::waitUntil([&] { return table->liveRows().size() == 1; }, 5000));
    EXPECT_TRUE(drawnCell(1, 4).isEmpty());
}

// Every header and cell sets on one line inside its box: a column fitted
// to its text never breaks a word ("Purpos/e") or loses a line under the
// box's lower edge.
TEST_F(ScheduleTableLiveTest, FittedColumnsSetEveryHeaderAndCellOnOneLine)
{
    // The longer colour belongs to unit 3, so it appears in slot 1, in the last of the eight
    // columns. Waiting for it ensures that the layout is measured with the new text.
    h.doc.openTransaction("Longer");
    dynamic_cast<AttributeString *>(fixtures[0]->attributeByName("colour"))->setValue("Lee 201 MMWW");
    h.doc.commitTransaction();
    ASSERT_TRUE(test::waitUntil([&] { return drawnCell(1, 7) == "Lee 201 MMWW"; }, 5000)) << drawnCell(1, 7).toStdString();
    // Drawing the table sets its texts.
    h.renderer.rasterize(QRectF(-100, -100, 2400, 600), QSize(1200, 300), Qt::white, nullptr);
    int checked = 0;
    for (const DocumentObject *child : table->childrenLink().linkedObjects()) {
        const auto *text = qobject_cast<const TextObject *>(child);
        // Children that are not texts and cells without content have no line to measure.
        if (!text || text->richText().isEmpty())
            continue;
        auto *drawn = qobject_cast<TextViewProvider *>(h.provider(text));
        ASSERT_NE(drawn, nullptr);
        QTextDocument *laid = drawn->layoutDocument();
        ASSERT_NE(laid, nullptr);
        laid->documentLayout(); // lays the blocks out
        int lines = 0;
        // Lines are summed over all blocks, so a wrapped word and a second paragraph both push the
        // total above one.
        for (QTextBlock block = laid->begin(); block.isValid(); block = block.next())
            lines += block.layout() ? block.layout()->lineCount() : 0;
        EXPECT_EQ(lines, 1) << laid->toPlainText().toStdString() << " in a box " << text->width() << " wide";
        ++checked;
    }
    // The exact count keeps the loop from passing without having measured anything, for instance
    // if the cells had come out empty.
    EXPECT_EQ(checked, 19) << "eight headers and the eleven filled cells";
}

// Overfills the table and checks that its outline changes along with the out-of-date flag, while
// the cells keep their earlier content.
TEST_F(ScheduleTableLiveTest, RowsPastTheHeightLimitDrawTheStaleOutlineAtOnce)
{
    const DocumentObject *outline = table->childrenLink().linkedObjects()[0];
    ASSERT_NE(h.record(outline), nullptr);
    // Makes sure the outline does not start in the stale colour; otherwise the later comparison
    // would prove nothing.
    EXPECT_NE(h.record(outline)->strokeColor, QColor::fromRgba(0xFFDC2D2Du));
    h.doc.openTransaction("Add Spots");
    // Channel 40 passes the filter, so five more spots make 2 + 5 = 7 rows for the three slots.
    for (const char *unit : {"4", "5", "6", "7", "8"})
        fixture(unit, "Spot", 40);
    h.doc.commitTransaction();
    ASSERT_TRUE(test::waitUntil([&] { return table->isOutOfDate(); }, 5000));
    // Checked right after the wait ends, with no further turn of the event loop, so a colour set
    // later than the flag would be caught.
    EXPECT_EQ(h.record(outline)->strokeColor, QColor::fromRgba(0xFFDC2D2Du)) << "drawn with the flag, not later";
    EXPECT_NE(h.record(outline)->strokeDash, Renderable2D::DashSolid);
    EXPECT_EQ(drawnCell(0, 4), "10") << "the cells stay as built";
}

} // namespace

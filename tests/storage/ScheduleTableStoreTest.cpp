/*
 * Round trips of a document through a store file in a temporary folder check that a schedule table
 * and the texts of a sheet come back as they were saved. The document is built in an inner scope;
 * the ids and values to compare are copied out, and the document and its store are gone before a
 * second store loads the file into a new document. Objects are then found again by saved id, since
 * the old pointers died with the first document. The helpers reduce a table or a whole document to
 * plain strings and numbers that outlive it.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleTableObject.h"
#include "scene/data/paperwork/TextScale.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockStarter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <map>
#include <string>

using namespace VRO;

namespace {

// Makes a result of one column and two rows, `first` and then "Wash". Callers vary only `first`,
// so two results can differ in content while their row and column counts stay equal.
ScheduleTableResult twoRows(const QString &first)
{
    ScheduleTableResult result;
    ScheduleTableColumnOut column;
    column.key = QStringLiteral("purpose");
    column.header = QStringLiteral("Purpose");
    result.columns.append(column);
    for (const QString &text : {first, QStringLiteral("Wash")}) {
        ScheduleTableRow row;
        row.cells.append({text, text});
        result.rows.append(row);
    }
    return result;
}

// Each text's id with the scale its layout is drawn at and its point size.
std::map<QString, std::pair<double, double>> textScales(const Document &doc)
{
    std::map<QString, std::pair<double, double>> out;
    // Objects that are not texts fail the cast and are skipped, so the map's size is the
    // document's number of texts.
    for (const auto &object : doc.objects())
        if (const auto *text = qobject_cast<const TextObject *>(object.get()))
            out[text->id().toString()] = {TextScale::designToCanvasFactor(text), text->fontSize()};
    return out;
}

// The texts of `doc` drawn at another scale or size than in `before`, or missing.
std::string changedTexts(const Document &doc, const std::map<QString, std::pair<double, double>> &before)
{
    // Returns an empty string when nothing changed, so a test can compare with "" and a failure
    // prints each difference. Scale and size are compared exactly, without a tolerance.
    const auto now = textScales(doc);
    std::string out;
    for (const auto &[id, scale] : before) {
        const auto found = now.find(id);
        if (found == now.end())
            out += id.toStdString() + " missing\n";
        else if (found->second != scale)
            out += id.toStdString() + ": scale " + std::to_string(found->second.first) + " size " +
                   std::to_string(found->second.second) + ", was " + std::to_string(scale.first) + " size " +
                   std::to_string(scale.second) + "\n";
    }
    // Texts added since `before` are not seen by the loop above, which walks only the old ids.
    // With 12 texts before and 14 now the report ends in "14 texts, were 12".
    if (now.size() != before.size())
        out += std::to_string(now.size()) + " texts, were " + std::to_string(before.size()) + "\n";
    return out;
}

// Follows the order of the children links and skips children that are not texts, so two lists are
// equal only if the order was kept too.
QStringList texts(const ScheduleTableObject *table)
{
    QStringList out;
    for (const DocumentObject *child : table->childrenLink().linkedObjects())
        if (const auto *text = qobject_cast<const TextObject *>(child))
            out.append(text->richText());
    return out;
}

TEST(ScheduleTableStoreTest, AReadBackLiveTableShowsItsSavedTextsUntilRefreshed)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("schedule.VRO"));
    QStringList saved;
    // The id outlives the document made in the scope below; a pointer to the table would not.
    UniqueId tableId;
    {
        Document doc;
        auto *schedule = doc.addObject<ScheduleObject>();
        auto *table = doc.addObject<ScheduleTableObject>();
        table->scheduleLink().setLink(schedule);
        table->setLiveResult(twoRows(QStringLiteral("Spot")));
        // The live result has to be set first, because the texts built here are drawn from it.
        table->buildChildren(&doc);
        saved = texts(table);
        tableId = table->id();
        DocumentStore store;
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }
    // Guards the comparison further down: two empty lists would be equal and prove nothing.
    ASSERT_TRUE(saved.join(QString()).contains(QStringLiteral("Spot")));

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path)) << reader.lastError().toStdString();
    Document back;
    // The last argument is the flag the next test calls `registered`: true registers the links
    // while the file is read.
    ASSERT_TRUE(reader.load(&back, false, true)) << reader.lastError().toStdString();
    auto *table = qobject_cast<ScheduleTableObject *>(back.objectById(tableId));
    ASSERT_NE(table, nullptr);
    // The live result does not come back with the file, yet the table must not count as out of
    // date for that reason. The built row count does come back, as the two rows of twoRows().
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_FALSE(table->hasLiveResult());
    EXPECT_EQ(table->builtRowsPerCol(), 2);
    // Both calls could lay the table out again. Without a live result they must leave the saved
    // texts in place and not empty the table.
    table->recompute();
    table->regenerateChildren();
    EXPECT_EQ(texts(table), saved) << "nothing to draw from but what was saved";

    // The first refresh fits by count and packing alone.
    table->applyLiveResult(twoRows(QStringLiteral("Profile")));
    // The new result has the same two rows and one column as the saved build; only "Spot" has
    // become "Profile".
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_TRUE(texts(table).join(QString()).contains(QStringLiteral("Profile")));
}

// A file is opened with its links registered only after the window has
// shown it: the texts of the title block and of a schedule on a sheet laid
// out meanwhile must take the paper scale they had before the save.
TEST(ScheduleTableStoreTest, SheetTextsReadBackAtThePaperScaleTheyWereSavedAt)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("sheet.VRO"));
    std::map<QString, std::pair<double, double>> before;
    UniqueId sheetId;
    UniqueId tableId;
    double tablePerPoint = 0.0;
    {
        Document doc;
        auto *sheet = doc.addObject<PaperProperties>();
        auto *space = doc.addObject<GeneralSceneDescription>();
        // The space links to the sheet and the sheet to its title block layout. Both links are set
        // before the title block is synced, which must then return an object.
        space->paperSetupLink().setLink(sheet);
        sheet->titleBlockLayout().setLink(TitleBlockStarter::build(&doc));
        ASSERT_NE(syncSheetTitleBlock(&doc, sheet, QString()), nullptr);
        // The schedule and its table are added while the sheet's space is the active container.
        // The check of `tablePerPoint` below confirms that the table then measures at paper scale.
        doc.setActiveContainer(space);
        auto *schedule = doc.addObject<ScheduleObject>();
        auto *table = doc.addObject<ScheduleTableObject>();
        table->scheduleLink().setLink(schedule);
        table->setLiveResult(twoRows(QStringLiteral("Spot")));
        table->buildChildren(&doc);
        sheetId = sheet->id();
        tableId = table->id();
        // Taken while the document is alive and its links are in place, as the reference for both
        // loads.
        tablePerPoint = TextScale::suPerPt(table);
        before = textScales(doc);
        DocumentStore store;
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }
    // These checks pin the reference itself. If the texts were not at paper scale before the save,
    // equal values after loading would say nothing about it.
    ASSERT_DOUBLE_EQ(tablePerPoint, TextScale::kPaperSuPerPt);
    ASSERT_GT(before.size(), 10u) << "the title block's and the table's texts";
    for (const auto &[id, scale] : before)
        ASSERT_DOUBLE_EQ(scale.first, 1.0 / 72.0) << id.toStdString();

    // Each pass has its own reader and document, so laying out the table in the first pass cannot
    // help the second.
    for (const bool registered : {true, false}) {
        SCOPED_TRACE(registered ? "links registered as read" : "links registered later, as the window opens");
        DocumentStore reader;
        ASSERT_TRUE(reader.open(path)) << reader.lastError().toStdString();
        Document back;
        ASSERT_TRUE(reader.load(&back, false, registered)) << reader.lastError().toStdString();
        auto *table = qobject_cast<ScheduleTableObject *>(back.objectById(tableId));
        ASSERT_NE(table, nullptr);
        EXPECT_DOUBLE_EQ(TextScale::suPerPt(table), tablePerPoint);
        // Laid out again before anything else touched the links.
        table->applyLiveResult(twoRows(QStringLiteral("Spot")));
        // The texts are looked up by id, so the table laid out again has to keep its text objects
        // and not merely draw equal ones.
        EXPECT_EQ(changedTexts(back, before), "");
        // Nor does the title block find no sheet space and make a second one.
        auto *sheet = qobject_cast<PaperProperties *>(back.objectById(sheetId));
        ASSERT_NE(sheet, nullptr);
        // Counted after the table's layout, so a difference below can come only from the title
        // block sync.
        const size_t count = back.objects().size();
        ASSERT_NE(syncSheetTitleBlock(&back, sheet, QString()), nullptr);
        EXPECT_EQ(back.objects().size(), count);
        // Compared once more because the sync works on the title block, whose texts are part of
        // `before` as well.
        EXPECT_EQ(changedTexts(back, before), "");
    }
}

} // namespace

#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/ScheduleObject.h"
#include "scene/data/paperwork/ScheduleTableObject.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace VRO;

namespace {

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
    UniqueId tableId;
    {
        Document doc;
        auto *schedule = doc.addObject<ScheduleObject>();
        auto *table = doc.addObject<ScheduleTableObject>();
        table->scheduleLink().setLink(schedule);
        table->setLiveResult(twoRows(QStringLiteral("Spot")));
        table->buildChildren(&doc);
        saved = texts(table);
        tableId = table->id();
        DocumentStore store;
        ASSERT_TRUE(store.create(path)) << store.lastError().toStdString();
        ASSERT_TRUE(store.save(&doc)) << store.lastError().toStdString();
    }
    ASSERT_TRUE(saved.join(QString()).contains(QStringLiteral("Spot")));

    DocumentStore reader;
    ASSERT_TRUE(reader.open(path)) << reader.lastError().toStdString();
    Document back;
    ASSERT_TRUE(reader.load(&back, false, true)) << reader.lastError().toStdString();
    auto *table = qobject_cast<ScheduleTableObject *>(back.objectById(tableId));
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_FALSE(table->hasLiveResult());
    EXPECT_EQ(table->builtRowsPerCol(), 2);
    table->recompute();
    table->regenerateChildren();
    EXPECT_EQ(texts(table), saved) << "nothing to draw from but what was saved";

    // The first refresh fits by count and packing alone.
    table->applyLiveResult(twoRows(QStringLiteral("Profile")));
    EXPECT_FALSE(table->isOutOfDate());
    EXPECT_TRUE(texts(table).join(QString()).contains(QStringLiteral("Profile")));
}

} // namespace

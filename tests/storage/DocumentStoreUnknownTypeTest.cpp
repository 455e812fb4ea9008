/*
 * Writes 1200 object rows straight through Sqlite, six of which yield no object, then loads them
 * with DocumentStore and checks the warnings, creator calls and counts. Going around the store's
 * own save lets a row carry an unregistered type name, or a number where a name belongs.
 */
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/DocumentObjectFactory.h"
#include "storage/Sqlite.h"

#include "../support/LogCapture.h"

#include <gtest/gtest.h>

#include <QCborValue>
#include <QTemporaryDir>

#include <atomic>

using namespace VRO;

namespace {

// Adds no attributes, and returns the same name it is registered under.
class PlainNote : public DocumentObject
{
public:
    QString typeName() const override { return QStringLiteral("UnknownTypeTestNote"); }
};

// Calls of a registered creator that makes nothing, from any thread.
std::atomic<int> g_emptyCreatorCalls{0};

void registerTypes()
{
    DocumentObjectFactory::registerType(QStringLiteral("UnknownTypeTestNote"), [] { return new PlainNote; });
    // A registered name whose creator returns null is a different case from a name never
    // registered. Without the explicit return type the lambda would return std::nullptr_t, not a
    // DocumentObject pointer.
    DocumentObjectFactory::registerType(QStringLiteral("UnknownTypeTestEmpty"), []() -> DocumentObject * {
        ++g_emptyCreatorCalls;
        return nullptr;
    });
}

} // namespace

// Rows the program cannot make, among many it can (so that the pool makes
// most of them): each is warned about once, in row order, and a creator that
// made nothing is not asked a second time.
TEST(DocumentStoreUnknownType, EachUnknownRowIsWarnedOnceInRowOrder)
{
    registerTypes();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("unknown.VRO"));
    const QByteArray empty = QCborValue::fromVariant(QVariantMap()).toCbor();

    // (row number, stored type) of the rows no object is made for.
    const std::vector<std::pair<int, QVariant>> odd = {
        {3, QStringLiteral("FutureLaser")},
        {4, QStringLiteral("UnknownTypeTestEmpty")},
        {300, QStringLiteral("FutureTruss")},
        {301, QVariant(qlonglong(7))}, // not text: no factory warning
        {700, QStringLiteral("UnknownTypeTestEmpty")},
        {1199, QStringLiteral("FutureLaser")},
    };
    // Must stay above 1199, the last row number listed in odd, or that entry is never inserted.
    constexpr int kRows = 1200;
    {
        Sqlite db;
        ASSERT_TRUE(db.open(file));
        // type_name has no declared type, so SQLite keeps the number 7 as an integer. A TEXT
        // column would turn it into the text "7".
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE objects (id TEXT PRIMARY KEY, type_name, data)")));
        ASSERT_TRUE(db.exec(QStringLiteral("BEGIN")));
        Stmt insert(db, QStringLiteral("INSERT INTO objects VALUES (?, ?, ?)"));
        // Walks odd in step with the rows, so odd must be sorted by row number: row 3 takes entry
        // 0, row 4 entry 1, row 300 entry 2. An entry out of order would never match and would
        // block those after it.
        size_t next = 0;
        for (int row = 0; row < kRows; ++row) {
            QVariant type = QStringLiteral("UnknownTypeTestNote");
            if (next < odd.size() && odd[next].first == row)
                type = odd[next++].second;
            ASSERT_TRUE(insert.bindValue(1, UniqueId().toString()) && insert.bindValue(2, type)
                        && insert.bindValue(3, empty) && insert.exec());
        }
        ASSERT_TRUE(db.exec(QStringLiteral("COMMIT")));
    }

    // Clears calls left by an earlier run of the test in the same process.
    g_emptyCreatorCalls = 0;
    DocumentStore store;
    ASSERT_TRUE(store.open(file)) << store.lastError().toStdString();
    Document doc;
    QStringList factoryLines;
    QStringList keptLines;
    {
        LogCapture log;
        ASSERT_TRUE(store.load(&doc, false, true));
        factoryLines = log.linesStartingWith(QStringLiteral("DocumentObjectFactory: unknown type"));
        keptLines = log.linesStartingWith(QStringLiteral("DocumentStore::load: keeping a row of unknown type"));
    }
    // Rows 3, 4, 300, 700 and 1199 in that order. Names that occur twice are listed twice, since
    // the warning is per row, not per type.
    EXPECT_EQ(factoryLines, (QStringList{
                                QStringLiteral("DocumentObjectFactory: unknown type \"FutureLaser\""),
                                QStringLiteral("DocumentObjectFactory: unknown type \"UnknownTypeTestEmpty\""),
                                QStringLiteral("DocumentObjectFactory: unknown type \"FutureTruss\""),
                                QStringLiteral("DocumentObjectFactory: unknown type \"UnknownTypeTestEmpty\""),
                                QStringLiteral("DocumentObjectFactory: unknown type \"FutureLaser\""),
                            }));
    ASSERT_EQ(keptLines.size(), qsizetype(odd.size()));
    const QStringList expectedKept = {"FutureLaser", "UnknownTypeTestEmpty", "FutureTruss", "", "UnknownTypeTestEmpty", "FutureLaser"};
    for (qsizetype i = 0; i < keptLines.size(); ++i)
        EXPECT_TRUE(keptLines[i].contains(expectedKept[i])) << keptLines[i].toStdString();
    // One call each for rows 4 and 700; a second try per row would give 4.
    EXPECT_EQ(g_emptyCreatorCalls.load(), 2);
    // 1200 rows less the 6 odd ones leaves 1194 objects.
    EXPECT_EQ(doc.objects().size(), size_t(kRows) - odd.size());
    EXPECT_EQ(store.loadStats().unreadRowCount, int(odd.size()));
}

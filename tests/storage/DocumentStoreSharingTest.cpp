// One document file in two windows: the first to open it may write it, the
// second reads it only and says why, and no save replaces rows that another
// program wrote after the file was read.
#include "storage/DocumentStore.h"

#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "storage/Sqlite.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace VRO;

namespace {

const QString kForeignRow = QStringLiteral("{00000000-0000-0000-0000-0000000000aa}");

class DocumentStoreSharing : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { registerDocumentTypes(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("Shared.VRO"));
        Document doc;
        for (int i = 0; i < 10; ++i)
            doc.addDesignLayer(QStringLiteral("Layer %1").arg(i));
        DocumentStore store;
        ASSERT_TRUE(store.create(path) && store.save(&doc)) << store.lastError().toStdString();
        rows = objectRows();
    }

    // The rows the file holds now (of one id, when given), read by a
    // connection of its own.
    int objectRows(const QString &id = QString()) const
    {
        Sqlite db;
        if (!db.open(path, Sqlite::OpenMode::ReadOnly))
            return -1;
        Stmt count(db, id.isEmpty() ? QStringLiteral("SELECT count(*) FROM objects")
                                    : QStringLiteral("SELECT count(*) FROM objects WHERE id = ?"));
        if (!id.isEmpty())
            count.bind(1, id);
        return count.isPrepared() && count.step() == Stmt::Row ? count.columnInt(0) : -1;
    }

    QByteArray bytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
    int rows = 0;
};

} // namespace

TEST_F(DocumentStoreSharing, ASecondWindowReadsTheFileOnlyUntilTheFirstLetsItGo)
{
    DocumentStore first;
    Document firstDoc;
    ASSERT_TRUE(first.open(path) && first.load(&firstDoc, false, false)) << first.lastError().toStdString();
    EXPECT_FALSE(first.isReadOnly());
    EXPECT_FALSE(first.isHeldElsewhere());

    DocumentStore second;
    Document secondDoc;
    ASSERT_TRUE(second.open(path) && second.load(&secondDoc, false, false)) << second.lastError().toStdString();
    EXPECT_TRUE(second.isReadOnly());
    EXPECT_TRUE(second.isHeldElsewhere());
    EXPECT_EQ(secondDoc.objects().size(), firstDoc.objects().size());

    // The second window's work never replaces the first's.
    secondDoc.openTransaction(QStringLiteral("Add"));
    secondDoc.addDesignLayer(QStringLiteral("Second's layer"));
    secondDoc.commitTransaction();
    EXPECT_FALSE(second.save(&secondDoc));
    EXPECT_TRUE(second.lastError().contains(QStringLiteral("open in another window"))) << second.lastError().toStdString();
    EXPECT_EQ(objectRows(), rows);

    // A new document saved onto the held file is refused too, the file untouched.
    const QByteArray before = bytes();
    DocumentStore saveAs;
    Document other;
    EXPECT_FALSE(saveAs.create(path));
    EXPECT_TRUE(saveAs.lastError().contains(QStringLiteral("open in another window"))) << saveAs.lastError().toStdString();
    EXPECT_FALSE(DocumentStore::saveWholeFile(other, path, nullptr));
    EXPECT_EQ(bytes(), before);

    firstDoc.openTransaction(QStringLiteral("Add"));
    firstDoc.addDesignLayer(QStringLiteral("First's layer"));
    firstDoc.commitTransaction();
    ASSERT_TRUE(first.save(&firstDoc)) << first.lastError().toStdString();
    EXPECT_EQ(objectRows(), rows + 1);

    // Once the first window lets go, the next open may write.
    first.close();
    second.close();
    DocumentStore third;
    ASSERT_TRUE(third.open(path)) << third.lastError().toStdString();
    EXPECT_FALSE(third.isReadOnly());
    EXPECT_FALSE(third.isHeldElsewhere());
}

TEST_F(DocumentStoreSharing, ASaveNeverDropsRowsAnotherProgramWroteAfterTheOpen)
{
    DocumentStore store;
    Document doc;
    ASSERT_TRUE(store.open(path) && store.load(&doc, false, false)) << store.lastError().toStdString();

    // A program that takes no lock adds a row behind the window's back.
    {
        Sqlite db;
        ASSERT_TRUE(db.open(path, Sqlite::OpenMode::ReadWrite)) << db.lastError().toStdString();
        Stmt insert(db, QStringLiteral("INSERT INTO objects (id, type_name, data) "
                                       "SELECT ?, type_name, data FROM objects LIMIT 1"));
        ASSERT_TRUE(insert.bind(1, kForeignRow) && insert.exec()) << insert.lastError().toStdString();
    }
    ASSERT_EQ(objectRows(), rows + 1);

    doc.openTransaction(QStringLiteral("Add"));
    doc.addDesignLayer(QStringLiteral("Mine"));
    doc.commitTransaction();
    EXPECT_FALSE(store.save(&doc));
    EXPECT_TRUE(store.lastError().contains(QStringLiteral("changed by another program")))
        << store.lastError().toStdString();
    EXPECT_EQ(objectRows(kForeignRow), 1) << "the other program's row is kept";
    EXPECT_EQ(objectRows(), rows + 1);

    // Saved under another name, the window's work is kept whole too.
    const QString elsewhere = dir.filePath(QStringLiteral("Mine.VRO"));
    ASSERT_TRUE(DocumentStore::saveWholeFile(doc, elsewhere, nullptr));
    DocumentStore check;
    Document reread;
    ASSERT_TRUE(check.open(elsewhere) && check.load(&reread, false, false));
    EXPECT_EQ(reread.objects().size(), doc.objects().size());
}

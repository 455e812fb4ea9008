/*
 * Exercises a SQLite connection and its prepared statements on real files in a temporary folder.
 * The fixture gives each test a new database with one table, and tests open further files or a
 * second connection where they need them. A failing statement leaves its error text both in itself
 * and in its connection, and later successes do not remove it; a successful open does. A statement
 * goes through bind, then exec or step, and needs a reset after a failed run before it can be
 * bound again.
 */
#include "storage/Sqlite.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace VRO;

namespace {

class SqliteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes googletest skip the test body, so no test runs on a
        // database that is not open.
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(db.open(path()));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE t (a, b)")));
    }
    QString path(const QString &name = QStringLiteral("test.db")) const { return dir.filePath(name); }

    // Declared before `db`, so it is destroyed after it: the connection goes first, then the
    // folder with its files.
    QTemporaryDir dir;
    Sqlite db;
};

} // namespace

TEST_F(SqliteTest, OpenFailuresLeaveConnectionClosed)
{
    Sqlite other;
    // A null text means that no error has been recorded yet.
    EXPECT_TRUE(other.lastError().isNull());
    // SQLite creates a missing file but not the folders above it, so this open has to fail.
    EXPECT_FALSE(other.open(dir.filePath(QStringLiteral("missing/sub/file.db"))));
    EXPECT_FALSE(other.isOpen());
    EXPECT_FALSE(other.lastError().isEmpty());

    // A later successful open clears the previous failure.
    EXPECT_TRUE(other.open(path(QStringLiteral("second.db"))));
    EXPECT_TRUE(other.lastError().isNull());
    EXPECT_TRUE(other.isOpen());

    // The pragmas are in force on every connection.
    Stmt fk(other, QStringLiteral("PRAGMA foreign_keys"));
    // SQLite keeps this setting per connection and has it off unless built otherwise, so it has to
    // be set again on each open.
    ASSERT_EQ(fk.step(), Stmt::Row);
    EXPECT_EQ(fk.columnInt(0), 1);
}

TEST_F(SqliteTest, ReopenClosesFirstConnection)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (1, 2)")));
    // Opening an object that is already open replaces its connection. The row inserted above is
    // still in the first file when that is opened again below.
    ASSERT_TRUE(db.open(path(QStringLiteral("other.db"))));
    Stmt s(db, QStringLiteral("SELECT COUNT(*) FROM t"));
    EXPECT_FALSE(s.isPrepared()); // the table lives in the first file only
    ASSERT_TRUE(db.open(path()));
    Stmt again(db, QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_EQ(again.step(), Stmt::Row);
    EXPECT_EQ(again.columnInt(0), 1);
}

TEST_F(SqliteTest, ClosedConnectionReportsNotOpen)
{
    // Incomplete SQL, run only to leave an error text that can be followed through the close.
    db.exec(QStringLiteral("SELECT nonsense FROM"));
    const QString previous = db.lastError();
    ASSERT_FALSE(previous.isEmpty());
    db.close();
    EXPECT_EQ(db.lastError(), previous); // close keeps the text

    Stmt s(db, QStringLiteral("SELECT 1"));
    EXPECT_FALSE(s.isPrepared());
    EXPECT_EQ(s.lastError(), QStringLiteral("Database not open"));
    EXPECT_EQ(db.lastError(), previous); // a statement does not touch it here
    // Without a prepared statement each call gives its failing or empty value: bind and exec
    // false, step Error, numbers 0 and text null.
    EXPECT_FALSE(s.bind(1, 1));
    EXPECT_EQ(s.step(), Stmt::Error);
    EXPECT_FALSE(s.exec());
    EXPECT_EQ(s.columnInt(0), 0);
    EXPECT_TRUE(s.columnText(0).isNull());
    EXPECT_TRUE(s.columnIsNull(0));

    EXPECT_FALSE(db.exec(QStringLiteral("SELECT 1")));
    // Here the old text is replaced: exec on a closed connection records its failure there, while
    // the statement above kept the failure to itself.
    EXPECT_EQ(db.lastError(), QStringLiteral("Database not open"));
    EXPECT_FALSE(db.beginTransaction());
}

TEST_F(SqliteTest, PrepareErrorIsSharedWithConnectionAndSticks)
{
    Stmt bad(db, QStringLiteral("SELEKT * FROM t"));
    EXPECT_FALSE(bad.isPrepared());
    EXPECT_FALSE(bad.lastError().isEmpty());
    EXPECT_EQ(db.lastError(), bad.lastError());
    const QString failure = bad.lastError();
    // Unprepared: everything fails quietly.
    EXPECT_FALSE(bad.bind(1, QStringLiteral("x")));
    EXPECT_EQ(bad.step(), Stmt::Error);
    EXPECT_EQ(bad.lastError(), failure);

    // Successes never clear the text.
    EXPECT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (1, 2)")));
    Stmt good(db, QStringLiteral("SELECT a FROM t"));
    EXPECT_EQ(good.step(), Stmt::Row);
    // The old failure is still there after an insert and a select that worked, so success has to
    // be judged by return values and not by an empty lastError().
    EXPECT_EQ(db.lastError(), failure);
}

TEST_F(SqliteTest, BindAndReadEveryKind)
{
    Stmt ins(db, QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)"));
    ASSERT_TRUE(ins.isPrepared());
    const QString unicode = QStringLiteral("Zürich \u65e5\u672c \U0001F600");
    // The length is passed because the data starts with a zero byte, where a plain C string would
    // end. The four bytes are 00, 01, ff and the brace.
    const QByteArray blob("\x00\x01\xff{", 4);
    // Column `a` numbers the rows from 0 to 8 so that the select below can read them back in this
    // order. One statement serves all the rows, since exec leaves it ready to be bound again.
    ASSERT_TRUE(ins.bind(1, 0) && ins.bind(2, 42) && ins.exec());
    // 1LL << 40 is 1099511627776, too large for 32 bits, so a value cut to int would show up.
    ASSERT_TRUE(ins.bind(1, 1) && ins.bind(2, 1LL << 40) && ins.exec());
    ASSERT_TRUE(ins.bind(1, 2) && ins.bind(2, 0.1) && ins.exec());
    ASSERT_TRUE(ins.bind(1, 3) && ins.bind(2, unicode) && ins.exec());
    ASSERT_TRUE(ins.bind(1, 4) && ins.bind(2, blob) && ins.exec());
    ASSERT_TRUE(ins.bind(1, 5) && ins.bind(2, QString()) && ins.exec());
    ASSERT_TRUE(ins.bind(1, 6) && ins.bind(2, QByteArray()) && ins.exec());
    ASSERT_TRUE(ins.bind(1, 7) && ins.bindNull(2) && ins.exec());
    // exec cleared the bindings: an unbound parameter is NULL.
    ASSERT_TRUE(ins.bind(1, 8) && ins.exec());

    Stmt sel(db, QStringLiteral("SELECT b, typeof(b), length(b) FROM t ORDER BY a"));
    // Moves to the next row; the column calls after it read that row until the following call.
    auto next = [&] { EXPECT_EQ(sel.step(), Stmt::Row); };
    next();
    EXPECT_EQ(sel.columnInt(0), 42);
    next();
    EXPECT_EQ(sel.columnInt64(0), 1LL << 40);
    next();
    // Exact equality is right here: SQLite stores a real as the same 8-byte double, so 0.1 comes
    // back bit for bit.
    EXPECT_EQ(sel.columnDouble(0), 0.1);
    next();
    EXPECT_EQ(sel.columnText(0), unicode);
    next();
    EXPECT_EQ(sel.columnText(1), QStringLiteral("blob"));
    EXPECT_EQ(sel.columnBlob(0), blob);
    next(); // null QString binds empty text
    EXPECT_EQ(sel.columnText(1), QStringLiteral("text"));
    EXPECT_FALSE(sel.columnIsNull(0));
    EXPECT_TRUE(sel.columnText(0).isEmpty());
    next(); // empty array binds a zero-length blob
    EXPECT_EQ(sel.columnText(1), QStringLiteral("blob"));
    // Column 2 is length(b). A NULL would read as 0 as well, so the typeof check above is what
    // tells a zero-length blob from NULL.
    EXPECT_EQ(sel.columnInt(2), 0);
    EXPECT_TRUE(sel.columnBlob(0).isEmpty());
    // Row 7 was bound with bindNull and row 8 had no second binding at all; both must read alike.
    for (int row = 7; row <= 8; ++row) {
        next();
        EXPECT_EQ(sel.columnText(1), QStringLiteral("null"));
        EXPECT_TRUE(sel.columnIsNull(0));
        EXPECT_TRUE(sel.columnText(0).isNull());
        EXPECT_TRUE(sel.columnBlob(0).isEmpty());
        EXPECT_EQ(sel.columnInt(0), 0);
        EXPECT_EQ(sel.columnDouble(0), 0.0);
    }
    EXPECT_EQ(sel.step(), Stmt::Done);
}

TEST_F(SqliteTest, BindOutOfRangeRecordsError)
{
    Stmt ins(db, QStringLiteral("INSERT INTO t (a) VALUES (?)"));
    // SQLite counts parameters from 1, so with a single placeholder 0 lies below the range and 2
    // above it.
    for (int index : {0, 2}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(ins.bind(index, 5));
        EXPECT_TRUE(ins.lastError().contains(QStringLiteral("range"))) << ins.lastError().toStdString();
        EXPECT_EQ(db.lastError(), ins.lastError());
    }
}

TEST_F(SqliteTest, FailingStepIsRecordedAndLeftUnreset)
{
    ASSERT_TRUE(db.exec(QStringLiteral("CREATE TABLE u (k INTEGER PRIMARY KEY, v NOT NULL)")));
    Stmt ins(db, QStringLiteral("INSERT INTO u (k, v) VALUES (?, ?)"));
    ASSERT_TRUE(ins.bind(1, 1) && ins.bind(2, 1) && ins.exec());
    // Key 1 is already taken. Binding it succeeds, and the constraint is only checked when the
    // statement runs.
    ASSERT_TRUE(ins.bind(1, 1) && ins.bind(2, 2));
    EXPECT_FALSE(ins.exec());
    EXPECT_FALSE(ins.lastError().isEmpty());
    EXPECT_EQ(db.lastError(), ins.lastError());
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so without
    // this the next bind would fail.
    ins.reset();
    ASSERT_TRUE(ins.bind(1, 2) && ins.bind(2, 2) && ins.exec());
}

TEST_F(SqliteTest, TransactionsCommitAndRollBack)
{
    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (1, 1); INSERT INTO t VALUES (2, 2)")));
    ASSERT_TRUE(db.rollback());
    ASSERT_TRUE(db.beginTransaction());
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO t VALUES (3, 3)")));
    ASSERT_TRUE(db.commit());
    Stmt count(db, QStringLiteral("SELECT COUNT(*), SUM(a) FROM t"));
    ASSERT_EQ(count.step(), Stmt::Row);
    // Only the committed row counts: one row with the sum 3. Had the rollback kept rows 1 and 2,
    // the result would be 3 rows with the sum 6.
    EXPECT_EQ(count.columnInt(0), 1);
    EXPECT_EQ(count.columnInt(1), 3);

    // A second connection cannot take the write lock while the first holds it.
    Sqlite other;
    ASSERT_TRUE(other.open(path()));
    ASSERT_TRUE(db.beginTransaction());
    // beginTransaction has to take the write lock at once for this to fail. A deferred BEGIN would
    // succeed here and meet the lock only at its first write.
    EXPECT_FALSE(other.beginTransaction());
    EXPECT_FALSE(other.lastError().isEmpty());
    ASSERT_TRUE(db.rollback());
}

TEST_F(SqliteTest, OnlyFirstStatementIsPrepared)
{
    Stmt s(db, QStringLiteral("INSERT INTO t VALUES (1, 1); INSERT INTO t VALUES (2, 2)"));
    // The second insert is dropped without an error. Several statements in one string belong in
    // the connection's exec, as in the transaction test above.
    ASSERT_TRUE(s.exec());
    Stmt count(db, QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_EQ(count.step(), Stmt::Row);
    EXPECT_EQ(count.columnInt(0), 1);
}

// A database is a plain file or a new name. What else a path may name is
// refused before SQLite opens it, in every mode: it would write its journal
// beside a device, wait on a FIFO, or take a device's bytes for a database.
TEST_F(SqliteTest, WhatIsNoPlainFileIsRefusedBeforeSqliteOpensIt)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The links check that the kind is judged by what a link points to: pipe.db is reported as a
    // FIFO and null.db as a device.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("pipe")), path(QStringLiteral("pipe.db"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), path(QStringLiteral("null.db"))));
    const struct
    {
        const char *name;
        const char *kind;
    } targets[] = {{"pipe", "a FIFO"}, {"folder", "a folder"}, {"pipe.db", "a FIFO"}, {"null.db", "a device"}};
    for (const auto mode : {Sqlite::OpenMode::ReadWriteCreate, Sqlite::OpenMode::ReadWrite, Sqlite::OpenMode::ReadOnly})
        for (const auto &t : targets) {
            SCOPED_TRACE(t.name);
            Sqlite other;
            EXPECT_FALSE(other.open(path(QLatin1String(t.name)), mode));
            EXPECT_FALSE(other.isOpen());
            // The message carries the path as it was given, so a link is named by its own path and
            // not by its target's.
            EXPECT_EQ(other.lastError(), path(QLatin1String(t.name)) + QStringLiteral(" is %1, not a plain file")
                                                                          .arg(QLatin1String(t.kind)));
        }
    // SQLite names a rollback journal after its database with "-journal" added, so this is where
    // one for the device would appear.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/dev/null-journal")));
    // QDir::System is needed for the FIFO to be listed. The list holds the fixture's test.db and
    // the four targets, so the refused opens left nothing behind.
    const QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(left, (QStringList{"folder", "null.db", "pipe", "pipe.db", "test.db"}));

    // A new name and a plain file still open.
    Sqlite fresh;
    // The file does not exist yet, which shows that the check refuses only what exists and is of
    // another kind.
    EXPECT_TRUE(fresh.open(path(QStringLiteral("fresh.db"))));
    EXPECT_TRUE(fresh.exec(QStringLiteral("CREATE TABLE f (a)")));
}

// A save finishes only when every byte reached the disk; otherwise the file
// keeps the bytes it had and no temporary file is left beside it. The
// process's file-size limit stands in for a full disk.
#include "platform/files/SaveFile.h"

#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

using VRO::Files::commitWhole;

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Writes `bytes` through a save file, a kibibyte at a time as a stream
// does, with the file size limited to `limit` bytes (0: unlimited), and
// finishes it with commitWhole(). What each write answers is left to the
// helper to find out.
bool saveUnder(const QString &path, const QByteArray &bytes, rlim_t limit, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    VRO::test::FileSizeLimit limited(limit > 0 ? limit : RLIM_INFINITY);
    if (!limited.active())
        return false;
    for (qsizetype at = 0; at < bytes.size(); at += 1024)
        file.write(bytes.mid(at, 1024));
    return commitWhole(file, error);
}

} // namespace

TEST(SaveFile, ReplacesTheFileOnlyWhenEveryByteReachedTheDisk)
{
    const QByteArray old("the old bytes\n");
    struct Case
    {
        const char *name;
        QByteArray bytes;
        rlim_t limit;
        bool saved;
    };
    const Case cases[] = {
        {"a small whole write", QByteArray("new text\n"), 0, true},
        {"a large whole write", QByteArray(256 * 1024, 'x'), 0, true},
        // Every byte sits in the buffer until the flush, which fails.
        {"a small write whose flush fails", QByteArray(200, 'y'), 64, false},
        // The buffer fills, and a write flushing it fails part way.
        {"a large write that fails part way", QByteArray(256 * 1024, 'z'), 4096, false},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kept.txt"));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(old), old.size());
        }
        QString error;
        EXPECT_EQ(saveUnder(path, c.bytes, c.limit, &error), c.saved) << c.name;
        EXPECT_EQ(contents(path), c.saved ? c.bytes : old) << c.name;
        EXPECT_EQ(error.isEmpty(), c.saved) << c.name << ": " << error.toStdString();
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("kept.txt")}) << c.name;
    }
}

TEST(SaveFile, AFileNeverOpenedIsNotSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSaveFile file(dir.filePath(QStringLiteral("missing/folder/file.txt")));
    ASSERT_FALSE(file.open(QIODevice::WriteOnly));
    QString error;
    EXPECT_FALSE(commitWhole(file, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList());
}

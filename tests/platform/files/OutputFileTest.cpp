// Outputs are written whole beside their target and only onto a plain file
// or a new name; whatever else a path names stays as it was.
#include "platform/files/OutputFile.h"

#include "support/OddOutputs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using VRO::files::OutputFile;
using VRO::files::outputRefusal;
using VRO::files::writeOutputFile;
using VRO::test::OddOutputs;

namespace {

// A file that cannot be opened gives the same empty array as an empty file, so callers compare
// against text that is not empty.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed ASSERT leaves this helper but not the test that called it, which then runs on without
// the file.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hidden and System bring in dot files, FIFOs and dangling links, so a leftover temporary file or
// an odd entry shows up. Sorting by name lets two listings be compared directly.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The callback reports success when the device took the full length, so a short write counts as a
// failed output.
bool writeText(const QString &path, const QByteArray &text, QString *error = nullptr)
{
    return writeOutputFile(path, [&](QIODevice &device) { return device.write(text) == text.size(); }, error);
}

TEST(OutputFile, WhatIsNoPlainFileIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const OddOutputs odd(dir.path());
    // Without a minimum count, an empty list would let the loop below pass with nothing checked.
    ASSERT_GE(odd.all().size(), 5u);
    for (const auto &output : odd.all()) {
        SCOPED_TRACE(output.name);
        // The entry and the folder listing are taken before the attempt; both must be the same
        // after the refusal.
        const std::string before = OddOutputs::entry(output.path);
        const QStringList listed = entries(dir.path());
        QString error;
        EXPECT_FALSE(writeText(output.path, "new", &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(output.kind))) << error.toStdString();
        // outputRefusal() must give the same verdict up front, without an attempt to write.
        EXPECT_FALSE(outputRefusal(output.path).isEmpty());
        EXPECT_EQ(OddOutputs::entry(output.path), before);
        EXPECT_EQ(entries(dir.path()), listed) << "no temporary file is left";
    }
}

TEST(OutputFile, PlainFilesAndNewNamesAreReplacedWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kept = dir.filePath("kept.txt");
    put(kept, "earlier");
    // The mode is set explicitly so that the check after the loop does not depend on the umask of
    // the process.
    ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
    const QString real = dir.filePath("real.txt");
    put(real, "earlier");
    // The link text is relative and resolves against the folder of the link, not the working
    // directory.
    ASSERT_EQ(::symlink("real.txt", QFile::encodeName(dir.filePath("to-real")).constData()), 0);
    // later.txt does not exist yet, so this link dangles until the output written through it
    // creates its target.
    ASSERT_EQ(::symlink("later.txt", QFile::encodeName(dir.filePath("to-later")).constData()), 0);
    struct Case
    {
        const char *name;
        QString path;
        QString landsIn; // the file that holds the output afterwards
    };
    const Case cases[] = {
        {"new name", dir.filePath("fresh.txt"), dir.filePath("fresh.txt")},
        {"plain file", kept, kept},
        {"link to a plain file", dir.filePath("to-real"), real},
        {"link to a new name", dir.filePath("to-later"), dir.filePath("later.txt")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(outputRefusal(c.path).isEmpty()) << outputRefusal(c.path).toStdString();
        QString error;
        ASSERT_TRUE(writeText(c.path, "written", &error)) << error.toStdString();
        EXPECT_EQ(contents(c.landsIn), QByteArray("written"));
    }
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: 0100640 & 07777 is 0640.
    EXPECT_EQ(info.st_mode & 07777, 0640u) << "a replaced file keeps its permissions";
    // The output went to real.txt through the link; a rename onto the link itself would have
    // turned it into a plain file.
    EXPECT_EQ(OddOutputs::entry(dir.filePath("to-real")), "link to real.txt");
    // Six names are expected: the four that hold outputs and the two links. A temporary file left
    // by any case would be a seventh.
    EXPECT_EQ(entries(dir.path()),
              (QStringList{"fresh.txt", "kept.txt", "later.txt", "real.txt", "to-later", "to-real"}));
}

TEST(OutputFile, FailuresKeepTheEarlierFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath("kept.txt");
    put(target, "earlier");

    QString error;
    // Bytes were already handed to the device when the callback gives up, so its false result
    // alone has to stop the replacement.
    EXPECT_FALSE(writeOutputFile(target, [](QIODevice &device) {
        device.write("half");
        return false;
    }, &error));
    EXPECT_FALSE(error.isEmpty());
    // The folder "missing" does not exist, so there is no place for a file beside the target, and
    // the error has to name the path.
    EXPECT_FALSE(writeText(dir.filePath("missing/out.txt"), "x", &error));
    EXPECT_TRUE(error.contains("missing/out.txt")) << error.toStdString();
    EXPECT_FALSE(writeText(QString(), "x", &error));

    // The target turns into a FIFO while the output is written: the rename
    // that would replace it does not happen.
    const QString late = dir.filePath("late");
    // OutputFile is driven step by step here, because the target has to change between open() and
    // commit().
    OutputFile output(QFile::encodeName(late).toStdString());
    ASSERT_TRUE(output.open()) << output.error();
    ASSERT_EQ(::write(output.handle(), "x", 1), 1);
    // The name must still be free at open(), or the output would be refused there. mkfifo()
    // succeeding also shows that the output has not yet taken its final name.
    ASSERT_EQ(::mkfifo(QFile::encodeName(late).constData(), 0600), 0);
    EXPECT_FALSE(output.commit());
    EXPECT_NE(output.error().find("a FIFO"), std::string::npos) << output.error();
    // For a FIFO, entry() gives the file type bits as a decimal number, so this checks that the
    // pipe itself is still in place.
    EXPECT_EQ(OddOutputs::entry(late), std::to_string(S_IFIFO));

    // Checked last, so it covers the failures above together: the earlier text survives, and the
    // folder holds no temporary file.
    EXPECT_EQ(contents(target), QByteArray("earlier"));
    EXPECT_EQ(entries(dir.path()), (QStringList{"kept.txt", "late"}));
}

} // namespace

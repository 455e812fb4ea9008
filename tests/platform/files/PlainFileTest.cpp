// The one way a named file is read: only a plain file, never more than its
// cap, bytes unchanged, and nothing a pipe or device does can hold the read.
#include "platform/files/PlainFile.h"
#include "support/BlockingPipe.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using VRO::Files::PlainRead;
using VRO::test::boundedBesidePipe;

namespace {

// Gives each test a fresh folder with a named pipe, a link to that pipe and a subfolder. Nobody
// writes to the pipe, so a plain blocking open for reading would wait forever; the calls on the
// case paths therefore run through boundedBesidePipe().
class PlainFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(VRO::test::makePipe(pipe()));
        ASSERT_TRUE(QFile::link(pipe(), path("to-pipe")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QString pipe() const { return path("pipe"); }

    // The returned name is usable at once: the file closes on return, which flushes the bytes.
    // That lets a case create its input inside the table.
    QString write(const char *name, const QByteArray &bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    QTemporaryDir dir;
};

TEST_F(PlainFile, OnlyPlainFilesWithinTheCapAreRead)
{
    QByteArray large(200000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    const QByteArray raw("a\r\nb\0c\r", 7);
    {
        // Sparse: costs no disk.
        QFile huge(path("huge"));
        // The size is 1073741825 bytes against a cap of 1048576 in its case, so the refusal has to
        // come without the content being read into memory.
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize((1ll << 30) + 1));
    }
    // write() runs as an argument, so the target exists before the link to it is made. The case
    // "plain/inside" uses the same file as if it were a folder.
    ASSERT_TRUE(QFile::link(write("plain", "plain"), path("to-plain")));
    struct Case
    {
        const char *what;
        QString path;
        qint64 cap;
        PlainRead status;
        QByteArray bytes;
    };
    // The cap is inclusive: "ten bytes!" has 10 bytes and passes with a cap of 10, while "eleven
    // byte" has 11 and is too large. An empty file passes even with a cap of 0. A path that runs
    // through a plain file counts as missing, as does an empty name.
    const Case cases[] = {
        {"a pipe without a writer", pipe(), 1 << 20, PlainRead::NotPlainFile, {}},
        {"a link to a pipe", path("to-pipe"), 1 << 20, PlainRead::NotPlainFile, {}},
        {"an endless device", QStringLiteral("/dev/zero"), 1 << 20, PlainRead::NotPlainFile, {}},
        {"another device", QStringLiteral("/dev/null"), 1 << 20, PlainRead::NotPlainFile, {}},
        {"a folder", path("folder"), 1 << 20, PlainRead::NotPlainFile, {}},
        {"missing", path("missing"), 1 << 20, PlainRead::Missing, {}},
        {"below a file", path("plain/inside"), 1 << 20, PlainRead::Missing, {}},
        {"no name", QString(), 1 << 20, PlainRead::Missing, {}},
        {"over the cap", write("eleven", "eleven byte"), 10, PlainRead::TooLarge, {}},
        {"far over the cap, sparse", path("huge"), 1 << 20, PlainRead::TooLarge, {}},
        {"at the cap", write("ten", "ten bytes!"), 10, PlainRead::Ok, "ten bytes!"},
        {"empty", write("empty", {}), 0, PlainRead::Ok, {}},
        {"line ends and zero bytes stay", write("raw", raw), 1 << 20, PlainRead::Ok, raw},
        {"larger than one buffer", write("large", large), 1 << 20, PlainRead::Ok, large},
        {"a link to a plain file", path("to-plain"), 1 << 20, PlainRead::Ok, "plain"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The check and both reading forms must agree on the status, so a caller can ask first and
        // read later.
        EXPECT_EQ(boundedBesidePipe(pipe(), [&] { return VRO::Files::checkPlainFile(c.path, c.cap); }), c.status);
        // The old content must be gone in every case: replaced by the file's bytes on success,
        // emptied on failure.
        QByteArray bytes = "left over";
        EXPECT_EQ(boundedBesidePipe(pipe(), [&] { return VRO::Files::readPlainFile(c.path, c.cap, &bytes); }),
                  c.status);
        EXPECT_EQ(bytes, c.bytes);
        // The plain C++ form appends, and leaves what it was given on failure.
        std::string out = "kept:";
        // The const char * form takes the name in the encoding of the file system, which
        // encodeName() produces from the QString.
        const std::string name = QFile::encodeName(c.path).toStdString();
        EXPECT_EQ(boundedBesidePipe(pipe(),
                                    [&] { return VRO::Files::readPlainFile(name.c_str(), std::size_t(c.cap), out); }),
                  c.status);
        EXPECT_EQ(out, "kept:" + c.bytes.toStdString());
    }
    std::string out;
    EXPECT_EQ(VRO::Files::readPlainFile(nullptr, 10, out), PlainRead::Missing);
    // The cast gives the null the type const char *, so the call goes to that overload and not to
    // the QString one used in the loop.
    EXPECT_EQ(VRO::Files::checkPlainFile(static_cast<const char *>(nullptr), 10), PlainRead::Missing);
}

// Covers the two wordings: plainReadMessage() makes a sentence about a short name, cannotRead() a
// phrase about the full path.
TEST(PlainFileWords, EachFailureSaysWhy)
{
    const QString file = QStringLiteral("/tmp/in.gdtf");
    struct Case
    {
        PlainRead status;
        const char *message;
        const char *cannotRead;
    };
    // An Ok status gives an empty message, but cannotRead() still gives its general phrase.
    // Missing and CannotOpen add no reason there, while the other failures put theirs after a
    // colon.
    const Case cases[] = {
        {PlainRead::Ok, "", "cannot read /tmp/in.gdtf"},
        {PlainRead::Missing, "in.gdtf was not read: there is no such file.", "cannot read /tmp/in.gdtf"},
        {PlainRead::CannotOpen, "in.gdtf was not read: it could not be opened.", "cannot read /tmp/in.gdtf"},
        {PlainRead::NotPlainFile, "in.gdtf was not read: it is not a plain file (a folder, pipe or device).",
         "cannot read /tmp/in.gdtf: it is not a plain file (a folder, pipe or device)"},
        {PlainRead::TooLarge, "in.gdtf was not read: it is larger than 512 MB.",
         "cannot read /tmp/in.gdtf: it is larger than 512 MB"},
        {PlainRead::ReadError, "in.gdtf was not read: it could not be read.",
         "cannot read /tmp/in.gdtf: it could not be read"},
        {PlainRead::OutOfMemory, "in.gdtf was not read: there is not enough memory to read it.",
         "cannot read /tmp/in.gdtf: there is not enough memory to read it"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        // The cap is passed in bytes and worded in units of 1 << 20: 512ll << 20 is 536870912
        // bytes and reads as 512 MB.
        EXPECT_EQ(VRO::Files::plainReadMessage(c.status, QStringLiteral("in.gdtf"), 512ll << 20).toStdString(), c.message);
        EXPECT_EQ(VRO::Files::cannotRead(c.status, file, 512ll << 20).toStdString(), c.cannotRead);
    }
}

} // namespace

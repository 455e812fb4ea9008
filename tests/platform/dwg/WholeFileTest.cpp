// The whole-file read the DXF reader and the export worker share: bytes come
// back unchanged, and every way a read can fail is told apart.
#include "platform/dwg/WholeFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using VRO::DwgModel::readWholeFile;
using VRO::DwgModel::WholeFileRead;

namespace {

// Each case writes its input first and then compares both the status and the bytes that
// readWholeFile() gives for that path.
TEST(WholeFile, BytesAndFailures)
{
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are flushed before any case reads the
    // path.
    const auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return dir.filePath(name).toStdString();
    };
    // The bytes follow i * 7 cut to eight bits, so index 37 holds 259 - 256 = 3. Neighbouring
    // bytes differ, which makes a shifted or repeated stretch visible.
    QByteArray large(200000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 7);
    ASSERT_TRUE(QDir(dir.path()).mkpath("folder"));
    struct Case {
        const char *what;
        std::string path;
        WholeFileRead status;
        QByteArray bytes;
    };
    // The explicit length 7 keeps the bytes after the embedded zero; without it the array would
    // end at "b".
    const Case cases[] = {
        {"empty", write("empty", {}), WholeFileRead::Ok, {}},
        {"line ends and zero bytes stay", write("raw", QByteArray("a\r\nb\0c\r", 7)), WholeFileRead::Ok,
         QByteArray("a\r\nb\0c\r", 7)},
        {"larger than one buffer", write("large", large), WholeFileRead::Ok, large},
        {"missing", dir.filePath("missing").toStdString(), WholeFileRead::CannotOpen, {}},
        {"a folder", dir.filePath("folder").toStdString(), WholeFileRead::ReadError, {}},
    };
    for (const Case &c : cases) {
        // The prefix shows that a successful read appends to the string instead of replacing it.
        std::string out = "kept:";
        EXPECT_EQ(readWholeFile(c.path.c_str(), out), c.status) << c.what;
        if (c.status == WholeFileRead::Ok) {
            EXPECT_EQ(out, "kept:" + c.bytes.toStdString()) << c.what;
        }
    }
    std::string out;
    EXPECT_EQ(readWholeFile(nullptr, out), WholeFileRead::CannotOpen);
}

} // namespace

// The external mesh converter as the GDTF batch import runs it, here a
// stand-in script named by VRO_BALSAM_PATH: its command line, its failure
// text and the time limit.
#include "mesh/model/BalsamConverter.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace VRO;

namespace {

// Set before the first lookup, which keeps its answer for the process.
const QString &standIn()
{
    static QTemporaryDir *dir = [] {
        auto *d = new QTemporaryDir; // lives for the process
        const QString path = d->path() + QStringLiteral("/balsam");
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            f.write("#!/bin/sh\n"
                    "[ \"$1\" = --outputPath ] && [ \"$(pwd)\" = \"$2\" ] || { echo 'bad command line' >&2; exit 3; }\n"
                    "case \"$(head -c 4 \"$3\")\" in\n"
                    "BAD!) echo 'bad file' >&2; exit 2 ;;\n"
                    "HANG) echo 'started' >&2; exec sleep 600 ;;\n"
                    "NOQM) : ;;\n"
                    "*) mkdir -p \"$2/meshes\" && echo x > \"$2/B.qml\" && echo x > \"$2/A.qml\""
                    " && : > \"$2/meshes/b.mesh\" && : > \"$2/meshes/a.mesh\" ;;\n"
                    "esac\n");
            f.close();
        }
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("VRO_BALSAM_PATH", path.toUtf8());
        return d;
    }();
    static const QString path = dir->path() + QStringLiteral("/balsam");
    return path;
}

TEST(BalsamStandIn, ResultsAndFailuresOfTheConverterProgram)
{
    // The stand-in is made before the path is first resolved, whatever order
    // the compiler gives a comparison's two sides.
    const QString path = standIn();
    ASSERT_EQ(BalsamConverter::executablePath(), path);
    // Once resolved, the variable is not read again.
    qputenv("VRO_BALSAM_PATH", "/bin/sh");
    EXPECT_EQ(BalsamConverter::executablePath(), path);

    QTemporaryDir dir;
    const BalsamConverter::Result ok = BalsamConverter::convert("MODEL", QStringLiteral(".Fbx"), dir.path() + "/a/b");
    ASSERT_TRUE(ok.ok) << ok.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/a/b/source.fbx"));
    EXPECT_EQ(ok.qmlPath, dir.path() + "/a/b/A.qml");
    EXPECT_EQ(ok.meshFiles, QStringList({"meshes/a.mesh", "meshes/b.mesh"}));
    struct Case
    {
        const char *what;
        QByteArray bytes;
        QString error;
    };
    const Case cases[] = {
        {"exit 2", "BAD!", QStringLiteral("balsam convert failed (exit 2): bad file")},
        {"no component", "NOQM",
         QStringLiteral("no .qml generated in %1").arg(QFileInfo(dir.path() + "/n").absoluteFilePath())},
        {"no bytes", QByteArray(), QStringLiteral("empty model bytes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const BalsamConverter::Result r = BalsamConverter::convert(c.bytes, QStringLiteral("glb"), dir.path() + "/n");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, c.error);
    }
}

TEST(BalsamStandIn, AConverterThatNeverEndsIsStoppedAtTheTimeLimit)
{
    const QString path = standIn();
    ASSERT_EQ(BalsamConverter::executablePath(), path);
    const int saved = BalsamConverter::kTimeoutMs;
    BalsamConverter::kTimeoutMs = 500;
    QTemporaryDir dir;
    QElapsedTimer took;
    took.start();
    const BalsamConverter::Result r = BalsamConverter::convert("HANG", QStringLiteral("glb"), dir.path());
    BalsamConverter::kTimeoutMs = saved;
    EXPECT_FALSE(r.ok);
    // It has not exited: its code reads 0, with what it wrote so far.
    EXPECT_EQ(r.error, QStringLiteral("balsam convert failed (exit 0): started"));
    EXPECT_LT(took.elapsed(), 60000);
}

} // namespace

// Formats other than glTF are converted in the converter program: what it
// gives for well-formed files is what the conversion gives in this process,
// and a crash or a model that runs past its time is a failure with a message
// while this process goes on.
#include "HostileModels.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/InProcessConverter.h"
#include "mesh/model/MeshWorker.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

using namespace VRO;
using namespace vro_test;

namespace {

// A DirectX text model nested deeper than the model library's stack: no
// check of ours reads this format, so it reaches the library.
QByteArray deepDirectX()
{
    return "xof 0303txt 0032\n" + QByteArray("Frame f {\n").repeated(200000) + QByteArray("}\n").repeated(200000);
}

// Well-formed models of formats converted in the converter program give
// what the conversion gives in this process.
void expectWellFormedModelsConvertAsInThisProcess()
{
    ASSERT_FALSE(MeshWorker::programPath().isEmpty());
    for (const char *name : {"cube.obj", "cube.dae", "cube.ply", "cube.stl"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = modelFixture(name);
        const QString format = QString::fromLatin1(name).section(QLatin1Char('.'), -1);
        QString why;
        const QByteArray viaProgram = AssimpConverter::toGlb(bytes, format, 0.001, &why);
        ASSERT_FALSE(viaProgram.isEmpty()) << why.toStdString();
        EXPECT_TRUE(why.isEmpty());
        EXPECT_EQ(viaProgram, AssimpConverter::toGlbHere(bytes, format, 0.001, QString(), nullptr));
    }
    QTemporaryDir dir;
    const InProcessConverter::Result cube =
        InProcessConverter::convert(modelFixture("cube.dae"), QStringLiteral("dae"), dir.filePath("cube"));
    ASSERT_TRUE(cube.ok) << cube.error.toStdString();
    EXPECT_EQ(QFileInfo(cube.sourcePath).fileName(), QStringLiteral("source.dae"));
    EXPECT_EQ(QFileInfo(cube.qmlPath).absolutePath(), QFileInfo(dir.filePath("cube")).absoluteFilePath());
    EXPECT_EQ(cube.meshFiles.size(), 1);
}

TEST(ModelConverterProcess, ACrashInTheModelLibraryIsAFailureWithAMessageAndTheNextModelsConvert)
{
    const QByteArray deep = deepDirectX();
    QString why;
    EXPECT_TRUE(AssimpConverter::toGlb(deep, QStringLiteral("x"), 1.0, &why).isEmpty());
    EXPECT_EQ(why, QStringLiteral("the model converter crashed on this model"));

    // The component converter reads no such format, and says so.
    QTemporaryDir dir;
    const InProcessConverter::Result r = InProcessConverter::convert(deep, QStringLiteral("x"), dir.filePath("x"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith(QLatin1String("in-process convert failed: "))) << r.error.toStdString();
    expectWellFormedModelsConvertAsInThisProcess();
}

TEST(ModelConverterProcess, AConversionPastItsProcessorTimeIsStopped)
{
    // Each polygon of 4000 corners takes the library about a tenth of a
    // second to cut into triangles: a hundred take far more than a second
    // on any machine.
    const QByteArray slow = objPolygon(4000, 100);
    const int saved = MeshWorker::kCpuSeconds;
    MeshWorker::kCpuSeconds = 1;
    QString why;
    const QByteArray glb = AssimpConverter::toGlb(slow, QStringLiteral("obj"), 1.0, &why);
    QTemporaryDir dir;
    const InProcessConverter::Result r = InProcessConverter::convert(slow, QStringLiteral("obj"), dir.filePath("o"));
    MeshWorker::kCpuSeconds = saved;
    EXPECT_TRUE(glb.isEmpty());
    EXPECT_EQ(why, QStringLiteral("the conversion took more than 1 s of processor time"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("in-process convert failed: the conversion took more than 1 s of processor time"));
}

TEST(ModelConverterProcess, AModelNeedingMoreMemoryThanAConversionMayUseFails)
{
    // A face list stating two billion corners: the library makes room for
    // them before it finds the file ends.
    const QByteArray ply = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n"
                           "property float y\nproperty float z\nelement face 1\n"
                           "property list uint int vertex_indices\nend_header\n"
        + QByteArray(36, '\0') + le32(0x7fffffff) + le32(0) + le32(1) + le32(2);
    QString why;
    EXPECT_TRUE(AssimpConverter::toGlb(ply, QStringLiteral("ply"), 1.0, &why).isEmpty());
    EXPECT_FALSE(why.isEmpty());
}

} // namespace

// Converters run at once as far as all of them at their memory limit fit in
// half the machine's memory and in what is free, never fewer than a machine
// of any size has always run, nor more than half its processors.
TEST(ModelConverterProcess, ConvertersAtOnceFitTheMachinesMemory)
{
    constexpr qint64 GiB = qint64(1) << 30;
    const int fewest = MeshWorker::kFewestConverters;
    ASSERT_EQ(MeshWorker::kAddressSpaceBytes, 2 * GiB);
    const struct
    {
        const char *what;
        qint64 total;
        qint64 free;
        int processors;
        int expected;
    } rows[] = {
        {"this kind of machine", 24 * GiB, 18 * GiB, 16, 6},
        {"half the memory bounds it", 24 * GiB, 24 * GiB, 16, 6},
        {"what is free bounds it", 24 * GiB, 9 * GiB, 16, 4},
        {"half the processors bound it", 256 * GiB, 200 * GiB, 16, 8},
        {"a small machine runs the fewest", 8 * GiB, 6 * GiB, 8, fewest},
        {"little free memory runs the fewest", 64 * GiB, 1 * GiB, 32, fewest},
        {"two processors run the fewest", 64 * GiB, 60 * GiB, 2, fewest},
        {"memory unknown", 0, 0, 16, fewest},
        {"free memory unknown", 24 * GiB, -1, 16, fewest},
        {"processors unknown", 24 * GiB, 18 * GiB, 0, fewest},
    };
    for (const auto &row : rows)
        EXPECT_EQ(MeshWorker::convertersFor(row.total, row.free, row.processors), row.expected) << row.what;

    const int here = MeshWorker::convertersAtOnce();
    EXPECT_GE(here, fewest);
    EXPECT_LE(here, std::max(fewest, QThread::idealThreadCount() / 2));
    EXPECT_EQ(MeshWorker::converterSlots().available(), here);
}

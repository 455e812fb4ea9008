// Formats other than glTF are converted in the converter program: what it
// gives for well-formed files is what the conversion gives in this process,
// and a crash or a model that runs past its time is a failure with a message
// while this process goes on.
#include "HostileModels.h"

#include "mesh/model/AssimpConverter.h"
#include "mesh/model/BalsamCache.h"
#include "mesh/model/InProcessConverter.h"
#include "mesh/model/MeshWorker.h"
#include "mesh/model/Model3DImporter.h"
#include "scene/data/document/Document.h"
#include "storage/DocumentAssetStore.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace VRO;
using namespace vro_test;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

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

namespace {

// The converter programs this process started that still run: pid and name
// from /proc, zombies left out.
QList<int> runningConverters(int parent)
{
    QList<int> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const int pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || !line.mid(0, close).endsWith("(plotmesh"))
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[0] != "Z" && (parent <= 0 || fields[1].toInt() == parent))
            pids << pid;
    }
    return pids;
}

bool running(int pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

// The limits of one test, put back as it ends.
struct Limits
{
    Limits()
        : bytes(MeshWorker::kMostWrittenBytes), files(MeshWorker::kMostWrittenFiles),
          memory(MeshWorker::kAddressSpaceBytes), cpu(MeshWorker::kCpuSeconds)
    {
    }
    ~Limits()
    {
        MeshWorker::kMostWrittenBytes = bytes;
        MeshWorker::kMostWrittenFiles = files;
        MeshWorker::kAddressSpaceBytes = memory;
        MeshWorker::kCpuSeconds = cpu;
    }
    qint64 bytes;
    int files;
    qint64 memory;
    int cpu;
};

} // namespace

// However many conversions are asked at once, three converters run.
TEST(ModelConverterProcess, AtMostThreeConvertersRunAtOnce)
{
    ASSERT_EQ(MeshWorker::kConvertersAtOnce, 3);
    Limits limits;
    MeshWorker::kCpuSeconds = 2;
    const QByteArray slow = objPolygon(4000, 100);
    QTemporaryDir dir;
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            InProcessConverter::convert(slow, QStringLiteral("obj"), dir.filePath(QString::number(i)));
            ++done;
        });
    int most = 0;
    EXPECT_TRUE(VRO::test::waitUntil(
        [&] {
            most = std::max(most, int(runningConverters(int(::getpid())).size()));
            return done.load() == 6;
        },
        120000));
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(most, 3);
}

// A small model that converts into more than a conversion may write (one
// mesh placed by many nodes) is stopped and reported as too large, as a
// model and on import, in words that say so; within the bounds it converts.
TEST(ModelConverterProcess, AModelConvertingIntoMoreThanTheBoundIsTooLarge)
{
    Limits limits;
    MeshWorker::kMostWrittenFiles = 50;
    MeshWorker::kMostWrittenBytes = qint64(8) << 20;
    const QString tooLarge = QStringLiteral("the model is too large: it converts into more than 50 parts or 8 MB of meshes");
    const QByteArray many = daePlacingOneMesh(200, 2000);
    ASSERT_LT(many.size(), 200000);
    QTemporaryDir dir;

    QString why;
    EXPECT_TRUE(AssimpConverter::toGlb(many, QStringLiteral("dae"), 1.0, &why).isEmpty());
    EXPECT_EQ(why, tooLarge);
    const InProcessConverter::Result parts = InProcessConverter::convert(many, QStringLiteral("dae"), dir.filePath("a"));
    EXPECT_FALSE(parts.ok);
    EXPECT_EQ(parts.error, QStringLiteral("in-process convert failed: ") + tooLarge);
    EXPECT_LT(QDir(dir.filePath("a/meshes")).entryList(QDir::Files).size(), 200);

    {
        BalsamCache::LocalScope scope;
        Document document;
        DocumentAssetStore store;
        const Model3DImporter::Result r = Model3DImporter::importModel(&document, &store, many, QStringLiteral("dae"),
                                                                       {}, QStringLiteral("rig"), 1.0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("Could not import rig (DAE): ") + tooLarge + QLatin1Char('.'));
        EXPECT_TRUE(document.objects().empty());
        EXPECT_TRUE(store.allAssets().isEmpty());
    }

    const InProcessConverter::Result few =
        InProcessConverter::convert(daePlacingOneMesh(10, 2000), QStringLiteral("dae"), dir.filePath("b"));
    EXPECT_TRUE(few.ok) << few.error.toStdString();
    EXPECT_EQ(few.meshFiles.size(), 10);
}

// A well-formed model that needs more memory than a conversion may have is
// not called damaged: the import says which limit it met. One the limit
// stops before it becomes a binary glTF (a PLY, which the view's converter
// does not read as it came) is not kept to be converted again.
TEST(ModelConverterProcess, AModelPastTheMemoryLimitIsSaidToBeSo)
{
    Limits limits;
    MeshWorker::kAddressSpaceBytes = qint64(400) << 20;
    const QString needs = QStringLiteral("the model needs more memory than a conversion may use (400 MB)");
    const struct
    {
        const char *format;
        QByteArray model;
    } rows[] = {
        {"stl", binaryStl(3000000)},
        {"ply", binaryPly(3000000)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.format);
        const QString format = QString::fromLatin1(row.format);
        QString why;
        EXPECT_TRUE(AssimpConverter::toGlb(row.model, format, 1.0, &why).isEmpty());
        EXPECT_EQ(why, needs);

        BalsamCache::LocalScope scope;
        Document document;
        DocumentAssetStore store;
        const Model3DImporter::Result r =
            Model3DImporter::importModel(&document, &store, row.model, format, {}, QStringLiteral("hall"), 1.0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error,
                  QStringLiteral("Could not import hall (%1): ").arg(format.toUpper()) + needs + QLatin1Char('.'));
        EXPECT_TRUE(document.objects().empty());
        EXPECT_TRUE(store.allAssets().isEmpty());
    }
}

// Where the model library met the converter's memory limit itself, the
// converter's last words are its own ("std::bad_alloc", the words of a
// converter without the sanitizers): the import says which limit it met all
// the same. A message that merely mentions them is not taken for it.
TEST(ModelConverterProcess, TheModelLibrarysOwnWordsForTheMemoryLimitAreSaidToBeSo)
{
    const QString needs = MeshWorker::tooMuchMemory();
    const QString unread =
        QStringLiteral("it could not be read; it may be damaged, cut short or not a model of its kind");
    const struct
    {
        const char *converter; // the failure the cache's converter gives
        QString said;
    } rows[] = {
        {"in-process convert failed: std::bad_alloc", needs},
        {"in-process convert failed: the model cannot be read: std::bad_alloc", needs},
        {"in-process convert failed: the model cannot be read: std::exception: std::bad_alloc", needs},
        {"in-process convert failed: std::bad_alloc is what the file calls itself", unread},
        {"in-process convert failed: the model cannot be read: std::bad_allocation", unread},
        {"in-process convert failed: unsupported file extension ply", unread},
        {"", unread},
    };
    const QByteArray stl = binaryStl(12);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.converter);
        BalsamCache::LocalScope scope;
        BalsamCache::instance().setConverter([&row](const QByteArray &, const QString &, const QString &) {
            MeshConversionResult r;
            r.error = QString::fromUtf8(row.converter);
            return r;
        });
        Document document;
        DocumentAssetStore store;
        const Model3DImporter::Result r = Model3DImporter::importModel(&document, &store, stl, QStringLiteral("stl"),
                                                                       {}, QStringLiteral("hall"), 1.0);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error, QStringLiteral("Could not import hall (STL): ") + row.said + QLatin1Char('.'));
        EXPECT_TRUE(document.objects().empty());
        EXPECT_TRUE(store.allAssets().isEmpty());
    }
}

// A converter whose program ends (killed, so that nothing of its own runs)
// stops at once and takes away the model's copy and what it wrote: killed
// while it reads a model, and while it writes one's part meshes.
TEST(ModelConverterProcess, AConverterStopsAndCleansUpWhenItsProgramEnds)
{
    const struct
    {
        const char *what;
        const char *file;
        QByteArray model;
        const char *waitFor; // what is in the folder when the program is killed
    } cases[] = {
        {"reading", "slow.obj", objPolygon(4000, 1000), "source.obj"},
        {"writing", "placed.dae", daePlacingOneMesh(300, 20000), "meshes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString model = dir.filePath(QLatin1String(c.file));
        {
            QFile file(model);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.model);
        }
        const QString folder = dir.filePath(QStringLiteral("conversion"));
        QProcess parent;
        parent.start(QStringLiteral(VRO_CONVERTER_PARENT), {model, folder});
        ASSERT_TRUE(parent.waitForStarted(10000));
        QList<int> converters;
        ASSERT_TRUE(VRO::test::waitUntil(
            [&] {
                converters = runningConverters(int(parent.processId()));
                return !converters.isEmpty() && QFileInfo::exists(folder + QLatin1Char('/') + QLatin1String(c.waitFor));
            },
            60000));
        ::kill(pid_t(parent.processId()), SIGKILL);
        parent.waitForFinished(10000);
        const int converter = converters.first();
        // Its processor-time limit would end it after 30 s.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return !running(converter); }, 15000));
        // The clean-up follows the converter's end.
        EXPECT_TRUE(VRO::test::waitUntil([&] { return !QFileInfo::exists(folder); }, 10000));
        if (running(converter))
            ::kill(pid_t(converter), SIGKILL);
    }
}

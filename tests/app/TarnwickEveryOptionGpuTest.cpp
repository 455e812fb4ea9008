// Every command-line option on the built program reaches a routine of its
// own: none answers "not available in this build". Values are chosen so that
// each job reaches its routine and ends soon, mostly on a missing input.
#include "app/BuiltInCommands.h"
#include "app/CommandLine.h"
#include "app/cli/CommandRegistry.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <map>

using namespace VRO;

namespace {

const QByteArray kUnavailable = "not available in this build";

bool registeredHere(const QString &option)
{
    static const bool registered = [] {
        registerBuiltInCommands();
        return true;
    }();
    (void)registered;
    return bool(cli::findCommand(option));
}

// The z-order test renders its scenes whatever its folder: a group of its own.
enum class Group { Library, SelfTests, Diagnostics, ZOrder, Exports, Benches };

struct OptionRun
{
    Group group;
    QStringList args; // the option first
};

class Work
{
public:
    Work()
    {
        QFile file(m_dir.filePath(QStringLiteral("file")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(QFile::copy(QStringLiteral(VRO_TEST_DATA_DIR "/../../resources/templates/Example.VRO"), doc()));
    }
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    // Below a plain file: nothing can be created there.
    QString blocked(const char *name) const { return m_dir.filePath(QStringLiteral("file/")) + QLatin1String(name); }
    QString doc() const { return m_dir.filePath(QStringLiteral("bench.VRO")); }

private:
    QTemporaryDir m_dir;
};

std::vector<OptionRun> runs(const Work &w)
{
    using G = Group;
    return {
        {G::Library, {"--gdtf-to-library", w.path("absent")}},
        {G::Library, {"--refresh-thumbnails", w.blocked("lib.db")}},
        {G::Library, {"--publish-library"}},
        {G::Library, {"--export-starter-styles", w.blocked("cat.db")}},
        {G::Library, {"--export-generic-truss", w.blocked("cat.db")}},
        {G::Library, {"--nest-lighting-folders", w.blocked("cat.db")}},
        {G::SelfTests, {"--usage-selftest"}},
        {G::Library, {"--python-run", w.path("absent.py")}},
        {G::SelfTests, {"--python-selftest"}},
        {G::SelfTests, {"--dmx-patch-test"}},
        {G::SelfTests, {"--title-block-layout-test"}},
        {G::Library, {"--generate-templates", w.path("templates")}},
        {G::SelfTests, {"--title-block-sheet-test"}},
        {G::Diagnostics, {"--gdtf-place-test", "gdtf-absent", "--out-db", w.path("lib.db")}},
        {G::Diagnostics, {"--gdtf-place-transform-test", "gdtf-absent", "--out-db", w.path("lib.db")}},
        {G::Diagnostics, {"--hlr-fixture", w.blocked("h.VRO")}},
        {G::Diagnostics, {"--mesh-topo-diag", w.path("absent.gdtf")}},
        {G::Diagnostics, {"--svg-build-vro", w.path("absent.svg"), w.path("s.VRO")}},
        {G::Diagnostics, {"--gdtf-build-vro", w.path("absent.gdtf"), w.path("g.VRO")}},
        {G::Diagnostics, {"--gdtf-live-2d-test", w.path("absent.gdtf"), w.path("l.png")}},
        {G::ZOrder, {"--zorder-test", w.blocked("z"), "--size", "320x200"}},
        {G::SelfTests, {"--alt-dup-3d-test"}},
        {G::SelfTests, {"--tilted-pair-test"}},
        {G::SelfTests, {"--stage-deck-test"}},
        {G::SelfTests, {"--group-3d-test"}},
        {G::Benches, {"--alt-dup-3d-perf", "gdtf-absent"}},
        {G::Benches, {"--equipment-interaction-perf"}},
        {G::Exports, {"--export-png", w.path("absent.dwg"), w.path("o.png")}},
        {G::Exports, {"--export-png-3d", w.path("absent.VRO"), w.path("o3.png")}},
        {G::Exports, {"--export-png-2d", w.path("absent.VRO"), w.path("o2.png")}},
        {G::Exports, {"--proj-depth-debug", w.blocked("d.png")}},
        {G::Exports, {"--export-dxf", w.path("absent.VRO"), w.path("o.dxf")}},
        {G::Exports, {"--scene-manifest", w.path("absent.VRO"), w.path("o.json")}},
        {G::Exports, {"--mvr-roundtrip-test"}},
        {G::Exports, {"--mvr-import-test"}},
        {G::Exports, {"--export-mvr"}},
        {G::Exports, {"--store-roundtrip", w.path("absent.VRO")}},
        {G::Benches, {"--perf-gen", w.path("gen.VRO"), "--count", "1"}},
        {G::Benches, {"--perf-gen-rig", w.path("rig.VRO"), "--gdtf-dir", w.path("absent"), "--fixtures", "1",
                      "--count", "0"}},
        {G::Benches, {"--perf-interact", "--doc", w.doc(), "--scenario", "no-such-scenario"}},
        {G::Benches, {"--perf-bench", w.path("b.csv"), "--doc", w.doc(), "--seconds", "1", "--warmup", "0",
                      "--max-frames", "2"}},
        {G::Benches, {"--perf-transform", w.path("t.csv"), "--gen-count", "10", "--repeats", "1"}},
        {G::Benches, {"--perf-lifecycle", w.path("c.csv"), "--doc", w.doc(), "--repeats", "1", "--warmup", "0"}},
    };
}

void runGroup(Group group)
{
    const Work work;
    for (const OptionRun &run : runs(work)) {
        if (run.group != group)
            continue;
        const QString option = run.args.first();
        SCOPED_TRACE(option.toStdString());
        const ChildResult r = runChild(QStringLiteral(VRO_TARNWICK), run.args, {}, 110000);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed) << r.err.toStdString();
        const bool unavailable = r.out.contains(kUnavailable) || r.err.contains(kUnavailable);
        EXPECT_FALSE(unavailable) << r.out.toStdString() << r.err.toStdString();
    }
}

} // namespace

TEST(TarnwickEveryOption, TheTableCoversEveryOptionOnce)
{
    const Work work;
    QStringList listed;
    for (const OptionRun &run : runs(work))
        listed << run.args.first();
    EXPECT_EQ(listed, commandLineOptions());
    EXPECT_EQ(listed.size(), 43);
}

TEST(TarnwickEveryOption, EveryOptionHasARoutineAfterTheBuiltIns)
{
    for (const QString &option : commandLineOptions())
        EXPECT_TRUE(registeredHere(option)) << option.toStdString();
}

TEST(TarnwickEveryOption, LibraryJobs)
{
    runGroup(Group::Library);
}

TEST(TarnwickEveryOption, SelfTests)
{
    runGroup(Group::SelfTests);
}

TEST(TarnwickEveryOption, Diagnostics)
{
    runGroup(Group::Diagnostics);
}

TEST(TarnwickEveryOption, ZOrderTest)
{
    runGroup(Group::ZOrder);
}

TEST(TarnwickEveryOption, Exports)
{
    runGroup(Group::Exports);
}

TEST(TarnwickEveryOption, Benches)
{
    runGroup(Group::Benches);
}

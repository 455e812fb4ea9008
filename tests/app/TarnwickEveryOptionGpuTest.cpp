// Every command-line option on the built program reaches a routine of its
// own: none answers "not available in this build". Values are chosen so that
// each job reaches its routine and ends soon, mostly on a missing input. The
// generators, benches and hidden-line, mesh-delete and z-order checks do
// their whole job on small inputs: their exit code, the line that reports the
// job and the file it writes are checked.
#include "app/BuiltInCommands.h"
#include "app/CommandLine.h"
#include "app/cli/CommandRegistry.h"
#include "exchange/ExchangeTestSupport.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <thread>
#include <vector>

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

// What a run must leave behind; an unset code checks only that the option
// has a routine.
struct Outcome
{
    std::optional<int> code;
    QStringList lines;      // each contained in standard output and error together
    QStringList fileStarts; // "path|first bytes": a file the job writes and how it begins
};

struct OptionRun
{
    Group group;
    QStringList args; // the option first
    Outcome outcome = {};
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
    bool inside(const QString &arg) const { return arg.startsWith(m_dir.path() + QLatin1Char('/')); }
    // Below a plain file: nothing can be created there.
    QString blocked(const char *name) const { return m_dir.filePath(QStringLiteral("file/")) + QLatin1String(name); }
    QString doc() const { return m_dir.filePath(QStringLiteral("bench.VRO")); }
    // A file and the bytes it must begin with, for Outcome::fileStarts.
    QString starts(const char *name, const char *head) const { return path(name) + '|' + QLatin1String(head); }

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
        {G::Diagnostics,
         {"--hlr-fixture", w.path("h.VRO")},
         {0,
          {"OK: wrote 8 subjects (scene 'grid') to " + w.path("h.VRO") + "\n", "SELF-CHECK OK\n",
           "Next: Tarnwick --export-png-2d " + w.path("h.VRO") + " out.png --size 1280x960 --white\n"},
          {w.starts("h.VRO", "SQLite format 3")}}},
        {G::Diagnostics, {"--mesh-topo-diag", w.path("absent.gdtf")}},
        {G::Diagnostics, {"--svg-build-vro", w.path("absent.svg"), w.path("s.VRO")}},
        {G::Diagnostics,
         {"--gdtf-build-vro", vro_test::gdtfFixtures() + "/head.gdtf", w.path("g.VRO"), "--gdtf-mesh-delete-test"},
         {0, {"MESH-DELETE (round 3)  blobs=1\n", "  any tile after=no  any blob after=no\n", "\nOK\n"}, {}}},
        {G::Diagnostics, {"--gdtf-live-2d-test", w.path("absent.gdtf"), w.path("l.png")}},
        {G::ZOrder,
         {"--zorder-test", w.path("z"), "--size", "320x200"},
         {0, {"zorder overlap RESULT: selfcheck 0 significant px\n"},
          {w.path("z/overlap_stats.csv") + "|", w.path("z/overlap_final_fullrebuild_zoom.png") + "|"}}},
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
        {G::Benches,
         {"--perf-gen", w.path("gen.VRO"), "--count", "1"},
         {0, {"perf-gen: wrote 1 objects to " + w.path("gen.VRO") + "\n"}, {w.starts("gen.VRO", "SQLite format 3")}}},
        {G::Benches,
         {"--perf-gen-rig", w.path("rig.VRO"), "--gdtf-dir", vro_test::gdtfFixtures() + "/head.gdtf", "--fixtures",
          "1", "--count", "0"},
         {0, {"perf-gen-rig: wrote truss + 1 fixtures (1 attached) + 0 background objects to " + w.path("rig.VRO") +
              "\n"},
          {w.starts("rig.VRO", "SQLite format 3")}}},
        {G::Benches,
         // The shortest hold the option takes: the run waits it out before the line.
         {"--perf-interact", "--doc", w.doc(), "--scenario", "no-such-scenario", "--hold-seconds", "5"},
         {0, {"status=NOTREADY scenario=no-such-scenario reason=unknown-scenario\n",
              "perf-interact: hold expired, exiting\n"},
          {}}},
        {G::Benches,
         {"--perf-bench", w.path("b.csv"), "--doc", w.doc(), "--seconds", "1", "--warmup", "0", "--max-frames", "2"},
         {0,
          {"perf-bench [bench] ", " frames (doc load ", "\n  draw cats (calls avg) \u2014 "},
          {w.starts("b.csv", "test,config,median_ms,p95_ms,max_ms,frames,load_ms,")}}},
        {G::Benches,
         {"--perf-transform", w.path("t.csv"), "--gen-count", "10", "--repeats", "1"},
         {0, {"perf-transform: loaded , eligible "}, {w.starts("t.csv", "test,config,eligible,selected,repeats,")}}},
        {G::Benches,
         {"--perf-lifecycle", w.path("c.csv"), "--doc", w.doc(), "--repeats", "1", "--warmup", "0"},
         {0, {"perf-lifecycle [bench] ", " (median of 1):\n  open   "},
          {w.starts("c.csv", "test,config,op,repeat,total_ms,"), w.starts("c.counters.csv", "")}}},
    };
}

void runGroup(Group group)
{
    const Work work;
    std::vector<OptionRun> chosen;
    for (const OptionRun &run : runs(work))
        if (run.group == group)
            chosen.push_back(run);
    // Runs that name a file of the work folder another run names too go one
    // after another; the rest run beside them, on a thread of their own.
    auto filesOf = [&work](const OptionRun &run) {
        QSet<QString> files;
        for (const QString &arg : run.args)
            if (work.inside(arg))
                files.insert(arg);
        return files;
    };
    QHash<QString, int> namings;
    for (const OptionRun &run : chosen)
        for (const QString &file : filesOf(run))
            ++namings[file];
    auto sharesAFile = [&](size_t i) {
        for (const QString &file : filesOf(chosen[i]))
            if (namings.value(file) > 1)
                return true;
        return false;
    };
    // The z-order run renders 50 frames and more: on a loaded machine it
    // needs most of its suite's bound.
    const int bound = group == Group::ZOrder ? 540000 : 110000;
    std::vector<ChildResult> results(chosen.size());
    auto runStream = [&](bool sharing) {
        for (size_t i = 0; i < chosen.size(); ++i)
            if (sharesAFile(i) == sharing)
                results[i] = runChild(QStringLiteral(VRO_TARNWICK), chosen[i].args, {}, bound);
    };
    std::thread beside(runStream, false);
    runStream(true);
    beside.join();
    for (size_t i = 0; i < chosen.size(); ++i) {
        const OptionRun &run = chosen[i];
        const QString option = run.args.first();
        SCOPED_TRACE(option.toStdString());
        const ChildResult &r = results[i];
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.crashed) << r.err.toStdString();
        const bool unavailable = r.out.contains(kUnavailable) || r.err.contains(kUnavailable);
        EXPECT_FALSE(unavailable) << r.out.toStdString() << r.err.toStdString();
        const Outcome &want = run.outcome;
        if (want.code) {
            EXPECT_EQ(r.exitCode, *want.code) << r.out.toStdString() << r.err.toStdString();
        }
        const QString said = QString::fromUtf8(r.out + r.err);
        for (const QString &line : want.lines)
            EXPECT_TRUE(said.contains(line)) << line.toStdString() << " in\n" << said.toStdString();
        for (const QString &entry : want.fileStarts) {
            const QString file = entry.section('|', 0, 0);
            const QByteArray head = entry.section('|', 1).toLatin1();
            QFile written(file);
            if (!written.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "not written: " << file.toStdString();
                continue;
            }
            const QByteArray content = written.readAll();
            EXPECT_FALSE(content.isEmpty()) << file.toStdString();
            EXPECT_TRUE(content.startsWith(head)) << file.toStdString() << ": " << content.left(80).toStdString();
        }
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

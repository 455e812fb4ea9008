// Crash reporting of the real worker program: a crash leaves a report tagged
// with the worker's name, the next run sends it, and the settings never show
// in the worker's output or exit code.
#include "platform/dwg/DxfTestText.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <unistd.h>

using namespace VRO::test;

namespace {

const char *const kKey = "0123456789abcdef0123456789abcdef";

// What one finished process left behind. After a crash the exit code holds the number of the
// signal that ended it.
struct WorkerRun
{
    bool crashed = false;
    int exitCode = -1;
    QByteArray out, err;
};

// Starts from the tester's own environment but removes the four reporting variables, so settings
// of the machine cannot switch reporting on in a run meant to be without it.
QProcessEnvironment baseEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"VRO_SENTRY_DSN", "VRO_SENTRY_DB", "VRO_SENTRY_RELEASE", "VRO_SENTRY_ENV"})
        env.remove(QString::fromLatin1(name));
    // A crash must reach the worker's own handler, not the sanitizer's.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               QStringLiteral("detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:"
                              "handle_abort=0:handle_sigtrap=0:allow_user_segv_handler=1"));
    return env;
}

// Waits with the event loop running, so the loopback server can answer.
bool waitFor(QProcess &process, int timeoutMs)
{
    // A process that has already ended, or never started, will not emit finished again, and the
    // loop below would sit out the whole timeout.
    if (process.state() == QProcess::NotRunning)
        return true;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    // The loop can end through the process or through this timer, so the state is read again
    // afterwards to tell which it was. With the loop as its context, a late timer cannot touch a
    // loop that is gone.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return process.state() == QProcess::NotRunning;
}

WorkerRun collect(QProcess &process)
{
    WorkerRun r;
    // A worker that hangs is killed and waited for, so that no running process is left when its
    // QProcess is destroyed. The failure is recorded without returning, and the output gathered so
    // far still reaches the caller.
    if (!waitFor(process, 30000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "the worker did not finish";
    }
    r.crashed = process.exitStatus() == QProcess::CrashExit;
    r.exitCode = process.exitCode();
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

// Times differ from run to run; everything else must not.
QByteArray withoutTimes(QByteArray text)
{
    // Every run of digits becomes one N, so "12.5 ms" and "7.31 ms" both read "N.N ms". This
    // covers all numbers, coordinates included: the comparison is about wording and structure, not
    // values.
    return QString::fromUtf8(text).replace(QRegularExpression(QStringLiteral("\\d+")), QStringLiteral("N")).toUtf8();
}

QStringList reportsIn(const QString &database)
{
    // Lists the reports still waiting to be sent. A folder that does not exist gives an empty
    // list, so this can also be asked before a database was ever made.
    return QDir(database + QStringLiteral("/pending")).entryList({QStringLiteral("*.json")}, QDir::Files);
}

class PlotsiftCrashReport : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A copy of the program in a folder of its own: the default crash
        // database lies beside it.
        ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("bin"))));
        // The copy keeps the permissions of the original, so it can be run. As each test has its
        // own temporary folder, no test sees reports left by another.
        program = dir.filePath(QStringLiteral("bin/plotsift"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VRO_PLOTSIFT_PATH), program));
        drawingPath = dir.filePath(QStringLiteral("plan.dxf"));
        QFile file(drawingPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The smallest useful drawing: one layer and one line on it, enough for a successful run
        // with a LINE record.
        const std::string bytes = drawing(section("TABLES", {{0, "LAYER"}, {2, "Walls"}, {62, "1"}}) +
                                          section("ENTITIES", {{0, "LINE"}, {8, "Walls"}, {11, "5"}}));
        file.write(bytes.data(), qint64(bytes.size()));
    }

    void start(QProcess &process, const QStringList &args, const QProcessEnvironment &env)
    {
        // The environment has to be set before the start, since a running process does not pick up
        // changes.
        process.setProcessEnvironment(env);
        process.start(program, args);
        // The ASSERT leaves only this function. A caller that goes on to collect gets an answer at
        // once, because the process is then not running.
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    WorkerRun run(const QStringList &args, const QProcessEnvironment &env)
    {
        QProcess process;
        start(process, args, env);
        return collect(process);
    }

    // Where reports go when VRO_SENTRY_DB is not set.
    QString defaultDatabase() const { return dir.filePath(QStringLiteral("bin/crashpad-db")); }

    QTemporaryDir dir;
    QString program;
    QString drawingPath;
};

} // namespace

// Goes through the whole cycle in order: a run that is brought down in mid-work, the report it
// leaves on disk, and a second run with the same settings that uploads it. The server is up from
// the start, so a request sent too early would be noticed.
TEST_F(PlotsiftCrashReport, CrashLeavesATaggedReportThatTheNextRunSends)
{
    LoopbackHttpServer server(200);
    ASSERT_TRUE(server.isListening());
    QProcessEnvironment env = baseEnvironment();
    // The port is the one the server was given. The 42 at the end is the project number, which
    // returns in the upload path /api/42/store/ further down.
    env.insert(QStringLiteral("VRO_SENTRY_DSN"), QStringLiteral("http://%1@127.0.0.1:%2/42").arg(kKey).arg(server.port()));
    env.insert(QStringLiteral("VRO_SENTRY_RELEASE"), QStringLiteral("vro-quillet@9.8.7"));
    env.insert(QStringLiteral("VRO_SENTRY_ENV"), QStringLiteral("crash-test"));

    // The worker waits on its DWG helper, well inside its work, until it
    // dies: a stand-in helper notes its process and waits.
    const QString helper = dir.filePath(QStringLiteral("helper"));
    // The two helper files are created empty. The node script below ignores its arguments, so
    // nothing ever reads them.
    ASSERT_TRUE(QDir().mkpath(helper + QStringLiteral("/node_modules/@mlightcad/libredwg-web")));
    for (const char *name : {"read-dwg.mjs", "node_modules/@mlightcad/libredwg-web/package.json"})
        ASSERT_TRUE(QFile(helper + QLatin1Char('/') + QLatin1String(name)).open(QIODevice::WriteOnly));
    const QString node = dir.filePath(QStringLiteral("node"));
    {
        QFile script(node);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // The process number is written to a temporary name and then renamed, so the pid file is
        // complete as soon as it exists. With exec the sleep takes over the shell's process
        // number, so killing that number ends the sleep itself.
        script.write("#!/bin/sh\necho $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0.pid\"\nexec sleep 300\n");
    }
    // A file newly written this way is not executable, and the worker could not start it without
    // this.
    ASSERT_TRUE(QFile::setPermissions(node, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    env.insert(QStringLiteral("VRO_DWG_NODE"), node);
    env.insert(QStringLiteral("VRO_DWG_HELPER"), helper);
    const QString stuck = dir.filePath(QStringLiteral("stuck.dwg"));
    {
        QFile file(stuck);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("AC1027");
    }
    QProcess worker;
    start(worker, {stuck}, env);
    QFile pidFile(node + QStringLiteral(".pid"));
    // Also stops when the worker ends early, so a failed start shows at once and not after 20
    // seconds.
    waitUntil([&] { return pidFile.exists() || worker.state() != QProcess::Running; }, 20000);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly)) << "the worker never started its helper";
    const pid_t helperPid = pid_t(pidFile.readAll().trimmed().toInt());
    // Text that is no number converts to 0, and kill with 0 or a negative number signals a whole
    // process group, the test's own in the case of 0.
    ASSERT_GT(helperPid, 0);
    ::kill(pid_t(worker.processId()), SIGSEGV);
    // The helper sleeps for up to 300 seconds and is killed by hand afterwards, so that it does
    // not outlast the test.
    const WorkerRun crashed = collect(worker);
    ::kill(helperPid, SIGKILL);
    EXPECT_TRUE(crashed.crashed);
    // The worker must still die of the signal itself: writing the report may not turn the crash
    // into an ordinary exit.
    EXPECT_EQ(crashed.exitCode, SIGSEGV);
    EXPECT_EQ(crashed.out, "");

    const QStringList reports = reportsIn(defaultDatabase());
    ASSERT_EQ(reports.size(), 1) << crashed.err.toStdString();
    QFile reportFile(defaultDatabase() + QStringLiteral("/pending/") + reports.front());
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    // The bytes are kept as read, because the upload is later compared with them and not with
    // re-encoded JSON.
    const QByteArray stored = reportFile.readAll();
    const QJsonObject report = QJsonDocument::fromJson(stored).object();
    EXPECT_EQ(report[QStringLiteral("tags")].toObject()[QStringLiteral("component")].toString(), "plotsift");
    EXPECT_EQ(report[QStringLiteral("release")].toString(), "vro-quillet@9.8.7");
    EXPECT_EQ(report[QStringLiteral("environment")].toString(), "crash-test");
    // The crashing run only stores its report. Sending is left to the next start.
    EXPECT_TRUE(server.requests().isEmpty());

    // The next run converts as always and sends the report on the side.
    const WorkerRun next = run({drawingPath}, env);
    EXPECT_FALSE(next.crashed);
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    // The run it is compared with has no reporting settings and sends nothing, so the single
    // request counted below belongs to the run before it.
    EXPECT_EQ(withoutTimes(next.out), withoutTimes(run({drawingPath}, baseEnvironment()).out));
    EXPECT_TRUE(next.out.contains("\"type\":\"LINE\"")) << next.out.toStdString();
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/api/42/store/");
    EXPECT_EQ(server.requests()[0].body, stored);
    // Once the server has accepted the report it is removed, so a third run would not send it
    // again.
    EXPECT_TRUE(reportsIn(defaultDatabase()).isEmpty());
}

// Whatever the settings say, and whatever the reporting library meets on
// the way, the worker's channels and exit code are those of a run without.
TEST_F(PlotsiftCrashReport, SettingsNeverShowInTheOutput)
{
    LoopbackHttpServer refusing(500);
    ASSERT_TRUE(refusing.isListening());
    const QString refusingDsn = QStringLiteral("http://%1@127.0.0.1:%2/42").arg(kKey).arg(refusing.port());
    // An ordinary file where a folder is needed: a database at "file/db" cannot be created below
    // it.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile(blocker).open(QIODevice::WriteOnly);
    const QString database = dir.filePath(QStringLiteral("db"));
    // A report waiting to be sent, which the refusing server turns down.
    QDir().mkpath(database + QStringLiteral("/pending"));
    // The report is planted by hand, so this test needs no crash. It must be closed before the
    // first worker starts, or its bytes might still be in the buffer.
    QFile waiting(database + QStringLiteral("/pending/waiting.json"));
    ASSERT_TRUE(waiting.open(QIODevice::WriteOnly));
    waiting.write("{\"event_id\":\"0\",\"tags\":{\"component\":\"plotsift\"}}");
    waiting.close();

    struct Case
    {
        const char *name;
        QMap<QString, QString> settings;
        bool starts; // whether crash reporting comes up
    };
    const Case cases[] = {
        {"no address", {{"VRO_SENTRY_DB", database}}, false},
        {"empty address", {{"VRO_SENTRY_DSN", ""}, {"VRO_SENTRY_DB", database}}, false},
        {"database cannot be made", {{"VRO_SENTRY_DSN", refusingDsn}, {"VRO_SENTRY_DB", blocker + "/db"}}, false},
        {"upload refused", {{"VRO_SENTRY_DSN", refusingDsn}, {"VRO_SENTRY_DB", database},
                            {"VRO_SENTRY_RELEASE", "r"}, {"VRO_SENTRY_ENV", "e"}}, true},
    };
    // Three ways for a run to go: no argument gives the usage error, a good drawing exits with 0,
    // and a missing file exits with 1.
    const QList<QStringList> argumentLists = {{}, {drawingPath}, {dir.filePath(QStringLiteral("missing.dxf"))}};
    QList<WorkerRun> plain;
    // The yardstick for every case below, so it runs first and without any settings.
    for (const QStringList &args : argumentLists)
        plain << run(args, baseEnvironment());
    EXPECT_EQ(plain[0].out, "{\"error\":\"Usage: plotsift <file.dwg> [--verbose]\"}\n");
    EXPECT_EQ(plain[0].err, "");
    EXPECT_EQ(plain[1].exitCode, 0);
    EXPECT_EQ(plain[2].exitCode, 1);

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The server is shared by all cases and keeps its requests, so each case looks at the
        // increase: 3 where reporting starts, one for each argument list, and otherwise 0.
        const int requestsBefore = int(refusing.requests().size());
        QProcessEnvironment env = baseEnvironment();
        for (auto it = c.settings.cbegin(); it != c.settings.cend(); ++it)
            env.insert(it.key(), it.value());
        for (qsizetype i = 0; i < argumentLists.size(); ++i) {
            SCOPED_TRACE(argumentLists[i].join(' ').toStdString());
            const WorkerRun r = run(argumentLists[i], env);
            EXPECT_FALSE(r.crashed);
            EXPECT_EQ(r.exitCode, plain[i].exitCode);
            EXPECT_EQ(withoutTimes(r.out), withoutTimes(plain[i].out));
            EXPECT_EQ(withoutTimes(r.err), withoutTimes(plain[i].err));
        }
        // Reporting that starts tries the waiting report on every run; a
        // guard that stays off touches no folder.
        EXPECT_EQ(int(refusing.requests().size()) - requestsBefore, c.starts ? int(argumentLists.size()) : 0);
        // Every case names its own database, so the default folder beside the program must not
        // appear.
        EXPECT_FALSE(QFileInfo::exists(defaultDatabase()));
        // A report the server refuses stays in place under its name for a later try, and no run
        // adds another.
        EXPECT_EQ(reportsIn(database), QStringList{QStringLiteral("waiting.json")});
    }
}

/*
 * Checks crash reporting from its settings to the upload. Environment variables set the target, a
 * helper process crashes and leaves a JSON report in the pending folder, and a later Session in
 * this process sends that report to a loopback server and deletes it once accepted. Both processes
 * must resolve the same database folder, so the helper is given this process's application name.
 * The environment, the database and the application version are shared by the whole process, which
 * is why the fixture resets them before each test.
 */
#include "app/CrashReporting.h"
#include "app/SentryConfig.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const char *kKey = "0123456789abcdef0123456789abcdef";

QString dsnFor(const LoopbackHttpServer &server)
{
    // The 42 at the end is the project number, which comes back in the upload path as
    // /api/42/store/.
    return QStringLiteral("http://%1@127.0.0.1:%2/42").arg(QLatin1String(kKey)).arg(server.port());
}

// Worked out anew on each call, because the result follows the application name and XDG_DATA_HOME;
// while a test has changed that variable, this names a different folder.
QString databaseDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/crashpad-db");
}

// A missing folder gives an empty list, just like a folder without reports. Files with other
// endings are not seen here, so leftovers need a check of their own.
QStringList pendingReports()
{
    return QDir(databaseDir() + QStringLiteral("/pending")).entryList({QStringLiteral("*.json")}, QDir::Files);
}

// Includes the variables that an active session exports itself, such as VRO_SENTRY_DB. Left set,
// they would reach the next test and the child processes it starts.
const char *const kSentryVars[] = {"VRO_SENTRY_DSN", "VRO_SENTRY_DB", "VRO_SENTRY_RELEASE", "VRO_SENTRY_ENV",
                                   "VRO_SENTRY_TEST"};

class CrashReportingTest : public testing::Test
{
protected:
    // Clears what the calling shell or an earlier test left behind. Without the removal an old
    // report would upset the report counts and be uploaded by the next session.
    void SetUp() override
    {
        for (const char *var : kSentryVars)
            qunsetenv(var);
        QDir(databaseDir()).removeRecursively();
        // With an empty version, release() falls back to 0.0.0 until a test sets one.
        QCoreApplication::setApplicationVersion(QString());
    }
    void TearDown() override
    {
        for (const char *var : kSentryVars)
            qunsetenv(var);
    }

    // Runs the helper program into a crash of the given kind, sharing this
    // process's crash database.
    ChildResult crashChild(const char *kind, const QString &dsn)
    {
        // The application name makes the child resolve the same database folder as databaseDir().
        // The version 1.2.3 and the environment name are looked for again in the report.
        return runChild(QStringLiteral(VRO_TEST_CHILD),
                        {QStringLiteral("crash"), QString::fromLatin1(kind), QCoreApplication::applicationName(),
                         QStringLiteral("1.2.3")},
                        {{QStringLiteral("VRO_SENTRY_DSN"), dsn}, {QStringLiteral("VRO_SENTRY_ENV"), QStringLiteral("crash-test")}});
    }
};

// Gives an empty object both when the file cannot be opened and when its content is not a JSON
// object, so callers check for emptiness before reading fields.
QJsonObject readReport(const QString &name)
{
    QFile f(databaseDir() + QStringLiteral("/pending/") + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

TEST_F(CrashReportingTest, SettingsFollowTheEnvironment)
{
    struct Case { const char *dsn; bool set; bool configured; const char *expectedDsn; };
    const Case cases[] = {
        {nullptr, false, false, "YOUR_SENTRY_DSN"},
        {"", true, false, "YOUR_SENTRY_DSN"}, // empty counts as unset
        {"YOUR_SENTRY_DSN", true, false, "YOUR_SENTRY_DSN"},
        {"HTTPS://k@host/1", true, false, "HTTPS://k@host/1"},
        {"ftp://k@host/1", true, false, "ftp://k@host/1"},
        {"https://k@host/1", true, true, "https://k@host/1"},
        {"http://k@127.0.0.1:9/1", true, true, "http://k@127.0.0.1:9/1"},
    };
    for (const Case &c : cases) {
        // The flag keeps a variable that is set but empty apart from one that is not set at all;
        // both must give the same result.
        if (c.set)
            qputenv("VRO_SENTRY_DSN", c.dsn);
        else
            qunsetenv("VRO_SENTRY_DSN");
        EXPECT_EQ(VRO::sentrycfg::dsn(), QString::fromUtf8(c.expectedDsn)) << (c.dsn ? c.dsn : "(unset)");
        EXPECT_EQ(VRO::sentrycfg::isConfigured(), c.configured) << (c.dsn ? c.dsn : "(unset)");
    }

    EXPECT_EQ(VRO::sentrycfg::release(), QStringLiteral("vro-quillet@0.0.0"));
    // The release is built on each call, so a version set later takes effect at once.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1.0"));
    EXPECT_EQ(VRO::sentrycfg::release(), QStringLiteral("vro-quillet@2.1.0"));

    EXPECT_EQ(VRO::sentrycfg::environment(), QStringLiteral("production"));
    qputenv("VRO_SENTRY_ENV", "");
    EXPECT_EQ(VRO::sentrycfg::environment(), QStringLiteral("production"));
    qputenv("VRO_SENTRY_ENV", "staging");
    EXPECT_EQ(VRO::sentrycfg::environment(), QStringLiteral("staging"));
    EXPECT_FALSE(VRO::sentrycfg::debugEnabled());
}

namespace {
// The formatter takes a va_list, as a logging callback receives it, so this wrapper turns ordinary
// arguments into one. The line must be built between va_start and va_end.
QByteArray libraryLine(sentry_level_t level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const QByteArray line = VRO::crash::formatLibraryLogLine(level, format, args);
    va_end(args);
    return line;
}
} // namespace

TEST_F(CrashReportingTest, LibraryLogLines)
{
    EXPECT_EQ(libraryLine(SENTRY_LEVEL_DEBUG, "a %d", 1), QByteArray("[sentry] DEBUG a 1"));
    EXPECT_EQ(libraryLine(SENTRY_LEVEL_INFO, "%s", "b"), QByteArray("[sentry] INFO b"));
    EXPECT_EQ(libraryLine(SENTRY_LEVEL_WARNING, "c"), QByteArray("[sentry] WARN c"));
    EXPECT_EQ(libraryLine(SENTRY_LEVEL_ERROR, "d"), QByteArray("[sentry] ERROR d"));
    EXPECT_EQ(libraryLine(SENTRY_LEVEL_FATAL, "e"), QByteArray("[sentry] FATAL e"));
    // A level outside the known range is labelled DEBUG rather than left without a name.
    EXPECT_EQ(libraryLine(sentry_level_t(-2), "f"), QByteArray("[sentry] DEBUG f"));
    // This one message yields an empty line although it is a warning, and the text ahead of it and
    // the number inside it do not prevent the match.
    EXPECT_TRUE(libraryLine(SENTRY_LEVEL_WARNING, "x: Cannot set handler stack guarantee (%d)", 5).isEmpty());
    const QByteArray longText(3000, 'z');
    // The limit holds for the message without its prefix: 3000 characters are cut to 1023, and
    // "[sentry] INFO " comes on top.
    EXPECT_EQ(libraryLine(SENTRY_LEVEL_INFO, "%s", longText.constData()),
              QByteArray("[sentry] INFO ") + QByteArray(1023, 'z'));
}

TEST_F(CrashReportingTest, CrashingChildKeepsItsSignalAndLeavesOneReport)
{
    struct Case { const char *kind; int signal; };
    const Case cases[] = {{"segv", SIGSEGV}, {"abort", SIGABRT}, {"ill", SIGILL},
                          {"fpe", SIGFPE},   {"bus", SIGBUS},     {"trap", SIGTRAP}};
    const QString home = QDir::homePath();
    static const QRegularExpression offsetRe(QStringLiteral("function-offset: 0x([0-9a-f]+)"));
    for (const Case &c : cases) {
        // Cleared for every kind of crash, so that the single report found below must come from
        // this round.
        QDir(databaseDir()).removeRecursively();
        // Port 9 on loopback: nobody listens, so the report stays put.
        const ChildResult child = crashChild(c.kind, QStringLiteral("http://%1@127.0.0.1:9/42").arg(QLatin1String(kKey)));
        ASSERT_TRUE(child.finished) << c.kind;
        EXPECT_TRUE(child.crashed) << c.kind << " exit " << child.exitCode << "\n" << child.err.toStdString();
        // For a crashed child the exit code holds the signal number. A handler that wrote its
        // report and then ended the process in the ordinary way would fail here.
        EXPECT_EQ(child.exitCode, c.signal) << c.kind;

        const QStringList reports = pendingReports();
        ASSERT_EQ(reports.size(), 1) << c.kind;
        // pendingReports() sees just *.json, so this looks through all files, hidden ones
        // included, for a temporary file left behind.
        EXPECT_TRUE(QDir(databaseDir() + QStringLiteral("/pending"))
                        .entryList(QDir::Files | QDir::Hidden)
                        .filter(QStringLiteral(".tmp"))
                        .isEmpty());
        const QJsonObject report = readReport(reports.front());
        ASSERT_FALSE(report.isEmpty()) << c.kind;
        const QFileInfo reportFile(databaseDir() + QStringLiteral("/pending/") + reports.front());
        // Masking keeps the two read bits for group and others; comparing with empty permissions
        // requires both to be off, as a report can hold private paths.
        EXPECT_EQ(reportFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        EXPECT_EQ(report[QStringLiteral("release")].toString(), QStringLiteral("vro-quillet@1.2.3"));
        EXPECT_EQ(report[QStringLiteral("environment")].toString(), QStringLiteral("crash-test"));
        EXPECT_EQ(report[QStringLiteral("level")].toString(), QStringLiteral("fatal"));
        EXPECT_EQ(report[QStringLiteral("tags")].toObject(), (QJsonObject{{QStringLiteral("child"), QStringLiteral("yes")}}));
        EXPECT_EQ(report[QStringLiteral("event_id")].toString().size(), 32);
        // Looking up a missing key or index in Qt's JSON values gives an undefined value, so a
        // report of the wrong shape fails the comparisons below and does not crash the test.
        const QJsonObject exception = report[QStringLiteral("exception")][QStringLiteral("values")][0].toObject();
        EXPECT_EQ(exception[QStringLiteral("mechanism")][QStringLiteral("meta")][QStringLiteral("signal")]
                           [QStringLiteral("number")].toInt(),
                  c.signal);

        // The newest 100 warnings, oldest first, home folder as "~" in any case.
        const QJsonArray crumbs = report[QStringLiteral("breadcrumbs")].toArray();
        // The list must be full before single positions mean anything: 0 is then the oldest
        // message still kept, and 98 and 99 are the last two, which carry the home folder in both
        // spellings.
        ASSERT_EQ(crumbs.size(), 100) << c.kind;
        EXPECT_EQ(crumbs[0][QStringLiteral("message")].toString(), QStringLiteral("crumb 7"));
        EXPECT_EQ(crumbs[0][QStringLiteral("level")].toString(), QStringLiteral("warning"));
        EXPECT_EQ(crumbs[98][QStringLiteral("message")].toString(), QStringLiteral("opened ~/show.VRO"));
        EXPECT_EQ(crumbs[99][QStringLiteral("message")].toString(), QStringLiteral("OPENED ~/upper.VRO"));
        // Searches the whole report and not just the breadcrumbs, so the home folder showing up in
        // a module path would be caught too.
        EXPECT_FALSE(QJsonDocument(report).toJson().contains(home.toUtf8()));

        // A frame inside the crashing function, with module and offset.
        const auto m = offsetRe.match(QString::fromLatin1(child.out));
        ASSERT_TRUE(m.hasMatch()) << child.out.toStdString();
        // Base 16 has to be given, since the pattern leaves the "0x" out of the capture and "1200"
        // would otherwise be read as decimal.
        const qulonglong functionOffset = m.captured(1).toULongLong(nullptr, 16);
        bool found = false;
        for (const QJsonValue frame : exception[QStringLiteral("stacktrace")][QStringLiteral("frames")].toArray()) {
            // Offsets count from the start of their own module, so a frame in a system library
            // could match the number by chance. Just frames in the helper's executable are
            // compared.
            if (!frame[QStringLiteral("package")].toString().endsWith(QStringLiteral("/vro_test_child")))
                continue;
            const qulonglong offset = frame[QStringLiteral("module_offset")].toString().toULongLong(nullptr, 16);
            // A frame points somewhere inside the function, not at its start, so 256 bytes are
            // allowed: a function at 0x1200 accepts 0x1200 to 0x12ff.
            found = found || (offset >= functionOffset && offset < functionOffset + 256);
        }
        EXPECT_TRUE(found) << c.kind << ": " << QJsonDocument(exception).toJson().toStdString();
    }
}

TEST_F(CrashReportingTest, ExitWithReportingStillRunningIsNoCrash)
{
    // With no server on port 9, a report written by mistake would still lie in the folder, so
    // finding it empty shows that none was made.
    const ChildResult child = runChild(QStringLiteral(VRO_TEST_CHILD),
                                       {QStringLiteral("exit-open"), QCoreApplication::applicationName()},
                                       {{QStringLiteral("VRO_SENTRY_DSN"),
                                         QStringLiteral("http://%1@127.0.0.1:9/42").arg(QLatin1String(kKey))}});
    ASSERT_TRUE(child.finished);
    EXPECT_FALSE(child.crashed) << child.exitCode;
    EXPECT_EQ(child.exitCode, 0) << child.err.toStdString();
    EXPECT_TRUE(pendingReports().isEmpty());
}

TEST_F(CrashReportingTest, NextStartUploadsAndDeletesOnlyAfterSuccess)
{
    const ChildResult child = crashChild("segv", QStringLiteral("http://%1@127.0.0.1:9/42").arg(QLatin1String(kKey)));
    ASSERT_TRUE(child.crashed);
    ASSERT_EQ(pendingReports().size(), 1);
    QFile reportFile(databaseDir() + QStringLiteral("/pending/") + pendingReports().front());
    ASSERT_TRUE(reportFile.open(QIODevice::ReadOnly));
    // Read now because the upload deletes the file; the bytes are compared with the request body
    // at the end.
    const QByteArray stored = reportFile.readAll();

    // Starts by refusing with status 500, so the first session tries to send and must keep the
    // report.
    LoopbackHttpServer server(500);
    qputenv("VRO_SENTRY_DSN", dsnFor(server).toUtf8());
    {
        VRO::crash::Session session;
        ASSERT_TRUE(VRO::crash::isActive());
        // Starting the session is enough to send what is pending. The wait keeps the event loop
        // running for up to 10 seconds while the request comes in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    }
    // Closing joined the sender: the refused report's fate is settled.
    EXPECT_FALSE(VRO::crash::isActive());
    EXPECT_EQ(pendingReports().size(), 1);
    server.setStatus(200);
    {
        VRO::crash::Session session;
        // The file goes after the server accepted it, so an empty folder also means that the
        // second request is complete.
        ASSERT_TRUE(QTest::qWaitFor([&] { return pendingReports().isEmpty(); }, 10000));
    }
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[1].target, "/api/42/store/");
    // The stored report is sent byte for byte, not parsed and written again.
    EXPECT_EQ(server.requests()[1].body, stored);
}

TEST_F(CrashReportingTest, UnconfiguredSessionSendsAndExportsNothing)
{
    // Leaves a real report pending, so that a session which started by mistake would have
    // something to send.
    const ChildResult child = crashChild("abort", QStringLiteral("http://%1@127.0.0.1:9/42").arg(QLatin1String(kKey)));
    ASSERT_TRUE(child.crashed);
    LoopbackHttpServer server(200);
    const QString url = QStringLiteral("%1@127.0.0.1:%2/42").arg(QLatin1String(kKey)).arg(server.port());
    // Each rejected form but the first points at the listening server: a scheme in capitals, an
    // unsupported scheme and a leading space. An attempt to send would therefore show up as a
    // connection.
    for (const QString &dsn : {QStringLiteral("YOUR_SENTRY_DSN"), QStringLiteral("HTTP://") + url,
                               QStringLiteral("ftp://") + url, QStringLiteral(" http://") + url}) {
        qputenv("VRO_SENTRY_DSN", dsn.toUtf8());
        LogCapture log;
        {
            VRO::crash::Session session;
            EXPECT_FALSE(VRO::crash::isActive());
            // Must do nothing while reporting is off; callers need not ask isActive() first.
            VRO::crash::sendTestEvent();
        }
        EXPECT_TRUE(log.lines().contains(QStringLiteral(
            "[sentry] DSN not configured — crash reporting disabled (paste your DSN into SentryConfig; see SENTRY_SETUP.md).")))
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(qEnvironmentVariableIsSet("VRO_SENTRY_DB"));
        EXPECT_FALSE(qEnvironmentVariableIsSet("VRO_SENTRY_RELEASE"));
    }
    // Counts connections and not requests, so merely connecting would fail too. Checked after the
    // loop, it covers all four forms.
    EXPECT_EQ(server.connectionsBeforeProbe(), 0);
    EXPECT_EQ(pendingReports().size(), 1);
}

TEST_F(CrashReportingTest, StartFailureLeavesReportingOff)
{
    // A data folder that cannot be created: the crash database has no home.
    QTemporaryDir dir;
    // A plain file stands where the data folder should be. Creating a folder below a file fails
    // whatever rights the user has, so the test also works for an administrator.
    const QString blocker = dir.path() + QStringLiteral("/not-a-folder");
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
    LoopbackHttpServer server(200);
    // The DSN is valid and its server listens, which leaves the database folder as the reason for
    // the failed start.
    qputenv("VRO_SENTRY_DSN", dsnFor(server).toUtf8());
    LogCapture log;
    {
        VRO::crash::Session session;
        EXPECT_FALSE(VRO::crash::isActive());
    }
    // Restored once the session is closed, so later tests find their database in the usual folder
    // again.
    qputenv("XDG_DATA_HOME", savedData);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("[sentry] sentry_init failed — crash reporting disabled.")));
    EXPECT_FALSE(qEnvironmentVariableIsSet("VRO_SENTRY_DB"));
    EXPECT_EQ(server.connectionsBeforeProbe(), 0);
}

TEST_F(CrashReportingTest, ActiveSessionExportsSettingsAndTurnsWarningsIntoBreadcrumbs)
{
    LoopbackHttpServer server(200);
    QCoreApplication::setApplicationVersion(QStringLiteral("3.4.5"));
    qputenv("VRO_SENTRY_DSN", dsnFor(server).toUtf8());
    // Being set is enough here: the empty value still triggers the test event, whereas an empty
    // VRO_SENTRY_DSN counts as unset.
    qputenv("VRO_SENTRY_TEST", "");
    LogCapture log;
    {
        VRO::crash::Session session;
        ASSERT_TRUE(VRO::crash::isActive());
        // SetUp emptied the database, so there is no old report to upload and the first request
        // has to be the test event.
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
        const QJsonObject test = QJsonDocument::fromJson(server.requests()[0].body).object();
        EXPECT_EQ(test[QStringLiteral("message")][QStringLiteral("formatted")].toString(),
                  QStringLiteral("It works! (VRO Quillet Sentry test event)"));
        EXPECT_EQ(test[QStringLiteral("level")].toString(), QStringLiteral("info"));
        EXPECT_EQ(test[QStringLiteral("logger")].toString(), QStringLiteral("custom"));

        // The settings in use reach child processes.
        const ChildResult env = runChild(QStringLiteral("/usr/bin/env"), {});
        ASSERT_TRUE(env.finished);
        const QList<QByteArray> lines = env.out.split('\n');
        EXPECT_TRUE(lines.contains("VRO_SENTRY_DSN=" + dsnFor(server).toUtf8()));
        EXPECT_TRUE(lines.contains("VRO_SENTRY_DB=" + databaseDir().toLocal8Bit()));
        EXPECT_TRUE(lines.contains(QByteArray("VRO_SENTRY_RELEASE=vro-quillet@3.4.5")));
        EXPECT_TRUE(lines.contains(QByteArray("VRO_SENTRY_ENV=production")));

        const QString home = QDir::homePath();
        qDebug("debug %s", qPrintable(home));
        qInfo("info line");
        // The capitals check that the home folder is replaced by "~" whatever its case.
        qWarning("saved %s/a.VRO", qPrintable(home.toUpper()));
        qCritical("critical in %s", qPrintable(QDir::toNativeSeparators(home) + QStringLiteral("/b")));
        // Breadcrumbs travel with an event, so a second one is sent to bring those recorded since
        // the first.
        VRO::crash::sendTestEvent();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 2; }, 10000));
        const QJsonArray crumbs = QJsonDocument::fromJson(server.requests()[1].body)[QStringLiteral("breadcrumbs")].toArray();
        QStringList messages;
        for (const QJsonValue crumb : crumbs)
            messages << crumb[QStringLiteral("level")].toString() + QLatin1Char(' ') + crumb[QStringLiteral("message")].toString();
        // Comparing the whole list also proves that the debug and info lines left no breadcrumb,
        // and that a critical message is recorded at level "error".
        EXPECT_EQ(messages, (QStringList{QStringLiteral("warning saved ~/a.VRO"), QStringLiteral("error critical in ~/b")}));
        EXPECT_EQ(crumbs[0][QStringLiteral("category")].toString(), QStringLiteral("default"));
    }
    EXPECT_FALSE(VRO::crash::isActive());
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("[sentry] crash reporting initialised (env=production, release=vro-quillet@3.4.5).")));
    EXPECT_TRUE(lines.contains(QStringLiteral("[sentry] VRO_SENTRY_TEST set — sending a test event.")));
    // One was sent by the session at its start because of VRO_SENTRY_TEST, the other by the direct
    // call.
    EXPECT_EQ(lines.count(QStringLiteral("[sentry] test event sent.")), 2);
    // Every line still reached the previous handler, the debug one included.
    EXPECT_TRUE(lines.contains(QStringLiteral("debug ") + QDir::homePath()));

    // Once the session is gone, nothing more is sent.
    VRO::crash::sendTestEvent();
    // Still one connection for each of the two events, so the call after the session's end did not
    // even connect.
    EXPECT_EQ(server.connectionsBeforeProbe(), 2);
    EXPECT_EQ(server.requests().size(), 2);
}

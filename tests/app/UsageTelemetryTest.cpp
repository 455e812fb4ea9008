/*
 * Follows usage telemetry from recording to upload: a monitor appends JSON lines to a log file,
 * posts them to the address in an environment variable and removes them once the server accepts.
 * Most tests run the monitor in this process against a loopback server and compare the log with
 * the request received; a child program is used where printed output matters. The monitor writes
 * its first record and starts an upload while it is being constructed, so log, endpoint and
 * switches must be set up before it. Those are shared by the whole process, which is why the
 * fixture resets them around each test.
 */
#include "app/ActivityMonitor.h"
#include "support/ChildProcess.h"
#include "support/LoopbackHttpServer.h"
#include "support/PrivateHome.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTest>

using VRO::telemetry::ActivityMonitor;
using VRO::telemetry::UsageMetrics;

namespace {

// Every reply the monitor started has ended and is gone: whatever it was
// going to send has reached the server or failed.
bool noUploadUnderWay(const QObject &monitor)
{
    // The search goes through all descendants. A reply that has finished but is not yet deleted
    // still counts as under way.
    return monitor.findChildren<QNetworkReply *>().isEmpty();
}

// The folder depends on the application's and organization's names, so it has to be the one the
// monitor resolves in this same process.
QString logPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/activity.jsonl");
}

// A missing file reads as empty. A test that has to tell no file from an emptied one must ask
// QFileInfo::exists.
QByteArray readLog()
{
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE requires it; a failure leaves just this helper, and the calling
// test runs on.
void writeLog(const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(logPath()).absolutePath());
    QFile f(logPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A line that does not parse becomes an empty object and stays in the list, so garbage shows up in
// the counts and as an empty kind.
QList<QJsonObject> logRecords()
{
    QList<QJsonObject> out;
    for (const QByteArray &line : readLog().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QJsonDocument::fromJson(line).object();
    return out;
}

QStringList kinds(const QList<QJsonObject> &records)
{
    QStringList out;
    for (const QJsonObject &r : records)
        out << r[QStringLiteral("ev")].toString();
    return out;
}

// A body that is not JSON or has no records gives an empty array, which the size checks in the
// tests then catch.
QJsonArray sentRecords(const LoopbackHttpServer::Request &request)
{
    return QJsonDocument::fromJson(request.body)[QStringLiteral("records")].toArray();
}

// The last list names both off switches, so that one set on the developer's machine does not
// decide the result. A switch passed in `env` still takes effect, which the disabled runs rely on.
ChildResult selfTest(const QMap<QString, QString> &env)
{
    return runChild(QStringLiteral(VRO_TEST_CHILD), {QStringLiteral("usage-selftest")}, env, 30000,
                    {QStringLiteral("VRO_NO_ANALYTICS"), QStringLiteral("VRO_TELEMETRY_DISABLE")});
}

class UsageTelemetryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        QFile::remove(logPath());
        qunsetenv("VRO_TELEMETRY_DISABLE");
        qunsetenv("VRO_TELEMETRY_URL");
        // The result is dropped on purpose: taking the counts empties them, so those of an earlier
        // test do not end up in a usage record here.
        UsageMetrics::take();
    }
    void TearDown() override
    {
        qunsetenv("VRO_TELEMETRY_DISABLE");
        qunsetenv("VRO_TELEMETRY_URL");
    }
    // Call it before constructing the monitor, whose first upload starts at once. The query is
    // there to be replaced: the request is expected to arrive with action=heartbeat and without
    // x=1.
    void pointAt(const LoopbackHttpServer &server)
    {
        qputenv("VRO_TELEMETRY_URL", (server.baseUrl() + QStringLiteral("/telemetry?x=1")).toUtf8());
    }
};

} // namespace

TEST_F(UsageTelemetryTest, SelfTestPrintsItsLinesEnabledOrNot)
{
    const ChildResult on = selfTest({});
    ASSERT_TRUE(on.finished);
    EXPECT_FALSE(on.crashed);
    EXPECT_EQ(on.exitCode, 0) << on.out.toStdString();
    // Trimming drops the final line break, which would otherwise add an empty fourth entry.
    QList<QByteArray> lines = on.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << on.out.toStdString();
    EXPECT_EQ(lines[0], "enabled: 1");
    ASSERT_TRUE(lines[1].startsWith("record: "));
    // Skips the 8 characters of "record: " to get at the JSON.
    const QJsonObject record = QJsonDocument::fromJson(lines[1].mid(8)).object();
    EXPECT_EQ(record[QStringLiteral("ev")].toString(), QStringLiteral("usage"));
    EXPECT_EQ(record[QStringLiteral("counts")].toObject(),
              (QJsonObject{{QStringLiteral("selftest.alpha"), 2}, {QStringLiteral("selftest.dyn-key"), 1}}));
    // Seconds since the epoch, with a minute of slack for a slow child.
    EXPECT_LE(std::abs(record[QStringLiteral("t")].toInteger() - QDateTime::currentSecsSinceEpoch()), 60);
    // Keys come sorted: "counts", "ev", "t".
    EXPECT_TRUE(lines[1].startsWith("record: {\"counts\":{\"selftest.alpha\":2,\"selftest.dyn-key\":1},\"ev\":\"usage\",\"t\":"));
    EXPECT_EQ(lines[2], "PASS");

    // Either variable alone is enough to switch recording off. The self-test still prints three
    // lines and passes, with empty counts.
    for (const char *var : {"VRO_NO_ANALYTICS", "VRO_TELEMETRY_DISABLE"}) {
        const ChildResult off = selfTest({{QString::fromLatin1(var), QStringLiteral("1")}});
        ASSERT_TRUE(off.finished);
        EXPECT_EQ(off.exitCode, 0) << var;
        lines = off.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 3) << off.out.toStdString();
        EXPECT_EQ(lines[0], "enabled: 0");
        EXPECT_TRUE(QJsonDocument::fromJson(lines[1].mid(8))[QStringLiteral("counts")].toObject().isEmpty());
        EXPECT_EQ(lines[2], "PASS");
    }
}

TEST_F(UsageTelemetryTest, DebugTallyIncludesTakenCounts)
{
    const ChildResult child = runChild(QStringLiteral(VRO_TEST_CHILD), {QStringLiteral("usage-debug")},
                                       {{QStringLiteral("VRO_USAGE_DEBUG"), QStringLiteral("1")}}, 30000,
                                       {QStringLiteral("VRO_NO_ANALYTICS"), QStringLiteral("VRO_TELEMETRY_DISABLE")});
    ASSERT_TRUE(child.finished);
    EXPECT_EQ(child.exitCode, 0);
    // Sorted by character code, so the capital B comes before the small a. The lines are compared
    // as one block, which also fixes the totals.
    EXPECT_TRUE(child.err.contains("[usage] 3 distinct event(s) this session:\n"
                                   "[usage]   B.upper = 1\n"
                                   "[usage]   a.first = 41\n"
                                   "[usage]   b.second = 2\n"))
        << child.err.toStdString();

    // Without the debug variable the same run must print no tally.
    const ChildResult quiet = runChild(QStringLiteral(VRO_TEST_CHILD), {QStringLiteral("usage-debug")}, {}, 30000,
                                       {QStringLiteral("VRO_USAGE_DEBUG")});
    EXPECT_FALSE(quiet.err.contains("[usage]"));
}

TEST_F(UsageTelemetryTest, SwitchedOffCreatesNoFileAndSendsNothing)
{
    LoopbackHttpServer server(200);
    pointAt(server);
    qputenv("VRO_TELEMETRY_DISABLE", "1");
    EXPECT_FALSE(ActivityMonitor::isEnabled());
    {
        // Each route to a record or an upload is tried: construction, a sample, an explicit upload
        // and the flush on closing.
        ActivityMonitor monitor(qApp);
        monitor.onSampleTick();
        monitor.uploadPending(true);
        monitor.flushOnClose();
        ASSERT_TRUE(VRO::test::waitUntil([&] { return noUploadUnderWay(monitor); }, 10000));
    }
    // Looked at after the monitor is destroyed, so a file written by its destructor would be
    // noticed too.
    EXPECT_FALSE(QFileInfo::exists(logPath()));
    EXPECT_EQ(server.connectionsBeforeProbe(), 0);
}

TEST_F(UsageTelemetryTest, FirstStartUploadsTheOpenRecordAtOnce)
{
    LoopbackHttpServer server(200);
    pointAt(server);
    QCoreApplication::setApplicationVersion(QStringLiteral("0.9.1"));
    // Construction alone has to cause the upload; nothing else is called on the monitor in this
    // test.
    ActivityMonitor monitor(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    const LoopbackHttpServer::Request request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/telemetry?action=heartbeat");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    EXPECT_EQ(body[QStringLiteral("version")].toString(), QStringLiteral("0.9.1"));
    EXPECT_FALSE(body[QStringLiteral("os")].toString().isEmpty());
    // A UUID in text form without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(body[QStringLiteral("sessionId")].toString().size(), 36);
    const QJsonArray records = sentRecords(request);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0][QStringLiteral("ev")].toString(), QStringLiteral("open"));
    // The activity flag belongs to samples, not to the opening record.
    EXPECT_FALSE(records[0].toObject().contains(QStringLiteral("active")));
    // Accepted: the sent line leaves the log.
    EXPECT_TRUE(QTest::qWaitFor([&] { return readLog().trimmed().isEmpty(); }, 5000)) << readLog().toStdString();
}

TEST_F(UsageTelemetryTest, AcceptedUploadRemovesExactlyTheSentLines)
{
    // Mixes two usable records with blank lines, JSON that is no object, and bytes that are no
    // text. The binary piece needs its explicit length because it contains a zero byte. The last
    // record has no line break, so the monitor must add one before its own, or the two would merge
    // into one unreadable line.
    writeLog("{\"ev\":\"sample\",\"t\":1,\"active\":1}\r\n"
             "not json\n"
             "\n"
             "   \n"
             "[1,2]\n"
             "\"text\"\n" +
             QByteArray(2 * 1024 * 1024, '{') + "\n" + // an endless line of garbage
             QByteArray("\xff\xfe\x00\x01", 4) + "\n"
             "{\"ev\":\"close\",\"t\":2}");
    LoopbackHttpServer server(200);
    pointAt(server);
    // A record written while the upload is under way stays for the next one.
    server.onRequest = [](const LoopbackHttpServer::Request &) {
        // Runs while the server handles the request: the upload's contents are already fixed, but
        // the log has not been trimmed yet. Emptying the whole file on success would lose this
        // line.
        QFile f(logPath());
        if (f.open(QIODevice::Append))
            f.write("{\"ev\":\"late\",\"t\":3}\n");
    };
    ActivityMonitor monitor(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    QStringList sent;
    for (const QJsonValue r : sentRecords(server.requests().front()))
        sent << r[QStringLiteral("ev")].toString();
    // Usable records go out in file order, with the monitor's own opening record last; the garbage
    // is not sent.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("sample"), QStringLiteral("close"), QStringLiteral("open")}));
    // The garbage disappears along with the sent lines, or it would be read again at each upload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readLog().contains("not json"); }, 5000));
    EXPECT_EQ(readLog(), QByteArray("{\"ev\":\"late\",\"t\":3}\n"));
}

TEST_F(UsageTelemetryTest, RefusedOrFailedUploadLeavesTheLog)
{
    const QByteArray before = "{\"ev\":\"sample\",\"t\":1,\"active\":0}\nnot json\n";
    struct Case { const char *name; int status; bool serverUp; };
    // Just a 200 counts as accepted. Even 204, a success in HTTP terms, must leave the log as it
    // was.
    const Case cases[] = {{"no content", 204, true}, {"server error", 500, true}, {"redirect", 301, true},
                          {"nobody listening", 0, false}};
    for (const Case &c : cases) {
        // Truncates the file, so records from the previous case's monitor do not carry over.
        writeLog(before);
        auto server = std::make_unique<LoopbackHttpServer>(c.status);
        pointAt(*server);
        if (!c.serverUp)
            server.reset(); // the port is closed now
        ActivityMonitor monitor(nullptr);
        // Read after construction, so it holds the opening record as well. From here on the log
        // must not change by a byte.
        const QByteArray withOpen = readLog();
        monitor.uploadPending(true);
        // The upload the start began ends too, refused or failed alike.
        ASSERT_TRUE(VRO::test::waitUntil([&] { return noUploadUnderWay(monitor); }, 10000)) << c.name;
        EXPECT_EQ(readLog(), withOpen) << c.name;
        EXPECT_TRUE(withOpen.startsWith(before)) << c.name;
        if (server) {
            EXPECT_GE(server->requests().size(), 1) << c.name;
        }
    }
}

TEST_F(UsageTelemetryTest, QuitFlushWaitsAtMostTwoAndAHalfSeconds)
{
    LoopbackHttpServer server(200, 20000);
    server.setMode(LoopbackHttpServer::Mode::Silent);
    pointAt(server);
    ActivityMonitor monitor(nullptr);
    // Waits for the upload that construction began, so that the second request counted below is
    // the flush's own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == 1; }, 10000));
    QElapsedTimer timer;
    timer.start();
    monitor.flushOnClose();
    const qint64 waited = timer.elapsed();
    // The server never replies, so the flush has to end by its own 2.5 s limit. The bounds leave
    // half a second below it and a full second above for slow machines.
    EXPECT_GE(waited, 2000);
    EXPECT_LE(waited, 3500);
    EXPECT_EQ(server.requests().size(), 2);
    // The flush adds a last sample and the closing record before it sends, so both are in the log
    // even though the upload got no answer.
    EXPECT_EQ(kinds(logRecords()), (QStringList{QStringLiteral("open"), QStringLiteral("sample"), QStringLiteral("close")}));
    // Flushed once only; the destructor adds nothing.
    monitor.flushOnClose();
    EXPECT_EQ(logRecords().size(), 3);
}

TEST_F(UsageTelemetryTest, SamplesRecordActivityAndUsage)
{
    ActivityMonitor monitor(nullptr); // no endpoint: records are kept
    // No input has arrived yet, so this sample is expected to say inactive.
    monitor.onSampleTick();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Delivered synchronously, so the key press is known before the next tick.
    QCoreApplication::sendEvent(&monitor, &press);
    UsageMetrics::count(QStringLiteral("tool.line.activate"), 3);
    monitor.onSampleTick();
    // The tick before has used up both the key press and the counts: this sample is inactive again
    // and no second usage record follows.
    monitor.onSampleTick();
    monitor.flushOnClose();

    const QList<QJsonObject> records = logRecords();
    // The usage record follows the sample of the tick that took the counts. The fourth sample
    // comes from the flush, just before the closing record.
    EXPECT_EQ(kinds(records), (QStringList{QStringLiteral("open"), QStringLiteral("sample"), QStringLiteral("sample"),
                                           QStringLiteral("usage"), QStringLiteral("sample"), QStringLiteral("sample"),
                                           QStringLiteral("close")}));
    ASSERT_EQ(records.size(), 7);
    // The default of -1 keeps a missing field from passing as 0.
    EXPECT_EQ(records[1][QStringLiteral("active")].toInt(-1), 0);
    EXPECT_EQ(records[2][QStringLiteral("active")].toInt(-1), 1);
    EXPECT_EQ(records[3][QStringLiteral("counts")].toObject(), (QJsonObject{{QStringLiteral("tool.line.activate"), 3}}));
    EXPECT_EQ(records[4][QStringLiteral("active")].toInt(-1), 0);
    for (const QJsonObject &r : records)
        EXPECT_LE(std::abs(r[QStringLiteral("t")].toInteger() - QDateTime::currentSecsSinceEpoch()), 60);
    // Compact, keys sorted.
    EXPECT_TRUE(readLog().startsWith("{\"ev\":\"open\",\"t\":"));
}

TEST_F(UsageTelemetryTest, UnusableEndpointsSendNothing)
{
    LoopbackHttpServer server(200);
    // Empty, wrong scheme, no scheme and no host. The two in the middle carry the port of a live
    // server, so a wrongly accepted address would show up as a connection.
    for (const QString &url : {QString(), QStringLiteral("ftp://127.0.0.1:%1/x").arg(server.port()),
                               QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("http://")}) {
        qputenv("VRO_TELEMETRY_URL", url.toUtf8());
        ActivityMonitor monitor(nullptr);
        monitor.flushOnClose();
        ASSERT_TRUE(VRO::test::waitUntil([&] { return noUploadUnderWay(monitor); }, 10000)) << url.toStdString();
    }
    EXPECT_EQ(server.connectionsBeforeProbe(), 0);
    // Recording goes on without a usable endpoint: four monitors each leave open, sample and
    // close, 12 records in all.
    EXPECT_EQ(logRecords().size(), 4 * 3);
}

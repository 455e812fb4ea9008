#include "platform/crash/Transport.h"
#include "platform/crash/sentry.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <climits>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace VRO::crash;

namespace {

QString json(sentry_value_t v)
{
    char *text = sentry_value_to_json(v);
    const QString out = QString::fromUtf8(text);
    sentry_free(text);
    return out;
}

const char *kKey = "0123456789abcdef0123456789abcdef";

QString dsnFor(const LoopbackHttpServer &server, const char *project = "42")
{
    return QStringLiteral("http://%1@127.0.0.1:%2/%3").arg(QLatin1String(kKey)).arg(server.port()).arg(QLatin1String(project));
}

// A client session on a private database folder, closed at the end. Keeps
// what the client logs, from whichever thread it logs on.
class Client
{
public:
    explicit Client(const QString &dsn, const QString &database)
        : m_database(database)
    {
        sentry_options_t *options = sentry_options_new();
        sentry_options_set_dsn(options, dsn.toUtf8().constData());
        sentry_options_set_database_path(options, database.toUtf8().constData());
        sentry_options_set_release(options, "vro-quillet@9.9.9");
        sentry_options_set_environment(options, "unit");
        sentry_options_set_debug(options, 1);
        sentry_options_set_logger(options, &Client::keep, &m_log);
        m_ok = sentry_init(options) == 0;
    }
    ~Client()
    {
        if (m_ok)
            sentry_close();
    }
    bool ok() const { return m_ok; }
    QStringList pending() const
    {
        return QDir(m_database + QStringLiteral("/pending")).entryList({QStringLiteral("*.json")}, QDir::Files);
    }
    // How many logged lines contain `text`.
    int logged(const QString &text) const
    {
        std::lock_guard<std::mutex> lock(m_log.mutex);
        return int(m_log.lines.filter(text).size());
    }

private:
    struct Log
    {
        mutable std::mutex mutex;
        QStringList lines;
    };
    static void keep(sentry_level_t, const char *format, va_list args, void *data)
    {
        char line[1024];
        std::vsnprintf(line, sizeof line, format, args);
        Log &log = *static_cast<Log *>(data);
        std::lock_guard<std::mutex> lock(log.mutex);
        log.lines << QString::fromUtf8(line);
    }

    QString m_database;
    bool m_ok = false;
    Log m_log;
};

QJsonObject parseObject(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

TEST(SentryValue, SerialisesAsJson)
{
    struct Case { sentry_value_t value; const char *expected; };
    sentry_value_t object = sentry_value_new_object();
    sentry_value_set_by_key(object, "b", sentry_value_new_int32(-7));
    sentry_value_set_by_key(object, "a", sentry_value_new_bool(1));
    sentry_value_set_by_key(object, "b", sentry_value_new_string("replaced"));
    sentry_value_t list = sentry_value_new_list();
    sentry_value_append(list, sentry_value_new_double(0.5));
    sentry_value_append(list, sentry_value_new_double(1.0 / 0.0));
    sentry_value_append(list, sentry_value_new_null());
    const Case cases[] = {
        {object, R"({"b":"replaced","a":true})"},
        {list, "[0.5,null,null]"},
        {sentry_value_new_string("q\"\\\n\t\x01"), R"("q\"\\\n\t\u0001")"},
        {sentry_value_new_string("caf\xC3\xA9 \xF0\x9F\x8E\xAD"), "\"caf\xC3\xA9 \xF0\x9F\x8E\xAD\""},
        // Broken UTF-8 (lone continuation, overlong, cut sequence, surrogate) never reaches a report.
        {sentry_value_new_string("a\x80" "b\xC0\xAF" "c\xE2\x82" "d\xED\xA0\x80"),
         "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD" "d\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {sentry_value_new_null(), "null"},
        {sentry_value_new_string(nullptr), "null"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(json(c.value), QString::fromUtf8(c.expected));
        sentry_value_decref(c.value);
    }
}

TEST(SentryValue, MisuseIsRefusedWithoutLeaksOrCycles)
{
    sentry_value_t list = sentry_value_new_list();
    sentry_value_t object = sentry_value_new_object();
    EXPECT_NE(sentry_value_set_by_key(list, "k", sentry_value_new_int32(1)), 0);
    EXPECT_NE(sentry_value_append(object, sentry_value_new_int32(1)), 0);
    sentry_value_incref(object);
    EXPECT_NE(sentry_value_set_by_key(object, "self", object), 0);
    EXPECT_TRUE(sentry_value_is_null(sentry_value_get_by_key(object, "missing")));
    EXPECT_TRUE(sentry_value_is_null(sentry_value_get_by_key(list, "k")));
    EXPECT_STREQ(sentry_value_as_string(list), "");
    EXPECT_EQ(json(object), QStringLiteral("{}"));
    sentry_value_decref(list);
    sentry_value_decref(object);
}

TEST(SentryValue, EventsCarryLevelLoggerMessageAndOutermostFirstFrames)
{
    sentry_value_t event = sentry_value_new_message_event(SENTRY_LEVEL_WARNING, "hang", "stalled");
    void *ips[] = {reinterpret_cast<void *>(0x10), reinterpret_cast<void *>(0x20), reinterpret_cast<void *>(0xabc)};
    sentry_event_value_add_stacktrace(event, ips, 3);
    const QJsonObject o = parseObject(json(event).toUtf8());
    sentry_value_decref(event);
    EXPECT_EQ(o.value(QStringLiteral("level")).toString(), QStringLiteral("warning"));
    EXPECT_EQ(o.value(QStringLiteral("logger")).toString(), QStringLiteral("hang"));
    EXPECT_EQ(o.value(QStringLiteral("message"))[QStringLiteral("formatted")].toString(), QStringLiteral("stalled"));
    const QJsonArray frames = o[QStringLiteral("threads")][QStringLiteral("values")][0][QStringLiteral("stacktrace")]
                                  [QStringLiteral("frames")].toArray();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0][QStringLiteral("instruction_addr")].toString(), QStringLiteral("0xabc"));
    EXPECT_EQ(frames[2][QStringLiteral("instruction_addr")].toString(), QStringLiteral("0x10"));
}

TEST(SentryTransport, DsnParsing)
{
    struct Case { const char *dsn; bool valid; const char *url; };
    const Case cases[] = {
        {"https://0123456789abcdef0123456789abcdef@o1.ingest.example.io/4501", true,
         "https://o1.ingest.example.io:443/api/4501/store/"},
        {"http://abc@127.0.0.1:8080/sub/path/7", true, "http://127.0.0.1:8080/sub/path/api/7/store/"},
        {"http://abc:secret@127.0.0.1:9/7/", true, "http://127.0.0.1:9/api/7/store/"},
        {"http://abc@[::1]:9/7", true, "http://[::1]:9/api/7/store/"},
        {"", false, ""},
        {"YOUR_SENTRY_DSN", false, ""},
        {"ftp://abc@host/1", false, ""},
        {"http://host/1", false, ""},                     // no key
        {"http://abc@host", false, ""},                   // no project
        {"http://abc@host/project", false, ""},           // project not numeric
        {"http://abc@host/1?x=1", false, ""},
        {"http://ab%0d%0aX-Evil:%201@host/1", false, ""}, // header injection through the key
        {"http://abc@host:0/1", false, ""},
        {"http://abc@host:99999/1", false, ""},
        {"http://abc@/1", false, ""},
        {"http://abc@host/123456789012345678901234", false, ""},
        {"\x01\x02garbage", false, ""},
    };
    for (const Case &c : cases) {
        const Dsn dsn = parseDsn(QString::fromUtf8(c.dsn));
        EXPECT_EQ(dsn.valid, c.valid) << c.dsn;
        if (c.valid) {
            EXPECT_EQ(dsn.storeUrl(), QString::fromUtf8(c.url)) << c.dsn;
            EXPECT_FALSE(dsn.authHeader().contains("secret"));
        }
    }
}

TEST(SentryTransport, StatusLineParsing)
{
    const std::pair<QByteArray, int> cases[] = {
        {"HTTP/1.1 200 OK\r\n", 200},
        {"HTTP/1.0 503 Busy\r\n", 503},
        {"HTTP/1.1 204\r\n", 204},
        {"HTTP/1.1 2000 OK\r\n", -1},
        {"HTTP/1.1 20 OK\r\n", -1},
        {"HTTP/1.1 099 x\r\n", -1},
        {"HTTP/2 200 OK\r\n", -1},
        {"http/1.1 200 OK\r\n", -1},
        {"HTTP/1.1  200 OK\r\n", -1},
        {"HTTP/1.1 2x0 OK\r\n", -1},
        {"", -1},
        {"HTTP/1.1", -1},
        {QByteArray("HTTP/1.1 200\0 OK", 16), -1},
    };
    for (const auto &[head, expected] : cases)
        EXPECT_EQ(parseHttpStatus(head), expected) << head.toStdString();
}

TEST(SentryTransport, HostileOrSilentServersGiveNoStatusInBoundedTime)
{
    struct Case { const char *name; LoopbackHttpServer::Mode mode; QByteArray raw; int expected; };
    const Case cases[] = {
        {"accepted", LoopbackHttpServer::Mode::Reply, {}, 200},
        {"closes at once", LoopbackHttpServer::Mode::RawReply, {}, -1},
        {"garbage", LoopbackHttpServer::Mode::RawReply, "\x16\x03\x01 not http\r\n", -1},
        {"endless header line", LoopbackHttpServer::Mode::RawReply, QByteArray(20000, 'A'), -1},
        {"status without line end", LoopbackHttpServer::Mode::RawReply, "HTTP/1.1 200 OK", -1},
        {"server error", LoopbackHttpServer::Mode::RawReply, "HTTP/1.0 503 x\r\n\r\n", 503},
        {"never answers", LoopbackHttpServer::Mode::Silent, {}, -1},
    };
    for (const Case &c : cases) {
        LoopbackHttpServer server(200, 20000);
        ASSERT_TRUE(server.isListening());
        server.setMode(c.mode);
        server.setRawReply(c.raw);
        const Dsn dsn = parseDsn(dsnFor(server));
        std::atomic<int> status{INT_MIN};
        QElapsedTimer timer;
        timer.start();
        std::thread client([&] { status = postReport(dsn, R"({"a":1})", std::chrono::milliseconds(1500)); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return status.load() != INT_MIN; }, 5000)) << c.name;
        client.join();
        EXPECT_EQ(status.load(), c.expected) << c.name;
        EXPECT_LT(timer.elapsed(), 3000) << c.name;
    }

    // Nobody listening.
    quint16 closedPort;
    {
        LoopbackHttpServer gone;
        closedPort = gone.port();
    }
    const Dsn dsn = parseDsn(QStringLiteral("http://abc@127.0.0.1:%1/1").arg(closedPort));
    EXPECT_EQ(postReport(dsn, "{}", std::chrono::milliseconds(1500)), -1);
}

class SentryClientTest : public testing::Test
{
protected:
    QTemporaryDir dir;
    QString database() const { return dir.path() + QStringLiteral("/db"); }
};

TEST_F(SentryClientTest, EventCarriesScopeAndNewestBreadcrumbsAndIsDeletedAfterUpload)
{
    LoopbackHttpServer server(200);
    Client client(dsnFor(server), database());
    ASSERT_TRUE(client.ok());
    sentry_set_tag("gpu", "lavapipe");
    sentry_set_tag("gone", "x");
    sentry_remove_tag("gone");
    for (int i = 0; i < 150; ++i)
        sentry_add_breadcrumb(sentry_value_new_breadcrumb("default", QByteArray("crumb " + QByteArray::number(i)).constData()));
    // A breadcrumb too long for the crash handler's slot is cut, not lost.
    const QByteArray longText = QByteArray("start ") + QByteArray(3000, 'x') + QByteArray(1000, '\n') + "\xC3\xA9\xC3\xA9";
    sentry_add_breadcrumb(sentry_value_new_breadcrumb("default", longText.constData()));

    const sentry_uuid_t id = sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_INFO, "custom", "hello"));
    ASSERT_FALSE(sentry_uuid_is_nil(&id));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
    const LoopbackHttpServer::Request request = server.requests().front();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/42/store/");
    EXPECT_TRUE(request.headers.value("x-sentry-auth").contains(QByteArray("sentry_key=") + kKey));

    const QJsonObject event = parseObject(request.body);
    char idText[37];
    sentry_uuid_as_string(&id, idText);
    EXPECT_EQ(event[QStringLiteral("event_id")].toString(), QString::fromLatin1(idText).remove(QLatin1Char('-')));
    EXPECT_EQ(event[QStringLiteral("release")].toString(), QStringLiteral("vro-quillet@9.9.9"));
    EXPECT_EQ(event[QStringLiteral("environment")].toString(), QStringLiteral("unit"));
    EXPECT_EQ(event[QStringLiteral("tags")].toObject(), (QJsonObject{{QStringLiteral("gpu"), QStringLiteral("lavapipe")}}));
    const QJsonArray crumbs = event[QStringLiteral("breadcrumbs")].toArray();
    ASSERT_EQ(crumbs.size(), 100);
    EXPECT_EQ(crumbs[0][QStringLiteral("message")].toString(), QStringLiteral("crumb 51"));
    EXPECT_EQ(crumbs[98][QStringLiteral("message")].toString(), QStringLiteral("crumb 149"));
    const QString cut = crumbs[99][QStringLiteral("message")].toString();
    EXPECT_TRUE(cut.startsWith(QStringLiteral("start xxx")));
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
    EXPECT_LT(cut.size(), longText.size());
    EXPECT_FALSE(crumbs[0][QStringLiteral("timestamp")].toString().isEmpty());

    EXPECT_TRUE(QTest::qWaitFor([&] { return client.pending().isEmpty(); }, 5000));
}

TEST_F(SentryClientTest, ReportsStayUntilAServerAcceptsThem)
{
    LoopbackHttpServer server(503);
    {
        Client client(dsnFor(server), database());
        ASSERT_TRUE(client.ok());
        sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "t", "one"));
        ASSERT_TRUE(VRO::test::waitUntil([&] { return client.logged(QStringLiteral("failed (status 503)")) == 1; }, 10000));
        EXPECT_EQ(server.requests().size(), 1);
        EXPECT_EQ(client.pending().size(), 1);
    }
    server.setStatus(202);
    Client again(dsnFor(server), database());
    ASSERT_TRUE(again.ok());
    // Sent at start, without any new event.
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.pending().isEmpty(); }, 10000));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].body, server.requests()[1].body);
}

TEST_F(SentryClientTest, DamagedReportsAreKeptAndNeverSent)
{
    const QString pending = database() + QStringLiteral("/pending");
    QDir().mkpath(pending);
    const std::pair<const char *, QByteArray> files[] = {
        {"empty.json", {}},
        {"text.json", "not json"},
        {"array.json", "[1,2]"},
        {"cut.json", R"({"event_id":"ab)"},
        {"binary.json", QByteArray("\0\xff{}", 4)},
        {"huge.json", "{\"a\":\"" + QByteArray(5 * 1024 * 1024, 'x') + "\"}"},
        {".half.json.tmp", R"({"partial":true})"},
        {"good.json", R"({"event_id":"00","message":{"formatted":"fine"}})"},
    };
    for (const auto &[name, bytes] : files) {
        QFile f(pending + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    LoopbackHttpServer server(200);
    Client client(dsnFor(server), database());
    ASSERT_TRUE(client.ok());
    // One round sees every report: six kept, one sent.
    ASSERT_TRUE(VRO::test::waitUntil([&] {
        return client.logged(QStringLiteral("; kept")) == 6 && client.logged(QStringLiteral("sent good.json")) == 1;
    }, 10000));
    EXPECT_FALSE(client.pending().contains(QStringLiteral("good.json")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests()[0].body.contains("fine"));
    EXPECT_EQ(client.pending().size(), 6);
    EXPECT_TRUE(QFile::exists(pending + QStringLiteral("/.half.json.tmp")));
}

TEST_F(SentryClientTest, WithoutUsableDsnEventsAreKeptAndNothingIsSent)
{
    LoopbackHttpServer server(200);
    for (const QString &dsn : {QString(), QStringLiteral("YOUR_SENTRY_DSN"), QStringLiteral("http://127.0.0.1:%1/1").arg(server.port())}) {
        Client client(dsn, database());
        ASSERT_TRUE(client.ok());
        const sentry_uuid_t id = sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "t", "kept"));
        char name[37];
        sentry_uuid_as_string(&id, name);
        const QFileInfo stored(database() + QStringLiteral("/pending/") + QLatin1String(name) + QStringLiteral(".json"));
        ASSERT_TRUE(stored.exists()) << dsn.toStdString();
        EXPECT_EQ(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    }
    // Every client is closed, its sender (if any) joined.
    EXPECT_EQ(server.connectionsBeforeProbe(), 0);
    EXPECT_EQ(QDir(database() + QStringLiteral("/pending")).entryList({QStringLiteral("*.json")}).size(), 3);
}

TEST_F(SentryClientTest, LifecycleMisuseIsRefused)
{
    // Nothing runs yet: calls are harmless and capture yields a nil id.
    sentry_add_breadcrumb(sentry_value_new_breadcrumb("default", "ignored"));
    sentry_uuid_t id = sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_INFO, "t", "x"));
    EXPECT_TRUE(sentry_uuid_is_nil(&id));
    EXPECT_NE(sentry_close(), 0);

    sentry_options_t *noDatabase = sentry_options_new();
    sentry_options_set_logger(noDatabase, [](sentry_level_t, const char *, va_list, void *) {}, nullptr);
    EXPECT_NE(sentry_init(noDatabase), 0);

    Client first(QString(), database());
    ASSERT_TRUE(first.ok());
    sentry_options_t *second = sentry_options_new();
    sentry_options_set_database_path(second, database().toUtf8().constData());
    sentry_options_set_logger(second, [](sentry_level_t, const char *, va_list, void *) {}, nullptr);
    EXPECT_NE(sentry_init(second), 0);
}

TEST_F(SentryClientTest, CloseCutsASlowSendShort)
{
    LoopbackHttpServer server(200, 20000);
    server.setMode(LoopbackHttpServer::Mode::Silent);
    auto *client = new Client(dsnFor(server), database());
    ASSERT_TRUE(client->ok());
    sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_ERROR, "t", "slow"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 10000));
    QElapsedTimer timer;
    timer.start();
    delete client;
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_EQ(QDir(database() + QStringLiteral("/pending")).entryList({QStringLiteral("*.json")}).size(), 1);
}

// The workers' crash-reporting guard in process: what it starts from the
// environment, and that it stays out of the way when it must.
#include "platform/crash/sentry.h"
#include "workers/common/CrashReportingScope.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <csignal>
#include <optional>

using VRO::worker::CrashReportingScope;

namespace {

// clearVariables() works from this list. A variable that a test sets but that is not named here
// would leak into the next test.
const char *const kVariables[] = {"VRO_SENTRY_DSN", "VRO_SENTRY_DB", "VRO_SENTRY_RELEASE", "VRO_SENTRY_ENV"};
// Well formed, so that a session can start, but on the local machine, so that no captured event
// leaves it.
const char *const kDeadDsn = "http://0123456789abcdef0123456789abcdef@127.0.0.1:9/7";

void *segvAction()
{
    // A null new action makes sigaction() only read the current one. SA_SIGINFO tells which of the
    // two handler fields is in use.
    struct sigaction current{};
    sigaction(SIGSEGV, nullptr, &current);
    return (current.sa_flags & SA_SIGINFO) ? reinterpret_cast<void *>(current.sa_sigaction)
                                           : reinterpret_cast<void *>(current.sa_handler);
}

// What handled SIGSEGV before any test (a sanitizer may have its own).
void *const kOriginalSegvAction = segvAction();

bool crashHandlerInstalled()
{
    // The baseline is taken during static initialisation, before any test body can start a
    // session.
    return segvAction() != kOriginalSegvAction;
}

// True when a session is running: only then is an event stored.
bool captureProbe()
{
    // With a session running, the probe also leaves an event in the database, which
    // pendingEvents() can find afterwards.
    const sentry_uuid_t id =
        sentry_capture_event(sentry_value_new_message_event(SENTRY_LEVEL_INFO, "test", "probe"));
    return !sentry_uuid_is_nil(&id);
}

// Reads the events stored below the database folder. A missing folder gives an empty list, and a
// file that is not valid JSON still counts, as an empty object.
QList<QJsonObject> pendingEvents(const QString &database)
{
    QList<QJsonObject> out;
    const QDir dir(database + QStringLiteral("/pending"));
    for (const QString &name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            out << QJsonDocument::fromJson(file.readAll()).object();
    }
    return out;
}

class CrashReportingScopeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The variables may come from the environment of the test run, so they are cleared before
        // the first use too. A handler still installed here means that an earlier test left its
        // session open.
        ASSERT_TRUE(dir.isValid());
        clearVariables();
        ASSERT_FALSE(crashHandlerInstalled());
    }
    void TearDown() override { clearVariables(); }
    static void clearVariables()
    {
        for (const char *name : kVariables)
            qunsetenv(name);
    }
    // A null value leaves the variable as it is rather than unsetting it, so callers clear first.
    static void set(const char *name, const char *value)
    {
        if (value)
            qputenv(name, value);
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(CrashReportingScopeTest, WithoutAddressNothingStarts)
{
    // The unset case has to come first: nothing clears the address between the passes.
    const std::optional<const char *> dsns[] = {std::nullopt, ""};
    for (const auto &dsn : dsns) {
        SCOPED_TRACE(dsn ? "empty" : "unset");
        const QString database = dir.filePath(QStringLiteral("db"));
        if (dsn)
            qputenv("VRO_SENTRY_DSN", *dsn);
        qputenv("VRO_SENTRY_DB", QFile::encodeName(database));
        qputenv("VRO_SENTRY_RELEASE", "r");
        {
            const CrashReportingScope scope("plotsift");
            EXPECT_FALSE(crashHandlerInstalled());
            EXPECT_FALSE(captureProbe());
        }
        // The database and release are set in both passes, yet without an address not even the
        // folder may appear.
        EXPECT_FALSE(QFileInfo::exists(database));
    }
}

TEST_F(CrashReportingScopeTest, StartsWithTheSettingsAndTagsTheComponent)
{
    // For release and environment, null means that the variable is not set and an empty string
    // that it is set but empty.
    struct Case
    {
        const char *component;
        const char *folder; // the database, below the test's folder
        const char *release;
        const char *environment;
        const char *expectedRelease;
        const char *expectedEnvironment;
    };
    const Case cases[] = {
        {"plotsift", "db", "vro-quillet@1.2.3", "staging", "vro-quillet@1.2.3", "staging"},
        {"plotcast", "Bühne Ω/db", nullptr, nullptr, "", ""},
        {"plotsift", "db2", "", "", "", ""}, // empty counts as unset
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        clearVariables();
        // One row has letters outside ASCII and a parent folder that does not exist yet, so the
        // path must survive its encoding and the missing parent must be created.
        const QString database = dir.filePath(QString::fromUtf8(c.folder));
        qputenv("VRO_SENTRY_DSN", kDeadDsn);
        qputenv("VRO_SENTRY_DB", database.toUtf8());
        set("VRO_SENTRY_RELEASE", c.release);
        set("VRO_SENTRY_ENV", c.environment);
        {
            const CrashReportingScope scope(c.component);
            EXPECT_TRUE(crashHandlerInstalled());
            // An assertion, because the checks on the stored event below need this probe to have
            // been captured.
            ASSERT_TRUE(captureProbe());
        }
        EXPECT_FALSE(crashHandlerInstalled());
        EXPECT_FALSE(captureProbe()) << "closed at the end of the scope";
        // The folder is used as given, nothing appended.
        const QList<QJsonObject> events = pendingEvents(database);
        // Each row has its own database, so exactly one event is expected: the probe inside the
        // scope. The probe after the scope must add none.
        ASSERT_EQ(events.size(), 1);
        // The whole object is compared, so an additional tag fails as well.
        EXPECT_EQ(events[0][QStringLiteral("tags")].toObject(),
                  QJsonObject({{QStringLiteral("component"), QString::fromUtf8(c.component)}}));
        // toString() gives an empty string for a missing field too, so the rows that expect ""
        // accept either form, but no default value.
        EXPECT_EQ(events[0][QStringLiteral("release")].toString(), QString::fromUtf8(c.expectedRelease));
        EXPECT_EQ(events[0][QStringLiteral("environment")].toString(), QString::fromUtf8(c.expectedEnvironment));
    }
}

TEST_F(CrashReportingScopeTest, ProgramFolderIsTheExecutablesFolder)
{
    EXPECT_EQ(QString::fromStdString(VRO::worker::programFolder()), QCoreApplication::applicationDirPath());
}

// A start that fails leaves nothing to close: a session someone else starts
// afterwards survives the guard's end.
TEST_F(CrashReportingScopeTest, FailedStartClosesNothing)
{
    // No folder can be created below a regular file, so the start fails on the database path
    // although the address is usable.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("VRO_SENTRY_DSN", kDeadDsn);
    qputenv("VRO_SENTRY_DB", QFile::encodeName(blocker.fileName() + QStringLiteral("/db")));
    {
        const CrashReportingScope scope("plotsift");
        EXPECT_FALSE(crashHandlerInstalled());
        EXPECT_FALSE(captureProbe());

        // This session starts while the guard is still alive. If the guard closed without regard
        // to its own failed start, the session would be gone at the end of the block and the probe
        // after it would fail. sentry_init() takes over the options, so they are not freed here.
        sentry_options_t *options = sentry_options_new();
        sentry_options_set_dsn(options, kDeadDsn);
        sentry_options_set_database_path(options, QFile::encodeName(dir.filePath(QStringLiteral("other"))).constData());
        ASSERT_EQ(sentry_init(options), 0);
    }
    EXPECT_TRUE(captureProbe());
    // The test has to close its own session, or SetUp() of a later test would find the handler
    // still installed.
    EXPECT_EQ(sentry_close(), 0);
}

/*
 * Checks the connection file that McpConfig keeps at McpConfig::filePath(): how it is read,
 * written, replaced and deleted. The tests share that single path on disk, so a test puts the
 * content it needs there first and clears it at the end, and two of them must not run at once in
 * the same profile. Content comes either from McpConfig::write(), which gives a well-formed file,
 * or from writeRaw(), which gives any bytes at all. The last two tests cover who may delete the
 * file: the run whose port and token it holds, or anyone once the process it names has ended.
 */
#include "automation/config/McpConfig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QProcess>
#include <QSet>

#include <unistd.h>

using namespace VRO;
using mcp::McpConfig;

namespace {

// Bypasses McpConfig::write() so that a test can store content which that method would not
// produce. The fatal assertion inside leaves only this helper, not the calling test, which goes on
// to its own checks.
void writeRaw(const QByteArray &bytes)
{
    // QFile does not create missing folders, so opening would fail in a fresh profile without this
    // step.
    QDir().mkpath(QFileInfo(McpConfig::filePath()).absolutePath());
    QFile file(McpConfig::filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(McpConfig, FileLivesUnderTheTestProfile)
{
    // An empty value has to stop the test here: the prefix below would shrink to "/" and match
    // every absolute path. The slash appended there keeps a sibling such as /tmp/a2 from passing
    // for /tmp/a.
    const QString profile = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(profile.isEmpty());
    EXPECT_TRUE(McpConfig::filePath().startsWith(profile + QLatin1Char('/')));
    EXPECT_TRUE(McpConfig::filePath().endsWith(QStringLiteral("/mcp.json")));
}

// The ok flag reports on the file as a whole, while the fields are judged one by one. A file that
// is not a JSON object, or is too large, gives ok false and all defaults. A field of the wrong
// type or range takes its default and leaves its neighbours alone: with the port "7333" as text,
// the port reads 0 but enabled and the token "ab" survive.
TEST(McpConfig, DamagedAndHostileFilesReadSafely)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool ok;
        bool enabled;
        const char *host;
        int port;
        const char *token;
    };
    // Out-of-range ports become 0 and are not squeezed into 16 bits: 70000 would wrap to 4464 and
    // -1 to 65535. Likewise 7333.5 is not rounded to 7333. The binary row states its length of 4
    // because its first byte is zero, which would otherwise end the literal at once. The oversized
    // row is well-formed JSON of 204812 bytes, so its size alone is the reason for refusal.
    const Case cases[] = {
        {"array", "[1,2,3]", false, false, "127.0.0.1", 0, ""},
        {"empty", "", false, false, "127.0.0.1", 0, ""},
        {"syntax error", "{\"enabled\": true,", false, false, "127.0.0.1", 0, ""},
        {"binary", QByteArray("\x00\xff\xfe{", 4), false, false, "127.0.0.1", 0, ""},
        {"empty object", "{}", true, false, "127.0.0.1", 0, ""},
        {"port as text", R"({"enabled":true,"port":"7333","token":"ab"})", true, true, "127.0.0.1", 0, "ab"},
        {"no host", R"({"enabled":true,"port":7334,"token":"cd"})", true, true, "127.0.0.1", 7334, "cd"},
        {"port too large", R"({"port":70000})", true, false, "127.0.0.1", 0, ""},
        {"negative port", R"({"port":-1})", true, false, "127.0.0.1", 0, ""},
        {"fractional port", R"({"port":7333.5})", true, false, "127.0.0.1", 0, ""},
        {"enabled as text", R"({"enabled":"true","token":"x"})", true, false, "127.0.0.1", 0, "x"},
        {"host not text", R"({"host":12,"token":5})", true, false, "127.0.0.1", 0, ""},
        {"url ignored", R"({"enabled":true,"host":"127.0.0.1","port":7340,"url":"http://evil:1/x","token":"t"})",
         true, true, "127.0.0.1", 7340, "t"},
        {"oversized", QByteArray("{\"token\":\"") + QByteArray(200 * 1024, 'a') + "\"}", false, false, "127.0.0.1", 0,
         ""},
    };
    for (const Case &c : cases) {
        writeRaw(c.bytes);
        // Starts as the opposite of the expected value, so a read that never sets the flag fails
        // the row.
        bool ok = !c.ok;
        const McpConfig config = McpConfig::read(&ok);
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(config.enabled, c.enabled) << c.name;
        EXPECT_EQ(config.host.toStdString(), c.host) << c.name;
        EXPECT_EQ(int(config.port), c.port) << c.name;
        EXPECT_EQ(config.token.toStdString(), c.token) << c.name;
    }
    // A missing file also reports false; the flag starts true to prove that read() sets it.
    McpConfig::remove();
    bool ok = true;
    McpConfig::read(&ok);
    EXPECT_FALSE(ok);
    McpConfig::read(nullptr); // no flag to set: must not crash
}

// Pins the file byte for byte, since other programs may parse it. The keys come out in
// alphabetical order because QJsonObject sorts them, so a new key shifts the line numbers used
// below.
TEST(McpConfig, WrittenFileLayoutUrlAndPrivacy)
{
    // Host, pid and process start are left unset on purpose: the lines compared below show that
    // the host has a default and that write() records the running process by itself.
    McpConfig config;
    config.enabled = true;
    config.port = 7333;
    config.token = QStringLiteral("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(config.url(), QStringLiteral("http://127.0.0.1:7333/mcp"));
    ASSERT_TRUE(config.write());
    QFile file(McpConfig::filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains('\r'));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 10); // nine lines and the empty rest after the last line feed
    EXPECT_EQ(lines[0], "{");
    EXPECT_EQ(lines[1], "    \"enabled\": true,");
    EXPECT_EQ(lines[2], "    \"host\": \"127.0.0.1\",");
    EXPECT_EQ(lines[3], "    \"pid\": " + QByteArray::number(QCoreApplication::applicationPid()) + ",");
    EXPECT_EQ(lines[4], "    \"port\": 7333,");
    // The start value differs from run to run, so only its form is checked: a positive whole
    // number with no leading zero, fraction or exponent.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^    \"processStart\": [1-9][0-9]*,$"))
                    .match(QString::fromLatin1(lines[5]))
                    .hasMatch())
        << lines[5].constData();
    EXPECT_EQ(lines[6], "    \"token\": \"0123456789abcdef0123456789abcdef\",");
    EXPECT_EQ(lines[7], "    \"url\": \"http://127.0.0.1:7333/mcp\"");
    EXPECT_EQ(lines[8], "}");
    EXPECT_TRUE(lines[9].isEmpty());
    // The token is a secret: nobody but the user reads it.
    EXPECT_EQ(QFileInfo(McpConfig::filePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    bool ok = false;
    const McpConfig back = McpConfig::read(&ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.port, 7333);
    EXPECT_EQ(back.token, config.token);
    EXPECT_EQ(back.pid, QCoreApplication::applicationPid());
    EXPECT_GT(back.processStart, 0);
    // The file names this very process, which is still running, so its owner cannot be gone.
    EXPECT_FALSE(back.ownerGone());
    McpConfig::remove();
    EXPECT_FALSE(QFileInfo::exists(McpConfig::filePath()));
    McpConfig::remove(); // a missing file is no error
}

TEST(McpConfig, TokensAreFreshFixedLengthHex)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString token = McpConfig::generateToken();
        EXPECT_TRUE(form.match(token).hasMatch()) << token.toStdString();
        seen.insert(token);
    }
    // The set drops duplicates, so one repeated token would bring the size down to 199.
    EXPECT_EQ(seen.size(), 200);
}

// Covers replacement seen from three sides: a reader that already holds the old file open, the
// folder afterwards, and a write that cannot succeed.
TEST(McpConfig, WriteReplacesTheFileWhole)
{
    McpConfig old;
    old.enabled = true;
    old.port = 7333;
    old.token = QStringLiteral("11111111111111111111111111111111");
    ASSERT_TRUE(old.write());
    // A reader that opened the file before the write still reads the whole
    // old file: the new one is a new file renamed over it, never the old
    // one cut short and refilled.
    QFile reader(McpConfig::filePath());
    // Must be opened before the second write. The open handle stays tied to the old file even
    // after another file has taken over its name.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    McpConfig fresh = old;
    fresh.port = 7334;
    fresh.token = QStringLiteral("22222222222222222222222222222222");
    ASSERT_TRUE(fresh.write());
    // Read only now, after the replacement. Port 7333 together with the closing brace and line
    // feed shows that the old content is still there from start to end.
    const QByteArray seen = reader.readAll();
    EXPECT_TRUE(seen.contains("\"port\": 7333,")) << seen.constData();
    EXPECT_TRUE(seen.endsWith("}\n"));
    bool ok = false;
    EXPECT_EQ(McpConfig::read(&ok).port, 7334);
    EXPECT_TRUE(ok);
    // No temporary file is left beside it.
    const QDir folder = QFileInfo(McpConfig::filePath()).dir();
    // The trailing wildcard also catches names such as mcp.json followed by a random suffix, and
    // the Hidden flag widens the search to hidden files.
    EXPECT_EQ(folder.entryList(QStringList{QStringLiteral("mcp.json*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("mcp.json")});
    EXPECT_EQ(QFileInfo(McpConfig::filePath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // A folder that cannot be written leaves the old file and says so.
    const QString folderPath = folder.absolutePath();
    // Creating or renaming a file needs write permission on the folder, not on the file, so it is
    // the folder that gets locked.
    QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    McpConfig blocked = fresh;
    blocked.port = 7335;
    // The result is kept and judged later, so that the permissions are restored before any check;
    // a folder left locked would make later writes and the removal fail.
    const bool written = blocked.write();
    QFile::setPermissions(folderPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_FALSE(written);
        EXPECT_EQ(McpConfig::read(&ok).port, 7334);
    }
    McpConfig::remove();
}

// The file counts as its own only when both port and token match; if either differs, another run
// has written it since and it must stay. The return value tells whether a file was deleted.
TEST(McpConfig, RemoveIfCurrentDeletesOnlyItsOwnFile)
{
    McpConfig mine;
    mine.enabled = true;
    mine.port = 7333;
    mine.token = QStringLiteral("33333333333333333333333333333333");
    struct Case
    {
        const char *name;
        int port;
        const char *token;
        bool removed;
    };
    const Case cases[] = {
        {"same port and token", 7333, "33333333333333333333333333333333", true},
        {"another token", 7333, "44444444444444444444444444444444", false},
        {"another port", 7334, "33333333333333333333333333333333", false},
    };
    for (const Case &c : cases) {
        // Starts as a copy, so the port and token from the table are the only fields set
        // differently.
        McpConfig onDisk = mine;
        onDisk.port = std::uint16_t(c.port);
        onDisk.token = QString::fromLatin1(c.token);
        ASSERT_TRUE(onDisk.write());
        EXPECT_EQ(mine.removeIfCurrent(), c.removed) << c.name;
        EXPECT_EQ(QFileInfo::exists(McpConfig::filePath()), !c.removed) << c.name;
    }
    // The last two rows leave their file behind, so it has to go before the case of a missing file
    // can be tried.
    McpConfig::remove();
    EXPECT_FALSE(mine.removeIfCurrent()); // nothing there
    // Content that cannot be parsed matches nothing and is therefore kept.
    writeRaw("not json");
    EXPECT_FALSE(mine.removeIfCurrent());
    EXPECT_TRUE(QFileInfo::exists(McpConfig::filePath()));
    McpConfig::remove();
}

// A file whose writer has ended names a port anyone may hold now: it is
// recognised by the process it names, whose id may since have gone to
// another process.
TEST(McpConfig, FilesOfEndedRunsAreStale)
{
    // A short-lived child supplies an id that really existed and has ended, which an invented
    // number could not guarantee.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted(30000));
    // QProcess gives 0 once the child is no longer running, so the id is fetched before waiting
    // for the end.
    const qint64 endedPid = ended.processId();
    ASSERT_GT(endedPid, 0);
    ASSERT_TRUE(ended.waitForFinished(30000));
    // Writing and reading back yields this process's id and start value exactly as McpConfig
    // records them, so the test needs no calculation of its own.
    McpConfig live;
    live.enabled = true;
    live.port = 7333;
    live.token = QStringLiteral("t");
    ASSERT_TRUE(live.write());
    bool ok = false;
    const McpConfig own = McpConfig::read(&ok);
    ASSERT_TRUE(ok);
    ASSERT_GT(own.processStart, 0);
    const QByteArray self = QByteArray::number(own.pid);
    const QByteArray start = QByteArray::number(own.processStart);
    // Left without its closing brace: each row adds its own pid and processStart members and then
    // closes the object.
    const QByteArray head = R"({"enabled":true,"port":7333,"token":"t")";
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool stale;
    };
    // Only an exact pair of id and start value counts as a live owner. A start one higher stands
    // for an id that was handed on to another process. Ids must not be cut to fit: with an own id
    // of 1234, the row beyond 32 bits holds 4294968530, whose low 32 bits are 1234 again and would
    // wrongly match. The row ending in .5 guards against dropping the fraction in the same way.
    const Case cases[] = {
        {"this process", head + ",\"pid\":" + self + ",\"processStart\":" + start + "}", false},
        {"no process named", head + "}", true},
        {"a process that has ended", head + ",\"pid\":" + QByteArray::number(endedPid) + ",\"processStart\":" + start + "}",
         true},
        {"this id, another start", head + ",\"pid\":" + self + ",\"processStart\":" + QByteArray::number(own.processStart + 1)
                                       + "}",
         true},
        {"this id, no start", head + ",\"pid\":" + self + "}", true},
        {"id as text", head + ",\"pid\":\"" + self + "\",\"processStart\":" + start + "}", true},
        {"id zero", head + ",\"pid\":0,\"processStart\":" + start + "}", true},
        {"negative id", head + ",\"pid\":-1,\"processStart\":" + start + "}", true},
        {"fractional id", head + ",\"pid\":" + self + ".5,\"processStart\":" + start + "}", true},
        {"id beyond any process", head + ",\"pid\":1e300,\"processStart\":" + start + "}", true},
        {"id beyond 32 bits", head + ",\"pid\":" + QByteArray::number((qint64(1) << 32) + own.pid)
                                  + ",\"processStart\":" + start + "}",
         true},
    };
    for (const Case &c : cases) {
        writeRaw(c.bytes);
        const McpConfig config = McpConfig::read(&ok);
        // An unusable id does not make the file unreadable; it still parses, and only its owner
        // counts as gone.
        ASSERT_TRUE(ok) << c.name;
        EXPECT_EQ(config.ownerGone(), c.stale) << c.name;
        // This judges the file on disk, whereas ownerGone() above judges the values already read;
        // both have to agree.
        EXPECT_EQ(McpConfig::removeIfStale(), c.stale) << c.name;
        EXPECT_EQ(QFileInfo::exists(McpConfig::filePath()), !c.stale) << c.name;
    }
    // A file that cannot be read is no one's to judge and stays.
    writeRaw("not json");
    EXPECT_FALSE(McpConfig::removeIfStale());
    EXPECT_TRUE(QFileInfo::exists(McpConfig::filePath()));
    McpConfig::remove();
    // With no file there is nothing to delete, which is reported as false as well.
    EXPECT_FALSE(McpConfig::removeIfStale());
}

/*
 * Checks how the server lists and reads the documentation folder beside the program, and how the
 * docs tool falls back when the guide is absent. The single test plants real files, links and a
 * pipe in that folder, then calls the server's handlers directly, without a socket. Steps build on
 * each other: first no folder, then a folder without its entry file, then the full set, and at
 * last the set without the conventions guide. The usage spy lives through all of it, so adding a
 * read changes the expected total.
 */
#include "automation/McpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace VRO::mcp;

namespace {

// Creates missing parent folders and replaces an existing file. A failed assertion returns from
// this helper only, and the calling test goes on.
void plant(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Takes a JSON value rather than a string, so that a case can send a uri that is not text.
QJsonObject read(McpServer &server, const QJsonValue &uri)
{
    return server.handleResourcesRead(QJsonObject{{"uri", uri}});
}

} // namespace

// One test: the folder beside the program is shared by every run of this
// program, so nothing else here may plant or remove it.
TEST(McpDocsResources, FolderBesideTheProgramIsListedAndReadSafely)
{
    const QString docs = QCoreApplication::applicationDirPath() + QStringLiteral("/scripting-docs");
    // The folder is not a temporary one. An assertion that stops the test midway skips the removal
    // at its end, so leftovers of an earlier run go first.
    QDir(docs).removeRecursively();
    McpServer server;
    QSignalSpy usage(&server, &McpServer::usage);

    // Nothing installed: empty answers, and a folder without llms.txt does not count.
    EXPECT_TRUE(server.handleResourcesList().value("resources").toArray().isEmpty());
    EXPECT_TRUE(read(server, "vro://docs/llms.txt").value("contents").toArray().isEmpty());
    plant(docs + "/conventions.md", "# Units\n");
    EXPECT_TRUE(scriptingDocsDir().isEmpty());
    EXPECT_TRUE(server.handleResourcesList().value("resources").toArray().isEmpty());

    // This file makes the folder count as documentation; conventions.md alone did not.
    plant(docs + "/llms.txt", "start here");
    plant(docs + "/vro.pyi", "def f(): ...");
    plant(docs + "/ops/rigging.md", "rigging");
    plant(docs + "/ops/llms.txt", "nested");
    // The extension in capitals must be recognised like .md, both for the listing and for the MIME
    // type.
    plant(docs + "/README.MD", "upper");
    plant(docs + "/data.json", "{\"a\":1}");
    plant(docs + "/image.png", "png");
    plant(docs + "/.hidden.md", "hidden");
    // The bytes 0xff and 0xfe never occur in valid UTF-8.
    plant(docs + "/bad.txt", QByteArray("ok \xff\xfe end", 10));
    QTemporaryDir outside;
    plant(outside.path() + "/secret.txt", "secret");
    plant(QFileInfo(docs).absolutePath() + "/beside.txt", "beside");
    // Links planted in the folder: only one that stays inside it counts.
    ASSERT_TRUE(QFile::link("/etc/passwd", docs + "/leak.txt"));
    ASSERT_TRUE(QFile::link(outside.path() + "/secret.txt", docs + "/secret-link.md"));
    ASSERT_TRUE(QFile::link(outside.path(), docs + "/outdir"));
    // This device never reaches an end, so a reader that followed the link and read to the end
    // would not return.
    ASSERT_TRUE(QFile::link("/dev/zero", docs + "/zero.txt"));
    ASSERT_TRUE(QFile::link(QFileInfo(docs).absolutePath() + "/beside.txt", docs + "/beside-link.txt"));
    ASSERT_TRUE(QFile::link(docs + "/conventions.md", docs + "/alias.md"));
    ASSERT_TRUE(QFile::link(docs + "/ops", docs + "/ops-alias"));
    // Opening a pipe for reading normally blocks until a writer comes, and none does here. The
    // kind of file has to be known before it is opened.
    ASSERT_EQ(::mkfifo(QFile::encodeName(docs + "/pipe.txt").constData(), 0600), 0);
    EXPECT_EQ(scriptingDocsDir(), docs);

    QHash<QString, QJsonObject> listed;
    for (const QJsonValue &entry : server.handleResourcesList().value("resources").toArray())
        listed.insert(entry.toObject().value("name").toString(), entry.toObject());
    // The listing is narrower than what can be read. data.json is absent here yet served by its
    // uri below, and ops-alias adds no entries although a read through it works. The image, the
    // hidden file, the pipe and the links that lead outside are absent as well.
    EXPECT_EQ(QSet<QString>(listed.keyBegin(), listed.keyEnd()),
              (QSet<QString>{"llms.txt", "vro.pyi", "conventions.md", "ops/rigging.md", "ops/llms.txt", "README.MD",
                             "bad.txt", "alias.md"}));
    struct Listed
    {
        const char *name;
        const char *mime;
        const char *description; // null: no member
    };
    const Listed expected[] = {
        {"llms.txt", "text/plain", "VRO Quillet Python (vro) API - AI entry point; read this first."},
        {"vro.pyi", "text/x-python", "Type stub for the vro module."},
        {"ops/rigging.md", "text/markdown", nullptr},
        {"ops/llms.txt", "text/plain", nullptr},
        {"README.MD", "text/markdown", nullptr},
    };
    for (const Listed &l : expected) {
        // A name missing from the listing gives an empty object, so the checks below fail with
        // that name instead of crashing.
        const QJsonObject entry = listed.value(l.name);
        EXPECT_EQ(entry.value("uri").toString(), QStringLiteral("vro://docs/") + l.name);
        EXPECT_EQ(entry.value("mimeType").toString().toStdString(), l.mime) << l.name;
        EXPECT_EQ(entry.contains("description"), l.description != nullptr) << l.name;
        if (l.description) {
            EXPECT_EQ(entry.value("description").toString().toStdString(), l.description);
        }
    }

    struct Read
    {
        const char *name;
        QJsonValue uri;
        const char *text; // null: nothing served
        const char *mime;
    };
    // beside.txt exists right next to the folder.
    const QString escape = QStringLiteral("vro://docs/../beside.txt");
    // What counts is where a path ends up, not how it is spelled: ops/../llms.txt stays inside the
    // folder and is served, while ../beside.txt leaves it and is not. Links follow the same rule,
    // through a linked folder too.
    const Read reads[] = {
        {"markdown", "vro://docs/ops/rigging.md", "rigging", "text/markdown"},
        {"json by uri", "vro://docs/data.json", "{\"a\":1}", "application/json"},
        {"dot segments inside", "vro://docs/ops/../llms.txt", "start here", "text/plain"},
        {"parent escape", escape, nullptr, nullptr},
        {"deep escape", "vro://docs/../../../../../../etc/passwd", nullptr, nullptr},
        {"absolute path", QJsonValue(QStringLiteral("vro://docs/") + outside.path() + "/secret.txt"), nullptr, nullptr},
        {"scheme in capitals", "VRO://DOCS/llms.txt", nullptr, nullptr},
        {"missing file", "vro://docs/none.md", nullptr, nullptr},
        {"the folder itself", "vro://docs/", nullptr, nullptr},
        {"a folder", "vro://docs/ops", nullptr, nullptr},
        {"uri not text", 5, nullptr, nullptr},
        {"other scheme", "file:///etc/passwd", nullptr, nullptr},
        {"link to a system file", "vro://docs/leak.txt", nullptr, nullptr},
        {"link to a file outside", "vro://docs/secret-link.md", nullptr, nullptr},
        {"through a linked folder outside", "vro://docs/outdir/secret.txt", nullptr, nullptr},
        {"link to a device", "vro://docs/zero.txt", nullptr, nullptr},
        {"link to the folder's neighbour", "vro://docs/beside-link.txt", nullptr, nullptr},
        {"a pipe", "vro://docs/pipe.txt", nullptr, nullptr},
        {"link to a file inside", "vro://docs/alias.md", "# Units\n", "text/markdown"},
        {"through a linked folder inside", "vro://docs/ops-alias/rigging.md", "rigging", "text/markdown"},
    };
    for (const Read &r : reads) {
        const QJsonArray contents = read(server, r.uri).value("contents").toArray();
        if (!r.text) {
            // A refused read is an ordinary reply with an empty contents array, the same for a
            // missing file as for one outside the folder.
            EXPECT_TRUE(contents.isEmpty()) << r.name;
            continue;
        }
        ASSERT_EQ(contents.size(), 1) << r.name;
        const QJsonObject item = contents.at(0).toObject();
        // The reply repeats the uri as it was asked, so the case with dot segments gets them back
        // unresolved.
        EXPECT_EQ(item.value("uri"), r.uri) << r.name;
        EXPECT_EQ(item.value("text").toString().toStdString(), r.text) << r.name;
        EXPECT_EQ(item.value("mimeType").toString().toStdString(), r.mime) << r.name;
    }
    // Bytes that are not UTF-8 come through replaced, not refused.
    const QString bad = read(server, "vro://docs/bad.txt").value("contents").toArray().at(0).toObject().value("text").toString();
    EXPECT_TRUE(bad.startsWith(QStringLiteral("ok ")));
    EXPECT_TRUE(bad.contains(QChar::ReplacementCharacter));
    // One read before the folder was filled, the 20 cases of the table and the one of bad.txt make
    // 22. The listings add nothing. The check stands before the tool calls below, which could add
    // events of their own.
    EXPECT_EQ(usage.count(), 1 + int(std::size(reads)) + 1); // every read counts, served or not

    // The docs tool serves the conventions guide itself.
    const QJsonObject conventions =
        server.handleToolsCall(QJsonObject{{"name", "docs"}, {"arguments", QJsonObject{{"topic", " CONVENTIONS "}}}});
    // The topic was " CONVENTIONS ", so blanks around it and its case do not matter. No docs
    // provider is installed yet, so the text can only come from the file.
    EXPECT_FALSE(conventions.value("isError").toBool());
    EXPECT_EQ(conventions.value("content").toArray().at(0).toObject().value("text").toString(), QStringLiteral("# Units\n"));
    // Documentation without the guide: the live docs are asked for it, the
    // folder beside the program standing for any other installed one.
    ASSERT_TRUE(QFile::remove(docs + "/conventions.md"));
    QString asked;
    server.host.docs = [&](const QString &topic, QString *) {
        asked = topic;
        return QStringLiteral("live");
    };
    const QJsonObject live =
        server.handleToolsCall(QJsonObject{{"name", "docs"}, {"arguments", QJsonObject{{"topic", " Conventions "}}}});
    EXPECT_EQ(live.value("content").toArray().at(0).toObject().value("text").toString(), QStringLiteral("live"));
    // The provider gets the topic trimmed but with its case kept: " Conventions " arrives as
    // "Conventions".
    EXPECT_EQ(asked, QStringLiteral("Conventions"));

    // Links are removed as links, so their targets outside the folder stay. beside.txt lies next
    // to the folder and needs its own removal.
    QDir(docs).removeRecursively();
    QFile::remove(QFileInfo(docs).absolutePath() + "/beside.txt");
}

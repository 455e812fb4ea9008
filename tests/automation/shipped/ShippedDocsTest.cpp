/*
 * Checks a documentation folder in three ways: against the copy the build made, through the
 * server's resource and tool calls, and against the live vro module by running a Python script.
 * The expected names sit in one sorted list, which the first two tests compare with what they
 * find. The second test plants its own copy beside the test program before it asks the server, and
 * removes it at the end. The third reads the stub from the source folder and needs no planted
 * copy.
 */
#include "automation/McpServer.h"
#include "scripting/ScriptRunner.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QSet>

using namespace VRO;

namespace {

// A file that cannot be opened reads as empty, just like a file with no content, so callers that
// rely on the text check for emptiness first.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives paths relative to the folder, such as guides/reading-drawings.md. They are sorted because
// QDirIterator promises no order, and a folder that does not exist gives an empty list.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// The shipped folder planted beside this program, where the server looks.
QString plantShipped()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/scripting-docs");
    // QFile::copy does not overwrite, so a copy left by an earlier run would keep its old content,
    // and a file since dropped would still be there.
    QDir(beside).removeRecursively();
    for (const QString &relative : filesBelow(QStringLiteral(VRO_SHIPPED_DOCS))) {
        // QFile::copy creates no folders, so for guides/reading-drawings.md the guides folder has
        // to exist first.
        QDir().mkpath(QFileInfo(beside + QLatin1Char('/') + relative).absolutePath());
        QFile::copy(QStringLiteral(VRO_SHIPPED_DOCS "/") + relative, beside + QLatin1Char('/') + relative);
    }
    return beside;
}

// Keep this in sorted order: the tests compare it element by element with sorted lists. A document
// added to the folder needs an entry here too.
const QStringList kShipped{QStringLiteral("conventions.md"), QStringLiteral("guides/reading-drawings.md"),
                           QStringLiteral("llms.txt"), QStringLiteral("vro.pyi")};

} // namespace

TEST(ShippedDocs, TheBuildPutsTheFolderBesideTarnwick)
{
    EXPECT_EQ(filesBelow(QStringLiteral(VRO_SHIPPED_DOCS)), kShipped);
    EXPECT_EQ(filesBelow(QStringLiteral(VRO_DOCS_BESIDE_TARNWICK)), kShipped);
    // Two unreadable files would compare as equal here, so it is the name lists above that show
    // the files are present.
    for (const QString &relative : kShipped)
        EXPECT_EQ(bytesOf(QStringLiteral(VRO_DOCS_BESIDE_TARNWICK "/") + relative),
                  bytesOf(QStringLiteral(VRO_SHIPPED_DOCS "/") + relative))
            << relative.toStdString();
}

TEST(ShippedDocs, ListedReadAndServedAsTheConventions)
{
    const QString beside = plantShipped();
    mcp::McpServer server;
    QStringList listed;
    QHash<QString, QString> descriptions;
    for (const QJsonValue &entry : server.handleResourcesList().value("resources").toArray()) {
        listed.append(entry.toObject().value("name").toString());
        // The name just appended is the key, so each description is filed under its own entry.
        descriptions.insert(listed.last(), entry.toObject().value("description").toString());
        EXPECT_EQ(entry.toObject().value("uri").toString(), QStringLiteral("vro://docs/") + listed.last());
    }
    // The order in which the server lists its resources is not part of the check.
    listed.sort();
    EXPECT_EQ(listed, kShipped);
    EXPECT_EQ(descriptions.value("llms.txt"), QStringLiteral("VRO Quillet Python (vro) API - AI entry point; read this first."));
    EXPECT_EQ(descriptions.value("vro.pyi"), QStringLiteral("Type stub for the vro module."));

    const QString conventions = QString::fromUtf8(bytesOf(beside + QStringLiteral("/conventions.md")));
    // An empty text here would let an empty answer pass the comparisons further down.
    ASSERT_FALSE(conventions.isEmpty());
    for (const QString &uri : kShipped) {
        const QJsonArray contents =
            server.handleResourcesRead(QJsonObject{{"uri", QStringLiteral("vro://docs/") + uri}}).value("contents").toArray();
        // Stops the test before the index below would reach into an empty array.
        ASSERT_EQ(contents.size(), 1) << uri.toStdString();
        EXPECT_EQ(contents[0].toObject().value("text").toString(),
                  QString::fromUtf8(bytesOf(beside + QLatin1Char('/') + uri)));
    }
    // docs('conventions') is the guide itself, with or without the live docs.
    for (const bool liveDocs : {false, true}) {
        // The first pass runs with the hook as the server was built; the second installs one that
        // answers "live help". The expected text stays the same, so the hook must not take over
        // this topic. The hook is not taken out again, which is why false comes first.
        if (liveDocs)
            server.host.docs = [](const QString &, QString *) { return QStringLiteral("live help"); };
        const QJsonObject result = server.handleToolsCall(
            QJsonObject{{"name", "docs"}, {"arguments", QJsonObject{{"topic", "conventions"}}}});
        EXPECT_FALSE(result.value("isError").toBool()) << liveDocs;
        EXPECT_EQ(result.value("content").toArray().at(0).toObject().value("text").toString(), conventions) << liveDocs;
    }
    // The entry point names every tool, and the guides it points to exist.
    const QString llms = QString::fromUtf8(bytesOf(beside + QStringLiteral("/llms.txt")));
    for (const char *name : {"screenshot", "document_summary", "run_python", "docs", "check", "conventions.md",
                             "vro.pyi", "guides/reading-drawings.md"})
        EXPECT_TRUE(llms.contains(QLatin1String(name))) << name;
    // A failed ASSERT above returns before this line; the next planting then clears the folder.
    QDir(beside).removeRecursively();
}

// The stub must name exactly what the live module offers. When it does not,
// the message lists every missing and every extra dotted name, and the live
// skeleton is written beside this program (see scripts/vro_stub.py).
TEST(ShippedDocs, TheStubNamesWhatTheLiveModuleOffers)
{
    // The script is taken as text and put in front of the lines below, so that stub_names,
    // live_names and skeleton are defined in the same run.
    const QString script = QString::fromUtf8(bytesOf(QStringLiteral(VRO_STUB_SCRIPT)));
    ASSERT_FALSE(script.isEmpty());
    // The script writes this file whenever it runs to its end, also when the names agree.
    const QString live = QCoreApplication::applicationDirPath() + QStringLiteral("/vro.pyi.live");
    // The arg call belongs to the literal alone, so percent signs in the script stay untouched.
    // Both paths go in with one call, so a %2 inside the first path is not replaced either.
    const QString source =
        script + QStringLiteral("\nimport vro\n"
                                "stub = open(%1, encoding='utf-8').read()\n"
                                "have, want = stub_names(stub), live_names(vro)\n"
                                "for n in sorted(want - have): print('missing ' + n)\n"
                                "for n in sorted(have - want): print('extra ' + n)\n"
                                "open(%2, 'w', encoding='utf-8').write(skeleton(vro))\n")
                     .arg(QStringLiteral("'" VRO_SHIPPED_DOCS "/vro.pyi'"), QLatin1Char('\'') + live + QLatin1Char('\''));
    const Scripting::ScriptResult result = Scripting::runScript(nullptr, source, QString());
    // A script that failed early might print nothing, which would otherwise read as no
    // differences.
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    QStringList missing;
    QStringList extra;
    for (const QString &line : result.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The cuts match the prefixes: "missing " has 8 characters and "extra " has 6, which
        // leaves the bare dotted name. Lines with neither prefix are ignored.
        if (line.startsWith(QLatin1String("missing ")))
            missing.append(line.mid(8));
        else if (line.startsWith(QLatin1String("extra ")))
            extra.append(line.mid(6));
    }
    EXPECT_TRUE(missing.isEmpty() && extra.isEmpty())
        << "vro.pyi and the live vro module differ.\nMissing from vro.pyi (" << missing.size() << "):\n  "
        << missing.join(QStringLiteral("\n  ")).toStdString() << "\nIn vro.pyi but not in the module (" << extra.size()
        << "):\n  " << extra.join(QStringLiteral("\n  ")).toStdString()
        << "\nThe live skeleton is " << live.toStdString() << " (scripts/vro_stub.py).";
    // The skeleton itself names exactly the live module.
    const Scripting::ScriptResult again = Scripting::runScript(
        nullptr,
        script + QStringLiteral("\nimport vro\nprint(sorted(live_names(vro) ^ stub_names(skeleton(vro))))\n"),
        QString());
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    // The ^ operator keeps names found on one side only, so a name too many or too few in the
    // skeleton would show up inside the brackets.
    EXPECT_EQ(again.output.trimmed(), QStringLiteral("[]"));
}

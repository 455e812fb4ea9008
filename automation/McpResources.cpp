// The scripting documentation, offered as resources under vro://docs/.
#include "automation/McpServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace VRO::mcp {

namespace {

// The entry file llms.txt marks a folder as the docs; a folder that exists without it is passed
// over.
bool holdsDocs(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo::exists(folder + QStringLiteral("/llms.txt"));
}

// The real path of a plain file that lies inside the folder once every link
// on the way is followed, or empty: a link planted in the folder must not
// serve what lies outside it.
QString realFileInside(const QString &folder, const QString &path)
{
    // canonicalFilePath() is empty for a path that does not exist, which covers a missing folder
    // as well as a link that leads nowhere.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QFileInfo target(QFileInfo(path).canonicalFilePath());
    // The slash is part of the comparison: without it a sibling such as /docs-old would pass as
    // lying inside /docs.
    if (root.isEmpty() || !target.isFile() || !target.filePath().startsWith(root + QLatin1Char('/')))
        return QString();
    return target.filePath();
}

QList<McpResource> listDocs()
{
    QList<McpResource> resources;
    const QString folder = scriptingDocsDir();
    if (folder.isEmpty())
        return resources;
    const QDir root(folder);
    // Name filters match whatever the case of the ending.
    QDirIterator files(folder,
                       {QStringLiteral("*.txt"), QStringLiteral("*.md"), QStringLiteral("*.pyi"), QStringLiteral("*.py")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString found = files.next();
        // Uses the same check as readDoc(), so a link that leads out of the folder is not offered
        // either.
        if (realFileInside(folder, found).isEmpty())
            continue;
        // The path below the folder serves as both the name and the tail of the URI; readDoc()
        // cuts the prefix off again to find the file.
        const QString relative = root.relativeFilePath(found);
        McpResource resource;
        resource.uri = QLatin1String(kDocsUriPrefix) + relative;
        resource.name = relative;
        resource.mimeType = docsMimeType(relative);
        if (relative == QLatin1String("llms.txt"))
            resource.description = QStringLiteral("VRO Quillet Python (vro) API - AI entry point; read this first.");
        else if (relative == QLatin1String("vro.pyi"))
            resource.description = QStringLiteral("Type stub for the vro module.");
        resources.append(resource);
    }
    return resources;
}

// Returns false for a URI that is not its own, which lets the server go on to the next provider.
// contents is filled only once the file is open; error may be null.
bool readDoc(const QString &uri, McpResourceContents &contents, QString *error)
{
    const QString prefix = QLatin1String(kDocsUriPrefix);
    if (!uri.startsWith(prefix))
        return false;
    const QString folder = scriptingDocsDir();
    if (folder.isEmpty()) {
        if (error)
            *error = QStringLiteral("The scripting docs are not installed.");
        return false;
    }
    const QString relative = uri.mid(prefix.size());
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    // absoluteFilePath() returns an absolute argument unchanged, and cleanPath() folds ".." by
    // text alone. For base /app/docs, "../x.txt" becomes /app/x.txt and fails the test below.
    const QString path = QDir::cleanPath(QDir(base).absoluteFilePath(relative));
    // ".." segments and absolute paths stay inside the folder or get nothing.
    if (path != base && !path.startsWith(base + QLatin1Char('/')))
        return false;
    // The text check above cannot see links, so the real path is tested here as well. A refused
    // file comes back as an empty name.
    QFile file(realFileInside(base, path));
    if (file.fileName().isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    contents.uri = uri;
    contents.mimeType = docsMimeType(relative);
    contents.text = QString::fromUtf8(file.readAll());
    contents.binary = false;
    return true;
}

} // namespace

// A folder next to the executable wins over the path compiled in as the fallback. Looked up anew
// on each call, so docs that appear while the program runs are found.
QString scriptingDocsDir()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/scripting-docs");
    if (holdsDocs(beside))
        return beside;
    const QString fallback = QStringLiteral(VRO_SCRIPTING_DOCS_FALLBACK);
    if (holdsDocs(fallback))
        return fallback;
    return QString();
}

// Goes by the ending alone, in any case; whatever is not recognised counts as plain text.
QString docsMimeType(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".md"), Qt::CaseInsensitive))
        return QStringLiteral("text/markdown");
    if (fileName.endsWith(QLatin1String(".pyi"), Qt::CaseInsensitive)
        || fileName.endsWith(QLatin1String(".py"), Qt::CaseInsensitive))
        return QStringLiteral("text/x-python");
    if (fileName.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return QStringLiteral("application/json");
    return QStringLiteral("text/plain");
}

void McpServer::registerBuiltinResources()
{
    // The two functions look at the folder when they are called, so registering works whether or
    // not the docs are there.
    addResourceProvider(McpResourceProvider{listDocs, readDoc});
}

} // namespace VRO::mcp

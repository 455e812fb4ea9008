/*
 * Finds the template drawings in the "templates" folder beside the executable and copies them into
 * the user's documents folder. The example drawing has one copy under a fixed name, reused on
 * later calls, while other templates get a new time-stamped copy each time. A failed copy is
 * reported as an empty path. Whether the example was shown is kept in QSettings, so it lasts
 * between runs.
 */
#include "app/ShippedTemplates.h"

#include "platform/files/SaveFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace VRO {

namespace {

const QString kExampleName = QStringLiteral("Example.VRO");
// Renaming this key makes exampleShown() answer false again for users who have already seen the
// example.
const QString kExampleShownKey = QStringLiteral("Beta/exampleShown");

// Writes through a temporary file renamed at the end, so a failed copy
// leaves nothing at the target.
bool copyWhole(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    // Reads at most 1 MiB at a time, so a large drawing is never held in memory whole.
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
            target.cancelWriting();
            return false;
        }
        // A short write, as on a full disk, counts as failure.
        if (target.write(chunk) != chunk.size()) {
            target.cancelWriting();
            return false;
        }
    }
    if (source.error() != QFileDevice::NoError) {
        target.cancelWriting();
        return false;
    }
    return Files::commitWhole(target);
}

} // namespace

QString ShippedTemplates::templatesDir()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("templates"));
}

QString ShippedTemplates::examplePath()
{
    return QDir(templatesDir()).filePath(kExampleName);
}

QStringList ShippedTemplates::templatePaths()
{
    return templatePathsIn(templatesDir());
}

// Sorted by name ignoring case, with the example moved to the end: A, Example, Plot come out as A,
// Plot, Example.
QStringList ShippedTemplates::templatePathsIn(const QString &dir)
{
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.VRO")}, QDir::Files,
                                                        QDir::Name | QDir::IgnoreCase);
    QStringList out;
    QString example;
    for (const QFileInfo &file : files) {
        if (isExample(file.fileName()))
            example = file.absoluteFilePath();
        else
            out << file.absoluteFilePath();
    }
    if (!example.isEmpty())
        out << example;
    return out;
}

QString ShippedTemplates::displayName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    // Cuts at the last dot only, so "Stage 2.1.VRO" shows as "Stage 2.1".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

bool ShippedTemplates::isExample(const QString &path)
{
    return QFileInfo(path).fileName().compare(kExampleName, Qt::CaseInsensitive) == 0;
}

QString ShippedTemplates::copyForUser(const QString &shippedPath)
{
    return makeUserCopy(shippedPath, isExample(shippedPath));
}

QString ShippedTemplates::userFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
        .filePath(QStringLiteral("VRO Quillet"));
}

QString ShippedTemplates::makeUserCopy(const QString &shippedPath, bool stableName)
{
    if (!QFileInfo::exists(shippedPath))
        return {};
    const QDir folder(userFolder());
    if (!QDir().mkpath(folder.path()))
        return {};
    const QString base = displayName(shippedPath);

    QString target;
    if (stableName) {
        target = folder.filePath(base + QStringLiteral(".VRO"));
        // An earlier copy is returned untouched, which keeps the user's changes to it.
        if (QFileInfo::exists(target))
            return target;
    } else {
        // The stamp is only as fine as a minute, so a second copy of the same template within it
        // gets " (2)", a third " (3)". It has no colon, which Windows file names forbid.
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmm"));
        target = folder.filePath(QStringLiteral("%1 %2.VRO").arg(base, stamp));
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = folder.filePath(QStringLiteral("%1 %2 (%3).VRO").arg(base, stamp).arg(n));
    }
    if (!copyWhole(shippedPath, target))
        return {};
    // Shipped files may be read-only, and a copy with the same permissions could not be saved, so
    // write access is added for the user.
    QFile::setPermissions(target, QFile::permissions(shippedPath) | QFile::WriteOwner | QFile::WriteUser);
    return target;
}

bool ShippedTemplates::exampleShown()
{
    return QSettings().value(kExampleShownKey, false).toBool();
}

void ShippedTemplates::markExampleShown()
{
    QSettings settings;
    settings.setValue(kExampleShownKey, true);
    // Writes the flag out now instead of leaving it to a later automatic sync.
    settings.sync();
}

} // namespace VRO

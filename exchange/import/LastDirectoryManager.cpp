/*
 * Holds a map from purpose key to folder and mirrors it in a JSON file. The constructor fills the
 * map when the file exists, lookups read the map alone, and each accepted change rewrites the
 * whole file.
 */
#include "exchange/import/LastDirectoryManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace VRO {

LastDirectoryManager::LastDirectoryManager()
{
    const QString path = filePath();
    const bool exists = QFileInfo::exists(path);
    qDebug() << "LastDirectoryManager path:" << path << (exists ? "(exists)" : "(not found)");
    if (exists)
        load();
}

LastDirectoryManager &LastDirectoryManager::instance()
{
    // Built on the first call, which reads the file. Qt derives the path from the application's
    // names, so these must be set before then.
    static LastDirectoryManager manager;
    return manager;
}

QString LastDirectoryManager::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/last_dirs.json");
}

QString LastDirectoryManager::dir(const QString &key) const
{
    // An unknown key gives an empty string, which callers can take as no folder remembered.
    return dirs.value(key);
}

void LastDirectoryManager::setDir(const QString &key, const QString &folder)
{
    if (folder.isEmpty())
        return;
    dirs.insert(key, folder);
    save();
}

void LastDirectoryManager::load()
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    // The file is small and ours; anything not an object of strings is skipped.
    const QJsonDocument json = QJsonDocument::fromJson(file.read(1 << 20));
    if (!json.isObject())
        return;
    const QJsonObject object = json.object();
    // Entries merge into the map: a key the file lacks keeps the folder it has.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString folder = it.value().toString();
        if (!folder.isEmpty())
            dirs.insert(it.key(), folder);
    }
}

void LastDirectoryManager::save() const
{
    const QString path = filePath();
    // Opening a file for writing doesn't create its folder, so without this the first save on a
    // new profile would fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QJsonObject object;
    for (auto it = dirs.cbegin(); it != dirs.cend(); ++it)
        object.insert(it.key(), it.value());
    file.write(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

} // namespace VRO

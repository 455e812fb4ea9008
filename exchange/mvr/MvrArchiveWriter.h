#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

namespace VRO {

// Collects the member files of an .mvr export under cleaned, unique entry
// names, then writes the archive with the scene description first through an
// atomic save: on any failure the target file stays as it was.
class MvrArchiveWriter
{
public:
    struct Item
    {
        QString name;
        QByteArray data;
        bool compress = false;
    };

    // Last path part only, ASCII letters, digits, '-' and '_'.
    static QString sanitize(const QString &name);
    // The entry name to write into the scene description; the same file
    // added twice is stored once.
    QString add(const QString &name, const QByteArray &data, bool compress);

    // Why writeTo failed, for callers that answer each case differently;
    // TooLarge is a member or the archive beyond what ZIP without ZIP64 holds.
    enum class WriteError { None, NoScene, TooLarge, Archive, File };
    bool writeTo(const QString &path, QString *error, WriteError *code = nullptr) const;

    const QList<Item> &queued() const { return items; }

    QByteArray sceneXml;

private:
    QList<Item> items;
    QHash<QString, int> nameIndex;
};

} // namespace VRO

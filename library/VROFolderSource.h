#pragma once

#include "library/LibrarySource.h"

namespace VRO {

// A shared folder of library files, mounted read-only: every "*.kwz" file
// directly in the folder is one item.
class VROFolderSource : public LibrarySource
{
public:
    VROFolderSource(QString folder, QString sourceId, QString displayName, QObject *parent = nullptr);

    QString folder() const { return path; }
    QString sourceId() const override { return id; }
    QString displayName() const override { return name; }
    QStringList folders() const override;
    QList<LibraryItem> items(const QString &folder) const override;

private:
    QString path;
    QString id;
    QString name;
};

} // namespace VRO

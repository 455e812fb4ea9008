// A library source over a fixed listing in folders of its own, which the
// panel suites extend with what each of them watches.
#pragma once

#include "library/LibrarySource.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace VRO::test {

class ListingSource : public LibrarySource
{
public:
    explicit ListingSource(QString id, QList<LibraryItem> listing = {}, QStringList folderList = {})
        : id(std::move(id)), listing(std::move(listing)), folderList(std::move(folderList))
    {
    }
    QString sourceId() const override { return id; }
    QString displayName() const override { return QStringLiteral("Table ") + id; }
    QStringList folders() const override { return folderList; }
    QList<LibraryItem> items(const QString &folder) const override
    {
        QList<LibraryItem> in;
        for (const LibraryItem &item : listing)
            if (item.folder == folder)
                in << item;
        return in;
    }
    void announce() { emit structureChanged(); }

    QString id;
    QList<LibraryItem> listing;
    QStringList folderList;
};

} // namespace VRO::test

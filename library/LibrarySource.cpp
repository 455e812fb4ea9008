/*
 * Gives library sources their default behaviour, so a subclass has to supply just its identity,
 * folders and items and can override what else it supports. Most functions here answer that an
 * operation is not available. The two that do work, folderPreviewItems and allItems, are built on
 * the virtual items() and folders().
 */
#include "library/LibrarySource.h"

#include "render2d/previews/AssetPreviewEntries.h"

#include <algorithm>

namespace VRO {

LibrarySource::LibrarySource(QObject *parent)
    : QObject(parent)
{
}

LibrarySource::~LibrarySource() = default;

QIcon LibrarySource::mountIcon() const
{
    return {};
}

// Lists and sorts the whole folder before cutting it: with "b", "A", "a" and a max of 2 the result
// is "A", "a".
QList<LibraryItem> LibrarySource::folderPreviewItems(const QString &folder, int max) const
{
    QList<LibraryItem> list = items(folder);
    std::stable_sort(list.begin(), list.end(), [](const LibraryItem &a, const LibraryItem &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    // A negative max is raised to zero and gives an empty list, as resize() must not get a
    // negative size.
    if (max < list.size())
        list.resize(std::max(max, 0));
    return list;
}

// With nothing to read ahead, the source is ready at the first call, so a caller repeating until
// true stops at once.
bool LibrarySource::prepare(qint64) const
{
    return true;
}

QStringList LibrarySource::contentTypes() const
{
    return {};
}

QPixmap LibrarySource::thumbnail(const QString &, int) const
{
    return {};
}

QList<AssetPreviewEntry> LibrarySource::previewEntries(const QString &) const
{
    return {};
}

QString LibrarySource::rawGeometryJson(const QString &) const
{
    return {};
}

bool LibrarySource::canEditFolders() const
{
    return false;
}

QColor LibrarySource::folderColour(const QString &) const
{
    return {};
}

bool LibrarySource::setFolderColour(const QString &, const QColor &)
{
    return false;
}

bool LibrarySource::createFolder(const QString &)
{
    return false;
}

bool LibrarySource::renameFolder(const QString &, const QString &)
{
    return false;
}

bool LibrarySource::deleteFolder(const QString &)
{
    return false;
}

bool LibrarySource::moveItem(const QString &, const QString &)
{
    return false;
}

bool LibrarySource::setItemColour(const QString &, const QColor &)
{
    return false;
}

bool LibrarySource::setItemTags(const QString &, const QStringList &)
{
    return false;
}

bool LibrarySource::canRenameItem(const QString &) const
{
    return false;
}

bool LibrarySource::canDuplicateItem(const QString &) const
{
    return false;
}

bool LibrarySource::canDeleteItem(const QString &) const
{
    return false;
}

bool LibrarySource::renameItem(const QString &, const QString &)
{
    return false;
}

QString LibrarySource::duplicateItem(const QString &)
{
    return {};
}

bool LibrarySource::deleteItem(const QString &)
{
    return false;
}

QString LibrarySource::itemFilePath(const QString &) const
{
    return {};
}

bool LibrarySource::canImport() const
{
    return false;
}

bool LibrarySource::importItem(const QString &, Document *)
{
    return false;
}

// items() covers one folder without its subfolders, so folders() has to name nested ones too for
// their items to appear here. The root is listed first and skipped in the loop, otherwise a source
// that includes "" among its folders would give the root items twice.
QList<LibraryItem> LibrarySource::allItems() const
{
    QList<LibraryItem> all = items(QString());
    for (const QString &folder : folders())
        if (!folder.isEmpty())
            all += items(folder);
    return all;
}

} // namespace VRO

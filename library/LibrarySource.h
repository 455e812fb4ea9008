#pragma once

#include "library/LibraryItem.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace VRO {

class Document;
struct AssetPreviewEntry;

// One place library items come from (the document, the user library, a
// catalogue, a folder of library files). Every optional operation answers
// "cannot" by default: false, empty or null, and emits nothing.
class LibrarySource : public QObject
{
    Q_OBJECT
public:
    explicit LibrarySource(QObject *parent = nullptr);
    ~LibrarySource() override;

    virtual QString sourceId() const = 0;
    virtual QString displayName() const = 0;
    virtual QIcon mountIcon() const;
    // Folder paths ("a/b"; "" is the root) and the items lying exactly in one.
    virtual QStringList folders() const = 0;
    virtual QList<LibraryItem> items(const QString &folder) const = 0;
    // The folder's first items by name, case folded; equal names keep
    // their listing order.
    virtual QList<LibraryItem> folderPreviewItems(const QString &folder, int max) const;
    virtual QStringList contentTypes() const;
    // Reads what the source lists for about `budgetNs`, going on from where
    // the last call stopped, so that a large one can be read a slice a turn;
    // true once it is ready to list at once.
    virtual bool prepare(qint64 budgetNs) const;
    virtual QPixmap thumbnail(const QString &itemId, int size) const;
    virtual QList<AssetPreviewEntry> previewEntries(const QString &itemId) const;
    // The stored geometry description (JSON text); empty when there is none.
    virtual QString rawGeometryJson(const QString &itemId) const;

    virtual bool canEditFolders() const;
    virtual QColor folderColour(const QString &folder) const;
    // An invalid colour clears the folder's colour.
    virtual bool setFolderColour(const QString &folder, const QColor &colour);
    virtual bool createFolder(const QString &path);
    virtual bool renameFolder(const QString &from, const QString &to);
    virtual bool deleteFolder(const QString &path);
    virtual bool moveItem(const QString &itemId, const QString &folder);
    // An invalid colour clears the item's colour.
    virtual bool setItemColour(const QString &itemId, const QColor &colour);
    virtual bool setItemTags(const QString &itemId, const QStringList &tags);
    virtual bool canRenameItem(const QString &itemId) const;
    virtual bool canDuplicateItem(const QString &itemId) const;
    virtual bool canDeleteItem(const QString &itemId) const;
    virtual bool renameItem(const QString &itemId, const QString &name);
    // The id of the new copy; empty when nothing was copied.
    virtual QString duplicateItem(const QString &itemId);
    virtual bool deleteItem(const QString &itemId);
    // The local file that holds the item; empty when there is none.
    virtual QString itemFilePath(const QString &itemId) const;
    virtual bool canImport() const;
    // Brings the item into the document; whether that worked.
    virtual bool importItem(const QString &itemId, Document *document);

    // Every item of every folder, root first.
    QList<LibraryItem> allItems() const;

signals:
    // The folders or the listed items changed: list again.
    void structureChanged();
    // One item's colour or tags changed.
    void itemChanged(const QString &itemId);
};

} // namespace VRO

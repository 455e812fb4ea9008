#pragma once

#include "library/LibraryItem.h"
#include "widgets/theme/ThemedDialog.h"

#include <QList>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace VRO {

class LibrarySource;

// Picks one item out of the given sources; the sources must outlive the
// dialog. Accepted only once a tile was chosen.
class LibraryPickerDialog : public ThemedDialog
{
    Q_OBJECT
public:
    struct Entry
    {
        LibrarySource *source = nullptr;
        LibraryItem item;
    };

    // `contentType`: empty accepts everything, "asset" everything but
    // textures, any other value that type alone.
    LibraryPickerDialog(const QList<LibrarySource *> &sources, const QString &contentType, const QString &title,
                        QWidget *parent);

    void setExcludedItemId(const QString &itemId);
    QString selectedItemId() const { return chosenItem; }
    QString selectedSourceId() const { return chosenSource; }
    QLineEdit *searchField() const { return search; }
    QListWidget *grid() const { return list; }
    const QList<Entry> &entries() const { return candidates; }

public slots:
    void populate();
    void onActivated(QListWidgetItem *item);
    void onAccept();

private:
    void rebuildEntries();
    bool accepts(const LibraryItem &item) const;

    QList<LibrarySource *> sources;
    QString acceptedType;
    QString excludedId;
    QString chosenSource;
    QString chosenItem;
    QLineEdit *search = nullptr;
    QListWidget *list = nullptr;
    QList<Entry> candidates;
};

} // namespace VRO

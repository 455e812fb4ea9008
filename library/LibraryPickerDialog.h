#pragma once

#include "library/LibraryItem.h"
#include "widgets/theme/ThemedDialog.h"

#include <QHash>
#include <QList>
#include <QPixmap>

class QHBoxLayout;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;

namespace VRO {

class LibrarySource;
class LibraryTypeFilter;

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
        QPixmap thumbnail;
        bool thumbnailRequested = false;
    };
    static constexpr int k_thumbPx = 76;
    static constexpr int k_thumbBatch = 8;

    // `contentType`: empty accepts everything, "asset" everything but
    // textures, any other value that type alone.
    LibraryPickerDialog(const QList<LibrarySource *> &sources, const QString &contentType, const QString &title,
                        QWidget *parent);

    void setExcludedItemId(const QString &itemId);
    // Pills of the candidates' types left of the grid; a non-empty type is
    // checked alone, with a pill even when no candidate has it.
    void enableTypeFilter(const QString &contentType);
    LibraryTypeFilter *typeFilter() const { return types; }
    QString selectedItemId() const { return chosenItem; }
    QString selectedSourceId() const { return chosenSource; }
    QLineEdit *searchField() const { return search; }
    QListWidget *grid() const { return list; }
    const QList<Entry> &entries() const { return candidates; }

public slots:
    void populate();
    void onActivated(QListWidgetItem *item);
    void onAccept();
    void loadThumbnailBatch();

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
    QHBoxLayout *body = nullptr;
    LibraryTypeFilter *types = nullptr;
    QTimer *thumbTimer = nullptr;
    int thumbCursor = 0;
    QList<Entry> candidates;
    // Candidate position to its tile, for the tiles shown now.
    QHash<int, QListWidgetItem *> tiles;
};

} // namespace VRO

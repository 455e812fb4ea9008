#pragma once

#include "widgets/theme/SearchPopup.h"

#include <QHash>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimer>

class QLabel;
class QPainter;
class QStyleOptionViewItem;
class QModelIndex;
class QListWidgetItem;

namespace VRO {

class LibrarySource;
struct LibraryItem;

// What the twin library pickers share: the frameless popup, its search
// field and ranked list, keyboard handling, activation and the thumbnails
// that fill in while the popup stays responsive. A subclass says which
// items it takes and how it reports the choice.
class PickerPopupBase : public SearchPopup
{
    Q_OBJECT

public:
    static constexpr int kEntryRole = Qt::UserRole + 100;
    static constexpr int kFolderRole = Qt::UserRole + 101;
    static constexpr int kThumbnailSize = 32;
    static constexpr int kThumbnailsPerBatch = 8;

    // The fields every picker entry has.
    struct BaseEntry
    {
        QString sourceId;
        QString itemId;
        QString displayName;
        QString folder;
        QPixmap thumb;
        bool thumbLoaded = false;
    };

    struct Scored
    {
        int score = 0;
        int entryIndex = 0;
    };

    // The entry fields a library item gives; no thumbnail yet.
    static BaseEntry entryFor(const LibraryItem &item);

    // Collects the sources' entries, resets the search, ranks, sizes and
    // places the popup over the anchor (or its parent) and shows it.
    void openWith(const QList<LibrarySource *> &sources, QWidget *anchor);

    // -1 when some word is in neither the name nor the folder.
    static int wordMatchScore(const QList<QString> &words, const QString &name, const QString &folder);
    static bool containsExactWord(const QString &text, const QString &word);
    // What ranking reads of the entries, made once per opening so that a
    // keystroke neither lower-cases nor collates names again.
    struct RankIndex
    {
        QList<QString> names;
        QList<QString> lowerNames;
        QList<QString> lowerFolders;
        // Each entry's place among the names in locale-aware order.
        QList<int> nameOrder;
    };
    // `byName` false: the entries' own order stands where scores tie.
    static RankIndex rankIndexFor(const QList<BaseEntry> &entries, bool byName = true);

    // The ranked entry indexes for a query, best first.
    static QList<Scored> rank(const QList<BaseEntry> &entries, const QString &query);
    static QList<Scored> rank(const RankIndex &index, const QString &query);

    // Paints a row's selection fill, thumbnail and folder and leaves the
    // name's pen set; the width left for the name, which starts 48 px from
    // the row's left.
    static int paintRowFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

    // Where the library browser opens for this picker: the source and folder
    // of the current row, else of the first row; empty when none is listed.
    struct Place
    {
        QString sourceId;
        QString folder;
    };
    Place browsePlace();

    void refilter();
    void loadThumbnailBatch();
    void activateRow(int row) override;
    void moveSelection(int delta) override;

    QLabel *titleLabel = nullptr;
    QLabel *browseLink = nullptr;
    QTimer thumbnailTimer;
    int nextThumbnail = 0;
    QHash<int, QListWidgetItem *> rowItems;
    QHash<QString, LibrarySource *> sourcesById;

signals:
    void browseInLibraryRequested();

protected:
    PickerPopupBase(const QString &title, const QString &placeholder, QWidget *parent);

    // The common part of every entry, in collection order.
    virtual int entryCount() const = 0;
    virtual BaseEntry &baseEntry(int index) = 0;
    virtual void clearEntries() = 0;
    // Whether the picker lists the source's items at all: those it can import.
    virtual bool takesFrom(const LibrarySource &source) const;
    // Appends an entry for the item when the picker offers it.
    virtual void collect(LibrarySource &source, const LibraryItem &item) = 0;
    virtual void emitChoice(int entryIndex) = 0;
    // Puts the collected entries in the order an empty search lists them;
    // false leaves them to be listed by name.
    virtual bool arrangeEntries() { return false; }

    void hideEvent(QHideEvent *event) override;
    void onThemeChanged() override;

private:
    QList<BaseEntry> baseEntries();
    // The popup's width for the rows of these entries, a scroll bar besides
    // when they scroll.
    void fitRowsInWidth(const QList<BaseEntry> &entries, QWidget *anchor, bool scrolls);

    RankIndex rankIndex;
};

// A picker over entries of its own type: the list and the three accessors
// the base reaches it through.
template <typename EntryT>
class PickerPopupOf : public PickerPopupBase
{
public:
    using Entry = EntryT;

    const QList<Entry> &entries() const { return m_entries; }

protected:
    using PickerPopupBase::PickerPopupBase;

    int entryCount() const override { return int(m_entries.size()); }
    BaseEntry &baseEntry(int index) override { return m_entries[index]; }
    void clearEntries() override { m_entries.clear(); }

    QList<Entry> m_entries;
};

} // namespace VRO

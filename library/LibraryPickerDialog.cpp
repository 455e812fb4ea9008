/*
 * Shows the items of several library sources as tiles in a modal dialog and keeps the ids of the
 * one picked. Data runs in three stages: rebuildEntries asks the sources and sorts the candidates,
 * populate makes tiles for those that pass the search and the type filter, and loadThumbnailBatch
 * adds pictures from a timer. The tile map and the thumbnail cursor both hold positions in the
 * candidate list, so a rebuild must be followed by populate.
 */
#include "library/LibraryPickerDialog.h"

#include "library/LibraryContentRegistry.h"
#include "library/LibraryItemDelegate.h"
#include "library/LibraryQuery.h"
#include "library/LibraryRoles.h"
#include "library/LibrarySource.h"
#include "library/LibraryTypeFilter.h"
#include "widgets/theme/PlainToolTip.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/UiTheme.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// The place indexes a table of pointers to palette members, and the one it finds is applied to the
// current palette. The index is not checked, so it must lie within the table.
QColor placeColour(int place)
{
    return ThemeManager::instance().palette().*UiTheme::k_roles[std::size_t(place)];
}

} // namespace

// The widgets and the timer are made before the first fill, because rebuildEntries stops the timer
// and populate reads the search field and writes to the list.
LibraryPickerDialog::LibraryPickerDialog(const QList<LibrarySource *> &sourceList, const QString &contentType,
                                         const QString &title, QWidget *parent)
    : ThemedDialog(parent)
    , sources(sourceList)
    , acceptedType(contentType)
{
    setWindowTitle(title);
    setModal(true);
    resize(520, 380);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    search = new QLineEdit(this);
    search->setPlaceholderText(tr("Search\u2026"));
    search->setClearButtonEnabled(true);
    connect(search, &QLineEdit::textChanged, this, &LibraryPickerDialog::populate);
    layout->addWidget(search);
    body = new QHBoxLayout();
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(6);
    list = new QListWidget(this);
    list->setViewMode(QListView::IconMode);
    list->setGridSize(QSize(104, 122));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    list->setUniformItemSizes(true);
    list->setWordWrap(true);
    list->setMouseTracking(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *delegate = new LibraryItemDelegate(list);
    delegate->setThumbPx(k_thumbPx);
    list->setItemDelegate(delegate);
    // The colours are put into the style text once, at construction.
    list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: 1px solid %2; outline: none; }")
                            .arg(UiTheme::rgba(placeColour(0)), UiTheme::rgba(placeColour(2))));
    thumbTimer = new QTimer(this);
    // A zero interval fires whenever the event loop has nothing else pending, so pictures load
    // between input events and the dialog stays responsive.
    thumbTimer->setInterval(0);
    connect(thumbTimer, &QTimer::timeout, this, &LibraryPickerDialog::loadThumbnailBatch);
    // Activation covers the Enter key, but whether a double click activates depends on the
    // platform style, so the double click is connected as well.
    connect(list, &QListWidget::itemActivated, this, &LibraryPickerDialog::onActivated);
    connect(list, &QListWidget::itemDoubleClicked, this, &LibraryPickerDialog::onActivated);
    body->addWidget(list, 1);
    layout->addLayout(body, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Goes through onAccept rather than straight to accept, so that the current tile is recorded
    // first.
    connect(buttons, &QDialogButtonBox::accepted, this, &LibraryPickerDialog::onAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    rebuildEntries();
    populate();
    search->setFocus(Qt::OtherFocusReason);
}

// Matches by item id in whatever source it occurs; an empty id lifts the exclusion. The type
// filter's list is not rebuilt here, so set the exclusion before enabling the filter.
void LibraryPickerDialog::setExcludedItemId(const QString &itemId)
{
    excludedId = itemId;
    rebuildEntries();
    populate();
}

// The exclusion is tested first and holds for every accepted type. An empty type lets the rest
// through, "asset" lets through everything but "texture", and another value must match exactly.
bool LibraryPickerDialog::accepts(const LibraryItem &item) const
{
    if (!excludedId.isEmpty() && item.id == excludedId)
        return false;
    if (acceptedType.isEmpty())
        return true;
    if (acceptedType == QLatin1String("asset"))
        return item.contentType != QLatin1String("texture");
    return item.contentType == acceptedType;
}

// May be called again: the filter widget is made once, and later calls just refresh its types.
void LibraryPickerDialog::enableTypeFilter(const QString &contentType)
{
    if (!types) {
        types = new LibraryTypeFilter(this);
        types->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        body->insertWidget(0, types, 0);
        connect(types, &LibraryTypeFilter::changed, this, &LibraryPickerDialog::populate);
        resize(std::max(width(), 680), height());
    }
    // The set answers whether a type was seen, while the list keeps the order in which types first
    // appear among the name-sorted candidates.
    QStringList present;
    QSet<QString> seen;
    for (const Entry &entry : std::as_const(candidates))
        if (!seen.contains(entry.item.contentType)) {
            seen.insert(entry.item.contentType);
            present << entry.item.contentType;
        }
    // The requested type is listed even if no candidate has it, so that showOnly is not asked for
    // a type the filter lacks.
    if (!contentType.isEmpty() && !seen.contains(contentType))
        present << contentType;
    types->rebuild(present);
    // With a type given, the refill is left to the changed signal connected above.
    if (contentType.isEmpty())
        populate();
    else
        types->showOnly(contentType);
}

void LibraryPickerDialog::rebuildEntries()
{
    // Both refer to the old list; a cursor left standing would skip the first entries of the new
    // one.
    thumbTimer->stop();
    thumbCursor = 0;
    candidates.clear();
    for (LibrarySource *source : std::as_const(sources)) {
        if (!source)
            continue;
        QStringList folders = source->folders();
        // The unnamed folder is asked first and exactly once, whether or not the source lists it;
        // asking twice would double its items.
        folders.removeAll(QString());
        folders.prepend(QString());
        for (const QString &folder : std::as_const(folders))
            for (const LibraryItem &item : source->items(folder))
                if (accepts(item))
                    candidates.append({source, item});
    }
    // A stable sort keeps items whose names differ only in case in source and folder order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const Entry &a, const Entry &b) {
        return QString::compare(a.item.name, b.item.name, Qt::CaseInsensitive) < 0;
    });
}

void LibraryPickerDialog::populate()
{
    // Clearing the list deletes its items, so the map must be emptied too, or it would keep
    // dangling pointers for loadThumbnailBatch.
    list->clear();
    tiles.clear();
    const LibraryQuery query = LibraryQuery::parse(search->text().trimmed());
    const bool searching = !query.terms.isEmpty();
    const LibraryContentRegistry &registry = LibraryContentRegistry::instance();
    bool wanted = false;
    // Tiles are made off the view, then handed over at once: one layout
    // per keystroke, not one per tile.
    list->setUpdatesEnabled(false);
    for (int at = 0; at < candidates.size(); ++at) {
        const Entry &entry = candidates.at(at);
        const LibraryItem &item = entry.item;
        if (types && !types->passes(item))
            continue;
        if (searching) {
            // A type without a descriptor is still searched, with an empty label.
            const ContentTypeDescriptor *type = registry.descriptor(item.contentType);
            if (!query.matches(item, type ? type->label : QString()))
                continue;
        }
        auto *tile = new QListWidgetItem(item.name);
        tile->setToolTip(plainToolTip(item.name));
        tile->setData(LibraryRoles::ItemIdRole, item.id);
        tile->setData(LibraryRoles::SourceIdRole, item.sourceId);
        tile->setData(LibraryRoles::ContentTypeRole, item.contentType);
        // The item's own colour comes first, then the default of its type.
        tile->setData(LibraryRoles::TypeColourRole, item.colour.isValid() ? item.colour : registry.defaultColour(item.contentType));
        tile->setData(LibraryRoles::TypeGlyphRole, registry.glyph(item.contentType));
        // Pictures already fetched are reused, so typing does not ask the sources again. A fetched
        // but null picture also sets the flag; the timer then finds nothing to request for it and
        // moves on.
        if (entry.thumbnailRequested && !entry.thumbnail.isNull())
            tile->setData(Qt::DecorationRole, entry.thumbnail);
        else
            wanted = true;
        list->addItem(tile);
        // The key is the candidate position, not the row. If candidates 1 and 3 pass, they stand
        // in rows 0 and 1 but are filed under 1 and 3.
        tiles.insert(at, tile);
    }
    list->setUpdatesEnabled(true);
    // Makes the first match current, so that OK takes it without a click.
    if (list->count() > 0)
        list->setCurrentRow(0);
    if (wanted && !thumbTimer->isActive())
        thumbTimer->start();
}

// Requests at most k_thumbBatch pictures per tick, and entries already requested do not count.
// Twice the batch plus one takes three ticks. Entries hidden by the filter are loaded as well.
void LibraryPickerDialog::loadThumbnailBatch()
{
    int requests = 0;
    while (thumbCursor < candidates.size()) {
        Entry &entry = candidates[thumbCursor];
        if (!entry.thumbnailRequested) {
            // Returns without moving the cursor, so the next tick resumes at this entry.
            if (requests == k_thumbBatch)
                return;
            entry.thumbnail = entry.source ? entry.source->thumbnail(entry.item.id, k_thumbPx) : QPixmap();
            // Set even when the picture is null, so that an item without one is not asked for
            // again.
            entry.thumbnailRequested = true;
            ++requests;
            // Null when the entry is filtered out; its picture stays in the entry for the next
            // populate.
            QListWidgetItem *tile = tiles.value(thumbCursor);
            if (!entry.thumbnail.isNull() && tile && !tile->data(Qt::DecorationRole).isValid())
                tile->setData(Qt::DecorationRole, entry.thumbnail);
        }
        ++thumbCursor;
    }
    // Without this the zero-interval timer would go on firing with nothing to do.
    thumbTimer->stop();
}

// The ids are stored before accept closes the dialog. A null item, as onAccept passes when the
// list is empty, leaves the dialog open.
void LibraryPickerDialog::onActivated(QListWidgetItem *item)
{
    if (!item)
        return;
    chosenSource = item->data(LibraryRoles::SourceIdRole).toString();
    chosenItem = item->data(LibraryRoles::ItemIdRole).toString();
    accept();
}

void LibraryPickerDialog::onAccept()
{
    onActivated(list->currentItem());
}

} // namespace VRO

// The Library panel's grid: the current folder's subfolders and items, the
// search in three scopes, the pills and use toggles, the sort orders and the
// thumbnails filled in batches.
#include "app/panels/LibraryPanel.h"

#include "app/panels/LibraryPanelWidgets.h"
#include "library/CloudCatalogSource.h"
#include "library/LibraryContentRegistry.h"
#include "library/LibraryItemDelegate.h"
#include "library/LibraryQuery.h"
#include "library/LibrarySource.h"
#include "library/LibraryTypeFilter.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/TitleBlockLayout.h"
#include "storage/DocumentAssetStore.h"
#include "widgets/theme/PlainToolTip.h"

#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace VRO {

namespace {

constexpr int kBatch = 20;

// Equal texts, told cheaply: the items of one source share their source id,
// and comparing views skips the ordering work of QString's own equality.
bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || QStringView(a) == QStringView(b));
}

// The few content types of a listing, looked up once each: a registry
// lookup, or asking the pills, per item is a noticeable part of a keystroke.
class TypeMemo
{
public:
    struct Seen
    {
        QString type;
        const ContentTypeDescriptor *descriptor;
        bool passesTypes;
    };
    explicit TypeMemo(const LibraryTypeFilter *pills = nullptr)
        : pills(pills)
    {
    }
    const Seen &find(const LibraryItem &item)
    {
        for (const Seen &each : seen)
            if (sameText(each.type, item.contentType))
                return each;
        seen.push_back({item.contentType, LibraryContentRegistry::instance().descriptor(item.contentType),
                        !pills || pills->passes(item)});
        return seen.back();
    }

private:
    const LibraryTypeFilter *pills;
    std::vector<Seen> seen;
};

QString searchText(const QLineEdit *search)
{
    return search ? search->text().trimmed() : QString();
}

// Every list of a source's items, its top level first and then its folders
// in their order.
template<typename Visit>
void forEachListOf(const LibrarySource *source, Visit &&visit)
{
    visit(source->items(QString()));
    for (const QString &folder : source->folders())
        if (!folder.isEmpty())
            visit(source->items(folder));
}

// The items of one grid ordered by a sort mode: case-folded names, the
// first eight code units packed in order so that most comparisons need no
// string compare; a shorter name pads with zeros and so still comes before
// its extensions. All folded names share one buffer, and ASCII ones are
// folded by hand: a folded string per item would dominate a sort of
// thousands of names.
template<typename ItemAt>
std::vector<qsizetype> sortedOrder(qsizetype count, ItemAt &&itemAt, int mode)
{
    struct Keyed
    {
        quint64 head;
        quint64 next;
        size_t at;
        qsizetype length;
        qsizetype index;
    };
    std::u16string folded;
    std::vector<Keyed> keys;
    keys.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QString &name = itemAt(i).name;
        Keyed key{0, 0, folded.size(), 0, i};
        const auto *units = reinterpret_cast<const char16_t *>(name.constData());
        if (std::all_of(units, units + name.size(), [](char16_t c) { return c < 0x80; })) {
            for (qsizetype c = 0; c < name.size(); ++c)
                folded.push_back(units[c] >= u'A' && units[c] <= u'Z' ? char16_t(units[c] + (u'a' - u'A')) : units[c]);
        } else {
            const QString wide = name.toCaseFolded();
            folded.append(reinterpret_cast<const char16_t *>(wide.constData()), std::size_t(wide.size()));
        }
        key.length = qsizetype(folded.size() - key.at);
        for (qsizetype c = 0; c < 8; ++c) {
            const quint64 unit = c < key.length ? folded[key.at + std::size_t(c)] : 0;
            quint64 &word = c < 4 ? key.head : key.next;
            word = (word << 16) | unit;
        }
        keys.push_back(key);
    }
    const auto text = [&folded](const Keyed &k) { return QStringView(folded.data() + k.at, k.length); };
    const auto byName = [&text](const Keyed &a, const Keyed &b) {
        if (a.head != b.head)
            return a.head < b.head;
        if (a.next != b.next)
            return a.next < b.next;
        return text(a).compare(text(b)) < 0;
    };
    const auto byNumber = [&](auto field) {
        return [&itemAt, field, byName](const Keyed &a, const Keyed &b) {
            const std::uint32_t x = itemAt(a.index).*field;
            const std::uint32_t y = itemAt(b.index).*field;
            return x != y ? x > y : byName(a, b);
        };
    };
    if (mode == 1)
        std::stable_sort(keys.begin(), keys.end(), byNumber(&LibraryItem::modified));
    else if (mode == 2)
        std::stable_sort(keys.begin(), keys.end(), byNumber(&LibraryItem::quantity));
    else
        std::stable_sort(keys.begin(), keys.end(), byName);
    std::vector<qsizetype> order;
    order.reserve(keys.size());
    for (const Keyed &key : keys)
        order.push_back(key.index);
    return order;
}

} // namespace

// What one population lists: the sources' own lists, held so that the kept
// items are read where they are instead of copied on every keystroke, and
// each kept item's content type as the filter looked it up.
struct GridListing
{
    struct Kept
    {
        const LibraryItem *item;
        const ContentTypeDescriptor *type;
        const QList<LibraryItem> *listing;
        qsizetype at;
    };
    std::vector<QList<LibraryItem>> held;
    std::vector<Kept> kept;
};

QList<LibraryItem> LibraryPanel::allItemsOf(const LibrarySource *source) const
{
    QList<LibraryItem> all;
    if (source)
        forEachListOf(source, [&all](QList<LibraryItem> items) { all += std::move(items); });
    return all;
}

bool LibraryPanel::passesPills(const LibraryItem &item) const
{
    if (ui.types && !ui.types->passes(item))
        return false;
    return passesUse(item.quantity);
}

bool LibraryPanel::passesUse(std::uint32_t quantity) const
{
    const bool inUse = ui.inUse && ui.inUse->isChecked();
    const bool unused = ui.unused && ui.unused->isChecked();
    // Both on ask for placed and unplaced alike, not for neither.
    if (inUse == unused)
        return true;
    return inUse ? quantity != 0 : quantity == 0;
}

void LibraryPanel::rebuildTypePills()
{
    if (!ui.types)
        return;
    QStringList present{QStringLiteral("2d-object"), QStringLiteral("texture")};
    for (const std::shared_ptr<LibrarySource> &source : sources)
        for (const QString &type : source->contentTypes())
            if (!present.contains(type))
                present << type;
    ui.types->rebuild(present);
}

// The items the search, the scope and the pills let through, unsorted.
void LibraryPanel::listItems(GridListing &listing) const
{
    LibrarySource *source = currentSource();
    if (!source)
        return;
    const QString text = searchText(ui.search);
    const LibraryQuery query = LibraryQuery::parse(text);
    const int where = ui.scope ? ui.scope->currentData().toInt() : 1;
    const auto hold = [&listing](QList<LibraryItem> items) {
        if (!items.isEmpty())
            listing.held.push_back(std::move(items));
    };
    if (text.isEmpty() || where == 0)
        hold(source->items(currentFolder()));
    else if (where == 1)
        forEachListOf(source, hold);
    else if (where == 2)
        for (const std::shared_ptr<LibrarySource> &each : sources)
            forEachListOf(each.get(), hold);
    std::size_t total = 0;
    for (const QList<LibraryItem> &items : listing.held)
        total += std::size_t(items.size());
    listing.kept.reserve(total);
    // The type pills judge an item by its content type alone.
    TypeMemo typesSeen(ui.types);
    for (const QList<LibraryItem> &items : listing.held) {
        for (qsizetype at = 0; at < items.size(); ++at) {
            const LibraryItem &item = items.at(at);
            const TypeMemo::Seen &type = typesSeen.find(item);
            if (!type.passesTypes || !passesUse(item.quantity))
                continue;
            if (query.matches(item, type.descriptor ? type.descriptor->label : QString()))
                listing.kept.push_back({&item, type.descriptor, &items, at});
        }
    }
}

// Stable sort of the grid's orders: 0 name, 1 last modified, 2 quantity.
void LibraryPanel::sortItems(QList<LibraryItem> &items, int mode)
{
    const std::vector<qsizetype> order =
        sortedOrder(items.size(), [&items](qsizetype i) -> const LibraryItem & { return items.at(i); }, mode);
    QList<LibraryItem> sorted;
    sorted.reserve(items.size());
    for (qsizetype at : order)
        sorted.append(std::move(items[at]));
    items = std::move(sorted);
}

namespace {

// What the tiles of one source and content type show alike, made once per
// population instead of copied into every tile.
struct TileLook
{
    TileLook(const ContentTypeDescriptor *type, QString sourceName)
        : sourceName(std::move(sourceName)), typed(type != nullptr)
    {
        if (type) {
            typeLabel = type->label;
            typeColour = type->defaultColour;
            glyph = type->glyph;
        }
    }
    QString sourceName;
    QString typeLabel;
    QColor typeColour;
    QIcon glyph;
    bool typed;
};

// An asset tile answers its roles from the item it shows and writes its
// tooltip when that is first asked for: storing a value per role, and
// formatting local times, for thousands of tiles per keystroke would cost
// more than the rest of the population. The item is read where its
// source's list holds it, which the tile shares, rather than copied.
class AssetTile : public QListWidgetItem
{
public:
    // Told apart from folder and request tiles without asking for roles.
    static constexpr int k_type = QListWidgetItem::UserType + 1;

    AssetTile(QList<LibraryItem> listing, qsizetype at, std::shared_ptr<const TileLook> look)
        : QListWidgetItem(nullptr, k_type), listing(std::move(listing)), at(at), look(std::move(look))
    {
    }
    QVariant data(int role) const override
    {
        const LibraryItem &item = shown();
        switch (role) {
        case LibraryRoles::ItemIdRole:
            return item.id;
        case LibraryRoles::SourceIdRole:
            return item.sourceId;
        case LibraryRoles::ContentTypeRole:
            return item.contentType;
        case LibraryRoles::FolderPathRole:
            return item.folder;
        case LibraryRoles::TypeColourRole:
            return item.colour.isValid() ? item.colour : look->typeColour;
        case LibraryRoles::TypeGlyphRole:
            return look->glyph;
        case LibraryRoles::TagsRole:
            return item.tags;
        case LibraryRoles::QuantityRole:
            return item.quantity;
        case Qt::ToolTipRole:
            return plainToolTip(toolTipText());
        case Qt::DisplayRole:
        case Qt::EditRole: {
            // The caption is the item's name until someone sets a text: a
            // stored role per tile would cost an allocation each.
            const QVariant own = QListWidgetItem::data(role);
            return own.isValid() ? own : QVariant(item.name);
        }
        default:
            return QListWidgetItem::data(role);
        }
    }

private:
    const LibraryItem &shown() const { return listing.at(at); }
    QString toolTipText() const
    {
        const LibraryItem &item = shown();
        QString tip = item.name
            + QStringLiteral("\nType: %1    Source: %2").arg(look->typed ? look->typeLabel : item.contentType,
                                                               look->sourceName);
        if (!item.folder.isEmpty())
            tip += QStringLiteral("\nFolder: %1").arg(item.folder);
        if (!item.tags.isEmpty())
            tip += QStringLiteral("\nTags: ") + item.tags.join(QStringLiteral(", "));
        tip += QStringLiteral("\nIn document: %1").arg(item.quantity);
        if (item.modified != 0)
            tip += QStringLiteral("\nModified: %1")
                       .arg(QDateTime::fromSecsSinceEpoch(item.modified).toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        return tip;
    }

    QList<LibraryItem> listing;
    qsizetype at;
    std::shared_ptr<const TileLook> look;
};

} // namespace

void LibraryPanel::populateGrid()
{
    if (!ui.grid)
        return;
    thumbTimer->stop();
    ui.grid->forgetTiles();
    hover.forgetTile();
    lastActivated = nullptr;
    pendingThumbs.clear();
    ui.grid->clear();
    const QString collection = LibraryCollections::shownBy(ui.tree ? ui.tree->currentItem() : nullptr);
    if (!collection.isEmpty()) {
        populateCollectionGrid(collection);
        return;
    }
    LibrarySource *source = currentSource();
    if (!source) {
        updateCountLabel();
        return;
    }
    const QString folder = currentFolder();
    const QString text = searchText(ui.search);
    const int thumb = ui.delegate ? ui.delegate->thumbPx() : 76;
    // Many tiles go in at once: one layout pass at the end, not one each.
    ui.grid->setUpdatesEnabled(false);
    if (text.isEmpty())
        addFolderTiles(source, folder, thumb);
    GridListing listing;
    listItems(listing);
    const std::vector<qsizetype> order = sortedOrder(
        qsizetype(listing.kept.size()),
        [&listing](qsizetype i) -> const LibraryItem & { return *listing.kept[std::size_t(i)].item; }, sortMode);
    const QString currentId = source->sourceId();
    const CloudCatalogSource *catalogue = text.isEmpty() ? nullptr : catalogueSource();
    bool offerRequest = catalogue && ((ui.scope && ui.scope->currentData().toInt() == 2) || source == catalogue);
    if (offerRequest) {
        const QString catalogueId = catalogue->sourceId();
        offerRequest = std::count_if(listing.kept.cbegin(), listing.kept.cend(), [&catalogueId](const auto &kept) {
                           return kept.item->sourceId == catalogueId;
                       }) <= 4;
    }
    {
        // One notice for all rows instead of one per row: the grid was
        // emptied, so nothing selected or current is there to adjust, and
        // the view reads the model afresh below.
        const QSignalBlocker quiet(ui.grid->model());
        // A source is looked up, and its name asked, once per id (of the
        // first few ids): a sort by name interleaves the sources' items.
        struct Owner
        {
            QString id;
            const LibrarySource *source;
            QString name;
            std::vector<std::pair<const ContentTypeDescriptor *, std::shared_ptr<const TileLook>>> looks;
        };
        constexpr std::size_t kOwnersKept = 16;
        std::vector<Owner> owners;
        owners.reserve(kOwnersKept);
        Owner spare;
        Owner *last = nullptr;
        for (qsizetype at : order) {
            const GridListing::Kept &kept = listing.kept[std::size_t(at)];
            const QString &ownerId = kept.item->sourceId;
            if (!last || !sameText(last->id, ownerId)) {
                const auto known = std::find_if(owners.begin(), owners.end(),
                                                [&ownerId](const Owner &o) { return sameText(o.id, ownerId); });
                if (known != owners.end()) {
                    last = &*known;
                } else {
                    const LibrarySource *found = sameText(ownerId, currentId) ? source : sourceById(ownerId);
                    Owner made{ownerId, found, found ? found->displayName() : QString(), {}};
                    if (owners.size() < kOwnersKept) {
                        owners.push_back(std::move(made));
                        last = &owners.back();
                    } else {
                        spare = std::move(made);
                        last = &spare;
                    }
                }
            }
            if (!last->source)
                continue;
            auto look = std::find_if(last->looks.begin(), last->looks.end(),
                                     [&kept](const auto &each) { return each.first == kept.type; });
            if (look == last->looks.end())
                look = last->looks.insert(look, {kept.type, std::make_shared<const TileLook>(kept.type, last->name)});
            auto *tile = new AssetTile(*kept.listing, kept.at, look->second);
            pendingThumbs.emplace_back(tile, ui.grid->count());
            ui.grid->addItem(tile);
        }
    }
    if (offerRequest)
        addRequestAssetTile(text);
    ui.grid->reset();
    ui.grid->setUpdatesEnabled(true);
    updateCountLabel();
    if (!thumbTimer->isActive())
        thumbTimer->start();
}

void LibraryPanel::addFolderTiles(LibrarySource *source, const QString &folder, int thumb)
{
    for (const QString &path : immediateSubfolders(source, folder)) {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        const QString name = slash < 0 ? path : path.mid(slash + 1);
        auto *tile = new QListWidgetItem(name, ui.grid);
        const QColor colour = source->folderColour(path);
        if (colour.isValid())
            tile->setData(LibraryRoles::FolderColourRole, colour);
        QVariantList previews;
        for (const LibraryItem &item : source->folderPreviewItems(path, 3)) {
            const QPixmap picture = resolveThumbnail(source, item.sourceId, item.id, thumb);
            if (!picture.isNull())
                previews << picture;
        }
        if (!previews.isEmpty())
            tile->setData(LibraryRoles::FolderPreviewsRole, previews);
        tile->setData(LibraryRoles::IsFolderRole, true);
        tile->setData(LibraryRoles::SourceIdRole, source->sourceId());
        tile->setData(LibraryRoles::FolderPathRole, path);
        tile->setToolTip(plainToolTip(name));
    }
}


QListWidgetItem *LibraryPanel::addAssetTile(const LibraryItem &item, const LibrarySource *source)
{
    return addAssetTile(item, source, LibraryContentRegistry::instance().descriptor(item.contentType));
}

QListWidgetItem *LibraryPanel::addAssetTile(const LibraryItem &item, const LibrarySource *source,
                                            const ContentTypeDescriptor *type)
{
    auto *tile = new AssetTile(QList<LibraryItem>{item}, 0,
                               std::make_shared<const TileLook>(type, source ? source->displayName() : QString()));
    pendingThumbs.emplace_back(tile, ui.grid->count());
    ui.grid->addItem(tile);
    return tile;
}

void LibraryPanel::updateCountLabel()
{
    if (!ui.count || !ui.grid)
        return;
    int items = 0;
    int selected = 0;
    // Asking each tile is a lookup in the selection: a fresh grid has none.
    const bool anySelected = ui.grid->selectionModel() && ui.grid->selectionModel()->hasSelection();
    for (int i = 0; i < ui.grid->count(); ++i) {
        const QListWidgetItem *tile = ui.grid->item(i);
        if (tile->type() != AssetTile::k_type && (tile->data(LibraryRoles::IsFolderRole).toBool() || tile->data(LibraryRoles::RequestTileRole).toBool()))
            continue;
        ++items;
        selected += anySelected && tile->isSelected() ? 1 : 0;
    }
    ui.count->setText(selected > 0 ? tr("%1 items (%2 selected)").arg(items).arg(selected) : tr("%1 items").arg(items));
}

QSet<QString> LibraryPanel::documentItemIds() const
{
    QSet<QString> ids;
    if (Document *doc = document())
        for (const auto &object : doc->objects())
            if (object->typeName() == QLatin1String("Asset") || qobject_cast<const TitleBlockLayout *>(object.get()))
                ids.insert(object->id().toString());
    if (assets)
        for (const AssetMetadata &metadata : assets->allAssets())
            ids.insert(metadata.id);
    return ids;
}

QPixmap LibraryPanel::resolveThumbnail(LibrarySource *source, const QString &sourceId, const QString &itemId,
                                       int size) const
{
    if (!source)
        return {};
    const QString key =
        QStringLiteral("vro-lib|%1|%2|%3|%4").arg(pacing.generation()).arg(sourceId, itemId).arg(size);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const QPixmap made = source->thumbnail(itemId, size);
    if (!made.isNull())
        QPixmapCache::insert(key, made);
    return made;
}

void LibraryPanel::scheduleThumbnailResolve()
{
    if (thumbTimer && !thumbTimer->isActive())
        thumbTimer->start();
}

void LibraryPanel::resolveNextThumbnailBatch()
{
    if (!ui.grid || !ui.delegate)
        return;
    const int size = ui.delegate->thumbPx();
    const int middle = (ui.grid->viewport()->height() - 1) / 2;
    struct Candidate
    {
        QListWidgetItem *tile;
        int distance;
    };
    // The cells are uniform: a tile's row follows from its place, so the
    // distances need no layout query per tile.
    if (pendingThumbs.empty() || ui.grid->count() == 0)
        return;
    const QRect first = ui.grid->visualItemRect(ui.grid->item(0));
    const QSize cell = ui.grid->gridSize().isValid() ? ui.grid->gridSize() : first.size();
    const int columns = ui.grid->viewMode() == QListView::IconMode && ui.grid->isWrapping()
                            ? std::max(1, ui.grid->viewport()->width() / std::max(1, cell.width()))
                            : 1;
    std::vector<Candidate> candidates;
    candidates.reserve(pendingThumbs.size());
    for (const auto &[tile, place] : pendingThumbs) {
        const int top = first.top() + (place / columns) * std::max(1, cell.height());
        const int bottom = top + first.height() - 1;
        candidates.push_back({tile, std::abs((top + bottom) / 2 - middle)});
    }
    if (candidates.empty())
        return;
    const std::size_t take = std::min<std::size_t>(kBatch, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + std::ptrdiff_t(take), candidates.end(),
                      [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    for (std::size_t i = 0; i < take; ++i) {
        QListWidgetItem *tile = candidates[i].tile;
        const QString sourceId = tile->data(LibraryRoles::SourceIdRole).toString();
        const QPixmap picture =
            resolveThumbnail(sourceById(sourceId), sourceId, tile->data(LibraryRoles::ItemIdRole).toString(), size);
        // A tile without a picture is asked once per population, so the
        // batches reach the tiles further out and then stop.
        if (!picture.isNull())
            tile->setData(Qt::DecorationRole, picture);
    }
    QSet<QListWidgetItem *> asked;
    for (std::size_t i = 0; i < take; ++i)
        asked.insert(candidates[i].tile);
    std::erase_if(pendingThumbs, [&asked](const auto &pending) { return asked.contains(pending.first); });
    if (candidates.size() > std::size_t(kBatch))
        thumbTimer->start();
}

} // namespace VRO

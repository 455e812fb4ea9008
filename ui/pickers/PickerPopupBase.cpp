/*
 * Runs a searchable popup list over library items. openWith has the subclass collect and arrange
 * its entries, builds a lower-cased, ordered index of them, then sizes, places and shows the
 * popup. A change of the search text ranks that index afresh and rebuilds the rows, while a timer
 * fetches thumbnails in small batches. Rows, rank index and thumbnail progress refer to entries by
 * position, and rows also hold references to them, so the entries may be cleared, added to or
 * reordered only while no rows exist.
 */
#include "ui/pickers/PickerPopupBase.h"

#include "library/LibrarySource.h"
#include "widgets/theme/ThemeManager.h"

#include <QApplication>
#include <QCollator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <optional>

namespace VRO {

namespace {

// Only letters and digits belong to a word, so a space, hyphen, underscore or quote mark bounds
// it: "box" is a whole word in "box-truss".
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
        return true;
    return u >= 0x80 && c.isLetterOrNumber();
}

// Substring first, then an ordered subsequence with a bonus for runs.
std::optional<int> fuzzyScore(const QString &query, const QString &haystack)
{
    // An earlier match scores higher: at position 3 it gives 97. Past position 100 the score turns
    // negative, yet the entry is kept, since only nullopt means no match.
    const qsizetype at = haystack.indexOf(query);
    if (at >= 0)
        return 100 - int(at);
    int sum = 0;
    qsizetype pos = 0;
    // Starts at -2 so that a match at position 0 does not count as continuing a run.
    qsizetype last = -2;
    for (const QChar c : query) {
        const qsizetype found = haystack.indexOf(c, pos);
        if (found < 0)
            return std::nullopt;
        // "btr" in "box truss" scores 1 for b at 0, 1 for t at 4 and 3 for r at 5, which follows
        // directly: 5 in all.
        sum += (found == last + 1) ? 3 : 1;
        last = found;
        pos = found + 1;
    }
    return sum;
}

// A result row that reads its entry instead of holding copies: a keystroke
// over thousands of entries then builds no values per row. What is set on
// the row itself (a thumbnail that arrived later) comes first.
class PickerRow : public QListWidgetItem
{
public:
    PickerRow(const PickerPopupBase::BaseEntry &entry, int index)
        : entry(entry)
        , index(index)
    {
    }

    QVariant data(int role) const override
    {
        if (QVariant stored = QListWidgetItem::data(role); stored.isValid())
            return stored;
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry.displayName;
        case PickerPopupBase::kEntryRole:
            return index;
        case PickerPopupBase::kFolderRole:
            return entry.folder;
        case Qt::DecorationRole:
            return entry.thumbLoaded && !entry.thumb.isNull() ? QVariant(entry.thumb) : QVariant();
        default:
            return {};
        }
    }

private:
    // Refers to the object baseEntry returned, so the row must be deleted before the subclass's
    // list is cleared, grows or is sorted.
    const PickerPopupBase::BaseEntry &entry;
    const int index;
};

} // namespace

PickerPopupBase::PickerPopupBase(const QString &title, const QString &placeholder, QWidget *parent)
    : SearchPopup(placeholder, parent)
{
    titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("vro-section-header"));
    column->insertWidget(0, titleLabel);

    browseLink = new QLabel(this);
    browseLink->setText(QStringLiteral("<a href=\"#\" style=\"color: %1;\">%2</a>")
                            .arg(UiTheme::rgba(ThemeManager::instance().palette().highlight), tr("Browse in Library")));
    browseLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    browseLink->setCursor(Qt::PointingHandCursor);
    // Rejected, not merely hidden: a hidden popup finishes nothing, and a
    // caller waiting for `finished` (a script's pick) would wait forever.
    connect(browseLink, &QLabel::linkActivated, this, [this] {
        reject();
        emit browseInLibraryRequested();
    });
    column->addWidget(browseLink, 0, Qt::AlignRight);

    // With interval 0 the timer fires each time the event loop has worked through its pending
    // events, so loading gives way to typing and painting.
    thumbnailTimer.setInterval(0);
    connect(&thumbnailTimer, &QTimer::timeout, this, &PickerPopupBase::loadThumbnailBatch);

    connect(searchField, &QLineEdit::textChanged, this, &PickerPopupBase::refilter);
    connect(resultList, &QListWidget::entered, this, [this](const QModelIndex &index) {
        if (index.isValid())
            resultList->setCurrentRow(index.row());
    });
}

PickerPopupBase::BaseEntry PickerPopupBase::entryFor(const LibraryItem &item)
{
    BaseEntry entry;
    entry.sourceId = item.sourceId;
    entry.itemId = item.id;
    entry.displayName = item.name;
    entry.folder = item.folder;
    return entry;
}

void PickerPopupBase::openWith(const QList<LibrarySource *> &sources, QWidget *anchor)
{
    // Row heights are measured below with the fonts the style will use.
    ensurePolished();
    // The rows read the entries: they go first.
    resultList->clear();
    rowItems.clear();
    clearEntries();
    sourcesById.clear();
    thumbnailTimer.stop();
    // Known before any is collected, so that an entry may ask another source.
    // A later source with the same id answers the thumbnails of both.
    for (LibrarySource *source : sources)
        if (source && takesFrom(*source))
            sourcesById.insert(source->sourceId(), source);
    for (LibrarySource *source : sources) {
        if (!source || !takesFrom(*source))
            continue;
        // The empty folder name is asked for exactly once and first, whether or not the source
        // lists it: {"A", "", "B"} becomes {"", "A", "B"}. Otherwise its items could be missed or
        // collected twice.
        QStringList folders = source->folders();
        folders.removeAll(QString());
        folders.prepend(QString());
        for (const QString &folder : folders)
            for (const LibraryItem &item : source->items(folder))
                collect(*source, item);
    }

    // Sorting has to come before the index and the rows, which both identify entries by their
    // position. When nothing was arranged, the index orders equal scores by name instead.
    const bool arranged = arrangeEntries();
    const QList<BaseEntry> collected = baseEntries();
    rankIndex = rankIndexFor(collected, !arranged);
    // Clearing a field that held text already runs refilter through textChanged, so the new index
    // must be in place by now. An empty field emits nothing, hence the explicit call after it.
    searchField->clear();
    refilter();

    int rowHeight = resultList->sizeHintForRow(0);
    if (rowHeight < 1)
        rowHeight = resultList->fontMetrics().height() + 34;
    const int rows = std::clamp(entryCount(), 1, 10);
    resultList->setFixedHeight(rowHeight * rows + 2 * resultList->frameWidth());
    fitRowsInWidth(collected, anchor, entryCount() > rows);
    adjustSize();

    placeOver(anchor);

    show();
    raise();
    activateWindow();
    searchField->setFocus(Qt::OtherFocusReason);
    nextThumbnail = 0;
    thumbnailTimer.start();
}

void PickerPopupBase::fitRowsInWidth(const QList<BaseEntry> &entries, QWidget *anchor, bool scrolls)
{
    // Names cut short read alike ("12in Box Truss \u2014 1\u2026" for every
    // length), so the popup grows until the widest shows whole beside its
    // folder, as far as the screen allows.
    const QFontMetrics metrics(resultList->font());
    int widest = 0;
    for (const BaseEntry &entry : entries) {
        const int folder = entry.folder.isEmpty() ? 0 : metrics.horizontalAdvance(entry.folder) + 16;
        // The row's thumbnail and gaps take 57 px besides the name.
        widest = std::max(widest, 57 + metrics.horizontalAdvance(entry.displayName) + folder);
    }
    const QMargins margins = column->contentsMargins();
    int wanted = widest + 2 * resultList->frameWidth() + margins.left() + margins.right();
    if (scrolls)
        wanted += resultList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, resultList);
    QWidget *over = anchor ? anchor : parentWidget();
    if (QScreen *screen = over ? over->screen() : this->screen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    // The floor of 52 average characters is applied after the screen cap and so wins over it. The
    // resize to the same value lets a popup widened by long names shrink at the next opening.
    setMinimumWidth(std::max(52 * fontMetrics().averageCharWidth(), wanted));
    resize(minimumWidth(), height());
}

bool PickerPopupBase::takesFrom(const LibrarySource &source) const
{
    return source.canImport();
}

int PickerPopupBase::paintRowFrame(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const QRect row = option.rect;
    const int l = row.left(), t = row.top(), r = row.right(), b = row.bottom();
    const int mid = (t + b) / 2;
    if (option.state & QStyle::State_Selected) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette.selection);
        painter->drawRoundedRect(QRect(QPoint(l + 4, t + 1), QPoint(r - 4, b - 1)), 6, 6);
    }
    const QPixmap thumb = index.data(Qt::DecorationRole).value<QPixmap>();
    if (!thumb.isNull()) {
        const QRect square(QPoint(l + 8, mid - 16), QPoint(l + 39, mid + 15));
        painter->setClipRect(square);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawPixmap(square, thumb);
        painter->setClipping(false);
    }
    int reserved = 0;
    const QString folder = index.data(kFolderRole).toString();
    if (!folder.isEmpty()) {
        const int advance = option.fontMetrics.horizontalAdvance(folder);
        painter->setPen(palette.foregroundMuted);
        painter->drawText(QRect(QPoint(r - advance - 8, t), QPoint(r - 9, b)), Qt::AlignRight | Qt::AlignVCenter,
                          folder);
        reserved = advance + 16;
    }
    painter->setPen((option.state & QStyle::State_Selected) ? palette.icon : palette.foreground);
    // right() is one less than left plus width, so a row 300 px wide leaves 299 - 56 = 243 px,
    // which agrees with the 57 px fitRowsInWidth allows for. A folder name of 40 px lowers it to
    // 187. The two figures must change together.
    return std::max(0, r - l - 56 - reserved);
}

bool PickerPopupBase::containsExactWord(const QString &text, const QString &word)
{
    // An empty string is found at every position, so it is turned away here.
    if (word.isEmpty())
        return false;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return false;
        const qsizetype end = at + word.size();
        const bool startOk = at == 0 || !isWordChar(text.at(at - 1));
        const bool endOk = end >= text.size() || !isWordChar(text.at(end));
        if (startOk && endOk)
            return true;
        // A hit inside a longer word does not end the search: for "box" in "boxes box" the hit at
        // 0 fails and the one at 6 succeeds.
        from = at + 1;
    }
}

namespace {

// The word score of an entry whose name and folder are lower case already.
int wordScoreLower(const QList<QString> &words, const QString &ln, const QString &lf)
{
    // Zero, not -1: an empty search keeps every entry, all tied, and nameOrder decides.
    if (words.isEmpty())
        return 0;
    if (ln.isEmpty() && lf.isEmpty())
        return -1;
    int score = 0;
    for (const QString &word : words) {
        if (PickerPopupBase::containsExactWord(ln, word))
            score += 1000;
        else if (PickerPopupBase::containsExactWord(lf, word))
            score += 500;
        else
            return -1;
    }
    // For the words "box" and "truss", the name "box truss 2m" in the folder "trusses" gets 1000
    // for each word, 2000 because the name starts with the first word and 1500 because the folder
    // starts with one of them: 5500.
    if (ln.startsWith(words.first()))
        score += 2000;
    for (const QString &word : words)
        if (lf.startsWith(word)) {
            score += 1500;
            break;
        }
    return score;
}

} // namespace

int PickerPopupBase::wordMatchScore(const QList<QString> &words, const QString &name, const QString &folder)
{
    return wordScoreLower(words, name.toLower(), folder.toLower());
}

PickerPopupBase::RankIndex PickerPopupBase::rankIndexFor(const QList<BaseEntry> &entries, bool byName)
{
    RankIndex index;
    const qsizetype n = entries.size();
    index.names.reserve(n);
    index.lowerNames.reserve(n);
    index.lowerFolders.reserve(n);
    for (const BaseEntry &entry : entries) {
        index.names.append(entry.displayName);
        index.lowerNames.append(entry.displayName.toLower());
        index.lowerFolders.append(entry.folder.toLower());
    }
    if (!byName) {
        index.nameOrder.resize(n);
        std::iota(index.nameOrder.begin(), index.nameOrder.end(), 0);
        return index;
    }
    // The collator of localeAwareCompare, its keys made once: sorting by
    // name then costs no collation per comparison.
    const QCollator collator;
    QList<QCollatorSortKey> keys;
    keys.reserve(n);
    for (const QString &name : std::as_const(index.names))
        keys.append(collator.sortKey(name));
    QList<int> sorted(n);
    std::iota(sorted.begin(), sorted.end(), 0);
    std::stable_sort(sorted.begin(), sorted.end(), [&keys](int a, int b) { return keys[a].compare(keys[b]) < 0; });
    index.nameOrder.resize(n);
    // Turns the list of entries by place into the place of each entry: names C, A, B sort to {1,
    // 2, 0}, which gives nameOrder {2, 0, 1}.
    for (qsizetype place = 0; place < n; ++place)
        index.nameOrder[sorted[place]] = int(place);
    return index;
}

QList<PickerPopupBase::Scored> PickerPopupBase::rank(const QList<BaseEntry> &entries, const QString &text)
{
    return rank(rankIndexFor(entries), text);
}

QList<PickerPopupBase::Scored> PickerPopupBase::rank(const RankIndex &index, const QString &text)
{
    const QString query = text.trimmed();
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    const QList<QString> words = query.toLower().split(spaces, Qt::SkipEmptyParts);
    const int n = int(index.names.size());

    QList<Scored> kept;
    kept.reserve(n);
    for (int i = 0; i < n; ++i) {
        const int score = wordScoreLower(words, index.lowerNames[i], index.lowerFolders[i]);
        if (score >= 0)
            kept.append({score, i});
    }
    // The fuzzy pass runs only when no entry has all the words whole. Thus "box tru", whose last
    // word is unfinished, still finds "box truss" as a substring with score 100.
    if (!query.isEmpty() && kept.isEmpty()) {
        const QString q = query.toLower();
        for (int i = 0; i < n; ++i) {
            const QString haystack = index.lowerNames[i] + u' ' + index.lowerFolders[i];
            if (const std::optional<int> score = fuzzyScore(q, haystack))
                kept.append({*score, i});
        }
    }
    // Places in nameOrder are unique, so no two entries compare equal and the order is fixed even
    // though std::sort is not stable.
    std::sort(kept.begin(), kept.end(), [&index](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return index.nameOrder[a.entryIndex] < index.nameOrder[b.entryIndex];
    });
    return kept;
}

QList<PickerPopupBase::BaseEntry> PickerPopupBase::baseEntries()
{
    QList<BaseEntry> list;
    list.reserve(entryCount());
    for (int i = 0; i < entryCount(); ++i)
        list.append(baseEntry(i));
    return list;
}

void PickerPopupBase::refilter()
{
    const QList<Scored> ranked = rank(rankIndex, searchField->text());
    resultList->clear();
    rowItems.clear();
    rowItems.reserve(ranked.size());
    {
        // Rows inserted one by one would each be announced; the view learns
        // of all of them at once by the reset below.
        const QSignalBlocker quiet(resultList->model());
        for (const Scored &record : ranked) {
            // The list widget owns and deletes the rows; rowItems only borrows them and is
            // therefore emptied whenever the list is.
            auto *item = new PickerRow(baseEntry(record.entryIndex), record.entryIndex);
            resultList->addItem(item);
            rowItems.insert(record.entryIndex, item);
        }
    }
    resultList->reset();
    if (resultList->count() > 0)
        resultList->setCurrentRow(0);
}

// One tick makes at most 8 requests. Entries already loaded or without a source are passed over
// without counting, so 20 entries to load take ticks of 8, 8 and 4, and the last one stops the
// timer.
void PickerPopupBase::loadThumbnailBatch()
{
    int requests = 0;
    while (nextThumbnail < entryCount()) {
        BaseEntry &entry = baseEntry(nextThumbnail);
        const int index = nextThumbnail++;
        if (entry.thumbLoaded)
            continue;
        LibrarySource *source = sourcesById.value(entry.sourceId);
        if (!source)
            continue;
        entry.thumb = source->thumbnail(entry.itemId, kThumbnailSize);
        // Set even when the source gave a null pixmap, so that it is not asked again for this
        // entry.
        entry.thumbLoaded = true;
        ++requests;
        // The qualified call asks only for what is stored on the row. The row's own data() would
        // already answer with the thumbnail just put in the entry, and setData would never run. An
        // entry the search filters out has no row; its thumbnail shows once a later search lists
        // it.
        if (!entry.thumb.isNull())
            if (QListWidgetItem *item = rowItems.value(index))
                // Set on the row, so the view hears of it and repaints.
                if (!item->QListWidgetItem::data(Qt::DecorationRole).isValid())
                    item->setData(Qt::DecorationRole, entry.thumb);
        if (requests >= kThumbnailsPerBatch)
            break;
    }
    if (nextThumbnail >= entryCount())
        thumbnailTimer.stop();
}

PickerPopupBase::Place PickerPopupBase::browsePlace()
{
    for (const int row : {resultList->currentRow(), 0}) {
        const QListWidgetItem *item = row >= 0 && row < resultList->count() ? resultList->item(row) : nullptr;
        bool ok = false;
        const int index = item ? item->data(kEntryRole).toInt(&ok) : -1;
        if (ok && index >= 0 && index < entryCount())
            return {baseEntry(index).sourceId, baseEntry(index).folder};
    }
    return {};
}

void PickerPopupBase::activateRow(int row)
{
    // Once chosen the popup is closed: a style that activates on a single
    // click reports that click twice, and the second must choose nothing.
    QListWidgetItem *item = (isVisible() && row >= 0 && row < resultList->count()) ? resultList->item(row) : nullptr;
    if (!item)
        return;
    bool ok = false;
    const int index = item->data(kEntryRole).toInt(&ok);
    if (!ok || index < 0 || index >= entryCount())
        return;
    // The popup closes before the choice goes out, so a receiver finds it hidden already and a
    // second report of the click fails the visibility check above.
    accept();
    emitChoice(index);
}

void PickerPopupBase::moveSelection(int delta)
{
    if (const int row = clampedRow(delta); row >= 0)
        resultList->setCurrentRow(row);
}

void PickerPopupBase::hideEvent(QHideEvent *event)
{
    // Loading does not resume by itself; the next openWith starts it again from the first entry.
    thumbnailTimer.stop();
    ThemedDialog::hideEvent(event);
}

void PickerPopupBase::onThemeChanged()
{
    applyStyling();
    // Rebuilding the rows keeps the search text but puts the current row back on the first match.
    refilter();
}

} // namespace VRO

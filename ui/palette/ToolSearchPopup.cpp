/*
 * Searches a list of tools and reports the one chosen. openWith() stores the entries, and
 * refilter() rebuilds the rows from them whenever the text or the theme changes. A row carries the
 * index of its entry, not the tool itself, and both activation and the help card look the tool up
 * through that index, so entries and rows have to be replaced together. The delegate paints each
 * row from the data roles that refilter() fills in.
 */
#include "ui/palette/ToolSearchPopup.h"

#include "widgets/help/ToolDemoController.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace VRO {

namespace {

// Text 17 high gives a row of 34, text 30 high a row of 40; at 24 both branches would give 34, so
// the height grows without a jump. Shared with fitListToResults(), so that an empty list is as
// high as one real row.
int rowHeightFor(const QFontMetrics &metrics)
{
    const int h = metrics.height();
    return h < 24 ? 34 : h + 10;
}

// Lays a row out from its right edge inwards: set name, mode icons, and finally the tool's name in
// whatever width is left.
class ResultDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {0, rowHeightFor(option.fontMetrics)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const UiTheme::Palette &p = ThemeManager::instance().palette();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        const int left = row.left(), right = row.right();
        const int cy = (row.top() + row.bottom()) / 2;
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(p.selection);
            painter->drawRoundedRect(QRect(QPoint(left + 4, row.top() + 1), QPoint(right - 4, row.bottom() - 1)), 6,
                                     6);
        }
        const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
        if (!icon.isNull()) {
            QColor frame = p.highlight;
            frame.setAlpha(selected ? 115 : 75);
            painter->setPen(QPen(frame, 1.3));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(QRect(left + 9, cy - 12, 24, 24), 5, 5);
            icon.paint(painter, QRect(left + 12, cy - 9, 18, 18));
        }
        // Width already taken at the right edge, including a gap of 16 after each part. A set name
        // 40 wide gives 56; three mode icons add 48 + 16, making 120, and the tool's name must end
        // before that.
        int used = 0;
        const QString setName = index.data(ToolSearchPopup::kSetNameRole).toString();
        if (!setName.isEmpty()) {
            const int advance = option.fontMetrics.horizontalAdvance(setName);
            painter->setPen(p.foregroundMuted);
            painter->drawText(QRect(QPoint(right - 8 - advance, row.top()), QPoint(right - 9, row.bottom())),
                              Qt::AlignRight | Qt::AlignVCenter, setName);
            used = advance + 16;
        }
        const QList<QIcon> modes = index.data(ToolSearchPopup::kModeIconsRole).value<QList<QIcon>>();
        if (const int n = int(modes.size()); n > 0) {
            // Each icon is 14 wide with 3 between neighbours, hence 17 * n - 3: three icons take
            // 48.
            int x = right - 8 - used - (17 * n - 3);
            for (const QIcon &mode : modes) {
                if (!mode.isNull())
                    mode.paint(painter, QRect(x, cy - 7, 14, 14));
                // Advances for a null icon too, so the others keep their places.
                x += 17;
            }
            used += 17 * n - 3 + 16;
        }
        // In a very narrow row the remainder can be negative; it is held at 0.
        const int width = std::max(0, right - 8 - used - (left + 44));
        painter->setPen(selected ? p.icon : p.foreground);
        painter->drawText(QRect(left + 44, row.top(), width, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        width));
        painter->restore();
    }
};

// The tool may have been destroyed since the popup was filled. Its empty text then fails every
// non-empty query in fuzzyScore().
QString toolText(const ToolSearchPopup::Entry &entry)
{
    return entry.tool ? entry.tool->text() : QString();
}

} // namespace

ToolSearchPopup::ToolSearchPopup(QWidget *parent)
    : SearchPopup(tr("Search tools\u2026"), parent)
{
    resultList->setItemDelegate(new ResultDelegate(resultList));
    connect(searchField, &QLineEdit::textChanged, this, &ToolSearchPopup::refilter);
    // Hovering makes the row current, so mouse and arrow keys move one and the same selection.
    connect(resultList, &QListWidget::entered, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        resultList->setCurrentRow(index.row());
        showDemoForRow(index.row());
    });
}

// The order matters: polishing settles fonts and style before rows are measured, and refilter()
// fits the size before the popup is placed. refilter() is called explicitly because clearing a
// field that is already empty emits no textChanged.
void ToolSearchPopup::openWith(const QList<Entry> &entries, QWidget *anchor)
{
    ensurePolished();
    entryList = entries;
    searchField->clear();
    refilter();
    placeOver(anchor);
    show();
    raise();
    activateWindow();
    searchField->setFocus(Qt::OtherFocusReason);
}

// Case is ignored. In "Truss", "tru" scores 3000 and "uss", found at 2, scores 1998. "trs" is no
// substring: t gives 1, r right after it 5, and s after a gap 1, so 7.
int ToolSearchPopup::fuzzyScore(const QString &query, const QString &text)
{
    if (query.isEmpty())
        return 0;
    if (text.isEmpty())
        return -1;
    const QString q = query.toLower();
    const QString t = text.toLower();
    if (const qsizetype at = t.indexOf(q); at >= 0)
        return at == 0 ? 3000 : 2000 - int(at);
    int score = 0;
    qsizetype from = 0;
    qsizetype last = -1;
    for (const QChar c : q) {
        // Takes the earliest match for each character and does not go back to look for a better
        // run.
        const qsizetype found = t.indexOf(c, from);
        if (found < 0)
            return -1;
        score += (last >= 0 && found == last + 1) ? 5 : 1;
        last = found;
        from = found + 1;
    }
    return score;
}

// The query is trimmed, so blanks alone count as empty: every entry then scores 0 and the list is
// simply sorted by name. Entries with equal score and name keep their given order.
QList<ToolSearchPopup::Scored> ToolSearchPopup::rank(const QList<QString> &names, const QString &query)
{
    const QString q = query.trimmed();
    QList<Scored> kept;
    for (int i = 0; i < names.size(); ++i)
        if (const int score = fuzzyScore(q, names[i]); score >= 0)
            kept.append({score, i});
    std::stable_sort(kept.begin(), kept.end(), [&names](const Scored &a, const Scored &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return QString::localeAwareCompare(names[a.entryIndex], names[b.entryIndex]) < 0;
    });
    return kept;
}

// Rebuilds all rows from scratch. The icons are tinted with the current palette here, not while
// painting.
void ToolSearchPopup::refilter()
{
    QList<QString> names;
    names.reserve(entryList.size());
    for (const Entry &entry : std::as_const(entryList))
        names.append(toolText(entry));
    const QList<Scored> ranked = rank(names, searchField->text());
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    resultList->clear();
    for (const Scored &record : ranked) {
        const Entry &entry = entryList.at(record.entryIndex);
        auto *item = new QListWidgetItem(names.at(record.entryIndex));
        // The position in entryList, which differs from the row number once the results are
        // ranked.
        item->setData(kEntryRole, record.entryIndex);
        item->setData(kSetNameRole, entry.toolSetName);
        if (entry.tool && !entry.tool->iconPath().isEmpty())
            item->setData(Qt::DecorationRole, themedIcon(entry.tool->iconPath(), p.icon, 32));
        if (entry.tool) {
            const QList<Tool::InsertionMode> modes = entry.tool->insertionModes();
            QList<QIcon> icons;
            for (const Tool::InsertionMode &mode : modes)
                if (!mode.iconPath.isEmpty())
                    icons.append(themedIcon(mode.iconPath, p.foregroundMuted, 24));
            // A tool with a single mode offers no choice, so its row shows no mode icons.
            if (modes.size() > 1 && !icons.isEmpty())
                item->setData(kModeIconsRole, QVariant::fromValue(icons));
        }
        resultList->addItem(item);
    }
    // The row the card stood beside has just been deleted. Selecting the first row lets Return
    // take the best match, but opens no card by itself.
    ToolDemoController::instance()->hideDemo();
    if (resultList->count() > 0)
        resultList->setCurrentRow(0);
    fitListToResults();
}

// Shows one to ten rows and scrolls beyond that: 25 results with rows of 34 give 340 plus the
// frame. The height of the first row stands for all of them.
void ToolSearchPopup::fitListToResults()
{
    int rowHeight = resultList->sizeHintForRow(0);
    // An empty list keeps the height of one row, so a query that matches
    // nothing does not make the popup jump.
    if (rowHeight <= 0)
        rowHeight = rowHeightFor(resultList->fontMetrics());
    resultList->setFixedHeight(rowHeight * std::clamp(int(resultList->count()), 1, 10) + 2 * resultList->frameWidth());
    adjustSize();
}

void ToolSearchPopup::activateRow(int row)
{
    // Once chosen the popup is closed: the rest of a double click, or a key
    // queued behind it, chooses nothing more.
    QListWidgetItem *item = (isVisible() && row >= 0 && row < resultList->count()) ? resultList->item(row) : nullptr;
    if (!item)
        return;
    bool ok = false;
    const int index = item->data(kEntryRole).toInt(&ok);
    if (!ok || index < 0 || index >= entryList.size())
        return;
    // Copied before the popup closes, so the signal does not depend on entryList staying
    // unchanged. Closing first means receivers run with the popup already gone.
    const Entry entry = entryList.at(index);
    accept();
    emit toolChosen(entry.toolSet, entry.tool);
}

void ToolSearchPopup::moveSelection(int delta)
{
    const int row = clampedRow(delta);
    if (row < 0)
        return;
    resultList->setCurrentRow(row);
    showDemoForRow(row);
}

// A row out of range, a missing index or a destroyed tool all end with a null `tool`, which hides
// the card instead of leaving the previous one up.
void ToolSearchPopup::showDemoForRow(int row)
{
    ToolDemoController *demos = ToolDemoController::instance();
    QListWidgetItem *item = (row >= 0 && row < resultList->count()) ? resultList->item(row) : nullptr;
    bool ok = false;
    const int index = item ? item->data(kEntryRole).toInt(&ok) : -1;
    Tool *tool = (ok && index >= 0 && index < entryList.size()) ? entryList.at(index).tool.data() : nullptr;
    if (!tool) {
        demos->hideDemo();
        return;
    }
    const QRect visual = resultList->visualItemRect(item);
    // visualItemRect() is relative to the viewport, while the card is anchored in screen
    // coordinates.
    const QRect anchor(resultList->viewport()->mapToGlobal(visual.topLeft()), visual.size());
    QList<QString> modeKeys;
    const QList<Tool::InsertionMode> modes = tool->insertionModes();
    if (modes.size() > 1)
        for (const Tool::InsertionMode &mode : modes)
            modeKeys.append(mode.iconPath);
    demos->showDemoAt(window(), anchor, tool->iconPath(), tool->text(), tool->iconPath(), tool->toolTip(), modeKeys);
}

// Covers every way of closing, so the card does not outlast the popup.
void ToolSearchPopup::hideEvent(QHideEvent *event)
{
    ToolDemoController::instance()->hideDemo();
    ThemedDialog::hideEvent(event);
}

// Repainting alone would keep the old icon colours, so the rows are rebuilt, which also moves the
// selection back to the first one.
void ToolSearchPopup::onThemeChanged()
{
    applyStyling();
    refilter();
}

} // namespace VRO

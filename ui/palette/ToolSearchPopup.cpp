#include "ui/palette/ToolSearchPopup.h"

#include "widgets/help/ToolDemoController.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

int rowHeightFor(const QFontMetrics &metrics)
{
    const int h = metrics.height();
    return h < 24 ? 34 : h + 10;
}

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
            int x = right - 8 - used - (17 * n - 3);
            for (const QIcon &mode : modes) {
                if (!mode.isNull())
                    mode.paint(painter, QRect(x, cy - 7, 14, 14));
                x += 17;
            }
            used += 17 * n - 3 + 16;
        }
        const int width = std::max(0, right - 8 - used - (left + 44));
        painter->setPen(selected ? p.icon : p.foreground);
        painter->drawText(QRect(left + 44, row.top(), width, row.height()), Qt::AlignLeft | Qt::AlignVCenter,
                          option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                        width));
        painter->restore();
    }
};

QString toolText(const ToolSearchPopup::Entry &entry)
{
    return entry.tool ? entry.tool->text() : QString();
}

} // namespace

ToolSearchPopup::ToolSearchPopup(QWidget *parent)
    : ThemedDialog(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    field = new QLineEdit(this);
    field->setPlaceholderText(tr("Search tools\u2026"));
    field->setClearButtonEnabled(true);
    field->installEventFilter(this);
    layout->addWidget(field);
    list = new QListWidget(this);
    list->setItemDelegate(new ResultDelegate(list));
    list->setFocusPolicy(Qt::NoFocus);
    list->setUniformItemSizes(true);
    list->setMouseTracking(true);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(list);
    setMinimumWidth(52 * fontMetrics().averageCharWidth());

    connect(field, &QLineEdit::textChanged, this, &ToolSearchPopup::refilter);
    const auto activateItem = [this](QListWidgetItem *item) {
        if (item)
            activateRow(list->row(item));
    };
    connect(list, &QListWidget::itemActivated, this, activateItem);
    connect(list, &QListWidget::itemClicked, this, activateItem);
    connect(list, &QListWidget::entered, this, [this](const QModelIndex &index) {
        if (!index.isValid())
            return;
        list->setCurrentRow(index.row());
        showDemoForRow(index.row());
    });
    applyStyling();
}

void ToolSearchPopup::openWith(const QList<Entry> &entries, QWidget *anchor)
{
    ensurePolished();
    entryList = entries;
    field->clear();
    refilter();
    QWidget *over = anchor ? anchor : parentWidget();
    if (over) {
        const QPoint global = over->mapToGlobal(QPoint(0, 0));
        move((2 * global.x() + over->width() - 1) / 2 - width() / 2, global.y() + over->height() / 8);
    }
    show();
    raise();
    activateWindow();
    field->setFocus(Qt::OtherFocusReason);
}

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
        const qsizetype found = t.indexOf(c, from);
        if (found < 0)
            return -1;
        score += (last >= 0 && found == last + 1) ? 5 : 1;
        last = found;
        from = found + 1;
    }
    return score;
}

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

void ToolSearchPopup::refilter()
{
    QList<QString> names;
    names.reserve(entryList.size());
    for (const Entry &entry : std::as_const(entryList))
        names.append(toolText(entry));
    const QList<Scored> ranked = rank(names, field->text());
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    list->clear();
    for (const Scored &record : ranked) {
        const Entry &entry = entryList.at(record.entryIndex);
        auto *item = new QListWidgetItem(names.at(record.entryIndex));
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
            if (modes.size() > 1 && !icons.isEmpty())
                item->setData(kModeIconsRole, QVariant::fromValue(icons));
        }
        list->addItem(item);
    }
    ToolDemoController::instance()->hideDemo();
    if (list->count() > 0)
        list->setCurrentRow(0);
    fitListToResults();
}

void ToolSearchPopup::fitListToResults()
{
    int rowHeight = list->sizeHintForRow(0);
    // An empty list keeps the height of one row, so a query that matches
    // nothing does not make the popup jump.
    if (rowHeight <= 0)
        rowHeight = rowHeightFor(list->fontMetrics());
    list->setFixedHeight(rowHeight * std::clamp(int(list->count()), 1, 10) + 2 * list->frameWidth());
    adjustSize();
}

void ToolSearchPopup::activateRow(int row)
{
    // Once chosen the popup is closed: the rest of a double click, or a key
    // queued behind it, chooses nothing more.
    QListWidgetItem *item = (isVisible() && row >= 0 && row < list->count()) ? list->item(row) : nullptr;
    if (!item)
        return;
    bool ok = false;
    const int index = item->data(kEntryRole).toInt(&ok);
    if (!ok || index < 0 || index >= entryList.size())
        return;
    const Entry entry = entryList.at(index);
    accept();
    emit toolChosen(entry.toolSet, entry.tool);
}

void ToolSearchPopup::moveSelection(int delta)
{
    const int count = list->count();
    if (count == 0)
        return;
    const int row = std::clamp(std::max(0, list->currentRow()) + delta, 0, count - 1);
    list->setCurrentRow(row);
    showDemoForRow(row);
}

void ToolSearchPopup::showDemoForRow(int row)
{
    ToolDemoController *demos = ToolDemoController::instance();
    QListWidgetItem *item = (row >= 0 && row < list->count()) ? list->item(row) : nullptr;
    bool ok = false;
    const int index = item ? item->data(kEntryRole).toInt(&ok) : -1;
    Tool *tool = (ok && index >= 0 && index < entryList.size()) ? entryList.at(index).tool.data() : nullptr;
    if (!tool) {
        demos->hideDemo();
        return;
    }
    const QRect visual = list->visualItemRect(item);
    const QRect anchor(list->viewport()->mapToGlobal(visual.topLeft()), visual.size());
    QList<QString> modeKeys;
    const QList<Tool::InsertionMode> modes = tool->insertionModes();
    if (modes.size() > 1)
        for (const Tool::InsertionMode &mode : modes)
            modeKeys.append(mode.iconPath);
    demos->showDemoAt(window(), anchor, tool->iconPath(), tool->text(), tool->iconPath(), tool->toolTip(), modeKeys);
}

void ToolSearchPopup::applyStyling()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    field->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                        "border-radius: 6px; padding: 5px 8px; }"
                                        "QLineEdit:focus { border: 1px solid %4; }")
                             .arg(UiTheme::rgba(p.base), UiTheme::rgba(p.foreground), UiTheme::rgba(p.border),
                                  UiTheme::rgba(p.highlight)));
    list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; border: none; outline: none; }"));
}

bool ToolSearchPopup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != field || event->type() != QEvent::KeyPress)
        return ThemedDialog::eventFilter(watched, event);
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activateRow(list->currentRow());
        return true;
    case Qt::Key_Up:
        moveSelection(-1);
        return true;
    case Qt::Key_Down:
        moveSelection(1);
        return true;
    case Qt::Key_PageUp:
        moveSelection(-10);
        return true;
    case Qt::Key_PageDown:
        moveSelection(10);
        return true;
    default:
        return ThemedDialog::eventFilter(watched, event);
    }
}

void ToolSearchPopup::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.border, 1));
    painter.setBrush(p.background);
    painter.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 10, 10);
}

void ToolSearchPopup::showEvent(QShowEvent *event)
{
    ThemedDialog::showEvent(event);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void ToolSearchPopup::hideEvent(QHideEvent *event)
{
    ToolDemoController::instance()->hideDemo();
    ThemedDialog::hideEvent(event);
}

void ToolSearchPopup::onThemeChanged()
{
    applyStyling();
    refilter();
}

} // namespace VRO

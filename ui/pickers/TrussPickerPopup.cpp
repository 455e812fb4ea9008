#include "ui/pickers/TrussPickerPopup.h"

#include "library/LibrarySource.h"

#include <QFontMetrics>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace VRO {

namespace {

class TrussEntryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        return {0, std::max(2 * option.fontMetrics.height(), 32) + 10};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const int width = PickerPopupBase::paintRowFrame(painter, option, index);
        const QStringList lines =
            TrussPickerPopup::nameLines(index.data(Qt::DisplayRole).toString(), option.fontMetrics, width);
        const int h = option.fontMetrics.height();
        const int t = option.rect.top();
        const int b = option.rect.bottom();
        const int y0 = t + (b - t + 1 - int(lines.size()) * h) / 2;
        for (int i = 0; i < lines.size(); ++i)
            painter->drawText(QRect(option.rect.left() + 48, y0 + i * h, width, h), Qt::AlignLeft | Qt::AlignVCenter,
                              lines.at(i));
        painter->restore();
    }
};

} // namespace

TrussPickerPopup::TrussPickerPopup(QWidget *parent)
    : PickerPopupOf(tr("Select Generic Truss"), tr("Search truss\u2026"), parent)
{
    resultList->setItemDelegate(new TrussEntryDelegate(resultList));
}

QStringList TrussPickerPopup::nameLines(const QString &name, const QFontMetrics &metrics, int width)
{
    if (width < 1 || name.isEmpty() || metrics.horizontalAdvance(name) <= width)
        return {name};
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString current;
    QStringList finished;
    qsizetype next = 0;
    for (; next < words.size() && finished.isEmpty(); ++next) {
        const QString candidate = current.isEmpty() ? words[next] : current + u' ' + words[next];
        if (metrics.horizontalAdvance(candidate) > width && !current.isEmpty()) {
            finished << current;
            current = words[next];
        } else {
            current = candidate;
        }
    }
    for (; next < words.size(); ++next)
        current += u' ' + words[next];
    if (metrics.horizontalAdvance(current) > width)
        current = metrics.elidedText(current, Qt::ElideRight, width);
    return finished << current;
}

void TrussPickerPopup::collect(LibrarySource &source, const LibraryItem &item)
{
    if (item.contentType != QLatin1String("Straight Truss"))
        return;
    const QString geometry = source.rawGeometryJson(item.id);
    if (geometry.isEmpty())
        return;
    const std::optional<TrussTool::Profile> profile = TrussTool::Profile::fromGeometryJson(geometry);
    if (!profile)
        return;
    Entry entry;
    static_cast<BaseEntry &>(entry) = entryFor(item);
    entry.profile = *profile;
    m_entries.append(entry);
}

void TrussPickerPopup::emitChoice(int entryIndex)
{
    const Entry &entry = m_entries.at(entryIndex);
    emit trussChosen(entry.sourceId, entry.itemId, entry.profile, entry.displayName);
}

} // namespace VRO

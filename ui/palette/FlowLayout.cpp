/*
 * Places items in rows that wrap at the available width. heightForWidth and setGeometry both run
 * doLayout, the first as a dry run that only measures, so the height promised to Qt matches the
 * placement made later. Spacings are looked up at each pass, which lets a style change take effect
 * without rebuilding the layout.
 */
#include "ui/palette/FlowLayout.h"

#include <QStyle>
#include <QWidget>

namespace VRO {

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , hSpace(hSpacing)
    , vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::FlowLayout(int margin, int hSpacing, int vSpacing)
    : hSpace(hSpacing)
    , vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt gives null once the list is empty, which ends the loop. The layout owns its items,
    // but deleting an item leaves its widget alive.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    items.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    // Zero is a real spacing; only a negative value falls back.
    return hSpace >= 0 ? hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return vSpace >= 0 ? vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items.size() ? items.takeAt(index) : nullptr;
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Width and height grow separately: items of 30x10 and 20x40 with margins of 4 give 38x48.
    for (const QLayoutItem *item : items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

int FlowLayout::doLayout(const QRect &rect, bool dryRun) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    // A row of items without height still holds them and wraps.
    bool rowHoldsItems = false;
    const int hs = horizontalSpacing();
    const int vs = verticalSpacing();
    for (QLayoutItem *item : items) {
        // A hidden button takes no place, not even its spacing.
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // QRect::right() is the last pixel inside, so the 1 lets an item end exactly at the edge.
        // With width 100, items 40 wide and spacing 4, the third would span 88 to 128 and wraps.
        // An item wider than the area stays on its row if it is the first there, so no empty row
        // appears.
        if (x + hint.width() > area.right() + 1 && rowHoldsItems) {
            x = area.x();
            y += rowHeight + vs;
            rowHeight = 0;
        }
        rowHoldsItems = true;
        if (!dryRun)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + hs;
        rowHeight = std::max(rowHeight, hint.height());
    }
    // Two rows of 20 with margins and spacing of 4 give 28 + 20 + 4 = 52.
    return y + rowHeight - rect.y() + m.bottom();
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    // A layout not yet installed has no parent to ask.
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

} // namespace VRO

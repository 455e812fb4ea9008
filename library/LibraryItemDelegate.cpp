#include "library/LibraryItemDelegate.h"

#include <QIcon>
#include <QPainter>
#include <QTextOption>

#include <algorithm>

namespace VRO {

namespace {

constexpr int kColourRole = Qt::UserRole + 5;
constexpr int kGlyphRole = Qt::UserRole + 6;
constexpr int kMarginPx = 4;
constexpr int kBarPx = 3;

} // namespace

LibraryItemDelegate::LibraryItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void LibraryItemDelegate::setThumbPx(int px)
{
    thumb = std::max(1, px);
}

QSize LibraryItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {thumb + 28, thumb + 46};
}

void LibraryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QPalette &palette = option.palette;
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    if (selected)
        painter->fillRect(cell, palette.highlight());
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(cell, palette.midlight());

    const QRect thumbRect(cell.left() + (cell.width() - thumb) / 2, cell.top() + kMarginPx, thumb, thumb);
    const QColor colour = index.data(kColourRole).value<QColor>();
    const QIcon decoration = index.data(Qt::DecorationRole).value<QIcon>();
    if (!decoration.isNull()) {
        decoration.paint(painter, thumbRect);
    } else {
        // No thumbnail: the type's glyph on a tint of its colour tells the
        // kinds apart at a glance.
        QColor tint = colour.isValid() ? colour : palette.mid().color();
        tint.setAlpha(60);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawRoundedRect(thumbRect, 4, 4);
        const QIcon glyph = index.data(kGlyphRole).value<QIcon>();
        const int side = thumb / 2;
        glyph.paint(painter, QRect(thumbRect.center() - QPoint(side / 2, side / 2), QSize(side, side)));
    }
    if (colour.isValid())
        painter->fillRect(QRect(thumbRect.left(), thumbRect.bottom() + 2, thumbRect.width(), kBarPx), colour);

    const QRect textRect(cell.left() + 2, thumbRect.bottom() + 2 + kBarPx + 2, cell.width() - 4,
                         cell.bottom() - (thumbRect.bottom() + kBarPx + 4));
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    QTextOption text(Qt::AlignHCenter | Qt::AlignTop);
    text.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    const QString name = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                       textRect.width() * 2);
    painter->drawText(textRect, name, text);
    painter->restore();
}

} // namespace VRO

#pragma once

#include <QStyledItemDelegate>

namespace VRO {

// Paints a library tile: the thumbnail (or, without one, the content type's
// glyph on its colour), a colour bar and the wrapped name. Reads the item
// roles the library lists fill: +5 the colour, +6 the glyph.
class LibraryItemDelegate : public QStyledItemDelegate
{
public:
    explicit LibraryItemDelegate(QObject *parent = nullptr);

    void setThumbPx(int px);
    int thumbPx() const { return thumb; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int thumb = 48;
};

} // namespace VRO

#pragma once

#include <QStyledItemDelegate>

class QPainter;

namespace VRO {

// Paints library grids in two looks. Tiles: a card with the thumbnail on a
// dark checkerboard above a band in the item's type colour carrying the
// caption; folders show a folder glyph holding their first thumbnails.
// List: 28-pixel rows with a small picture, the name, a type swatch, the
// type glyph and the placed count. Colours come from the active theme and
// the item's roles (LibraryRoles).
class LibraryItemDelegate : public QStyledItemDelegate
{
public:
    explicit LibraryItemDelegate(QObject *parent = nullptr);

    // Clamped to 32-256.
    void setThumbPx(int px);
    int thumbPx() const { return thumb; }
    // 0 tiles, 1 list rows.
    void setViewMode(int mode) { mode_ = mode; }
    int viewMode() const { return mode_; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The caption colour on a band: white on dark colours, near black else.
    static QColor captionColourOn(const QColor &band);
    static void paintFolderGlyph(QPainter *painter, const QRectF &rect, const QColor &colour,
                                 const QList<QPixmap> &previews);

private:
    void paintTiles(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintList(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;
    void paintRequestTile(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const;

    int mode_ = 0;
    int thumb = 76;
};

} // namespace VRO

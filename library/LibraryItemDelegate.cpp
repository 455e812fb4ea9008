/*
 * Paints library entries as tiles or as list rows, with every value read from the model's roles
 * and the theme at the moment of painting. paint() picks the style from mode_, and sizeHint()
 * follows the same switch, so the two must agree. Tiles take their card, picture area and caption
 * band from one shared geometry; rows are filled from the right edge inwards. Each painting
 * routine saves the painter first and restores it last, so pens, fonts and clips do not leak into
 * the next item.
 */
#include "library/LibraryItemDelegate.h"

#include "library/LibraryRoles.h"
#include "widgets/theme/ThemeManager.h"

#include <QAbstractItemView>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

struct Colours
{
    QColor base, border, muted, strong, hover, selection, accent;
};

Colours themeColours()
{
    const UiTheme::Palette &p = ThemeManager::instance().palette();
    return {p.background, p.border, p.foregroundMuted, p.icon, p.subtle, p.selection, p.highlight};
}

// Undoes the sRGB transfer curve, taking a channel of 0 to 255 to linear light of 0 to 1.
// Luminance has to be summed from linear values; 120, for example, is 0.47 of the scale but only
// about 0.188 in linear light.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor &colour)
{
    return 0.2126 * linear(colour.red()) + 0.7152 * linear(colour.green()) + 0.0722 * linear(colour.blue());
}

// The decoration may arrive as a pixmap or, from a standard item, an icon.
QPixmap decorationOf(const QModelIndex &index, int size)
{
    const QVariant value = index.data(Qt::DecorationRole);
    // The exact type is tested because QVariant can also convert other types, such as an image, to
    // a pixmap. The size matters to an icon only; a stored pixmap comes back at its own size and
    // is scaled when drawn.
    if (value.canConvert<QPixmap>() && value.typeId() == QMetaType::QPixmap)
        return value.value<QPixmap>();
    if (value.typeId() == QMetaType::QIcon)
        return value.value<QIcon>().pixmap(size, size);
    return {};
}

// Keeps the badge at four characters at most: 999 is shown as it is, 1000 becomes "999+".
QString badgeText(quint32 quantity)
{
    return quantity < 1000 ? QString::number(quantity) : QStringLiteral("999+");
}

QFont badgeFont(const QFont &base)
{
    QFont font = base;
    font.setWeight(QFont::Bold);
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

void drawScaledCentred(QPainter *painter, const QPixmap &pixmap, const QPointF &centre, int edge)
{
    const QPixmap scaled =
        pixmap.scaled(QSize(edge, edge), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Painter coordinates are device independent, so centring must use this size and not the pixel
    // size.
    const QSizeF size = scaled.deviceIndependentSize();
    painter->drawPixmap(QPointF(centre.x() - size.width() / 2, centre.y() - size.height() / 2), scaled);
}

// The caption band's height and whether the caption wraps.
int bandHeight(const QStyleOptionViewItem &option, const QString &caption, bool mayWrap, bool *wraps)
{
    const int fh = option.fontMetrics.height();
    int band = std::max(fh + 6, 18);
    *wraps = false;
    // The 16 is the card margin of 3 plus the text inset of 5, on both sides. It must match the
    // rectangle the caption is drawn in, or the wrapping measured here would differ from the
    // wrapping drawn. The floor of 1 keeps the width positive in a very narrow tile.
    const int available = std::max(option.rect.width() - 16, 1);
    if (mayWrap && option.fontMetrics.horizontalAdvance(caption) > available) {
        const QRect bounds = option.fontMetrics.boundingRect(QRect(0, 0, available, 3 * fh),
                                                             Qt::AlignHCenter | Qt::TextWordWrap, caption);
        const int lines = std::max(1, int(std::ceil(double(bounds.height()) / fh)));
        band = std::max(band, fh * std::min(lines, 3) + 6);
        *wraps = true;
    }
    return band;
}

// A tile's card, its outline, the picture area and the caption band.
struct TileGeometry
{
    QRectF card;
    QPainterPath outline;
    QRect thumbArea;
    QRect bandRect;
    bool wraps = false;
};

// The picture area and the band are built from inclusive corner points and meet without gap or
// overlap. For a tile 110 high at y 0 with a band of 22, the picture area covers rows 3 to 84 and
// the band rows 85 to 106.
TileGeometry tileGeometry(const QStyleOptionViewItem &option, const QString &caption, bool mayWrap)
{
    TileGeometry g;
    const QRect r = option.rect;
    g.card = QRectF(r.x() + 3, r.y() + 3, r.width() - 6, r.height() - 6);
    g.outline.addRoundedRect(g.card, 6, 6);
    const int band = bandHeight(option, caption, mayWrap, &g.wraps);
    g.thumbArea = QRect(QPoint(r.x() + 3, r.y() + 3), QPoint(r.x() + r.width() - 4, r.y() + r.height() - 4 - band));
    g.bandRect =
        QRect(QPoint(r.x() + 3, r.y() + r.height() - 3 - band), QPoint(r.x() + r.width() - 4, r.y() + r.height() - 4));
    return g;
}

} // namespace

LibraryItemDelegate::LibraryItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// Sends no signal about the changed size, so a view that already laid out its items has to be told
// to do so again.
void LibraryItemDelegate::setThumbPx(int px)
{
    thumb = std::clamp(px, 32, 256);
}

QColor LibraryItemDelegate::captionColourOn(const QColor &band)
{
    // Around 0.18, white and black text contrast about equally with the ground. The grey 0x787878
    // has a luminance of about 0.188 and so just gets the dark text.
    return relativeLuminance(band) < 0.18 ? QColor(Qt::white) : QColor(0x1a, 0x1a, 0x1a);
}

QSize LibraryItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // A row follows the viewport's width but never drops below 200, which is also the answer when
    // the option carries no item view.
    if (mode_ == 1) {
        if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
            return {std::max(view->viewport()->width() - 4, 200), 28};
        return {200, 28};
    }
    // The extra space holds the margins and the caption: a thumb of 64 gives a tile of 92 by 110.
    return {thumb + 28, thumb + 46};
}

void LibraryItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (mode_ == 1)
        paintList(painter, option, index);
    else
        paintTiles(painter, option, index);
}

void LibraryItemDelegate::paintTiles(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    // Handed over before the painter is saved, as the other routine does its own save and restore.
    if (index.data(LibraryRoles::RequestTileRole).toBool()) {
        paintRequestTile(painter, option, index);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Colours c = themeColours();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const bool folder = index.data(LibraryRoles::IsFolderRole).toBool();
    const QString caption = index.data(Qt::DisplayRole).toString();
    // Folder captions stay on one line and are elided, so the picture area of folders does not
    // shrink for a long name.
    const TileGeometry g = tileGeometry(option, caption, !folder);
    const QPainterPath &outline = g.outline;
    const QRect &thumbArea = g.thumbArea;
    const QRect &bandRect = g.bandRect;
    const bool wraps = g.wraps;

    const QVariant typeColour = index.data(LibraryRoles::TypeColourRole);
    // An entry without a valid type colour gets a neutral grey band.
    QColor bandColour = typeColour.value<QColor>().isValid() ? typeColour.value<QColor>() : QColor(0x78, 0x78, 0x78);
    if (selected)
        bandColour = bandColour.lighter(125);
    else if (hovered)
        bandColour = bandColour.lighter(110);

    // The clip rounds the corners of the fills. It is lifted before the outline is drawn, as it
    // would cut off the outer half of the pen.
    painter->setClipPath(outline);
    const QColor ground = c.base.darker(130);
    painter->fillRect(thumbArea, ground);
    if (!folder) {
        const QColor light = ground.lighter(112);
        // The ground is already filled, so only every other 8 pixel square is painted.
        // Intersecting trims the squares in the last row and column to the picture area.
        for (int y = thumbArea.top(), row = 0; y <= thumbArea.bottom(); y += 8, ++row)
            for (int x = thumbArea.left(), col = 0; x <= thumbArea.right(); x += 8, ++col)
                if ((row + col) % 2 == 1)
                    painter->fillRect(QRect(x, y, 8, 8).intersected(thumbArea), light);
    }
    painter->fillRect(bandRect, bandColour);
    painter->setClipping(false);

    painter->setBrush(Qt::NoBrush);
    if (selected) {
        painter->setPen(QPen(c.accent, 2));
        painter->drawPath(outline);
    } else if (hovered) {
        painter->setPen(QPen(c.border, 1));
        painter->drawPath(outline);
    }
    // Drawn before the picture and badge, so the translucent accent tints the card but not what
    // lies on it.
    if (index.data(LibraryRoles::DropTargetRole).toBool()) {
        QColor fill = c.accent;
        fill.setAlpha(48);
        painter->setPen(QPen(c.accent, 2));
        painter->setBrush(fill);
        painter->drawPath(outline);
        painter->setBrush(Qt::NoBrush);
    }

    // A taller caption band makes the picture smaller. In a tile of 92 by 110 with a thumb of 64,
    // a band of 22 leaves 70 and the edge stays 64; a band of 54 leaves 38. Anything below 17
    // becomes 16.
    int edge = std::min({thumb, r.width() - 16, thumbArea.height() - 12});
    if (edge < 17)
        edge = 16;
    const QPoint centre((thumbArea.left() + thumbArea.right()) / 2, (thumbArea.top() + thumbArea.bottom()) / 2);
    const QRect box(centre.x() - edge / 2, centre.y() - edge / 2, edge, edge);
    if (folder) {
        QList<QPixmap> previews;
        // Null pictures are dropped first, because the number of previews decides how the folder
        // fans them out.
        for (const QVariant &preview : index.data(LibraryRoles::FolderPreviewsRole).toList())
            if (const QPixmap pixmap = preview.value<QPixmap>(); !pixmap.isNull())
                previews << pixmap;
        const QColor folderColour = index.data(LibraryRoles::FolderColourRole).value<QColor>();
        paintFolderGlyph(painter, box, folderColour.isValid() ? folderColour : c.accent, previews);
    } else if (const QPixmap picture = decorationOf(index, edge); !picture.isNull()) {
        drawScaledCentred(painter, picture, box.center() + QPointF(0.5, 0.5), edge);
    } else {
        painter->setPen(QPen(c.border, 1));
        painter->drawRoundedRect(box, 4, 4);
    }

    const quint32 quantity = index.data(LibraryRoles::QuantityRole).toUInt();
    if (quantity > 0) {
        const QFont font = badgeFont(option.font);
        const QFontMetrics metrics(font);
        const QString text = badgeText(quantity);
        const int fb = metrics.height();
        // The width is never less than the height, so a single digit sits in a circle and longer
        // text in a pill. The badge overhangs the picture box by 2 pixels at the top left.
        const QRectF badge(box.left() - 2, box.top() - 2, std::max(metrics.horizontalAdvance(text) + 8, fb + 2), fb + 2);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.accent);
        painter->drawRoundedRect(badge, (fb + 2) / 2.0, (fb + 2) / 2.0);
        painter->setFont(font);
        painter->setPen(c.strong);
        painter->drawText(badge, Qt::AlignCenter, text);
        painter->setFont(option.font);
    }
    const QIcon glyph = index.data(LibraryRoles::TypeGlyphRole).value<QIcon>();
    if (!glyph.isNull())
        glyph.paint(painter, QRect(box.left(), box.bottom() + 1 - 13, 14, 14));

    painter->setFont(option.font);
    // Chosen from the band colour after lightening, so the text suits the colour really on screen
    // when selected or hovered.
    painter->setPen(captionColourOn(bandColour));
    const QRect text = bandRect.adjusted(5, 0, -5, 0);
    if (wraps)
        painter->drawText(text, Qt::AlignCenter | Qt::TextWordWrap, caption);
    else
        painter->drawText(text, Qt::AlignCenter, option.fontMetrics.elidedText(caption, Qt::ElideRight, text.width()));
    painter->restore();
}

// Shares the tile geometry, so it lines up with its neighbours, but reads only the caption from
// the model. It reacts to hovering and shows no selection.
void LibraryItemDelegate::paintRequestTile(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Colours c = themeColours();
    const QRect r = option.rect;
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QString caption = index.data(Qt::DisplayRole).toString();
    const TileGeometry g = tileGeometry(option, caption, true);
    const QPainterPath &outline = g.outline;
    const QRectF &card = g.card;
    const QRect &thumbArea = g.thumbArea;
    const QRect &bandRect = g.bandRect;
    const QColor bandColour = hovered ? c.accent.lighter(110) : c.accent;
    painter->setClipPath(outline);
    painter->fillRect(thumbArea, c.base.darker(hovered ? 118 : 130));
    painter->fillRect(bandRect, bandColour);
    painter->setClipping(false);
    QPen dashed(hovered ? c.accent : c.border, 1.5, Qt::DashLine);
    painter->setPen(dashed);
    painter->setBrush(Qt::NoBrush);
    // The inset is half the pen width of 1.5, which keeps the whole dashed stroke inside the card.
    painter->drawRoundedRect(card.adjusted(0.75, 0.75, -0.75, -0.75), 6, 6);
    const int s = std::min({thumb, r.width() - 16, thumbArea.height() - 12});
    // The plus sign scales with the tile: s of 64 gives arms of 14.08 and a line width of 3.2.
    // From 16 down the size is fixed, so a tiny or even negative s still gives a visible sign.
    const double width = s <= 16 ? 2.0 : std::max(0.05 * s, 2.0);
    const double arm = s <= 16 ? 3.52 : 0.22 * s;
    const QPointF centre((thumbArea.left() + thumbArea.right()) / 2.0, (thumbArea.top() + thumbArea.bottom()) / 2.0);
    painter->setPen(QPen(hovered ? c.accent : c.muted, width, Qt::SolidLine, Qt::RoundCap));
    painter->drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter->drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
    painter->setPen(captionColourOn(bandColour));
    painter->drawText(bandRect.adjusted(5, 0, -5, 0), Qt::AlignCenter | Qt::TextWordWrap, caption);
    painter->restore();
}

void LibraryItemDelegate::paintList(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const Colours c = themeColours();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool hovered = option.state & QStyle::State_MouseOver;
    // Inclusive edges: the last pixel column and row that still belong to the item.
    const int right = r.x() + r.width() - 1;
    const int bottom = r.y() + r.height() - 1;
    const int cy = (r.y() + bottom) / 2;
    // In a row 28 high the picture square is 22 pixels wide.
    const int s = r.height() - 6;
    const QRect row(r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2);
    if (selected || hovered) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? c.selection : c.hover);
        painter->drawRoundedRect(row, 4, 4);
    }
    if (index.data(LibraryRoles::DropTargetRole).toBool()) {
        QColor fill = c.accent;
        fill.setAlpha(48);
        painter->setPen(QPen(c.accent, 2));
        painter->setBrush(fill);
        painter->drawRoundedRect(row, 4, 4);
    }
    painter->setBrush(Qt::NoBrush);
    const QRect square(r.x() + 4, r.y() + 3, s, s);
    // Folders and request entries are tested before the decoration, so a picture in the model does
    // not replace their own signs. Request entries are handled here because only the tile path
    // hands them to a separate routine.
    if (index.data(LibraryRoles::IsFolderRole).toBool()) {
        const QColor folderColour = index.data(LibraryRoles::FolderColourRole).value<QColor>();
        paintFolderGlyph(painter, square, folderColour.isValid() ? folderColour : c.accent, {});
    } else if (index.data(LibraryRoles::RequestTileRole).toBool()) {
        painter->setPen(QPen(c.accent, 1, Qt::DashLine));
        painter->drawRoundedRect(square, 3, 3);
        painter->setPen(QPen(c.accent, 2, Qt::SolidLine, Qt::RoundCap));
        const QPointF mid = QRectF(square).center();
        // This is an integer division: an s of 22 gives arms of 5.
        painter->drawLine(mid - QPointF(s / 4, 0), mid + QPointF(s / 4, 0));
        painter->drawLine(mid - QPointF(0, s / 4), mid + QPointF(0, s / 4));
    } else if (const QPixmap picture = decorationOf(index, s); !picture.isNull()) {
        drawScaledCentred(painter, picture, QRectF(square).center(), s);
    } else {
        painter->setPen(QPen(c.border, 1));
        painter->drawRoundedRect(square, 3, 3);
    }
    // From here end marks the right limit of the free space, and each part present moves it left.
    // In a row 300 wide at x 0, the swatch fills 283 to 292 and end becomes 277; the glyph then
    // fills 263 to 276 and end becomes 257. An absent part takes no space.
    int end = right - 6;
    const QColor swatch = index.data(LibraryRoles::TypeColourRole).value<QColor>();
    if (swatch.isValid()) {
        painter->setPen(QPen(c.base, 1));
        painter->setBrush(swatch);
        painter->drawRoundedRect(QRect(QPoint(right - 16, cy - 5), QPoint(right - 7, cy + 4)), 3, 3);
        painter->setBrush(Qt::NoBrush);
        end = right - 22;
    }
    const QIcon glyph = index.data(LibraryRoles::TypeGlyphRole).value<QIcon>();
    if (!glyph.isNull()) {
        glyph.paint(painter, QRect(QPoint(end - 14, cy - 7), QPoint(end - 1, cy + 6)));
        end -= 20;
    }
    const quint32 quantity = index.data(LibraryRoles::QuantityRole).toUInt();
    if (quantity > 0) {
        const QFont font = badgeFont(option.font);
        const QFontMetrics metrics(font);
        const QString text = badgeText(quantity);
        const int k = metrics.height() + 2;
        // The text is measured with the badge font, and the badge grows to the left from end, at
        // least as wide as it is high.
        const int left = end - std::max(metrics.horizontalAdvance(text) + 8, k);
        const QRectF badge(left, cy - k / 2, end - left, k);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.accent);
        painter->drawRoundedRect(badge, k / 2.0, k / 2.0);
        painter->setFont(font);
        painter->setPen(c.strong);
        painter->drawText(badge, Qt::AlignCenter, text);
        painter->setFont(option.font);
        end = left - 6;
    }
    // The name gets what is left between the picture and the parts on the right, so it has to be
    // laid out last and is elided to that width.
    const QRect name(QPoint(r.x() + s + 11, r.y()), QPoint(end - 5, bottom));
    painter->setPen(selected ? c.strong : c.muted);
    painter->drawText(name, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                    name.width()));
    painter->restore();
}

// Paints from back to front: the folder's back with its tab, the preview cards, then the front
// panel over their lower part. All measures are fractions of the box, so the same code serves
// tiles and rows.
void LibraryItemDelegate::paintFolderGlyph(QPainter *painter, const QRectF &rect, const QColor &colour,
                                           const QList<QPixmap> &previews)
{
    const double X = rect.x(), Y = rect.y(), W = rect.width(), H = rect.height();
    // The folder takes 78 percent of the height and is centred: in a box of 100 by 100 at the
    // origin, D is 78, T is 11 and the corner radius f is 5.5.
    const double D = 0.78 * H;
    const double T = Y + H / 2 - D / 2;
    const double f = std::max(0.055 * W, 1.5);
    QPainterPath tab;
    // The tab reaches 2 * f below the top of the body, so its rounded lower corners vanish inside
    // the body when the two are united.
    tab.addRoundedRect(QRectF(X, T, 0.44 * W, 0.12 * D + 2 * f), f, f);
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(X, T + 0.12 * D), QPointF(X + W, T + D)), f, f);
    const QPainterPath back = tab.united(body).simplified();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->fillPath(back, colour.darker(145));
    const double G = T + 0.42 * D;
    const double g = 0.02 * D;
    const double cardSize = 0.36 * W;
    // Cards under 8 pixels are left out, which happens in boxes narrower than about 22.2, such as
    // the 22 pixel square of a list row.
    if (!previews.isEmpty() && cardSize >= 8) {
        struct Placement
        {
            int index;
            double fraction, offset, rotation;
        };
        // Listed in painting order, so the first preview comes last and lies on top. Only the
        // first three previews are used, however many are passed.
        QList<Placement> placements;
        if (previews.size() == 1)
            placements = {{0, 0.5, 0, -4}};
        else if (previews.size() == 2)
            placements = {{1, 0.66, 0.01 * D, 9}, {0, 0.38, 0, -8}};
        else
            placements = {{2, 0.74, 0.03 * D, 13}, {1, 0.26, 0.03 * D, -13}, {0, 0.5, -0.015 * D, 0}};
        // Keeps tilted cards within the folder's back. It is set before the painter is moved, as
        // the path is in the untransformed coordinates.
        painter->setClipPath(back, Qt::IntersectClip);
        for (const Placement &p : std::as_const(placements)) {
            painter->save();
            // Moves the origin to the card's centre, close to the top edge of the front panel, so
            // that the card turns about its own middle and the panel hides roughly its lower half.
            painter->translate(X + p.fraction * W, G + g + p.offset);
            painter->rotate(p.rotation);
            const QRectF cardRect(-cardSize / 2, -cardSize / 2, cardSize, cardSize);
            painter->setPen(Qt::NoPen);
            painter->setBrush(QColor(0xf6, 0xf7, 0xf9));
            painter->drawRoundedRect(cardRect, 0.09 * cardSize, 0.09 * cardSize);
            // The picture takes 84 percent of the card and leaves a light rim; the floor of 1
            // avoids an empty size.
            drawScaledCentred(painter, previews.at(p.index), QPointF(0, 0), std::max(1, int(std::lround(0.84 * cardSize))));
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(QColor(0, 0, 0, 60), std::max(0.03 * cardSize, 1.0)));
            painter->drawRoundedRect(cardRect, 0.09 * cardSize, 0.09 * cardSize);
            painter->restore();
        }
        painter->setClipping(false);
    }
    // Both points share the same x, so the shading runs straight down from the panel's top edge to
    // its bottom.
    QLinearGradient gradient(QPointF(0, G), QPointF(0, T + D));
    gradient.setColorAt(0, colour.lighter(108));
    gradient.setColorAt(1, colour.darker(112));
    QPainterPath front;
    front.addRoundedRect(QRectF(QPointF(X, G), QPointF(X + W, T + D)), f, f);
    painter->fillPath(front, gradient);
    QColor shine = colour.lighter(135);
    shine.setAlpha(170);
    painter->setPen(QPen(shine, std::max(g, 1.0)));
    // Starts and ends one corner radius in, so the highlight does not stick out past the rounded
    // corners.
    painter->drawLine(QPointF(X + f, G + 1), QPointF(X + W - f, G + 1));
    painter->restore();
}

} // namespace VRO

/*
 * Draws a small preview of one object's stroke, fill or text colour. setSource and setAssetStore
 * both go through rebuildCache, which copies the needed values out of the object into members;
 * paintEvent then works from those copies and asks the source only whether it still exists. The
 * mode is fixed at construction and decides which members get filled and which branch paints.
 * Because nothing here listens to the object, a changed value appears only after setSource runs
 * again.
 */
#include "ui/appearance/AppearanceSwatch.h"

#include "scene/data/document/SceneObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/ObjectType.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "widgets/theme/ThemeManager.h"
#include "widgets/theme/ThemedIcon.h"

#include <QGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace VRO {

namespace {

// Translucent, so whatever lies behind the swatch shows through.
void paintCheckerboard(QPainter &painter, const QRectF &rect)
{
    // The pen and clip set below are undone by the matching restore, so a caller can go on
    // painting with its own state.
    painter.save();
    // Within the caller's rounded frame.
    painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    painter.setPen(Qt::NoPen);
    painter.fillRect(rect, QColor(70, 70, 70, 90));
    // The grid starts at the truncated corner, so a rect at 0.5 starts its cells at 0 and the clip
    // trims the overhang. Row 0 lightens columns 1, 3, 5 and row 1 lightens columns 0, 2, 4.
    constexpr int cell = 6;
    const int left = int(rect.left());
    const int top = int(rect.top());
    const QColor light(120, 120, 120, 90);
    for (int r = 0; top + r * cell < rect.bottom(); ++r)
        for (int c = 0; left + c * cell < rect.right(); ++c)
            if ((c + r) % 2 == 1)
                painter.fillRect(QRectF(left + c * cell, top + r * cell, cell, cell), light);
    painter.restore();
}

// Gives null when the linked object is no ObjectType; callers then fall back to the object's own
// colour. The object itself must not be null.
ObjectType *typeOf(const SceneObject2D *object)
{
    return qobject_cast<ObjectType *>(object->objectTypeLink().linkedObject());
}

// The numbers match the order of the line style combo in the attributes panel. Zero and unknown
// values become a solid line, so a sourced stroke counts as absent by its width alone.
Qt::PenStyle penStyleFor(int style)
{
    switch (style) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    default: return Qt::SolidLine;
    }
}

} // namespace

AppearanceSwatch::AppearanceSwatch(Mode mode, QWidget *parent)
    : QWidget(parent)
    , m_mode(mode)
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_StyledBackground, false);
}

QSize AppearanceSwatch::sizeHint() const
{
    const int small = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    // Integer form of 1.6 times the icon size plus 6.4: a 16 px icon gives (128 + 32) / 5 = 32, a
    // 20 px icon gives 38.
    const int side = (8 * small + 32) / 5;
    return QSize(side, side);
}

// There is no early return for the same object on purpose of refreshing: passing it again rereads
// all its values. The pointer is weak, so after a deletion paintEvent finds null and draws the
// bare frame.
void AppearanceSwatch::setSource(SceneObject2D *object)
{
    m_source = object;
    rebuildCache();
    update();
}

SceneObject2D *AppearanceSwatch::source() const
{
    return m_source;
}

// The store is held as a plain pointer and not owned, so it must stay alive until another one, or
// null, is set.
void AppearanceSwatch::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_store)
        return;
    m_store = store;
    rebuildCache();
    update();
}

// The flag is independent of the object's values, so a repaint is enough and the cache stays.
void AppearanceSwatch::setMixed(bool mixed)
{
    if (mixed == m_mixed)
        return;
    m_mixed = mixed;
    update();
}

void AppearanceSwatch::rebuildCache()
{
    // Reset before any branch, since text mode and an empty source return without setting either
    // of them.
    m_classLinked = false;
    m_classIcon = QPixmap();
    SceneObject2D *object = m_source;
    if (!object) {
        m_pen = QPen(Qt::NoPen);
        m_gradient = QBrush(Qt::NoBrush);
        m_texture = QPixmap();
        m_textureId.clear();
        m_fillKind = 0;
        m_color = QColor();
        return;
    }
    const Appearance2D &look = object->appearance();
    // An object that is not a TextObject leaves an invalid colour, which paintEvent takes as the
    // sign to draw no letter.
    if (m_mode == Text) {
        auto *text = qobject_cast<TextObject *>(object);
        m_color = text ? QColor::fromRgba(QRgb(text->textColor())) : QColor();
        return;
    }
    ObjectType *type = typeOf(object);
    if (m_mode == Stroke) {
        m_classLinked = look.useClassStrokeColor.value();
        const QColor colour = QColor::fromRgba(
            QRgb(m_classLinked && type ? type->strokeColour() : look.strokeColor.value()));
        // The width is kept apart from the pen because the drawn thickness depends on the widget's
        // height, known only while painting.
        m_strokeWidth = look.strokeWidth.value();
        m_pen = QPen(colour);
        m_pen.setStyle(penStyleFor(look.strokeStyle.value()));
        m_pen.setCapStyle(Qt::RoundCap);
        m_pen.setJoinStyle(Qt::RoundJoin);
        // The stroke is just a line across the panel colour, so the icon has to stand out from the
        // panel and not from the stroke.
        rebuildClassIcon(ThemeManager::instance().palette().panel);
        return;
    }
    m_fillKind = look.fillType.value();
    m_fillOpacity = look.fillOpacity.value();
    m_textureFit = look.fillTextureFit.value();
    m_gradient = QBrush(Qt::NoBrush);
    auto *text = qobject_cast<TextObject *>(object);
    // A text object shows a fill only when it is closed and its fill is solid. A closed text with
    // a gradient (kind 2) therefore gets the no-fill mark.
    m_noFill = text && (!look.isClosed.value() || m_fillKind != 0);
    const bool useClass = look.useClassFillColor.value();
    if (useClass && m_fillKind == Appearance2D::Solid) {
        m_classLinked = true;
        m_color = QColor::fromRgba(QRgb(type ? type->fillColour() : look.fillColor.value()));
    } else {
        // Every kind keeps its solid colour: a gradient without stops is
        // painted as that colour, as the canvas does.
        m_color = QColor::fromRgba(QRgb(useClass && type ? type->fillColour() : look.fillColor.value()));
        m_color.setAlphaF(std::clamp(m_fillOpacity, 0.0, 1.0));
        if (m_fillKind == Appearance2D::Gradient) {
            QBrush brush = GradientSpec::fromJson(look.fillGradient.value()).toBrush();
            // Stop alpha is multiplied, not replaced: a stop at 0.8 under an opacity of 0.5 ends
            // at 0.4. stops() returns a copy, so the list has to be set back.
            if (m_fillOpacity < 1.0 && brush.gradient()) {
                QGradient gradient = *brush.gradient();
                QGradientStops stops = gradient.stops();
                for (QGradientStop &stop : stops)
                    stop.second.setAlphaF(stop.second.alphaF() * std::clamp(m_fillOpacity, 0.0, 1.0));
                gradient.setStops(stops);
                brush = QBrush(gradient);
            }
            m_gradient = brush;
        } else if (m_fillKind == Appearance2D::Texture) {
            const QString id = look.fillTextureId.value();
            if (m_store && !id.isEmpty()) {
                // The thumbnail is fetched again only for a new id or when the last lookup gave
                // nothing, so an absent asset is retried at each rebuild.
                if (id != m_textureId || m_texture.isNull()) {
                    m_textureId = id;
                    m_texture = QPixmap();
                    if (auto image = m_store->asset<ImageAsset>(id))
                        m_texture = image->thumbnail(96);
                }
            } else {
                m_texture = QPixmap();
                m_textureId.clear();
            }
        }
    }
    // Must come after the colour is settled. Only the solid branch sets the link flag, so for
    // gradients and textures this call just clears the icon.
    rebuildClassIcon(m_color);
}

void AppearanceSwatch::rebuildClassIcon(const QColor &background)
{
    if (!m_classLinked) {
        m_classIcon = QPixmap();
        return;
    }
    // Black ink on a light background, white on a dark one; a lightness of exactly 0.5 gets white.
    const QColor ink = background.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    const QIcon icon = themedIcon(QStringLiteral(":/icons/ui/ClassLink.svg"), ink, 64);
    m_classIcon = icon.isNull() ? QPixmap() : icon.pixmap(64, 64);
}

void AppearanceSwatch::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const double w = width();
    const double h = height();
    // The half-pixel inset puts the 1 px outline on whole pixels: at width 32 the frame runs from
    // 0.5 to 31.5 and its line covers 0 to 1 and 31 to 32.
    const QRectF outer(0.5, 0.5, w - 1.0, h - 1.0);
    const QRectF inner(2.5, 2.5, w - 5.0, h - 5.0);
    QPainterPath frame;
    frame.addRoundedRect(outer, 7.0, 7.0, Qt::AbsoluteSize);
    const auto outline = [&] {
        painter.setPen(QPen(palette.border, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(frame);
    };
    const auto dashedMark = [&](const QPointF &a, const QPointF &b) {
        QPen pen(palette.border, 1.0);
        pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawLine(a, b);
    };
    if (!m_source) {
        outline();
        return;
    }
    if (m_mode == Text) {
        painter.save();
        painter.setClipPath(frame);
        painter.fillPath(frame, palette.panel);
        if (m_color.isValid()) {
            if (m_color.alphaF() < 1.0)
                paintCheckerboard(painter, outer);
            QFont font = this->font();
            font.setWeight(QFont::Bold);
            // setPixelSize does not accept zero or less, which a very flat widget would give.
            font.setPixelSize(std::max(1, int(0.9 * inner.height())));
            painter.setFont(font);
            painter.setPen(m_color);
            painter.drawText(inner, Qt::AlignCenter, QStringLiteral("A"));
        }
        painter.restore();
        outline();
    } else if (m_mode == Fill) {
        if (m_noFill) {
            painter.fillPath(frame, palette.panel);
            dashedMark(inner.bottomLeft(), inner.topRight());
            outline();
        } else {
            painter.save();
            painter.setClipPath(frame);
            if (m_fillKind == Appearance2D::Solid) {
                if (m_color.alphaF() < 1.0)
                    paintCheckerboard(painter, outer);
                painter.fillRect(outer, m_color);
            } else if (m_fillKind == Appearance2D::Texture) {
                if (m_fillOpacity < 1.0 || m_texture.isNull() || m_texture.hasAlphaChannel())
                    paintCheckerboard(painter, outer);
                // Set after the checkerboard, which must keep its full strength beneath the faded
                // texture.
                if (m_fillOpacity < 1.0)
                    painter.setOpacity(std::max(0.0, m_fillOpacity));
                if (m_texture.isNull()) {
                    painter.fillRect(outer, palette.panel);
                    painter.setPen(QPen(palette.border, 1.0));
                    painter.drawLine(outer.topLeft(), outer.bottomRight());
                    painter.drawLine(outer.bottomLeft(), outer.topRight());
                } else if (m_textureFit == 3) {
                    painter.fillRect(outer, QBrush(m_texture));
                } else if (m_textureFit == 2) {
                    // Contain: a 96x48 thumbnail in a 31x31 frame becomes 31x15.5, centred between
                    // two bare bands.
                    QSizeF size = QSizeF(m_texture.size()).scaled(outer.size(), Qt::KeepAspectRatio);
                    QRectF target(QPointF(), size);
                    target.moveCenter(outer.center());
                    painter.drawPixmap(target, m_texture, QRectF(m_texture.rect()));
                } else if (m_textureFit == 1) {
                    // Cover: the larger ratio wins. For 96x48 in 31x31 that is 31 / 48, so the
                    // source is the middle 48x48 part, x from 24 to 72.
                    const double scale = std::max(outer.height() / m_texture.height(), outer.width() / m_texture.width());
                    QRectF source(QPointF(), outer.size() / scale);
                    source.moveCenter(QRectF(m_texture.rect()).center());
                    painter.drawPixmap(outer, m_texture, source);
                } else {
                    painter.drawPixmap(outer, m_texture, QRectF(m_texture.rect()));
                }
            } else if (m_fillKind == Appearance2D::Gradient) {
                if (m_fillOpacity < 1.0)
                    paintCheckerboard(painter, outer);
                if (m_gradient.style() != Qt::NoBrush && m_gradient.gradient()) {
                    QGradient gradient = *m_gradient.gradient();
                    // The gradient's coordinates run from 0 to 1, so a unit square is filled and
                    // the painter stretches it over the frame.
                    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
                    painter.translate(outer.topLeft());
                    painter.scale(outer.width(), outer.height());
                    painter.fillRect(QRectF(0, 0, 1, 1), QBrush(gradient));
                } else {
                    painter.fillRect(outer, m_color);
                }
            } else {
                painter.fillRect(outer, m_color);
            }
            painter.restore();
            outline();
        }
    } else {
        painter.fillPath(frame, palette.panel);
        const double y = inner.top() + inner.height() / 2.0;
        if (m_pen.style() != Qt::NoPen && m_strokeWidth > 0.0) {
            QPen pen = m_pen;
            // Five pixels per unit of width, within limits: at height 32, a width of 0.2 is raised
            // to 1.5, 2 gives 10 and 8 is cut to 25. The inner max keeps the upper bound from
            // dropping below the lower one, which std::clamp requires.
            pen.setWidthF(std::clamp(5.0 * m_strokeWidth, 1.5, std::max(1.5, inner.height() - 2.0)));
            // Replaces the cached round cap, which would stick out beyond the inner rectangle.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLine(QPointF(inner.left(), y), QPointF(inner.right(), y));
        } else {
            dashedMark(QPointF(inner.left(), y), QPointF(inner.right(), y));
        }
    }
    if (m_classLinked && !m_classIcon.isNull()) {
        const double side = std::min(outer.width(), outer.height());
        QRectF target(0, 0, side, side);
        target.moveCenter(outer.center());
        painter.drawPixmap(target, m_classIcon, QRectF(m_classIcon.rect()));
    }
    // Painted last so that it crosses fill, line and link icon alike.
    if (m_mixed) {
        painter.setPen(QPen(palette.foreground, 1.5));
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    }
}

} // namespace VRO

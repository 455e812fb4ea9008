/*
 * Holds a colour as hue, saturation, value and alpha, and lets the user edit it on a square with a
 * hue bar and an optional alpha bar. A mouse press chooses the part to drag and opens an edit,
 * dragTo() turns positions into channel values, and the release closes the edit. The values pass
 * through setHsv() and setAlpha(), which clamp them, request a repaint and emit colorChanged() if
 * asked. Painting and hit testing share the same rectangle methods, so a layout change there moves
 * both together.
 */
#include "widgets/editors/ColorPicker.h"

#include "widgets/editors/PaintHelpers.h"
#include "widgets/theme/ThemeManager.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace VRO {

// A target that rounds to less than one pixel leaves the previous image in place. Before the first
// build the image is null, so painters test for that.
void SvImageCache::ensure(int hue, const QRectF &target)
{
    const QSize size = target.toRect().size();
    if (size.width() < 1 || size.height() < 1)
        return;
    if (m_hue == hue && m_image.size() == size)
        return;
    m_image = makeSvImage(hue, size.width(), size.height());
    m_hue = hue;
}

// The first and last pixels hit the ends of the range exactly: at a width of 6, x = 2 gives 2 / 5
// * 255 = 102. A side of one pixel would divide by zero, so it uses 255 instead.
QImage makeSvImage(int hue, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const int value = height == 1 ? 255 : roundHalfAway((1.0 - double(y) / (height - 1)) * 255);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int saturation = width == 1 ? 255 : roundHalfAway(double(x) / (width - 1) * 255);
            line[x] = QColor::fromHsv(hue, saturation, value).rgb();
        }
    }
    return image;
}

ColorPicker::ColorPicker(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

// A colour given to setColor() comes back with its own RGB, since a round trip through
// whole-number HSV could shift the channels. Alpha is kept apart and put in last, so an alpha edit
// does not lose the exact colour.
QColor ColorPicker::color() const
{
    if (m_hasExact) {
        QColor exact = m_exact;
        exact.setAlpha(m_alpha);
        return exact;
    }
    return QColor::fromHsv(m_hue, m_saturation, m_value, m_alpha);
}

// With the hue at 200, setting a mid grey reports hue -1, so the hue stays 200 while saturation
// becomes 0 and the square keeps its tint.
void ColorPicker::setColor(const QColor &color)
{
    // An invalid colour reads as hue 0, black, opaque.
    int h = 0, s = 0, v = 0, a = 255;
    color.getHsv(&h, &s, &v, &a);
    // Greys have no hue: keep the one the user sees.
    if (h >= 0)
        m_hue = std::clamp(h, 0, 359);
    m_saturation = std::clamp(s, 0, 255);
    m_value = std::clamp(v, 0, 255);
    m_alpha = std::clamp(a, 0, 255);
    m_hasExact = color.isValid();
    m_exact = m_hasExact ? color.toRgb() : QColor::fromHsv(m_hue, m_saturation, m_value);
    onColorUpdated();
}

void ColorPicker::setShowAlpha(bool show)
{
    if (show == m_showAlpha)
        return;
    m_showAlpha = show;
    // Asks the parent layout to read sizeHint() again, as a subclass may need more room for an
    // alpha bar.
    updateGeometry();
    onColorUpdated();
}

// Hue is clamped, not wrapped: 360 becomes 359, so a caller working with angles must wrap first.
// Unchanged values return early, which avoids repeated signals during a drag and keeps the exact
// colour from setColor(); a real change discards it.
void ColorPicker::setHsv(int hue, int saturation, int value, bool emitChange)
{
    hue = std::clamp(hue, 0, 359);
    saturation = std::clamp(saturation, 0, 255);
    value = std::clamp(value, 0, 255);
    if (hue == m_hue && saturation == m_saturation && value == m_value)
        return;
    m_hue = hue;
    m_saturation = saturation;
    m_value = value;
    m_hasExact = false;
    onColorUpdated();
    if (emitChange)
        emit colorChanged(color());
}

void ColorPicker::setAlpha(int alpha, bool emitChange)
{
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    onColorUpdated();
    if (emitChange)
        emit colorChanged(color());
}

void ColorPicker::onColorUpdated()
{
    update();
}

// The flag keeps the two signals paired: a second button pressed during a drag does not start
// another edit, and endEdit() without an open edit emits nothing.
void ColorPicker::beginEdit()
{
    if (m_editing)
        return;
    m_editing = true;
    emit editingStarted();
}

void ColorPicker::endEdit()
{
    if (!m_editing)
        return;
    m_editing = false;
    emit editingFinished();
}

ColorSquarePicker::ColorSquarePicker(QWidget *parent)
    : ColorPicker(parent)
{
}

double ColorSquarePicker::iconUnit() const
{
    return style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) + 4;
}

double ColorSquarePicker::alphaBarHeight() const
{
    return std::max(iconUnit() * 0.55, 8.0);
}

// Height taken from the square and hue bar: the alpha bar plus a 6 px gap. With a 16 px icon the
// unit is 20, the bar 11 and the reserve 17; for small icons the bar stays at 8 and the reserve at
// 14.
double ColorSquarePicker::alphaReserve() const
{
    if (!showAlpha())
        return 0;
    return iconUnit() * 0.55 > 8 ? alphaBarHeight() + 6 : 14;
}

double ColorSquarePicker::hueBarWidth() const
{
    return std::max(iconUnit() * 0.6, 8.0);
}

QRectF ColorSquarePicker::hueRect() const
{
    const double w = hueBarWidth();
    return QRectF(width() - 2 - w, 2, w, std::max(height() - 4 - alphaReserve(), 1.0));
}

// The 8 px taken off leave a 6 px gap before the hue bar, as the square itself starts at 2. At a
// width of 200 and a 12 px bar, the bar starts at 186 and the square runs from 2 to 180. The
// minimum of 1 keeps dragTo() from dividing by zero.
QRectF ColorSquarePicker::squareRect() const
{
    return QRectF(2, 2, std::max(hueRect().x() - 8, 1.0), std::max(height() - 4 - alphaReserve(), 1.0));
}

QRectF ColorSquarePicker::alphaRect() const
{
    if (!showAlpha())
        return {};
    return QRectF(2, std::max(height() - 2 - alphaBarHeight(), 1.0), std::max(width() - 4, 1), alphaBarHeight());
}

QSize ColorSquarePicker::sizeHint() const
{
    const int side = 22 * fontMetrics().averageCharWidth();
    return QSize(side, side + int(alphaReserve()));
}

void ColorSquarePicker::onColorUpdated()
{
    update();
}

void ColorSquarePicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = squareRect();
    m_svImage.ensure(hue(), square);
    if (!m_svImage.image().isNull())
        painter.drawImage(square, m_svImage.image());
    drawOutline(painter, square);
    drawMarker(painter, QPointF(square.x() + saturation() / 255.0 * square.width(),
                                square.y() + (1 - value() / 255.0) * square.height()));

    const QRectF hueBar = hueRect();
    QLinearGradient hueGradient(hueBar.topLeft(), hueBar.bottomLeft());
    // Stops 60 degrees apart are enough, because between them only one RGB channel changes, and
    // linearly. The last stop wraps to 0, since 360 is no valid hue for fromHsv().
    for (int i = 0; i <= 6; ++i)
        hueGradient.setColorAt(i / 6.0, QColor::fromHsv((60 * i) % 360, 255, 255));
    painter.fillRect(hueBar, hueGradient);
    drawOutline(painter, hueBar);
    drawBarMarker(painter, QRectF(hueBar.x() - 2, hueBar.y() + hue() / 359.0 * hueBar.height() - 2,
                                  hueBar.width() + 4, 4));

    if (showAlpha()) {
        const QRectF alphaBar = alphaRect();
        drawCheckerboard(painter, alphaBar);
        QColor clear = QColor::fromHsv(hue(), saturation(), value());
        const QColor opaque = clear;
        clear.setAlpha(0);
        QLinearGradient alphaGradient(alphaBar.topLeft(), alphaBar.topRight());
        alphaGradient.setColorAt(0, clear);
        alphaGradient.setColorAt(1, opaque);
        painter.fillRect(alphaBar, alphaGradient);
        drawOutline(painter, alphaBar);
        drawBarMarker(painter, QRectF(alphaBar.x() + alpha() / 255.0 * alphaBar.width() - 2, alphaBar.y() - 2, 4,
                                      alphaBar.height() + 4));
    }
}

// The bars accept presses 2 px beyond their long edges, where their markers stick out. Anything
// else, gaps included, drags the square. beginEdit() comes first so that editingStarted() precedes
// the first colorChanged().
void ColorSquarePicker::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    if (showAlpha() && alphaRect().adjusted(0, -2, 0, 2).contains(point))
        m_drag = Alpha;
    else if (hueRect().adjusted(-2, 0, 2, 0).contains(point))
        m_drag = Hue;
    else
        m_drag = SaturationValue;
    beginEdit();
    dragTo(point);
}

void ColorSquarePicker::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag != None)
        dragTo(event->position());
}

void ColorSquarePicker::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = None;
    endEdit();
}

// Inverts the marker positions of paintEvent(). Clamping lets a drag go on outside the widget at
// the nearest edge. A point one fifth across and one fifth down the square gives saturation 51 and
// value 204.
void ColorSquarePicker::dragTo(const QPointF &point)
{
    switch (m_drag) {
    case Hue: {
        const QRectF bar = hueRect();
        const double f = std::clamp((point.y() - bar.y()) / bar.height(), 0.0, 1.0);
        setHsv(roundHalfAway(f * 359), saturation(), value(), true);
        break;
    }
    case Alpha: {
        const QRectF bar = alphaRect();
        const double f = std::clamp((point.x() - bar.x()) / bar.width(), 0.0, 1.0);
        setAlpha(roundHalfAway(f * 255), true);
        break;
    }
    case SaturationValue: {
        const QRectF square = squareRect();
        const double fx = std::clamp((point.x() - square.x()) / square.width(), 0.0, 1.0);
        const double fy = std::clamp((point.y() - square.y()) / square.height(), 0.0, 1.0);
        setHsv(hue(), roundHalfAway(fx * 255), roundHalfAway((1 - fy) * 255), true);
        break;
    }
    case None:
        break;
    }
}

} // namespace VRO

/*
 * Draws a hue ring with a saturation/value square inside it and turns mouse drags on either into
 * colour changes. The geometry is derived from the widget size through centre() and the two radii,
 * and both painting and hit testing use it. A press fixes which part is dragged until the release,
 * and dragTo() hands the new values to setHsv() of the base class, which stores and announces
 * them.
 */
#include "widgets/editors/ColorWheelPicker.h"

#include "widgets/editors/PaintHelpers.h"

#include <QConicalGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

constexpr double k_pi = 3.14159265358979323846;

} // namespace

ColorWheelPicker::ColorWheelPicker(QWidget *parent)
    : ColorPicker(parent)
{
}

QSize ColorWheelPicker::sizeHint() const
{
    const int side = 22 * fontMetrics().averageCharWidth();
    return QSize(side, side);
}

QPointF ColorWheelPicker::centre() const
{
    return QPointF((width() - 1) / 2, (height() - 1) / 2);
}

double ColorWheelPicker::outerRadius() const
{
    return std::min(width(), height()) * 0.5 - 2;
}

double ColorWheelPicker::innerRadius() const
{
    return outerRadius() * 0.74;
}

// The largest square inside a circle has a side of radius * sqrt(2); 4 px less keeps its corners
// off the ring. A 200 px widget has radii 98 and 72.52 and a side of about 98.6.
QRectF ColorWheelPicker::squareRect() const
{
    double side = innerRadius() * std::sqrt(2.0) - 4;
    if (side <= 1)
        side = 1;
    const QPointF c = centre();
    return QRectF(c.x() - side / 2, c.y() - side / 2, side, side);
}

void ColorWheelPicker::onColorUpdated()
{
    update();
}

void ColorWheelPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF c = centre();
    const double outer = outerRadius(), inner = innerRadius();

    QPainterPath ring;
    // With the odd-even rule the inner circle cuts a hole, so the path fills only the ring.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addEllipse(c, outer, outer);
    ring.addEllipse(c, inner, inner);
    QConicalGradient gradient(c, 0);
    for (int k = 0; k <= 36; ++k)
        gradient.setColorAt(k / 36.0, QColor::fromHsv((10 * k) % 360, 255, 255));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawPath(ring);

    const QRectF square = squareRect();
    m_svImage.ensure(hue(), square);
    if (!m_svImage.image().isNull())
        painter.drawImage(square, m_svImage.image());
    drawOutline(painter, square);

    // The conical gradient starts at the right and runs counter-clockwise, while y grows downwards
    // on screen, hence the negated sine. Hue 90 puts the marker at the top, halfway between the
    // two radii.
    const double t = hue() * k_pi / 180.0;
    const double middle = (outer + inner) / 2;
    drawMarker(painter, c + QPointF(std::cos(t), -std::sin(t)) * middle);
    drawMarker(painter, QPointF(square.x() + saturation() / 255.0 * square.width(),
                                square.y() + (1 - value() / 255.0) * square.height()));
}

// A press in the corners or between square and ring opens no edit, so the moves and the release
// that follow emit nothing. The ring takes 2 px extra on both sides.
void ColorWheelPicker::mousePressEvent(QMouseEvent *event)
{
    const QPointF point = event->position();
    const QPointF d = point - centre();
    const double distance = std::hypot(d.x(), d.y());
    if (squareRect().contains(point))
        m_drag = SaturationValue;
    else if (distance >= innerRadius() - 2 && distance <= outerRadius() + 2)
        m_drag = Hue;
    else {
        m_drag = None;
        return;
    }
    beginEdit();
    dragTo(point);
}

void ColorWheelPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag != None)
        dragTo(event->position());
}

void ColorWheelPicker::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = None;
    endEdit();
}

// On the ring only the angle counts, so the pointer may leave it during a drag. Straight below the
// centre atan2 gives -90, which becomes 270.
void ColorWheelPicker::dragTo(const QPointF &point)
{
    if (m_drag == Hue) {
        const QPointF c = centre();
        double degrees = std::atan2(-(point.y() - c.y()), point.x() - c.x()) * 180.0 / k_pi;
        if (degrees < 0)
            degrees += 360;
        // An angle such as 359.7 can round to 360. The remainder turns that into 0; setHsv() would
        // clamp it to 359.
        setHsv(roundHalfAway(degrees) % 360, saturation(), value(), true);
    } else if (m_drag == SaturationValue) {
        const QRectF square = squareRect();
        const double fx = std::clamp((point.x() - square.x()) / square.width(), 0.0, 1.0);
        const double fy = std::clamp((point.y() - square.y()) / square.height(), 0.0, 1.0);
        setHsv(hue(), roundHalfAway(fx * 255), roundHalfAway((1 - fy) * 255), true);
    }
}

} // namespace VRO

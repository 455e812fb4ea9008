/*
 * Shows a gradient on a strip with triangular handles below it, two for a linear gradient and one
 * for the radius of a radial one. setLinear() and setRadial() choose the mode and store the
 * values; a mouse drag changes the handle positions and reports them through signals. Positions
 * are fractions from 0 to 1, and fractionToX() and xToFraction() convert them to and from pixels
 * for painting and dragging alike.
 */
#include "widgets/editors/GradientBar.h"

#include "widgets/editors/PaintHelpers.h"
#include "widgets/theme/ThemeManager.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

int smallIcon(const QWidget *widget)
{
    return widget->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, widget);
}

double clamp01(double v)
{
    // NaN from a caller becomes 0 rather than travelling into the painter.
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

GradientBar::GradientBar(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(false);
}

// Start and end are clamped one by one and not put in order. The setters emit no signal; only a
// drag does.
void GradientBar::setLinear(double start, double end, const QColor &startColor, const QColor &endColor, int spread)
{
    m_mode = Linear;
    m_start = clamp01(start);
    m_end = clamp01(end);
    m_startColor = startColor;
    m_endColor = endColor;
    m_spread = spread;
    update();
}

void GradientBar::setRadial(double radius, const QColor &startColor, const QColor &endColor, int spread)
{
    m_mode = Radial;
    m_radius = clamp01(radius);
    m_startColor = startColor;
    m_endColor = endColor;
    m_spread = spread;
    update();
}

QSize GradientBar::sizeHint() const
{
    return QSize(24 * fontMetrics().averageCharWidth(), smallIcon(this) + 20);
}

// Leaves 6 px on each side, so a handle reaching 5 px to either side fits at both ends. The
// minimum of 1 protects the division in xToFraction().
double GradientBar::stripWidth() const
{
    return std::max(width() - 12, 1);
}

QRectF GradientBar::stripRect() const
{
    return QRectF(6, 2, stripWidth(), smallIcon(this) + 4);
}

// At a width of 212 the strip is 200 px, so 0.25 lies at 6 + 50 = 56, and xToFraction(56) gives
// 0.25 again.
double GradientBar::fractionToX(double f) const
{
    return 6 + clamp01(f) * stripWidth();
}

double GradientBar::xToFraction(double x) const
{
    return clamp01((x - 6) / stripWidth());
}

// In linear mode the nearer handle is taken, the start handle on a tie. It jumps to the pointer at
// once, so a click without a move also changes the value.
void GradientBar::mousePressEvent(QMouseEvent *event)
{
    const double x = event->position().x();
    if (m_mode == Radial)
        m_dragged = RadiusHandle;
    else
        m_dragged = std::abs(x - fractionToX(m_start)) <= std::abs(x - fractionToX(m_end)) ? StartHandle : EndHandle;
    emit editingStarted();
    dragTo(x);
}

void GradientBar::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragged != NoHandle)
        dragTo(event->position().x());
}

void GradientBar::mouseReleaseEvent(QMouseEvent *)
{
    if (m_dragged == NoHandle)
        return;
    // Cleared before the repaint, so the handle returns to its muted colour.
    m_dragged = NoHandle;
    update();
    emit editingFinished();
}

void GradientBar::dragTo(double x)
{
    const double f = xToFraction(x);
    switch (m_dragged) {
    case RadiusHandle:
        m_radius = f;
        update();
        emit radiusChanged(m_radius);
        return;
    case StartHandle:
        // Stops k_minHandleGap short of the end handle: with the end at 0.5, a pointer at 0.7
        // leaves the start at 0.5 minus the gap. The outer max keeps it from going below 0 when
        // the end is close to the left edge. The end handle mirrors this.
        m_start = std::max(std::min(f, m_end - k_minHandleGap), 0.0);
        m_end = clamp01(m_end);
        break;
    case EndHandle:
        m_end = std::min(std::max(f, m_start + k_minHandleGap), 1.0);
        m_start = clamp01(m_start);
        break;
    default:
        return;
    }
    update();
    emit linearHandlesChanged(m_start, m_end);
}

void GradientBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    const QRectF strip = stripRect();

    drawCheckerboard(painter, strip);

    // A radial gradient is drawn as a linear one from the strip's left edge to the radius handle.
    const double x0 = m_mode == Linear ? fractionToX(m_start) : 6.0;
    const double x1 = m_mode == Linear ? fractionToX(m_end) : fractionToX(m_radius);
    QLinearGradient gradient(QPointF(x0, 0), QPointF(x1, 0));
    gradient.setColorAt(0, m_startColor);
    gradient.setColorAt(1, m_endColor);
    // Decides what fills the strip outside the two points: 1 mirrors the gradient, 2 repeats it,
    // any other value extends the end colours.
    gradient.setSpread(m_spread == 1 ? QGradient::ReflectSpread
                                     : m_spread == 2 ? QGradient::RepeatSpread : QGradient::PadSpread);
    painter.fillRect(strip, gradient);

    const QPen frame = outlinePen();
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(6, 2, strip.width() - 1, strip.height() - 1));

    const double bottom = strip.y() + strip.height();
    // The triangle points up at the strip and ends 7 px below it, within the height sizeHint()
    // asks for. The handle being dragged gets the stronger colour.
    const auto drawHandle = [&](double fraction, Handle handle) {
        const double x = fractionToX(fraction);
        QPainterPath triangle;
        triangle.moveTo(x, bottom + 1);
        triangle.lineTo(x - 5, bottom + 7);
        triangle.lineTo(x + 5, bottom + 7);
        triangle.closeSubpath();
        painter.setPen(frame);
        painter.setBrush(m_dragged == handle ? palette.foreground : palette.foregroundMuted);
        painter.drawPath(triangle);
    };
    if (m_mode == Linear) {
        drawHandle(m_start, StartHandle);
        drawHandle(m_end, EndHandle);
    } else {
        drawHandle(m_radius, RadiusHandle);
    }
}

} // namespace VRO

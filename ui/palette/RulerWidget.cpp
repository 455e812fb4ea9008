/*
 * Draws ticks and labels for the stretch of world that a canvas shows along one axis, and turns a
 * left drag into a new guide. paintEvent maps the ends of the viewport to world coordinates, picks
 * a major step from the scale, and feeds the range to rulerTicks, rulerLabelDecimals and
 * rulerLabel. Changes of view, theme or unit trigger a repaint. For a drag, press, move and
 * release call begin, update and finish on the canvas, and the dragging flag ties the three
 * together.
 */
#include "ui/palette/RulerWidget.h"

#include "canvas/Canvas2DView.h"
#include "widgets/theme/ThemeManager.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace VRO {

int rulerLabelDecimals(double stepInLabelUnit, SceneUnits::Unit labelUnit)
{
    const double step = std::fabs(stepInLabelUnit);
    // The limits lie just below 1 and 0.1, so a converted step of 0.9999 still counts as 1 and
    // gets no decimals. A step of 0.5 gets one; 0.05 gets two, or one in millimetres.
    if (step >= 0.9995)
        return 0;
    if (labelUnit == SceneUnits::Millimetres)
        return 1;
    return step >= 0.09995 ? 1 : 2;
}

QList<double> rulerTicks(double start, double end, double step, int limit)
{
    QList<double> ticks;
    // Written as a negation so that a NaN step is refused as well.
    if (!(step > 0.0) || !std::isfinite(start) || !std::isfinite(end) || end < start)
        return ticks;
    // For start 12, end 31 and step 10 the indices run from 1 to 3 and give 10, 20 and 30. The
    // tick before the start is kept because its label may reach into view.
    const double first = std::floor(start / step);
    const double last = std::floor(end / step);
    // Counted in doubles before the loop, so a huge range neither overflows an int nor fills the
    // list. Too many ticks give none rather than a cut-off part.
    if (last - first + 1.0 > double(limit))
        return ticks;
    // Multiplying the index avoids the rounding error that adding the step over and over would
    // build up.
    for (double k = first; k <= last; k += 1.0)
        ticks << k * step;
    return ticks;
}

QString rulerLabel(double value, Qt::Orientation orientation, SceneUnits::Unit unit, int decimals)
{
    // "+ 0.0" keeps a tick at the origin from reading "-0".
    const double shown = orientation == Qt::Vertical ? SceneUnits::shownPlanY(value) : value + 0.0;
    return SceneUnits::format(shown, unit, decimals);
}

RulerWidget::RulerWidget(Qt::Orientation orientation, Canvas2DView *canvas, QWidget *parent)
    : QWidget(parent)
    , rulerOrientation(orientation)
    , view(canvas)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(20);
    else
        setFixedWidth(20);
    if (canvas)
        connect(canvas, &Canvas2DView::viewTransformChanged, this, qOverload<>(&QWidget::update));
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, qOverload<>(&QWidget::update));
    connect(SceneUnits::instance(), &SceneUnits::changed, this, qOverload<>(&QWidget::update));
}

void RulerWidget::paintEvent(QPaintEvent *)
{
    const UiTheme::Palette &palette = ThemeManager::instance().palette();
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const bool horizontal = rulerOrientation == Qt::Horizontal;
    auto pen = [](const QColor &c) { return QPen(c, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin); };
    painter.fillRect(rect(), palette.panel);
    painter.setPen(pen(palette.border));
    if (horizontal)
        painter.drawLine(0, h - 1, w, h - 1);
    else
        painter.drawLine(w - 1, 0, w - 1, h);
    // Without a canvas the ruler is just its background and edge line.
    if (!view)
        return;

    const CanvasCamera &camera = view->camera;
    const QSizeF size(std::round(camera.viewportSize.width()), std::round(camera.viewportSize.height()));
    const QPointF first = camera.screenToWorld(QPointF(0, 0));
    const QPointF last = camera.screenToWorld(QPointF(size.width() - 1, size.height() - 1));
    const double start = horizontal ? first.x() : first.y();
    const double end = horizontal ? last.x() : last.y();
    const double pixels = horizontal ? size.width() : size.height();
    // An empty viewport would otherwise divide by zero below.
    if (!(pixels > 0.0))
        return;
    // A flipped axis runs from the larger value; ticks go low to high.
    const double lo = std::min(start, end);
    const double hi = std::max(start, end);
    const double perPixel = (hi - lo) / pixels;

    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);

    SceneUnits *units = SceneUnits::instance();
    SceneUnits::Unit labelUnit = units->unit();
    // labelUnit is passed by address and may come back changed, so the labels use it instead of
    // the display unit.
    const double major = SceneUnits::niceTickStepSu(perPixel, 60.0, units->unit(), &labelUnit);
    const double minor = major / 5.0;
    // Only the ruler's own axis is read from the result, so the other coordinate can be 0.
    auto screenAlong = [&](double value) {
        const QPointF s = camera.worldToScreen(horizontal ? QPointF(value, 0) : QPointF(0, value));
        return int(std::lround(horizontal ? s.x() : s.y()));
    };

    // Minor ticks come first, as every fifth one falls on a major tick and is then drawn over by
    // the longer line.
    painter.setPen(pen(palette.border));
    for (double value : rulerTicks(lo, hi, minor)) {
        const int p = screenAlong(value);
        if (horizontal)
            painter.drawLine(p, h - 4, p, h - 1);
        else
            painter.drawLine(w - 4, p, w - 1, p);
    }
    // Taken once from the step, so the labels along a ruler share the same number of decimals.
    const int decimals = rulerLabelDecimals(SceneUnits::suToDisplay(major, labelUnit), labelUnit);
    painter.setPen(pen(palette.foreground));
    for (double value : rulerTicks(lo, hi, major)) {
        const int p = screenAlong(value);
        const QString label = rulerLabel(value, rulerOrientation, labelUnit, decimals);
        if (horizontal) {
            painter.drawLine(p, h - 8, p, h - 1);
            // QRect takes both corners as inside: the label is 70 wide, starts 2 past the tick and
            // ends above the tick's top at h - 8.
            painter.drawText(QRect(QPoint(p + 2, 0), QPoint(p + 71, h - 10)), Qt::AlignLeft | Qt::AlignVCenter, label);
        } else {
            painter.drawLine(w - 8, p, w - 1, p);
            painter.save();
            // The turned label stands in the band beside the ticks, as the
            // top ruler's labels stand above theirs: a tick drawn across the
            // text would read as a leading "1".
            painter.translate(0, p);
            // After the quarter turn, x runs up the screen and y runs right, so the rectangle lies
            // above the tick and left of the tick marks. The restore below is needed because these
            // transforms would add up from label to label.
            painter.rotate(-90);
            painter.drawText(QRect(QPoint(2, 0), QPoint(71, w - 10)), Qt::AlignLeft | Qt::AlignVCenter, label);
            painter.restore();
        }
    }
}

void RulerWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && view && view->paperworkMode) {
        dragging = true;
        view->beginGuideCreate(rulerOrientation);
        // The cursor shows the direction of the pull: a guide from the horizontal ruler moves up
        // and down.
        setCursor(rulerOrientation == Qt::Horizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void RulerWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        // Qt keeps sending moves to the pressed widget even when the pointer is over the canvas,
        // so the position is passed in global coordinates.
        if (view)
            view->updateGuideCreate(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void RulerWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (dragging && event->button() == Qt::LeftButton) {
        // The drag ends and the cursor is reset even if the canvas has gone meanwhile. Releasing
        // another button leaves the drag running.
        dragging = false;
        if (view)
            view->finishGuideCreate(event->globalPosition().toPoint());
        unsetCursor();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

} // namespace VRO

/*
 * Maps a global drag position to a drop zone of a dock area and paints the zones on top of it.
 * showOver() stores the area and the zone under the pointer; painting and the getters only read
 * that state, so a new position takes effect through another call.
 */
#include "platform/docking/DockOverlay.h"

#include "platform/docking/DockAreaWidget.h"

#include <QPainter>

namespace ads {

namespace {

// Strips and centre are cut in thirds: for 300 by 300 at the origin, Right starts at x 200 and the
// centre spans 100 to 199. QRect::right() is left + width - 1, hence the + 1.
QRect zoneRect(const QRect &r, DockWidgetArea zone)
{
    const int w3 = r.width() / 3;
    const int h3 = r.height() / 3;
    switch (zone) {
    case LeftDockWidgetArea:
        return QRect(r.left(), r.top(), w3, r.height());
    case RightDockWidgetArea:
        return QRect(r.right() - w3 + 1, r.top(), w3, r.height());
    case TopDockWidgetArea:
        return QRect(r.left(), r.top(), r.width(), h3);
    case BottomDockWidgetArea:
        return QRect(r.left(), r.bottom() - h3 + 1, r.width(), h3);
    case CenterDockWidgetArea:
        return r.adjusted(w3, h3, -w3, -h3);
    default:
        return {};
    }
}

} // namespace

CDockOverlay::CDockOverlay(QWidget *parent)
    : QWidget(parent)
{
    // Mouse events pass through to the widgets beneath, so the overlay does not intercept the
    // drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

DockWidgetArea CDockOverlay::zoneAt(const QRect &rect, const QPoint &pos, DockWidgetAreas allowed)
{
    if (!rect.isValid() || !rect.contains(pos))
        return NoDockWidgetArea;
    DockWidgetArea zone = CenterDockWidgetArea;
    if (!zoneRect(rect, CenterDockWidgetArea).contains(pos)) {
        // Nearest edge, measured relative to the rectangle's extent.
        const double fx = double(pos.x() - rect.left()) / std::max(1, rect.width());
        const double fy = double(pos.y() - rect.top()) / std::max(1, rect.height());
        // At (50, 20) in a 300 by 300 rectangle these are about 0.17, 0.83, 0.07 and 0.93, so Top
        // wins; on a tie the earlier entry stays.
        const double distances[4] = {fx, 1.0 - fx, fy, 1.0 - fy};
        const DockWidgetArea edges[4] = {LeftDockWidgetArea, RightDockWidgetArea, TopDockWidgetArea,
                                         BottomDockWidgetArea};
        int best = 0;
        for (int i = 1; i < 4; ++i)
            if (distances[i] < distances[best])
                best = i;
        zone = edges[best];
    }
    return allowed.testFlag(zone) ? zone : NoDockWidgetArea;
}

void CDockOverlay::showOver(CDockAreaWidget *area, const QPoint &globalPos)
{
    m_area = area;
    const QRect global(area->mapToGlobal(QPoint(0, 0)), area->size());
    m_zone = zoneAt(global, globalPos, area->allowedAreas());
    QWidget *host = parentWidget();
    setGeometry(QRect(host->mapFromGlobal(global.topLeft()), global.size()));
    raise();
    show();
    update();
}

void CDockOverlay::paintEvent(QPaintEvent *)
{
    // The QPointer turns null if the area is destroyed while the overlay is up.
    if (!m_area)
        return;
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    const QColor accent = palette().color(QPalette::Highlight);
    const DockWidgetArea zones[5] = {LeftDockWidgetArea, RightDockWidgetArea, TopDockWidgetArea,
                                     BottomDockWidgetArea, CenterDockWidgetArea};
    for (DockWidgetArea zone : zones) {
        if (!m_area->allowedAreas().testFlag(zone))
            continue;
        QColor fill = accent;
        fill.setAlpha(zone == m_zone ? 110 : 30);
        p.fillRect(zoneRect(r, zone), fill);
    }
}

} // namespace ads

#pragma once

#include "platform/docking/ads_globals.h"

#include <QPointer>
#include <QWidget>

namespace ads {

class CDockAreaWidget;

// Drop zones over a dock area while a floating window is dragged across it.
// Zones the area does not allow are neither drawn nor accepted.
class CDockOverlay : public QWidget
{
    Q_OBJECT
public:
    explicit CDockOverlay(QWidget *parent);

    // The zone of `rect` under `pos`: the middle third is the centre, the
    // rest belongs to the nearest edge; a zone not in `allowed` is none.
    static DockWidgetArea zoneAt(const QRect &rect, const QPoint &pos, DockWidgetAreas allowed);

    void showOver(CDockAreaWidget *area, const QPoint &globalPos);
    DockWidgetArea currentZone() const { return m_zone; }
    CDockAreaWidget *targetArea() const { return m_area; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QPointer<CDockAreaWidget> m_area;
    DockWidgetArea m_zone = NoDockWidgetArea;
};

} // namespace ads

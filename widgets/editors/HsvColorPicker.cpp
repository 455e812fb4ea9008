/*
 * Draws three stacked gradient bars and turns mouse drags on them into colour edits. A press asks
 * channelAt() which bar was hit and keeps the answer in m_drag; the press and later moves then go
 * through applyAt(), which hands whole numbers to setHsv(). Painting and hit testing both take
 * their geometry from barRect(), so the picture and the clickable areas stay aligned.
 */
#include "widgets/editors/HsvColorPicker.h"

#include "widgets/editors/PaintHelpers.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace VRO {

HsvColorPicker::HsvColorPicker(QWidget *parent)
    : ColorPicker(parent)
{
}

QSize HsvColorPicker::sizeHint() const
{
    const int m = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    return QSize(22 * fontMetrics().averageCharWidth(), 3 * m + 12);
}

double HsvColorPicker::barHeight() const
{
    // The 8 is a margin of 4 above and below, the 12 two gaps of 6: a height of 80 gives bars of
    // 20. A very low widget would give a negative height, hence the floor of 1.
    const double bh = (height() - 8 - 12) / 3.0;
    return bh <= 1 ? 1.0 : bh;
}

QRectF HsvColorPicker::barRect(Channel channel) const
{
    const int k = channel == Hue ? 0 : channel == Saturation ? 1 : 2;
    const double bh = barHeight();
    return QRectF(7, 4 + k * (bh + 6), std::max(width() - 14, 1), bh);
}

HsvColorPicker::Channel HsvColorPicker::channelAt(const QPointF &point) const
{
    for (Channel channel : {Hue, Saturation, Value}) {
        const QRectF bar = barRect(channel);
        // Reaching 3 px past each edge splits the 6-px gap between neighbours; at its exact middle
        // the upper bar wins. The x position is not tested because applyAt() clamps it.
        if (point.y() >= bar.top() - 3 && point.y() <= bar.top() + bar.height() + 3)
            return channel;
    }
    return None;
}

void HsvColorPicker::applyAt(double x)
{
    // At width 114 the track is 100 px, so x = 57 gives f = 0.5: hue 180 from 179.5, or saturation
    // 128 from 127.5. A drag past either end holds the end value.
    const double f = std::clamp((x - 7) / std::max(width() - 14, 1), 0.0, 1.0);
    switch (m_drag) {
    case Hue:
        setHsv(roundHalfAway(f * 359), saturation(), value(), true);
        break;
    case Saturation:
        setHsv(hue(), roundHalfAway(f * 255), value(), true);
        break;
    case Value:
        setHsv(hue(), saturation(), roundHalfAway(f * 255), true);
        break;
    case None:
        break;
    }
}

void HsvColorPicker::mousePressEvent(QMouseEvent *event)
{
    m_drag = channelAt(event->position());
    if (m_drag == None)
        return;
    beginEdit();
    applyAt(event->position().x());
}

void HsvColorPicker::mouseMoveEvent(QMouseEvent *event)
{
    if (m_drag != None)
        applyAt(event->position().x());
}

void HsvColorPicker::mouseReleaseEvent(QMouseEvent *)
{
    m_drag = None;
    endEdit();
}

void HsvColorPicker::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double barWidth = std::max(width() - 14, 1);
    for (Channel channel : {Hue, Saturation, Value}) {
        const QRectF bar = barRect(channel);
        QLinearGradient gradient(QPointF(7, 0), QPointF(7 + barWidth, 0));
        double f = 0;
        if (channel == Hue) {
            // Seven stops 60 degrees apart; the modulo turns 360 back into 0, since QColor takes
            // hues only up to 359.
            for (int i = 0; i <= 6; ++i)
                gradient.setColorAt(i / 6.0, QColor::fromHsv((60 * i) % 360, 255, 255));
            f = hue() / 359.0;
        } else if (channel == Saturation) {
            gradient.setColorAt(0, QColor::fromHsv(hue(), 0, value()));
            gradient.setColorAt(1, QColor::fromHsv(hue(), 255, value()));
            f = saturation() / 255.0;
        } else {
            gradient.setColorAt(0, QColor::fromHsv(hue(), saturation(), 0));
            gradient.setColorAt(1, QColor::fromHsv(hue(), saturation(), 255));
            f = value() / 255.0;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(bar, 3, 3);
        painter.setPen(outlinePen());
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bar, 3, 3);
        f = std::clamp(f, 0.0, 1.0);
        drawBarMarker(painter, QRectF(7 + f * barWidth - 4, bar.top() - 2, 8, bar.height() + 4));
    }
}

} // namespace VRO

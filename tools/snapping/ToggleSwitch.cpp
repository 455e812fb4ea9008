/*
 * Paints a two-state switch and flips it on a left press, repainting before it tells the owner.
 */
#include "tools/snapping/ToggleSwitch.h"

#include <QMouseEvent>
#include <QPainter>

namespace VRO {

namespace {

constexpr int kKnob = 12;
constexpr int kKnobInset = 2;
constexpr int kTrackRadius = 8;

} // namespace

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QWidget(parent)
{
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(switchedOn ? QColor(0x3b, 0x82, 0xc4) : QColor(232, 234, 237, 46));
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), kTrackRadius, kTrackRadius);
    // No animation: the knob jumps.
    const int x = switchedOn ? width() - kKnob - kKnobInset : kKnobInset;
    painter.setBrush(QColor(0xe8, 0xea, 0xed));
    painter.drawEllipse(QRectF(x, kKnobInset, kKnob, kKnob));
}

void ToggleSwitch::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The state changes before the callback, so an owner that reads switchedOn there sees the new
    // value.
    switchedOn = !switchedOn;
    update();
    if (onToggled)
        onToggled(switchedOn);
}

} // namespace VRO

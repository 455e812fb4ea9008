/*
 * Declares a picker whose drag state is a single Channel: a press sets it, moves act on it and a
 * release returns it to None.
 */
#pragma once

#include "widgets/editors/ColorPicker.h"

namespace VRO {

// Three horizontal bars for hue, saturation and value; no alpha control.
class HsvColorPicker : public ColorPicker
{
    Q_OBJECT

public:
    enum Channel { None = 0, Hue = 1, Saturation = 2, Value = 3 };

    explicit HsvColorPicker(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    // Any argument but Hue or Saturation, None included, yields the value bar's rectangle.
    QRectF barRect(Channel channel) const;
    Channel channelAt(const QPointF &point) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double barHeight() const;
    void applyAt(double x);

    Channel m_drag = None;
};

} // namespace VRO

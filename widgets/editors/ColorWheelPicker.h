/*
 * Declares a picker that adds ring geometry and mouse handling to ColorPicker, which keeps the
 * colour itself and emits the signals.
 */
#pragma once

#include "widgets/editors/ColorPicker.h"

namespace VRO {

// A hue ring around a saturation/value square; no alpha control.
class ColorWheelPicker : public ColorPicker
{
    Q_OBJECT

public:
    // The numbers differ from ColorSquarePicker::DragMode, where Hue is 2 and SaturationValue 1,
    // so never convert between the two through int.
    enum DragMode { None = 0, Hue = 1, SaturationValue = 2 };

    explicit ColorWheelPicker(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QPointF centre() const;
    double outerRadius() const;
    double innerRadius() const;
    QRectF squareRect() const;

protected:
    void onColorUpdated() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dragTo(const QPointF &point);

    DragMode m_drag = None;
    SvImageCache m_svImage;
};

} // namespace VRO

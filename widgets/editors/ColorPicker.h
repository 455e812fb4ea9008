#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

namespace VRO {

// A colour edited in HSV with an optional alpha channel. Setters emit
// nothing; each pointer gesture is bracketed by editingStarted() and
// editingFinished() with colorChanged() in between.
class ColorPicker : public QWidget
{
    Q_OBJECT

public:
    explicit ColorPicker(QWidget *parent = nullptr);

    QColor color() const;
    void setColor(const QColor &color);
    bool showAlpha() const { return m_showAlpha; }
    void setShowAlpha(bool show);
    void setHsv(int hue, int saturation, int value, bool emitChange);
    void setAlpha(int alpha, bool emitChange);

    int hue() const { return m_hue; }
    int saturation() const { return m_saturation; }
    int value() const { return m_value; }
    int alpha() const { return m_alpha; }
    bool isEditing() const { return m_editing; }

signals:
    void colorChanged(const QColor &color);
    void editingStarted();
    void editingFinished();

protected:
    virtual void onColorUpdated();
    void beginEdit();
    void endEdit();

private:
    int m_hue = 0;
    int m_saturation = 0;
    int m_value = 0;
    int m_alpha = 255;
    bool m_showAlpha = false;
    bool m_editing = false;
    QColor m_exact;
    bool m_hasExact = false;
};

// The saturation/value field of a picker, rebuilt only when the hue or the
// pixel size changes, so saturation, value and alpha drags repaint cheaply.
class SvImageCache
{
public:
    // Brings the image up to date for the hue and the size of the rectangle.
    void ensure(int hue, const QRectF &target);
    const QImage &image() const { return m_image; }
    int hue() const { return m_hue; }

private:
    QImage m_image;
    int m_hue = -1;
};

// A saturation/value square, a hue bar on its right and, with alpha shown,
// an alpha bar below.
class ColorSquarePicker : public ColorPicker
{
    Q_OBJECT

public:
    enum DragMode { None = 0, SaturationValue = 1, Hue = 2, Alpha = 3 };

    explicit ColorSquarePicker(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QRectF squareRect() const;
    QRectF hueRect() const;
    QRectF alphaRect() const;
    double alphaBarHeight() const;

protected:
    void onColorUpdated() override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    double iconUnit() const;
    double alphaReserve() const;
    double hueBarWidth() const;
    void dragTo(const QPointF &point);

    DragMode m_drag = None;
    SvImageCache m_svImage;
};

// The opaque saturation/value field of one hue, saturation across and value
// down (full at the top).
QImage makeSvImage(int hue, int width, int height);

} // namespace VRO

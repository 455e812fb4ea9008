#pragma once

#include <QColor>
#include <QWidget>

namespace VRO {

// A strip previewing a two-colour gradient with draggable handles: the start
// and end of a linear gradient or the radius of a radial one. Setters emit
// nothing; each press-to-release gesture is bracketed by editingStarted()
// and editingFinished().
class GradientBar : public QWidget
{
    Q_OBJECT

public:
    enum Mode { Linear = 0, Radial = 1 };
    enum Handle { NoHandle = 0, StartHandle = 1, EndHandle = 2, RadiusHandle = 3 };
    static constexpr double k_minHandleGap = 0.02;

    explicit GradientBar(QWidget *parent = nullptr);

    void setLinear(double start, double end, const QColor &startColor, const QColor &endColor, int spread);
    void setRadial(double radius, const QColor &startColor, const QColor &endColor, int spread);

    int mode() const { return m_mode; }
    double start() const { return m_start; }
    double end() const { return m_end; }
    double radius() const { return m_radius; }
    int draggedHandle() const { return m_dragged; }

    QSize sizeHint() const override;
    QRectF stripRect() const;
    double fractionToX(double f) const;
    double xToFraction(double x) const;

signals:
    void editingStarted();
    void linearHandlesChanged(double start, double end);
    void radiusChanged(double radius);
    void editingFinished();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void dragTo(double x);
    double stripWidth() const;

    int m_mode = Linear;
    double m_start = 0.0;
    double m_end = 1.0;
    double m_radius = 0.5;
    QColor m_startColor = Qt::black;
    QColor m_endColor = Qt::white;
    int m_spread = 0;
    int m_dragged = NoHandle;
};

} // namespace VRO

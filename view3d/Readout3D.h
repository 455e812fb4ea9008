#pragma once

#include <QObject>
#include <QPointF>
#include <QString>

namespace VRO {

// The line of text a 3D view shows over its scene while a gesture or tool
// has something to say: a length, a lock, a typed value. An anchored one
// sits beside its widget point, the others in the middle of the view.
class Readout3D : public QObject
{
    Q_OBJECT

public:
    // Empty while none is shown.
    QString text() const { return m_text; }
    QPointF pos() const { return m_pos; }
    bool anchored() const { return m_anchored; }
    bool emphasis() const { return m_emphasis; }

    void show(const QString &text, const QPointF &widgetPos);
    void hide();
    void setEmphasis(bool on);

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    QPointF m_pos;
    bool m_anchored = false;
    bool m_emphasis = false;
};

} // namespace VRO

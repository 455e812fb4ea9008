#include "view3d/Readout3D.h"

namespace VRO {

void Readout3D::show(const QString &text, const QPointF &widgetPos)
{
    // A hidden readout is not moved; an unchanged one is not announced.
    if (text == m_text && (text.isEmpty() || (m_anchored && widgetPos == m_pos)))
        return;
    m_text = text;
    m_pos = widgetPos;
    m_anchored = true;
    Q_EMIT changed();
}

void Readout3D::hide()
{
    // An empty readout shows nothing wherever it sits.
    if (m_text.isEmpty() && !m_emphasis)
        return;
    m_text.clear();
    m_anchored = false;
    m_emphasis = false;
    Q_EMIT changed();
}

void Readout3D::setEmphasis(bool on)
{
    if (m_emphasis == on)
        return;
    m_emphasis = on;
    Q_EMIT changed();
}

} // namespace VRO

/*
 * Declares a composite whose measurements, unit format and colours are attribute members.
 */
#pragma once

#include "scene/data/CompositeObject.h"

namespace VRO {

// A scale bar drawn from generated children.
class ScaleBar : public CompositeObject
{
    Q_OBJECT

public:
    ScaleBar();

    QString typeName() const override;

protected:
    // The constructor registers each of these members by name, so a new one needs its own
    // addAttribute call there.
    AttributeFloat m_totalLength;
    AttributeFloat m_majorInterval;
    AttributeFloat m_minorInterval;
    AttributeString m_unitFormat;
    AttributeFloat m_barHeight;
    AttributeFloat m_textHeight;
    AttributeString m_fontFamily;
    AttributeInt m_primaryColor;
    AttributeInt m_secondaryColor;
    AttributeInt m_lineColor;
    AttributeInt m_textColor;
};

} // namespace VRO

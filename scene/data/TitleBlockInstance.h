#pragma once

#include "scene/data/CompositeObject.h"

namespace VRO {

// A title block laid out on a sheet's printable area.
class TitleBlockInstance : public CompositeObject
{
    Q_OBJECT

public:
    TitleBlockInstance();

    QString typeName() const override;

protected:
    AttributeLink m_layoutLink;
    AttributeLink m_sheetLink;
    AttributeInt m_renderMode;
    AttributeStringList m_overrideTokens;
    AttributeStringList m_overrideValues;
    AttributeStringList m_warnings;
    AttributeStringList m_usedTokens;
};

} // namespace VRO

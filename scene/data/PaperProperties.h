#pragma once

#include "scene/data/DocumentObject.h"

namespace VRO {

// One sheet: paper size and orientation, margins and the title block layout
// the sheet follows. The sheet's name is the Label; lengths are millimetres.
class PaperProperties : public DocumentObject
{
    Q_OBJECT

public:
    PaperProperties();

    QString typeName() const override;

    AttributeLink &titleBlockLayout() { return m_titleBlockLayout; }
    const AttributeLink &titleBlockLayout() const { return m_titleBlockLayout; }

protected:
    AttributeInt m_paperSize;
    AttributeInt m_orientation;
    AttributeInt m_unit;
    AttributeFloat m_customWidth;
    AttributeFloat m_customHeight;
    AttributeFloat m_marginLeft;
    AttributeFloat m_marginTop;
    AttributeFloat m_marginRight;
    AttributeFloat m_marginBottom;
    AttributeLink m_titleBlockLayout;
};

} // namespace VRO

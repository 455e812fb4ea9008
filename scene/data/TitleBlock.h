/*
 * Declares a composite whose texts, sheet link and styling are attribute members, registered by
 * name in the constructor.
 */
#pragma once

#include "scene/data/CompositeObject.h"

namespace VRO {

// A sheet's title block, drawn from generated children.
class TitleBlock : public CompositeObject
{
    Q_OBJECT

public:
    TitleBlock();

    QString typeName() const override;

protected:
    // These texts are the block's own attributes, separate from the ones of the same name that
    // ProjectInfo holds.
    AttributeString m_projectName;
    AttributeString m_sheetTitle;
    AttributeString m_sheetNumber;
    AttributeString m_revision;
    AttributeString m_scaleText;
    AttributeString m_dateText;
    AttributeString m_drawnBy;
    AttributeString m_checkedBy;
    AttributeLink m_sheetLink;
    AttributeBool m_linkSheetName;
    AttributeFloat m_textHeight;
    AttributeString m_fontFamily;
    AttributeInt m_textColor;
    AttributeInt m_lineColor;
    AttributeInt m_backgroundColor;
};

} // namespace VRO

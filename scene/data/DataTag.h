#pragma once

#include "scene/data/TextObject.h"

namespace VRO {

// A single-field data tag: a text that shows a value of the object it labels.
class DataTag : public TextObject
{
    Q_OBJECT

public:
    DataTag();

    QString typeName() const override;

protected:
    AttributeLink m_targetObject;
    AttributeLink m_viewport;
    AttributeString m_sourceObjectId;
    AttributeString m_sourceInstanceId;
    AttributeString m_featureId;
    AttributeVector m_sourceCoordinate;
    AttributeBool m_attachmentValid;
    AttributeString m_attributeName;
    AttributeString m_formatString;
    AttributeBool m_showLeader;
    AttributeBool m_textOverridden;
    AttributeInt m_lineColor;
};

} // namespace VRO

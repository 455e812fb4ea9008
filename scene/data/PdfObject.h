#pragma once

#include "scene/data/SceneObject2D.h"

namespace VRO {

// A placed page of a PDF document, centred on the local origin.
// Its own "SourceFile" is registered after the scene object's and takes over the name.
class PdfObject : public SceneObject2D
{
    Q_OBJECT

public:
    PdfObject();

    QString typeName() const override;

protected:
    AttributeFloat m_width;
    AttributeFloat m_height;
    AttributeInt m_pageNumber;
    AttributeString m_sourceFile;
    AttributeString m_sourceAssetId;
};

} // namespace VRO

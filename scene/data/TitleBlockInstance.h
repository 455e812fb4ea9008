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

    AttributeLink &layoutLink() { return m_layoutLink; }
    const AttributeLink &layoutLink() const { return m_layoutLink; }
    AttributeLink &sheetLink() { return m_sheetLink; }
    const AttributeLink &sheetLink() const { return m_sheetLink; }

protected:
    AttributeLink m_layoutLink;
    AttributeLink m_sheetLink;
    AttributeInt m_renderMode;
    AttributeStringList m_overrideTokens;
    AttributeStringList m_overrideValues;
    AttributeStringList m_warnings;
    AttributeStringList m_usedTokens;
};

class Document;
class PaperProperties;

// The sheet's title block instance, or null.
TitleBlockInstance *sheetTitleBlock(const Document *document, const PaperProperties *sheet);

// Brings the sheet's title block instance in line with the sheet's layout
// link inside the caller's transaction: created in the sheet's space and
// linked when the sheet has a layout, removed with its parts when it has
// none. `context` feeds the file-name field of the regeneration. Returns the
// instance, or null when there is none afterwards.
TitleBlockInstance *syncSheetTitleBlock(Document *document, PaperProperties *sheet, const QString &context);

} // namespace VRO

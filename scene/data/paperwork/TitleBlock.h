#pragma once

#include "scene/data/document/CompositeObject.h"

#include <QList>
#include <QPair>

namespace VRO {

class Document;

// A fixed two-column, four-row block of labelled cells on a sheet, drawn by
// thirteen generated children (frame, four dividers, eight labels) that it
// rewrites from its attributes.
class TitleBlock : public CompositeObject
{
    Q_OBJECT

public:
    TitleBlock();

    QString typeName() const override;
    void recompute() override;
    QList<EditableAttribute> editableAttributes() const override;

    // The eight cells: (caption, attribute), cell i in column i % 2, row i / 2.
    QList<QPair<QString, const AttributeString *>> fields() const;
    // The linked sheet's label for the title cell while "LinkSheetName" is
    // set; empty outside 0..7.
    QString cellValue(int index) const;
    // Nothing without a document or when there are children already.
    void buildChildren(Document *doc);
    // Leaves children of another structure alone; never nests.
    void regenerateChildren();
    bool isRegenerating() const { return m_rewriting; }

    AttributeLink &sheetLink() { return m_sheetLink; }
    const AttributeLink &sheetLink() const { return m_sheetLink; }

protected:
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

private:
    bool m_rewriting = false;
};

} // namespace VRO

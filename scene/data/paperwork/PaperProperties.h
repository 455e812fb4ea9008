#pragma once

#include "scene/data/document/DocumentObject.h"

#include <QList>

namespace VRO {

// One sheet: paper size and orientation, margins and the title block layout
// the sheet follows. The sheet's name is the Label; lengths are millimetres.
class PaperProperties : public DocumentObject
{
    Q_OBJECT

public:
    enum Size { A4 = 0, A3, A2, A1, A0, Letter, Legal, Tabloid, Custom };
    enum Orientation { Portrait = 0, Landscape = 1 };

    PaperProperties();

    QString typeName() const override;

    // Portrait size of a paper size in mm (0 x 0 for Custom); a value outside
    // the table writes nothing.
    static void sizeDimensionsMm(int size, double &width, double &height);
    // The label of a paper size ("A4" ... "Tabloid", "Custom"); a value
    // outside the table is "Custom" too.
    static QString sizeLabel(int size);
    // The paper as it stands, in mm; 0 for an unknown size.
    double widthMm() const;
    double heightMm() const;

    // Sheets are recognised by their stored type name, in document order.
    static PaperProperties *find(const Document *document);
    static QList<PaperProperties *> all(const Document *document);

    int paperSize() const { return m_paperSize.value(); }
    void setPaperSize(int size) { m_paperSize.setValue(size); }
    int orientation() const { return m_orientation.value(); }
    void setOrientation(int orientation) { m_orientation.setValue(orientation); }
    void setCustomSize(double widthMm, double heightMm)
    {
        m_customWidth.setValue(widthMm);
        m_customHeight.setValue(heightMm);
    }

    double marginLeft() const { return m_marginLeft.value(); }
    double marginTop() const { return m_marginTop.value(); }
    double marginRight() const { return m_marginRight.value(); }
    double marginBottom() const { return m_marginBottom.value(); }
    void setMargins(double left, double top, double right, double bottom)
    {
        m_marginLeft.setValue(left);
        m_marginTop.setValue(top);
        m_marginRight.setValue(right);
        m_marginBottom.setValue(bottom);
    }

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

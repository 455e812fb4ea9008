#pragma once

#include "scene/data/drawing/SceneObject2D.h"

#include <array>

namespace VRO {

// A placed page of a PDF document, centred on the local origin. The page's
// file is the scene object's own "SourceFile".
class PdfObject : public SceneObject2D
{
    Q_OBJECT

public:
    PdfObject();

    QString typeName() const override;
    QRectF worldBounds() const override;
    // The page corners (−w, −h), (w, −h), (w, h), (−w, h) in world.
    QList<QPointF> keyVertices() const override;

    std::array<QPointF, 4> cornersLocal() const;

    double width() const { return m_width.value(); }
    void setWidth(double width) { m_width.setValue(width); }
    double height() const { return m_height.value(); }
    void setHeight(double height) { m_height.setValue(height); }
    // Counted from 1.
    int pageNumber() const { return m_pageNumber.value(); }
    void setPageNumber(int page) { m_pageNumber.setValue(page); }
    const QString &pdfSourceFile() const { return sourceFile(); }
    void setPdfSourceFile(const QString &path) { setSourceFile(path); }
    const QString &sourceAssetId() const { return m_sourceAssetId.value(); }
    void setSourceAssetId(const QString &id) { m_sourceAssetId.setValue(id); }

protected:
    AttributeFloat m_width;
    AttributeFloat m_height;
    AttributeInt m_pageNumber;
    AttributeString m_sourceAssetId;
};

} // namespace VRO

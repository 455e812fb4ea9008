#pragma once

#include "scene/data/SceneObject2D.h"

#include <array>

namespace VRO {

// A placed page of a PDF document, centred on the local origin.
// Its own "SourceFile" is registered after the scene object's and takes over the name.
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
    // The page's own source file, which hides the scene object's attribute.
    const QString &pdfSourceFile() const { return m_sourceFile.value(); }
    void setPdfSourceFile(const QString &path) { m_sourceFile.setValue(path); }
    const QString &sourceAssetId() const { return m_sourceAssetId.value(); }
    void setSourceAssetId(const QString &id) { m_sourceAssetId.setValue(id); }

protected:
    AttributeFloat m_width;
    AttributeFloat m_height;
    AttributeInt m_pageNumber;
    AttributeString m_sourceFile;
    AttributeString m_sourceAssetId;
};

} // namespace VRO

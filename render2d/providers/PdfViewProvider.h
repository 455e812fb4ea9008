#pragma once

#include "render2d/providers/SceneObject2DViewProvider.h"

#include <QImage>
#include <QString>

namespace VRO {

class PdfObject;

// Draws a placed PDF page as its rectangle filled with the page, rendered
// once at 4096 pixels on the longer side from the PDF bytes in the document's
// asset store; zoom and placement never render again.
class PdfViewProvider : public SceneObject2DViewProvider
{
    Q_OBJECT

public:
    PdfViewProvider(PdfObject *pdf, Scene2DRenderer *renderer, QObject *parent = nullptr);
    ~PdfViewProvider() override;

    void setAssetStore(DocumentAssetStore *store) override;
    void doUpdate2DRepresentation() override;
    void applyTheme() override;

    const QImage &pageImage() const { return m_pageImage; }

private:
    void ensurePageSource();

    QString m_pageKey;
    int m_pageIndex = -1;
    QImage m_pageImage;
};

} // namespace VRO

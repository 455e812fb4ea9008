/*
 * Shows one PDF page as a textured rectangle centred on the object's origin. Each update writes
 * the placed outline first, then calls ensurePageSource, which renders only when the asset id or
 * page number differs from the last try or no image is held. With an image the record gets a
 * texture and its four corners; without one it is left as an unfilled path. A store has to arrive
 * through setAssetStore before a page can be rendered.
 */
#include "render2d/providers/PdfViewProvider.h"

#include "render2d/Renderable2D.h"
#include "render2d/providers/ObjectOutlinePaths.h"
#include "scene/data/drawing/PdfObject.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"

#include <QBuffer>
#include <QHash>
#include <QPainter>
#include <QPdfDocument>

#include <cmath>
#include <memory>

namespace VRO {

namespace {

constexpr double kLongSidePx = 4096.0;

// Member order matters: the document reads from the buffer, and members are destroyed in reverse,
// so the document goes before the buffer it uses.
struct PdfSource
{
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
    bool ok = false;
};

QHash<QString, std::weak_ptr<PdfSource>> &s_cache()
{
    static QHash<QString, std::weak_ptr<PdfSource>> cache;
    return cache;
}

std::shared_ptr<PdfSource> loadPdfSource(const QString &key, const QByteArray &bytes)
{
    if (std::shared_ptr<PdfSource> live = s_cache().value(key).lock())
        return live;
    auto source = std::make_shared<PdfSource>();
    source->bytes = bytes;
    source->buffer.setData(source->bytes);
    source->buffer.open(QIODevice::ReadOnly);
    source->document.load(&source->buffer);
    source->ok = source->document.status() == QPdfDocument::Status::Ready && source->document.pageCount() > 0;
    s_cache().insert(key, source);
    return source;
}

} // namespace

PdfViewProvider::PdfViewProvider(PdfObject *pdf, Scene2DRenderer *renderer, QObject *parent)
    : SceneObject2DViewProvider(pdf, renderer, parent)
{
    update2DRepresentation();
}

PdfViewProvider::~PdfViewProvider()
{
    m_pageImage = QImage();
    m_pageKey.clear();
}

void PdfViewProvider::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_assetStore)
        return;
    m_assetStore = store;
    update2DRepresentation();
}

void PdfViewProvider::applyTheme()
{
    if (m_primaryRecord)
        m_primaryRecord->hasStroke = false;
}

void PdfViewProvider::doUpdate2DRepresentation()
{
    const auto *pdf = qobject_cast<PdfObject *>(m_object.data());
    Renderable2D *r = m_primaryRecord;
    if (!pdf || !r)
        return;
    // The page in the local frame: width 210 and height 297 give x from -105 to 105 and y from
    // -148.5 to 148.5.
    const QRectF page(-pdf->width() / 2.0, -pdf->height() / 2.0, pdf->width(), pdf->height());
    const QTransform map = planTransformOf(pdf->worldTransform());
    QPainterPath path;
    path.addRect(page);
    r->setWorldPath(map.map(path));
    ensurePageSource();
    if (m_pageImage.isNull()) {
        r->fillKind = Renderable2D::FillNone;
        r->hasTextureQuad = false;
        applyTheme();
        return;
    }
    r->fillKind = Renderable2D::FillTexture;
    // A move keeps the same image, so the keys match and only the corners below are rewritten.
    if (r->textureImage.cacheKey() != m_pageImage.cacheKey())
        r->setTextureImage(m_pageImage);
    r->hasTextureQuad = true;
    r->fillOpacity = 1.0;
    // Corners go row by row, not round the edge, and pass through the same map as the outline, so
    // the texture turns and scales with it.
    r->textureQuad[0] = map.map(page.topLeft());
    r->textureQuad[1] = map.map(page.topRight());
    r->textureQuad[2] = map.map(page.bottomLeft());
    r->textureQuad[3] = map.map(page.bottomRight());
    applyTheme();
}

void PdfViewProvider::ensurePageSource()
{
    const auto *pdf = qobject_cast<PdfObject *>(m_object.data());
    const QString key = pdf ? pdf->sourceAssetId() : QString();
    if (key.isEmpty() || !m_assetStore)
        return;
    // Page numbers count from 1, the document's from 0; a number of 0 becomes -1 and is turned
    // down below.
    const int page = pdf->pageNumber() - 1;
    if (key == m_pageKey && page == m_pageIndex && !m_pageImage.isNull())
        return;
    std::shared_ptr<PdfSource> source;
    if (const std::shared_ptr<ImageAsset> asset = m_assetStore->asset<ImageAsset>(key))
        source = loadPdfSource(key, asset->data);
    // Noted before the checks; a failure leaves the image null, so the next update tries again.
    m_pageKey = key;
    m_pageIndex = page;
    m_pageImage = QImage();
    if (!source || !source->ok || page < 0 || page >= source->document.pageCount())
        return;
    const QSizeF points = source->document.pagePointSize(page);
    if (!(points.width() > 0.0) || !(points.height() > 0.0))
        return;
    // Scales the longer side to 4096 pixels: a page of 595 x 842 points gives a factor of about
    // 4.865 and an image of 2894 x 4096. The lower bound of 1 keeps a very narrow page from
    // rounding to zero pixels.
    const double f = kLongSidePx / std::max(points.width(), points.height());
    const QSize size(std::max(1L, std::lround(points.width() * f)), std::max(1L, std::lround(points.height() * f)));
    const QImage rendered = source->document.render(page, size);
    if (rendered.isNull())
        return;
    // The page comes without a background: paper is white.
    QImage paper(rendered.size(), QImage::Format_RGBA8888);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    painter.drawImage(0, 0, rendered);
    painter.end();
    m_pageImage = paper;
}

} // namespace VRO

/*
 * Checks how PDF pages become textures on the plan, from bytes written at run time by Qt's own PDF
 * writer, so the expected sizes and colours are known. The bytes go into the asset store, a
 * PdfObject names them by id and page number, and the harness hands back the provider and the
 * record it fills. The tests then read the provider's page image and the record's fill, quad and
 * bounds. The last test rasterizes a placed page and compares it with a stored image.
 */
#include "ProviderTestSupport.h"

#include "../ReferenceScene.h"
#include "render2d/providers/PdfViewProvider.h"
#include "scene/data/drawing/PdfObject.h"
#include "storage/DocumentAssetStore.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

using namespace VRO;
using VRO::test::ProviderHarness;

namespace {

// A PDF of our own: one page per size, each with a coloured block in its
// upper-left quarter and a second one in its lower-right.
QByteArray makePdf(const QList<QPageSize> &pages, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    // The writer writes through the buffer into these bytes, so they are declared first and
    // outlive both.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // At 72 dpi one painter unit is one point, so an A4 page measures about 595 by 842 units.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // Size and orientation are set before the painter begins, since beginning to paint opens the
    // first page with the layout then in force.
    writer.setPageSize(pages.first());
    writer.setPageOrientation(orientation);
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // A new size applies from the next page on, so it has to come before newPage().
            writer.setPageSize(pages.at(i));
            writer.newPage();
        }
        // Read again for each page, because the sizes in the list may differ.
        const QRect r = painter.viewport();
        painter.fillRect(QRect(0, 0, r.width() / 2, r.height() / 2), QColor(0x20, 0x60, 0xC0));
        painter.fillRect(QRect(r.width() * 3 / 4, r.height() * 3 / 4, r.width() / 4, r.height() / 4),
                         QColor(0xC0, 0x30, 0x20));
    }
    // Ending the painter completes the document; without it the bytes would be returned before the
    // end of the file is written.
    painter.end();
    return bytes;
}

class PdfProviderTest : public ::testing::Test
{
protected:
    PdfObject *page(const QString &assetId, int number, double width = 2100, double height = 2970)
    {
        auto *pdf = h.add<PdfObject>();
        pdf->setWidth(width);
        pdf->setHeight(height);
        pdf->setPageNumber(number);
        // Set last, so the page number is already in place once the object names an asset.
        pdf->setSourceAssetId(assetId);
        return pdf;
    }
    PdfViewProvider *provider(PdfObject *p) { return qobject_cast<PdfViewProvider *>(h.provider(p)); }

    // Declared before the harness, which is given its address: members are destroyed in reverse
    // order, so the store outlives the providers.
    DocumentAssetStore store;
    ProviderHarness h{&store};
};

TEST_F(PdfProviderTest, PagesRenderAtTheLongSideLimitByPageNumber)
{
    // The long side becomes 4096 and the short side follows the page in whole points: 4096 * 595 /
    // 842 = 2894. The nominal 210:297 ratio would give 2896.
    const QString portrait = store.importRawData(makePdf({QPageSize(QPageSize::A4), QPageSize(QPageSize::A4)}),
                                                 QStringLiteral("application/pdf"));
    const QString landscape = store.importRawData(makePdf({QPageSize(QPageSize::A4)}, QPageLayout::Landscape),
                                                  QStringLiteral("application/pdf"));
    const QString square = store.importRawData(makePdf({QPageSize(QSizeF(300, 300), QPageSize::Point)}),
                                               QStringLiteral("application/pdf"));
    struct Case
    {
        const char *name;
        QString id;
        // Counted from 1, so 0 and 3 both miss in a two-page file.
        int number;
        QSize expected; // empty: nothing drawn
    };
    const Case table[] = {
        {"first page", portrait, 1, {2894, 4096}},
        {"second page", portrait, 2, {2894, 4096}},
        {"page 0", portrait, 0, {}},
        {"one past the last page", portrait, 3, {}},
        {"landscape", landscape, 1, {4096, 2894}},
        {"square", square, 1, {4096, 4096}},
        {"unknown asset", QStringLiteral("no-such-asset"), 1, {}},
    };
    for (const Case &c : table) {
        SCOPED_TRACE(c.name);
        PdfObject *pdf = page(c.id, c.number);
        Renderable2D *r = h.record(pdf);
        EXPECT_EQ(provider(pdf)->pageImage().isNull(), c.expected.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(provider(pdf)->pageImage().size(), c.expected);
        }
        EXPECT_EQ(r->fillKind, c.expected.isEmpty() ? Renderable2D::FillNone : Renderable2D::FillTexture);
        EXPECT_EQ(r->hasTextureQuad, !c.expected.isEmpty());
        EXPECT_FALSE(r->hasStroke);
        // The bounds come from the object's width and height around its location, so they hold
        // even when no page could be drawn.
        EXPECT_EQ(r->worldBounds, QRectF(-1050, -1485, 2100, 2970));
        if (!c.expected.isEmpty()) {
            // Composited onto white paper; the block in the upper-left.
            EXPECT_EQ(r->textureImage.pixelColor(c.expected.width() - 1, 0), QColor(Qt::white));
            EXPECT_EQ(r->textureImage.pixelColor(10, 10), QColor(0x20, 0x60, 0xC0));
        }
    }
}

TEST_F(PdfProviderTest, PlacementChangesStretchTheSameImageAndAssetChangesRenderAgain)
{
    const QString id = store.importRawData(makePdf({QPageSize(QPageSize::A4)}), QStringLiteral("application/pdf"));
    PdfObject *pdf = page(id, 1);
    PdfObject *twin = page(id, 1);
    // A QImage keeps its cache key when it is copied without change, while a newly rendered image
    // gets another. An equal key therefore proves that the page was not rendered again, and the
    // twin's different key that each provider renders its own image.
    const qint64 key = provider(pdf)->pageImage().cacheKey();
    EXPECT_NE(provider(twin)->pageImage().cacheKey(), key);

    pdf->setWidth(5000);
    pdf->setLocation({100, 0, 0});
    EXPECT_EQ(provider(pdf)->pageImage().cacheKey(), key);
    EXPECT_EQ(h.record(pdf)->textureImage.cacheKey(), key);
    // Corner 1 is the upper right: x = 100 + 5000 / 2 = 2600, y = -2970 / 2 = -1485.
    EXPECT_EQ(h.record(pdf)->textureQuad[1], QPointF(2600, -1485));

    provider(pdf)->setAssetStore(&store); // the same store: nothing
    EXPECT_EQ(provider(pdf)->pageImage().cacheKey(), key);
    // This store is empty, so looking the id up in it could not give the page again.
    DocumentAssetStore other;
    provider(pdf)->setAssetStore(&other); // same asset and page already shown: kept
    EXPECT_EQ(provider(pdf)->pageImage().cacheKey(), key);

    pdf->setSourceAssetId(QString()); // empty id: the page stays
    EXPECT_EQ(provider(pdf)->pageImage().cacheKey(), key);
    pdf->setSourceAssetId(QStringLiteral("missing")); // unknown id: cleared
    EXPECT_TRUE(provider(pdf)->pageImage().isNull());
    EXPECT_EQ(h.record(pdf)->fillKind, Renderable2D::FillNone);
}

TEST_F(PdfProviderTest, WithoutAStoreNothingIsDrawnUntilOneArrives)
{
    const QString id = store.importRawData(makePdf({QPageSize(QPageSize::A4)}), QStringLiteral("application/pdf"));
    ProviderHarness bare;
    auto *pdf = bare.add<PdfObject>();
    pdf->setPageNumber(1);
    pdf->setSourceAssetId(id);
    auto *p = qobject_cast<PdfViewProvider *>(bare.provider(pdf));
    EXPECT_TRUE(p->pageImage().isNull());
    // Handing over the store is enough to render the page; the object itself does not change here.
    p->setAssetStore(&store);
    EXPECT_EQ(p->pageImage().height(), 4096);
}

TEST_F(PdfProviderTest, DamagedAndHostileFilesDrawNothingAndNeverFail)
{
    const QByteArray good = makePdf({QPageSize(QPageSize::A4)});
    QByteArray noPages = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                         "2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    QByteArray hugeBox = good;
    // The new box takes the key's place and the old array becomes the value of /Ignored, so the
    // page dictionary still parses.
    hugeBox.replace("/MediaBox", "/MediaBox [0 0 1e30 1e30] /Ignored");
    QByteArray negativeBox = good;
    negativeBox.replace("/MediaBox", "/MediaBox [0 0 -595 -842] /Ignored");
    // The page tree lists itself as its only child, so a reader that follows it without a check
    // would never reach a page.
    QByteArray selfKids = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                          "2 0 obj<</Type/Pages/Kids[2 0 R]/Count 1>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";
    const struct
    {
        const char *name;
        QByteArray bytes;
    } table[] = {
        {"one byte", QByteArray(1, 'x')},
        {"text", QByteArray("hello, this is no pdf")},
        {"header only", QByteArray("%PDF-1.7\n")},
        {"truncated", good.left(good.size() / 3)},
        {"no pages", noPages},
        {"page tree that contains itself", selfKids},
        {"zeros", QByteArray(4096, '\0')},
        {"huge media box", hugeBox},
        {"negative media box", negativeBox},
    };
    for (const auto &c : table) {
        SCOPED_TRACE(c.name);
        const QString id = store.importRawData(c.bytes, QStringLiteral("application/pdf"));
        PdfObject *pdf = page(id, 1);
        const QImage &image = provider(pdf)->pageImage();
        // Whatever a damaged file yields, the texture stays within its limit.
        EXPECT_LE(std::max(image.width(), image.height()), 4096);
        if (image.isNull()) {
            EXPECT_EQ(h.record(pdf)->fillKind, Renderable2D::FillNone);
        }
    }
    // Not a PDF at all: no image.
    PdfObject *text = page(store.importRawData("plain text", QStringLiteral("text/plain")), 1);
    EXPECT_TRUE(provider(text)->pageImage().isNull());
}

TEST_F(PdfProviderTest, APlacedPageRastersLikeItsReferenceImage)
{
    const QString id = store.importRawData(makePdf({QPageSize(QPageSize::A5)}, QPageLayout::Landscape),
                                           QStringLiteral("application/pdf"));
    PdfObject *pdf = page(id, 1, 4000, 2800);
    pdf->setLocation({2500, 2000, 0});
    pdf->setRotation({0, 0, 0.2});
    // 5000 by 4000 units on 250 by 200 pixels makes 20 units a pixel, which puts the page's centre
    // (2500, 2000) at pixel (125, 100).
    const QImage image = h.renderer.rasterize(QRectF(0, 0, 5000, 4000), QSize(250, 200), QColor(0x80, 0x80, 0x80),
                                              nullptr);
    const QString path = QStringLiteral(VRO_TEST_DATA_DIR "/render2d/providers_pdf.png");
    const int differing = VRO::test::pixelsDifferingBy(image, QImage(path), 24, 1);
    // A negative count fails as well; otherwise up to 250 * 200 / 500 = 100 pixels may differ.
    if (differing < 0 || differing > image.width() * image.height() / 500) {
        const QString actual = QDir::temp().filePath(QStringLiteral("providers_pdf_actual.png"));
        image.save(actual);
        ADD_FAILURE() << differing << " pixels differ from " << path.toStdString() << "; this run's image is "
                      << actual.toStdString();
    }
    EXPECT_EQ(image.pixelColor(5, 5), QColor(0x80, 0x80, 0x80)); // off the page
    // The blue block ends at the page's centre and this pixel covers the 20 units to the lower
    // right of it, so it shows bare paper.
    EXPECT_EQ(image.pixelColor(125, 100), QColor(Qt::white));     // paper at the centre
}

} // namespace

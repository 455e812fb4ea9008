// A sheet viewport printed to PDF: its retained render is made at the
// viewport's own resolution, which a PDF's rarely matches.
#include "paperwork/export/ExportDialog.h"
#include "platform/rhi/Rhi.h"
#include "render2d/Renderable2D.h"
#include "render2d/providers/ViewportViewProvider.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/Viewport.h"
#include "canvas/CanvasParts.h"
#include "canvas/PaperSpace.h"
#include "canvas/PrintTextureScope.h"
#include "tests/canvas/CanvasSheetSupport.h"
#include "tests/canvas/CanvasTestSupport.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

using namespace VRO;

namespace {

constexpr double kScale = 50.0;
const glm::dvec3 kCentre{50000.0, 50000.0, 0.0};

// The darkest grey of a part of the page, given as fractions of its size.
int darkestIn(const QImage &page, const QRectF &fraction)
{
    int darkest = 255;
    const QRect r(int(fraction.left() * page.width()), int(fraction.top() * page.height()),
                  int(fraction.width() * page.width()), int(fraction.height() * page.height()));
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            darkest = std::min(darkest, qGray(page.pixel(x, y)));
    return darkest;
}

// The darkest greys of the small and the large numbers of a 1:50 plan seen
// through a viewport kept at `viewportDpi`, printed to a PDF at `printDpi`.
struct Inks
{
    int small = 255;
    int large = 255;
};

// A 1:50 plan seen through a viewport kept at `viewportDpi`, on a sheet
// shown by its canvas: numbers two points high left of the centre (a
// millimetre on paper), twelve right of it.
struct PlanSheet
{
    explicit PlanSheet(double viewportDpi)
    {
        t.sheet->backgroundColor = Qt::white;
        t.view->backgroundColor = Qt::white;
        auto vp = test::planViewport(kScale, kCentre, viewportDpi);
        vp->setLocation({1200.0, 900.0, 0.0});
        static_cast<AttributeInt *>(vp->attributeByName(QStringLiteral("BackgroundColor")))->setValue(0xFFFFFF);
        viewport = t.add(std::move(vp), t.sheetSpace);
        for (const auto &[x, size] : {std::pair{kCentre.x - 30000.0, 2.0}, std::pair{kCentre.x + 10000.0, 12.0}}) {
            auto text = std::make_unique<TextObject>();
            text->setRichText(QStringLiteral("<p>18 26 30</p>"));
            text->setFontSize(size);
            text->setTextColor(int(0xFF000000u));
            text->setTopLeft({x, kCentre.y + 5000.0, 0.0});
            texts.append(t.add(std::move(text))->id());
        }
        test::processEvents();
        provider = qobject_cast<ViewportViewProvider *>(t.sheet->viewProviders.value(viewport->id()));
        EXPECT_NE(provider, nullptr);
        t.sheet->show();
    }

    // The viewport's render, landed as it does once the sheet has been on
    // screen a moment.
    bool rendered()
    {
        return provider && test::waitUntil([&] {
                   t.host.renderViewportsNow();
                   return provider->hasRender() && !provider->isSourceDirty();
               });
    }

    test::SheetCanvasDoc t;
    Viewport *viewport = nullptr;
    ViewportViewProvider *provider = nullptr;
    // The small number's, then the large one's.
    QList<UniqueId> texts;
};

// The darkest greys of the small and the large numbers of the sheet printed
// to a PDF at `printDpi`.
Inks inksOf(const QString &pdfFile, int printDpi, const QRectF &sheet)
{
    Inks inks;
    QPdfDocument pdf;
    EXPECT_EQ(pdf.load(pdfFile), QPdfDocument::Error::None);
    const QSizeF points = pdf.pagePointSize(0);
    const QSize pixels(int(std::lround(points.width() / 72.0 * printDpi)),
                       int(std::lround(points.height() / 72.0 * printDpi)));
    QImage paper(pixels, QImage::Format_ARGB32);
    paper.fill(Qt::white);
    {
        QPainter painter(&paper);
        painter.drawImage(0, 0, pdf.render(0, pixels));
    }
    // Left and right of the centre of the viewport's frame (200 by 150 mm),
    // well inside it, as fractions of the sheet.
    const auto part = [&](double x0, double x1) {
        return QRectF(x0 / sheet.width(), 400.0 / sheet.height(), (x1 - x0) / sheet.width(), 1000.0 / sheet.height());
    };
    inks.small = darkestIn(paper, part(350.0, 1150.0));
    inks.large = darkestIn(paper, part(1250.0, 2100.0));
    return inks;
}

// `renderedFirst`: the viewport's render lands before the export starts, as
// it does once its sheet has been on screen a moment.
Inks printed(const QString &out, double viewportDpi, int printDpi, bool renderedFirst = true)
{
    PlanSheet plan(viewportDpi);
    test::SheetCanvasDoc &t = plan.t;
    ViewportViewProvider *provider = plan.provider;
    if (!provider)
        return {};
    if (renderedFirst)
        EXPECT_TRUE(plan.rendered());
    else
        EXPECT_FALSE(provider->hasRender());
    const QRectF sheetArea(0, 0, 2400, 1800);
    const QImage before = t.sheet->owners().paper.rasterizeForPrint(sheetArea, QSize(480, 360), Qt::white);

    QString error;
    EXPECT_TRUE(ExportDialog::renderSheetPdfToFile(t.sheet.get(), t.paper, out, printDpi, Qt::white, &error))
        << error.toStdString();
    // What the screen keeps is left as it was, or holds the render the print waited for.
    if (renderedFirst)
        EXPECT_EQ(t.sheet->owners().paper.rasterizeForPrint(sheetArea, QSize(480, 360), Qt::white), before);
    else
        EXPECT_TRUE(provider->hasRender() && !provider->isSourceDirty());
    return inksOf(out, printDpi, t.sheet->paperSceneRect());
}

} // namespace

// Tag numbers of a plan print as black as the print's resolution allows,
// whatever resolution the viewport keeps for the screen: as a viewport kept
// at the print's own resolution prints them. A coarser print takes the
// finer render as it is. A sheet printed as soon as it opens, before its
// viewport's render has landed (a script's export, say), prints the same,
// not the "Rendering…" placeholder.
TEST(SheetExportViewportGpu, SmallTextsOfAViewportPrintAtThePrintsResolution)
{
    struct Case
    {
        const char *name;
        double viewportDpi;
        int printDpi;
        bool renderedFirst;
    };
    const Case cases[] = {
        {"a 236 dpi viewport in a 300 dpi PDF", 236.0, 300, true},
        {"a 96 dpi viewport in a 300 dpi PDF", 96.0, 300, true},
        {"a 300 dpi viewport in a 150 dpi PDF", 300.0, 150, true},
        {"a 236 dpi viewport not rendered yet in a 300 dpi PDF", 236.0, 300, false},
        {"a 300 dpi viewport not rendered yet in a 150 dpi PDF", 300.0, 150, false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Inks inks = printed(dir.filePath(QStringLiteral("kept.pdf")), c.viewportDpi, c.printDpi, c.renderedFirst);
        const Inks best = printed(dir.filePath(QStringLiteral("best.pdf")), c.printDpi, c.printDpi);
        EXPECT_LE(best.large, 40) << "the large numbers are missing";
        EXPECT_LE(inks.large, best.large + 12);
        EXPECT_LE(inks.small, best.small + 12) << "small numbers " << inks.small << " where " << best.small
                                              << " can be printed";
    }
}

// A text of the sheet is painted at the print's resolution while the page is
// made, many times what the screen holds of it. Afterwards the canvas holds
// the picture its screen needs again (a canvas that has not drawn holds none
// until it does), not the print's.
TEST(SheetExportViewportGpu, TheSheetsTextsHoldTheScreensPicturesAfterAPrint)
{
    struct Case
    {
        const char *name;
        bool shown;
    };
    const Case cases[] = {{"a sheet on screen", true}, {"a sheet not drawn yet", false}};
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        test::SheetCanvasDoc t;
        auto made = std::make_unique<TextObject>();
        made->setRichText(QStringLiteral("<p>FRONT OF HOUSE 12</p>"));
        made->setFontSize(24.0);
        made->setTopLeft({600.0, 1500.0, 0.0});
        const UniqueId id = t.add(std::move(made), t.sheetSpace)->id();
        test::processEvents();
        const auto picture = [&]() -> qsizetype {
            const Renderable2D *record = t.sheet->renderer.records.value(id, nullptr);
            return record ? record->textureImage.sizeInBytes() : -1;
        };
        qsizetype screen = 0;
        if (c.shown) {
            t.sheet->show();
            ASSERT_TRUE(test::waitUntil([&] { return picture() > 0; })) << "the text was never drawn";
            screen = picture();
        }
        QString error;
        ASSERT_TRUE(ExportDialog::renderSheetPdfToFile(t.sheet.get(), t.paper, dir.filePath(QStringLiteral("t.pdf")),
                                                       300, Qt::white, &error))
            << error.toStdString();
        // Within the step a zoom repaints at.
        EXPECT_LE(picture(), screen * 25 / 16) << "the print's picture is kept: " << picture() << " bytes where the "
                                               << "screen's took " << screen;
        if (c.shown)
            EXPECT_GT(picture(), 0) << "the screen lost its picture";
    }
}

// A page made band by band paints a text at the print's resolution only once
// its rows come, and gives the picture back once they are past.
TEST(SheetExportViewportGpu, APrintHoldsATextsFinePictureOnlyWhileItsRowsAreMade)
{
    test::SheetCanvasDoc t;
    const auto addText = [&](double y) {
        auto made = std::make_unique<TextObject>();
        made->setRichText(QStringLiteral("<p>FRONT OF HOUSE 12</p>"));
        made->setFontSize(24.0);
        made->setTopLeft({600.0, y, 0.0});
        return t.add(std::move(made), t.sheetSpace)->id();
    };
    const UniqueId top = addText(300.0);
    const UniqueId bottom = addText(2600.0);
    test::processEvents();
    const auto picture = [&](const UniqueId &id) -> qsizetype {
        const Renderable2D *record = t.sheet->renderer.records.value(id, nullptr);
        return record ? record->textureImage.sizeInBytes() : -1;
    };
    t.sheet->show();
    ASSERT_TRUE(test::waitUntil([&] { return picture(top) > 0 && picture(bottom) > 0; })) << "never drawn";
    const qsizetype screen = std::max(picture(top), picture(bottom));
    const QRectF rect = t.sheet->paperSceneRect();
    // 150 dpi on 420 x 297 mm, in two bands.
    const QSize size(2480, 1754);
    const int half = size.height() / 2;
    PaperSpace &paper = t.sheet->owners().paper;
    {
        PrintTextureScope texts(t.sheet->renderer);
        paper.rasterizeRowsForPrint(rect, size, 0, half, Qt::transparent);
        EXPECT_GT(picture(top), screen * 4) << "the top text printed at the screen's resolution";
        EXPECT_LE(picture(bottom), screen * 25 / 16) << "painted for rows it does not reach";
        texts.rowsMade(rect, size, half);
        EXPECT_LE(picture(top), screen * 25 / 16) << "kept past its rows";
        paper.rasterizeRowsForPrint(rect, size, half, size.height() - half, Qt::transparent);
        EXPECT_GT(picture(bottom), screen * 4);
    }
    EXPECT_LE(picture(bottom), screen * 25 / 16) << "kept after the print";
    EXPECT_GT(picture(top), 0);
    EXPECT_GT(picture(bottom), 0);
}

// A viewport printed finer than its render has the plan drawn again by the
// hidden render host, which paints the plan's texts at the print's
// resolution for it. Once the print is done the host holds none of those
// pictures, in memory or on the device, and a second print paints them
// again as finely as the first.
TEST(SheetExportViewportGpu, TheRenderHostHoldsNoPicturesOfAPrintAfterIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PlanSheet plan(96.0);
    ASSERT_TRUE(plan.rendered());
    Scene2DRenderer &host = plan.t.host.renderer;
    // What the host holds of the texts, in memory and on the device, in bytes.
    const auto held = [&] {
        qint64 bytes = 0;
        for (const UniqueId &id : std::as_const(plan.texts))
            if (const Renderable2D *record = host.records.value(id, nullptr)) {
                bytes += record->textureImage.sizeInBytes();
                if (record->texture)
                    bytes += qint64(record->texture->pixelSize().width()) * record->texture->pixelSize().height() * 4;
            }
        return bytes;
    };
    const qint64 rendered = held();
    Inks first;
    for (const char *name : {"first.pdf", "second.pdf"}) {
        SCOPED_TRACE(name);
        const QString out = dir.filePath(QString::fromLatin1(name));
        QString error;
        ASSERT_TRUE(ExportDialog::renderSheetPdfToFile(plan.t.sheet.get(), plan.t.paper, out, 300, Qt::white, &error))
            << error.toStdString();
        EXPECT_LE(held(), rendered * 25 / 16) << "the host keeps the print's pictures: " << held()
                                              << " bytes where its render took " << rendered;
        const Inks inks = inksOf(out, 300, plan.t.sheet->paperSceneRect());
        if (first.large == 255)
            first = inks;
        EXPECT_LE(inks.large, 40) << "the large numbers are missing";
        EXPECT_LE(inks.small, first.small + 12) << "small numbers " << inks.small << " where the first print had "
                                                << first.small;
    }
}

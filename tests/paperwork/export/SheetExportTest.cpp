/*
 * Exports an A3 landscape sheet with known content to PDF, PNG and JPEG, then reads the written
 * files back and checks page size, pixels, messages, stored settings and document state. Each test
 * gets a fresh document, canvas and temporary folder from the fixture, and the sheet is put on the
 * canvas first because an export without an activator refuses a sheet the canvas does not show.
 * Some tests call the static PDF export, which returns an empty string on success and the reason
 * otherwise; others drive the dialog, whose warnings and opened files are recorded. Pixel checks
 * use points given as fractions of the sheet, which hold at any raster size.
 */
#include "SheetExportSupport.h"

#include "scene/data/drawing/TextObject.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "scene/data/paperwork/TitleBlockInstance.h"
#include "scene/data/paperwork/TitleBlockStarter.h"
#include "support/ChildProcess.h"
#include "support/DocumentState.h"
#include "support/WaitUntil.h"

#include <QComboBox>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cmath>

using namespace VRO;
using VRO::test::RecordingExportDialog;
using VRO::test::SheetDoc;

namespace {

// The black rectangle of every case, in sheet scene units, and its centre as
// a fraction of an A3 landscape sheet (4200 x 2970).
const QRectF kRect(1000, 1000, 1000, 500);
// The centre is 1000 + 1000 / 2 = 1500 across and 1000 + 500 / 2 = 1250 down. As a fraction it
// fits any raster, but only while the sheet is A3 landscape; a test that changes the paper has to
// set it back before using it.
const QPointF kRectCentre(1500.0 / 4200.0, 1250.0 / 2970.0);
// A point of the sheet nothing is drawn on.
const QPointF kEmpty(3800.0 / 4200.0, 300.0 / 2970.0);

// The alpha test comes first because a fully transparent pixel often has grey 0 and would
// otherwise count as black. Greys from 80 to 200 are neither dark nor light, so a blended edge
// pixel fails both checks instead of passing one by chance.
bool dark(QRgb c) { return qAlpha(c) > 200 && qGray(c) < 80; }
bool light(QRgb c) { return qAlpha(c) > 200 && qGray(c) > 200; }

// The area is where the sheet lies in the image, in pixels, which need not be the whole image. On
// an 840 x 594 page the rectangle's centre falls at about (300, 250). Fractions must stay below 1,
// since a result past the area can be outside the image.
QRgb pixelAt(const QImage &image, QRectF area, QPointF fraction)
{
    return image.pixel(int(area.left() + fraction.x() * area.width()), int(area.top() + fraction.y() * area.height()));
}

// Any dark pixel inside a part of the image, as fractions of its size.
bool anyDarkIn(const QImage &image, const QRectF &fraction)
{
    // Width and height are raised to at least one pixel, so a tiny fraction still tests something.
    // Nothing is clamped to the image, so the fractions must describe a part that lies inside it.
    const QRect r(int(fraction.left() * image.width()), int(fraction.top() * image.height()),
                  std::max(1, int(fraction.width() * image.width())), std::max(1, int(fraction.height() * image.height())));
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparisons.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (dark(image.pixel(x, y)))
                return true;
    return false;
}

// The pixel width of the raster image a written PDF page holds.
int pdfImageWidth(const QString &path)
{
    // Searches the raw file instead of parsing it. Returns -1 both when the file cannot be read
    // and when no image is found, which no expected width can match.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    // The part between the two keys may not cross a ">", which keeps the width within the same
    // dictionary as the image subtype. It also means the subtype has to come before the width to
    // be found.
    const QRegularExpression image(QStringLiteral("/Subtype\\s*/Image[^>]*?/Width\\s+(\\d+)"));
    // Latin-1 maps each byte to one character, so the binary streams in the file cannot upset the
    // conversion. The first match is enough for a page split into bands, since the bands share one
    // width.
    const QRegularExpressionMatch m = image.match(QString::fromLatin1(bytes));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The text of the project cell among the children of the sheet's block.
QString projectCell(const Document &doc, const UniqueId &instanceId)
{
    // The lookup gives null once an undo has removed the block. The loop then runs over an empty
    // list and the result is an empty string, the same as for a block without a project cell.
    auto *instance = qobject_cast<TitleBlockInstance *>(doc.objectById(instanceId));
    for (DocumentObject *child : instance ? instance->childrenLink().linkedObjects() : std::vector<DocumentObject *>{})
        if (auto *text = qobject_cast<TextObject *>(child); text && text->richText().contains(">PROJECT<"))
            return text->richText();
    return QString();
}

// Every child the block lists exists, and no object names the block as its
// group without being listed.
int orphansOf(const Document &doc, const UniqueId &instanceId)
{
    // Adds up two kinds of broken link: a listed id with no object behind it, and a scene object
    // that names the block as its group but is not listed.
    auto *instance = qobject_cast<TitleBlockInstance *>(doc.objectById(instanceId));
    // For a block that no longer exists the list is empty, so any object still pointing at the id
    // is counted. That makes the function useful after an undo has taken the block away.
    const std::vector<UniqueId> listed = instance ? instance->childrenLink().ids() : std::vector<UniqueId>{};
    int orphans = 0;
    for (const UniqueId &id : listed)
        orphans += doc.objectById(id) ? 0 : 1;
    for (const auto &object : doc.objects())
        if (auto *scene = qobject_cast<SceneObject *>(object.get());
            scene && scene->parentGroupLink().linkedId() == instanceId
            && std::find(listed.begin(), listed.end(), scene->id()) == listed.end())
            ++orphans;
    return orphans;
}

// Members are destroyed in reverse order, so the document and canvas go before the temporary
// folder that holds the exported files.
class SheetExport : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running. Settings are cleared first because a
    // dialog takes its starting values from them, and a value left by an earlier test would change
    // the result.
    void SetUp() override
    {
        VRO::test::clearExportSettings();
        ASSERT_TRUE(dir.isValid());
        sheet = t.addSheet(QStringLiteral("Rig"));
        t.addRectangle(sheet, kRect);
        // The text starts at (2500, 2000), clear of the rectangle, which ends at (2000, 1500), and
        // of the empty point at (3800, 300), so the three checks do not disturb each other.
        t.addText(sheet, QPointF(2500, 2000), QStringLiteral("<p style=\"font-size:40pt\">EXPORT</p>"));
        // Tests that pass an empty activator to the export depend on this call, as nothing else
        // brings the sheet onto the canvas.
        t.show(sheet);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // "not-a-folder" is a file, so nothing can be written below it, not even
    // by a user allowed to write anywhere.
    bool makeFileNamedLikeAFolder() const
    {
        QFile blocker(path(QStringLiteral("not-a-folder")));
        return blocker.open(QIODevice::WriteOnly);
    }

    // The activator holds a pointer to the fixture's document helper, so a dialog must not outlive
    // the test that made it. The preselected sheet is the one already on the canvas.
    std::unique_ptr<RecordingExportDialog> dialog(ExportDialog::Format format)
    {
        return std::make_unique<RecordingExportDialog>(t.view.get(), t.sheets, sheet, t.activator(), QString(), format);
    }

    QTemporaryDir dir;
    SheetDoc t;
    PaperProperties *sheet = nullptr;
};

// The page is measured in points and compared with the paper in millimetres, then the content is
// checked on a rendered page.
TEST_F(SheetExport, PdfPageHasTheSheetsPaperSizeAndShowsItsContent)
{
    struct Case
    {
        int size;
        int orientation;
        double w, h; // mm, for custom paper
        QSizeF expectedMm;
    };
    // Size 8 is the custom one and takes its width and height as given: 500 x 180 mm stays wider
    // than tall although the orientation is 0, which makes A4 portrait.
    const Case cases[] = {
        {1, 1, 0, 0, {420, 297}},   // A3 landscape
        {0, 0, 0, 0, {210, 297}},   // A4 portrait
        {8, 0, 500, 180, {500, 180}}, // custom, never snapped to a standard size
    };
    for (const Case &c : cases) {
        sheet->setPaperSize(c.size);
        sheet->setOrientation(c.orientation);
        sheet->setCustomSize(c.w, c.h);
        const QString out = path(QStringLiteral("sheet-%1.pdf").arg(c.size));
        ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, out, 150, Qt::white, QString()), QString());
        QPdfDocument pdf;
        ASSERT_EQ(pdf.load(out), QPdfDocument::Error::None) << c.size;
        ASSERT_EQ(pdf.pageCount(), 1);
        const QSizeF points = pdf.pagePointSize(0);
        // Millimetres become points through 25.4 mm and 72 points to the inch: 420 mm is 1190.55
        // points and 297 mm is 841.89. The tolerance of one point leaves room for a page size kept
        // in whole points.
        EXPECT_NEAR(points.width(), c.expectedMm.width() / 25.4 * 72.0, 1.0) << c.size;
        EXPECT_NEAR(points.height(), c.expectedMm.height() / 25.4 * 72.0, 1.0) << c.size;
    }

    // Content: the rectangle where it stands on the sheet, paper elsewhere.
    sheet->setPaperSize(1);
    // The loop left the sheet on custom paper, and the content fractions are only right on A3
    // landscape.
    sheet->setOrientation(1);
    const QString out = path(QStringLiteral("content.pdf"));
    ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, out, 100, Qt::white, QString()), QString());
    QPdfDocument pdf;
    ASSERT_EQ(pdf.load(out), QPdfDocument::Error::None);
    // At 840 pixels for 4200 units one pixel is 5 units, so the rectangle covers columns 200 to
    // 400 and rows 200 to 300, and the text search starts at (500, 400).
    const QImage page = pdf.render(0, QSize(840, 594)).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(page.isNull());
    EXPECT_TRUE(dark(pixelAt(page, page.rect(), kRectCentre)));
    EXPECT_TRUE(light(pixelAt(page, page.rect(), kEmpty)));
    // The text right and below its corner.
    EXPECT_TRUE(anyDarkIn(page, QRectF(2500.0 / 4200, 2000.0 / 2970, 0.25, 0.2)));
}

TEST_F(SheetExport, PdfRasterFollowsTheResolutionUpToItsBound)
{
    struct Case
    {
        int dpi;
        int expectedWidth; // pixels across 420 mm
    };
    // The first two widths come to 1191 and 4961 pixels. At 2400 dpi the sheet would need 39685,
    // so the raster bound is expected instead. The tolerance grows with the resolution through an
    // integer division: 2, 5 and 34 pixels.
    const Case cases[] = {
        {72, int(std::lround(420 / 25.4 * 72))},
        {300, int(std::lround(420 / 25.4 * 300))},
        {2400, ExportDialog::kMaxRasterSide},
    };
    for (const Case &c : cases) {
        const QString out = path(QStringLiteral("dpi-%1.pdf").arg(c.dpi));
        ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, out, c.dpi, Qt::white, QString()), QString());
        // The page size is kept in whole points, so the width may be off by
        // the pixels of half a point.
        EXPECT_NEAR(pdfImageWidth(out), c.expectedWidth, c.dpi / 72 + 1) << c.dpi;
    }
}

// The PDF as outside readers see it: qpdf and poppler from the system.
TEST_F(SheetExport, PdfPassesOutsideCheckersAndMatchesTheRasterisedSheet)
{
    // A missing tool fails the test rather than skipping it, so the outside checks cannot drop out
    // unnoticed.
    for (const char *tool : {"qpdf", "pdfinfo", "pdfimages", "pdftoppm"})
        ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            << tool << " is not installed (scripts/deps.sh installs it)";
    // State and modified flag are taken before the first export and compared after the last step,
    // which covers both exports and the page preview.
    const std::string before = test::documentState(t.doc);
    const bool modifiedBefore = t.doc.isModified();
    struct Case
    {
        int dpi;
        int longestSide; // pixels of the page's one raster
    };
    // At 150 dpi the long side is 2480 pixels; at 2400 dpi it is held at the raster bound.
    const Case cases[] = {{150, int(std::lround(420 / 25.4 * 150))}, {2400, ExportDialog::kMaxRasterSide}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        const QString out = path(QStringLiteral("checked-%1.pdf").arg(c.dpi));
        ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, out, c.dpi, Qt::white, QString()), QString());

        // qpdf exits with 0 only when it has neither errors nor warnings, so a file it merely had
        // to repair fails here too.
        const ChildResult check = runChild(QStringLiteral("qpdf"), {QStringLiteral("--check"), out});
        EXPECT_TRUE(check.finished && check.exitCode == 0) << check.out.toStdString() << check.err.toStdString();

        const ChildResult info = runChild(QStringLiteral("pdfinfo"), {out});
        ASSERT_TRUE(info.finished && info.exitCode == 0) << info.err.toStdString();
        const QString text = QString::fromUtf8(info.out);
        // The multiline option lets ^ and $ match at each line of the output; without it they
        // would match only at the ends of the whole text.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^Creator:\\s+Tarnwick$"),
                                                     QRegularExpression::MultilineOption)))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("^Pages:\\s+1$"),
                                                     QRegularExpression::MultilineOption)));
        // This pattern is not tied to the end of the line, because pdfinfo may add a paper name
        // after the size.
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(text);
        ASSERT_TRUE(size.hasMatch()) << text.toStdString();
        EXPECT_NEAR(size.captured(1).toDouble(), 420 / 25.4 * 72.0, 1.0);
        EXPECT_NEAR(size.captured(2).toDouble(), 297 / 25.4 * 72.0, 1.0);

        // The page's raster in bands of full width, each within the band
        // bound, none lossy-coded, together no side over the raster bound.
        const ChildResult images = runChild(QStringLiteral("pdfimages"), {QStringLiteral("-list"), out});
        ASSERT_TRUE(images.finished && images.exitCode == 0);
        // The first two lines of the listing are the column names and a rule, so the images start
        // at the third.
        QStringList rows = QString::fromUtf8(images.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        ASSERT_GE(rows.size(), 1) << images.out.toStdString();
        // The width of -1 marks that no row has been read yet. Heights are summed without the
        // shared rows: bands of 1000, 1000 and 482 rows give 1000 + 999 + 481 = 2480.
        int width = -1, height = 0;
        for (const QString &row : std::as_const(rows)) {
            // The listing is padded with runs of spaces; simplified() reduces each run to one, so
            // a column keeps its index whatever the numbers' lengths.
            const QStringList columns = row.simplified().split(QLatin1Char(' '));
            ASSERT_GE(columns.size(), 10);
            if (width < 0)
                width = columns.at(3).toInt();
            EXPECT_EQ(columns.at(3).toInt(), width) << row.toStdString();
            // Each band but the last holds the first row of the next.
            height += columns.at(4).toInt() - (height > 0 ? 1 : 0);
            // One row is left out because of the row shared with the next band, and a pixel counts
            // as 4 bytes. The width is widened to 64 bits before multiplying, so a large raster
            // cannot overflow an int.
            EXPECT_LE(qint64(width) * (columns.at(4).toInt() - 1) * 4, ExportDialog::kMaxPageBandBytes);
            EXPECT_FALSE(QStringList({"jpeg", "jpx", "jbig2", "ccitt"}).contains(columns.at(9)))
                << columns.at(9).toStdString();
        }
        // Compares two yes-or-no answers, so it fails both when a page over the bound is left
        // whole and when one within it is split.
        EXPECT_EQ(rows.size() > 1, qint64(width) * height * 4 > ExportDialog::kMaxPageBandBytes) << rows.size();
        EXPECT_LE(std::max(width, height), ExportDialog::kMaxRasterSide);
        EXPECT_NEAR(std::max(width, height), c.longestSide, c.dpi / 72 + 1);
    }

    // Poppler's rendering against the sheet rasterised on the CPU.
    const QString out = path(QStringLiteral("checked-150.pdf"));
    // Scaling the long side to 420 gives 420 x 297, the size the preview below must have for a
    // pixel by pixel comparison. With -singlefile the output name gets no page number, which is
    // why poppler.png can be opened by a fixed name.
    const ChildResult render = runChild(QStringLiteral("pdftoppm"),
                                        {QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                         QStringLiteral("-scale-to"), QStringLiteral("420"), out,
                                         path(QStringLiteral("poppler"))});
    ASSERT_TRUE(render.finished && render.exitCode == 0) << render.err.toStdString();
    const QImage poppler = QImage(path(QStringLiteral("poppler.png"))).convertToFormat(QImage::Format_ARGB32);
    const QImage ours = t.view->renderPagePreview(420).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(poppler.isNull());
    ASSERT_EQ(poppler.size(), ours.size());
    // The mean grey difference allows for edges smoothed differently by the two renderers, yet not
    // for lost content. The rectangle covers about 100 x 50 of the 124740 pixels, so black turned
    // white there alone would give 5000 * 255 / 124740, about 10.2, which is over the limit of 8.
    double difference = 0.0;
    for (int y = 0; y < ours.height(); ++y)
        for (int x = 0; x < ours.width(); ++x)
            difference += std::abs(qGray(poppler.pixel(x, y)) - qGray(ours.pixel(x, y)));
    EXPECT_LT(difference / (ours.width() * ours.height()), 8.0);
    EXPECT_TRUE(dark(pixelAt(poppler, poppler.rect(), kRectCentre)));
    EXPECT_TRUE(light(pixelAt(poppler, poppler.rect(), kEmpty)));

    // None of it changed the document.
    EXPECT_EQ(test::documentState(t.doc), before);
    EXPECT_EQ(t.doc.isModified(), modifiedBefore);
}

// A page larger than a band is written band by band: the rectangle that
// crosses where two bands meet prints solid, with no seam of paper between.
TEST_F(SheetExport, PdfBandsMeetWithoutASeam)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty());
    constexpr int kDpi = 300;
    const QString out = path(QStringLiteral("bands.pdf"));
    ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, out, kDpi, Qt::white, QString()), QString());
    const ChildResult render = runChild(QStringLiteral("pdftoppm"),
                                        {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-r"),
                                         QString::number(kDpi), out, path(QStringLiteral("bands"))});
    ASSERT_TRUE(render.finished && render.exitCode == 0) << render.err.toStdString();
    const QImage page = QImage(path(QStringLiteral("bands.png"))).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(page.isNull());
    // The number of whole rows that fit into one band at 4 bytes per pixel. Rendering at the
    // export's own resolution makes a rendered row stand for a raster row, so multiples of this
    // number are where the bands meet.
    const int bandRows = int(ExportDialog::kMaxPageBandBytes / (qint64(page.width()) * 4));
    // The rectangle's rows and columns on the page, a few pixels inside.
    const int top = int(kRect.top() / 2970.0 * page.height()) + 4;
    // On a page about 3508 rows high the rectangle runs from row 1181 to 1771. The 4 pixels taken
    // off each side keep its smoothed border out of the test.
    const int bottom = int(kRect.bottom() / 2970.0 * page.height()) - 4;
    const int left = int(kRect.left() / 4200.0 * page.width()) + 4;
    const int right = int(kRect.right() / 4200.0 * page.width()) - 4;
    int seams = 0;
    // Starts at the end of the first band, as the top of the page is no join. An edge is passed
    // over unless the two rows on either side of it are inside the rectangle.
    for (int edge = bandRows; edge < page.height(); edge += bandRows) {
        if (edge < top + 2 || edge > bottom - 2)
            continue;
        ++seams;
        // Five rows around the edge are tested, because rounding may move the join by a row. Every
        // seventh column is enough, since a seam would run across the full width.
        for (int y = edge - 2; y <= edge + 2; ++y)
            for (int x = left; x <= right; x += 7)
                ASSERT_TRUE(dark(page.pixel(x, y))) << "seam at row " << y << ", column " << x;
    }
    // Without this the test would pass with nothing checked if a change to the band size or
    // resolution moved all edges off the rectangle.
    EXPECT_GE(seams, 1) << "no band edge crosses the rectangle at " << kDpi << " dpi";
}

TEST_F(SheetExport, ImagesHaveTheChosenSizeWithTheSheetCentred)
{
    struct Case
    {
        ExportDialog::Format format;
        int background;
        const char *file;
        QRgb band; // the colour beside a sheet narrower than the image
    };
    // JPEG has no alpha channel, so a transparent background is expected to come out white there,
    // while PNG keeps it.
    const Case cases[] = {
        {ExportDialog::Png, ExportDialog::White, "w.png", qRgba(255, 255, 255, 255)},
        {ExportDialog::Png, ExportDialog::Black, "b.png", qRgba(0, 0, 0, 255)},
        {ExportDialog::Png, ExportDialog::Transparent, "t.png", qRgba(0, 0, 0, 0)},
        {ExportDialog::Jpeg, ExportDialog::White, "w.jpg", qRgba(255, 255, 255, 255)},
        {ExportDialog::Jpeg, ExportDialog::Transparent, "t.jpg", qRgba(255, 255, 255, 255)},
    };
    for (const Case &c : cases) {
        auto d = dialog(c.format);
        // The aspect lock is released first, because 1920 x 1080 is not the shape of the sheet.
        d->keepAspectCheck()->setChecked(false);
        d->widthSpin()->setValue(1920);
        d->heightSpin()->setValue(1080);
        d->backgroundCombo()->setCurrentIndex(c.background);
        const QString out = path(QString::fromLatin1(c.file));
        d->outputEdit()->setText(out);
        QString error;
        ASSERT_TRUE(d->performExport(&error)) << c.file << " " << error.toStdString();

        QImageReader reader(out);
        EXPECT_EQ(QString::fromLatin1(reader.format()), c.format == ExportDialog::Jpeg ? "jpeg" : "png") << c.file;
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(1920, 1080)) << c.file;
        // 420 x 297 fitted into 1920 x 1080 is 1527 x 1080 from x = 196.
        const QRectF sheetArea(196, 0, 1527, 1080);
        // Column 90 is near the middle of the left band, which ends at 196, and row 540 is half
        // the height.
        const QRgb band = image.pixel(90, 540);
        // For a transparent band only alpha is compared, as the colour of an invisible pixel
        // carries no meaning.
        if (qAlpha(c.band) == 0) {
            EXPECT_EQ(qAlpha(band), 0) << c.file;
        } else {
            // The tolerance of 8 is there for JPEG, which does not keep exact colours.
            EXPECT_NEAR(qGray(band), qGray(c.band), 8) << c.file;
        }
        // The right band starts at 196 + 1527 = 1723, so column 1830 lies well inside it. A sheet
        // pushed to one side would show a difference in the transparent case.
        EXPECT_EQ(qAlpha(image.pixel(1920 - 90, 540)), qAlpha(band)) << c.file;
        EXPECT_TRUE(dark(pixelAt(image, sheetArea, kRectCentre))) << c.file;
        EXPECT_TRUE(light(pixelAt(image, sheetArea, kEmpty))) << c.file;
        // The sheet starts where the band ends.
        EXPECT_TRUE(light(image.pixel(200, 540))) << c.file;
    }
}

TEST_F(SheetExport, RefusalsSayWhyAndLeaveNothingBehind)
{
    ASSERT_TRUE(makeFileNamedLikeAFolder());
    // Added but not shown. With an empty activator the export cannot switch the canvas to it and
    // has to refuse.
    PaperProperties *hidden = t.addSheet(QStringLiteral("Hidden"));

    struct Case
    {
        const char *name;
        Canvas2DView *view;
        PaperProperties *sheet;
        QString out;
        int dpi;
        QString expected;
    };
    const QString good = path(QStringLiteral("out.pdf"));
    const QString unwritable = path(QStringLiteral("not-a-folder/out.pdf"));
    const Case cases[] = {
        {"no canvas", nullptr, sheet, good, 300, QStringLiteral("No paper canvas")},
        {"no sheet", t.view.get(), nullptr, good, 300, QStringLiteral("No sheet")},
        {"sheet not shown", t.view.get(), hidden, good, 300,
         QStringLiteral("The paper canvas does not show the sheet \"Hidden\"")},
        {"zero dpi", t.view.get(), sheet, good, 0, QStringLiteral("Resolution must be between 72 and 2400 dpi")},
        {"negative dpi", t.view.get(), sheet, good, -300, QStringLiteral("Resolution must be between 72 and 2400 dpi")},
        {"absurd dpi", t.view.get(), sheet, good, 1000000,
         QStringLiteral("Resolution must be between 72 and 2400 dpi")},
        {"unwritable", t.view.get(), sheet, unwritable, 300, QStringLiteral("Could not open PDF writer for: ") + unwritable},
        {"empty path", t.view.get(), sheet, QString(), 300, QStringLiteral("Could not open PDF writer for: ")},
    };
    // Both paths are checked after each case, so a file left by one refusal is reported under that
    // case's name.
    for (const Case &c : cases) {
        EXPECT_EQ(ExportDialog::exportSheetPdf(c.view, c.sheet, {}, c.out, c.dpi, Qt::white, QString()), c.expected)
            << c.name;
        EXPECT_FALSE(QFile::exists(good)) << c.name;
        EXPECT_FALSE(QFile::exists(unwritable)) << c.name;
    }

    // A refused export keeps a file already at the path as it was.
    QFile existing(good);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep");
    // Closing writes the buffered bytes to disk before the export is tried and lets the same
    // object be reopened for reading.
    existing.close();
    // The resolution of 0 is refused although the path is good, so the refusal must come before
    // anything opens or truncates the file.
    EXPECT_FALSE(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, good, 0, Qt::white, QString()).isEmpty());
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep"));
}

TEST_F(SheetExport, DialogRefusalsSayWhyAndLeaveNothingBehind)
{
    ASSERT_TRUE(makeFileNamedLikeAFolder());
    struct Case
    {
        const char *name;
        ExportDialog::Format format;
        bool withCanvas;
        bool withSheets;
        QString out;
        QString expected;
    };
    const QString good = path(QStringLiteral("dialog.png"));
    const QString unwritable = path(QStringLiteral("not-a-folder/out.png"));
    const Case cases[] = {
        {"no canvas", ExportDialog::Png, false, true, good, QStringLiteral("No paper canvas")},
        {"no sheet", ExportDialog::Jpeg, true, false, good, QStringLiteral("No sheet selected")},
        {"unwritable png", ExportDialog::Png, true, true, unwritable, QStringLiteral("Could not write image: ") + unwritable},
        {"unwritable jpeg", ExportDialog::Jpeg, true, true, unwritable,
         QStringLiteral("Could not write image: ") + unwritable},
        {"unwritable pdf", ExportDialog::Pdf, true, true, unwritable,
         QStringLiteral("Could not open PDF writer for: ") + unwritable},
        {"sheet not shown", ExportDialog::Png, true, true, good,
         QStringLiteral("The paper canvas does not show the sheet \"Hidden\"")},
    };
    // Must come before the loop, since each dialog is given the sheet list as it stands then, and
    // the last case preselects this sheet.
    PaperProperties *hidden = t.addSheet(QStringLiteral("Hidden"));
    for (const Case &c : cases) {
        // This case alone passes no activator; with one, the dialog could bring the hidden sheet
        // onto the canvas and the export would have no reason to refuse.
        const bool notShown = QString::fromLatin1(c.name) == QLatin1String("sheet not shown");
        // Without a callback the canvas keeps showing the first sheet.
        RecordingExportDialog d(c.withCanvas ? t.view.get() : nullptr, c.withSheets ? t.sheets : QList<PaperProperties *>{},
                                notShown ? hidden : sheet, notShown ? nullptr : t.activator(), QString(), c.format);
        d.outputEdit()->setText(c.out);
        d.onExport();
        // Comparing the whole list also catches a second warning for the same failure. The
        // recorder joins title and text with a bar.
        EXPECT_EQ(d.warnings, QStringList{QStringLiteral("Export Failed|") + c.expected}) << c.name;
        EXPECT_TRUE(d.opened.isEmpty()) << c.name;
        EXPECT_NE(d.result(), int(QDialog::Accepted)) << c.name;
        EXPECT_FALSE(QFile::exists(good)) << c.name;
        EXPECT_FALSE(QFile::exists(unwritable)) << c.name;
        // Nothing remembered from a failed export.
        EXPECT_FALSE(QSettings().contains(QStringLiteral("Export/format"))) << c.name;
    }

    // A blank output field asks for one and exports nothing.
    auto d = dialog(ExportDialog::Png);
    d->outputEdit()->setText(QStringLiteral("   "));
    d->onExport();
    EXPECT_EQ(d->warnings, QStringList{QStringLiteral("Output Required|Choose where to save the export.")});
    QString error;
    // Called directly, the export refuses a blank path by itself and hands back its own message,
    // apart from the warning the button's handler shows.
    EXPECT_FALSE(d->performExport(&error));
    EXPECT_EQ(error, QStringLiteral("No output path"));
    // The blocking file made at the start is all the folder may hold, which covers files under
    // unexpected names as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("not-a-folder")});
}

TEST_F(SheetExport, SuccessfulExportIsOpenedAndRemembered)
{
    auto d = dialog(ExportDialog::Jpeg);
    const QString out = path(QStringLiteral("remembered.jpg"));
    d->outputEdit()->setText(out);
    d->jpegQualitySpin()->setValue(55);
    d->onExport();
    EXPECT_TRUE(d->warnings.isEmpty()) << d->warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(d->opened, QStringList{out});
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    QSettings settings;
    // The format is stored as a number, 2 for JPEG.
    EXPECT_EQ(settings.value(QStringLiteral("Export/format")).toInt(), 2);
    EXPECT_EQ(settings.value(QStringLiteral("Export/jpgQuality")).toInt(), 55);
    EXPECT_EQ(settings.value(QStringLiteral("Export/lastDir")).toString(), QFileInfo(out).absolutePath());
}

TEST_F(SheetExport, ABackgroundOutsideTheListIsDrawnAndRememberedAsWhite)
{
    // A preset may name a background the list lacks; the export draws white.
    auto d = dialog(ExportDialog::Png);
    QFile preset(path(QStringLiteral("b7.json")));
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write(R"({"background": 7})");
    // The preset has to be closed, and so written out, before the dialog reads it by name.
    preset.close();
    ASSERT_TRUE(d->loadPresetFile(preset.fileName()));
    // -1 is a combo box's value for no selection. It confirms that the export below really runs
    // without a listed background.
    ASSERT_EQ(d->backgroundCombo()->currentIndex(), -1);
    const QString out = path(QStringLiteral("b7.png"));
    d->outputEdit()->setText(out);
    d->onExport();
    ASSERT_TRUE(d->warnings.isEmpty()) << d->warnings.join(QLatin1Char('\n')).toStdString();
    const QImage image(out);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    // The stored value is the index of white, 0, not the -1 the combo box held.
    EXPECT_EQ(QSettings().value(QStringLiteral("Export/background")).toInt(), 0);

    // Whatever an earlier run stored, the next dialog opens on a listed background.
    struct Case
    {
        QVariant stored;
        int shown;
    };
    // Values off either end of the list fall back to 0, as does text that is not a number; 1 and 2
    // are listed and must be kept.
    const Case cases[] = {{-1, 0}, {3, 0}, {99, 0}, {QStringLiteral("black"), 0}, {1, 1}, {2, 2}};
    for (const Case &c : cases) {
        // Stored before the dialog is built, because the constructor is where the value is picked
        // up.
        QSettings().setValue(QStringLiteral("Export/background"), c.stored);
        EXPECT_EQ(dialog(ExportDialog::Png)->backgroundCombo()->currentIndex(), c.shown)
            << c.stored.toString().toStdString();
    }
}

TEST_F(SheetExport, TitleBlocksPrintDuringTheExportOnlyAndTheModifiedFlagIsKept)
{
    auto *block = static_cast<TitleBlockInstance *>(t.doc.addObject(std::make_unique<TitleBlockInstance>()));
    block->sheetLink().setLink(sheet);
    // The mode is put back before the export returns, so the change to 1 can only be seen by
    // recording it at each change signal.
    QList<int> modesSeen;
    QObject::connect(block, &DocumentObject::objectChanged, [&] { modesSeen.append(block->renderMode()); });

    for (const bool modified : {false, true}) {
        for (const int mode : {0, 2}) {
            block->setRenderMode(mode);
            // Set after the render mode, so that changing the mode cannot disturb the flag under
            // test. The recorded modes are then cleared, and as neither starting mode is 1, a 1 in
            // the list must come from the export.
            t.doc.setModified(modified);
            modesSeen.clear();
            ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, path(QStringLiteral("tb.pdf")), 72,
                                                   Qt::white, QStringLiteral("Hall.tarn")),
                      QString());
            EXPECT_TRUE(modesSeen.contains(1)) << mode;
            EXPECT_EQ(block->renderMode(), mode);
            EXPECT_EQ(t.doc.isModified(), modified) << mode;

            // The dialog road, also when it fails.
            auto d = dialog(ExportDialog::Png);
            // The folder "missing" is never created, so writing the image fails after the blocks
            // were switched to print. Mode and flag must still be put back.
            d->outputEdit()->setText(path(QStringLiteral("missing/tb.png")));
            modesSeen.clear();
            EXPECT_FALSE(d->performExport());
            EXPECT_TRUE(modesSeen.contains(1)) << mode;
            EXPECT_EQ(block->renderMode(), mode);
            EXPECT_EQ(t.doc.isModified(), modified) << mode;
        }
    }
}

TEST_F(SheetExport, TheStandardBlockKeepsItsChildrenThroughAnExportAndUndo)
{
    // Layout, block and children go into one step, so a single undo later removes them together.
    t.doc.openTransaction(QStringLiteral("Sheet Title Block"));
    sheet->titleBlockLayout().setLink(TitleBlockStarter::build(&t.doc));
    TitleBlockInstance *instance = syncSheetTitleBlock(&t.doc, sheet, QString());
    t.doc.commitTransaction();
    ASSERT_NE(instance, nullptr);
    // Kept by value, because the undo below removes the block; from there on it is looked up by id
    // and the earlier pointer is not used.
    const UniqueId id = instance->id();
    const std::vector<UniqueId> children = instance->childrenLink().ids();
    const QString applied = projectCell(t.doc, id);
    ASSERT_FALSE(applied.isEmpty());

    // The canvas's provider regenerates into the step that changed the name.
    t.doc.openTransaction(QStringLiteral("Project Information"));
    dynamic_cast<AttributeString *>(ProjectInfo::find(&t.doc)->attributeByName(QStringLiteral("ProjectName")))
        ->setValue(QStringLiteral("Harbour Hall"));
    t.doc.commitTransaction();
    // The texts are not expected to be new as soon as the commit returns, so this waits up to 3
    // seconds for them. The second wait lets any open step close before the undo stack is read.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return projectCell(t.doc, id).contains("Harbour Hall"); }, 3000));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return !t.doc.hasActiveTransaction(); }, 3000));
    const QString renamed = projectCell(t.doc, id);
    EXPECT_EQ(instance->childrenLink().ids(), children);

    // Export regenerates twice with no step open.
    const QStringList steps = t.doc.undoStackNames();
    // The list of steps must be the same afterwards: an extra entry would make the first undo
    // below take back the export instead of the renaming.
    ASSERT_EQ(ExportDialog::exportSheetPdf(t.view.get(), sheet, {}, path(QStringLiteral("block.pdf")), 72, Qt::white,
                                           QStringLiteral("Hall.tarn")),
              QString());
    EXPECT_EQ(t.doc.undoStackNames(), steps);
    EXPECT_EQ(instance->childrenLink().ids(), children) << "same ids";
    EXPECT_EQ(projectCell(t.doc, id), renamed);
    EXPECT_EQ(orphansOf(t.doc, id), 0);

    // One undo takes back both the new name and the texts regenerated from it, which shows the
    // regeneration joined that step.
    t.doc.undo();
    EXPECT_EQ(projectCell(t.doc, id), applied) << "the texts of the first step";
    EXPECT_EQ(orphansOf(t.doc, id), 0);
    // Removes the block itself. With no block the list of children is empty, so a child left
    // behind would be counted as an orphan.
    t.doc.undo();
    EXPECT_EQ(t.doc.objectById(id), nullptr);
    EXPECT_EQ(orphansOf(t.doc, id), 0) << "nothing of the block is left";
    // Redoes the first step only, so the project cell shows the text from before the renaming, and
    // the children return under their old ids.
    t.doc.redo();
    ASSERT_NE(t.doc.objectById(id), nullptr);
    EXPECT_EQ(qobject_cast<TitleBlockInstance *>(t.doc.objectById(id))->childrenLink().ids(), children);
    EXPECT_EQ(projectCell(t.doc, id), applied);
    EXPECT_EQ(orphansOf(t.doc, id), 0);
}

// "White" prints on white paper: the off-white fill and the edge line that
// set the sheet apart on screen stay on screen, in every format.
TEST_F(SheetExport, WhitePrintsOnWhitePaperWithoutTheScreensEdge)
{
    // Stricter than the light() check, which an off-white fill would pass. One level below 255 is
    // allowed for rounding.
    const auto white = [](QRgb c) { return qAlpha(c) == 255 && qRed(c) >= 254 && qGreen(c) >= 254 && qBlue(c) >= 254; };
    struct Case
    {
        ExportDialog::Format format;
        const char *file;
    };
    const Case cases[] = {{ExportDialog::Pdf, "w.pdf"}, {ExportDialog::Png, "w.png"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        auto d = dialog(c.format);
        d->backgroundCombo()->setCurrentIndex(ExportDialog::White);
        if (c.format == ExportDialog::Pdf) {
            d->dpiSpin()->setValue(100);
        } else {
            // 840 x 594 has the shape of the sheet, 5 units to the pixel both ways, so the paper
            // fills the image and its outermost pixels are the sheet's own edge.
            d->keepAspectCheck()->setChecked(false);
            d->widthSpin()->setValue(840);
            d->heightSpin()->setValue(594);
        }
        const QString out = path(QString::fromLatin1(c.file));
        d->outputEdit()->setText(out);
        QString error;
        ASSERT_TRUE(d->performExport(&error)) << error.toStdString();
        QImage page;
        if (c.format == ExportDialog::Pdf) {
            QPdfDocument pdf;
            ASSERT_EQ(pdf.load(out), QPdfDocument::Error::None);
            page = pdf.render(0, QSize(840, 594)).convertToFormat(QImage::Format_ARGB32);
        } else {
            page = QImage(out).convertToFormat(QImage::Format_ARGB32);
        }
        ASSERT_EQ(page.size(), QSize(840, 594));
        EXPECT_TRUE(dark(pixelAt(page, page.rect(), kRectCentre))) << "the content prints";
        // The first point is empty paper at about (760, 60), where a tinted fill would show. The
        // other three are the top left corner, the right edge and the bottom edge, where an
        // outline would show.
        for (const QPoint at : {QPoint(int(kEmpty.x() * 840), int(kEmpty.y() * 594)), QPoint(0, 0), QPoint(839, 300),
                                QPoint(420, 593)})
            EXPECT_TRUE(white(page.pixel(at))) << "at " << at.x() << ", " << at.y() << ": "
                                               << QColor(page.pixel(at)).name(QColor::HexArgb).toStdString();
    }
}

} // namespace

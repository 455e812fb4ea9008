/*
 * Captures a real, exposed window through the screenshot tool and checks the answers for the 2d,
 * sheet and 3d views. Both tests build a drawing inside a transaction, note its object count and
 * undo names, capture, and then compare those notes to show that capturing left the drawing alone.
 * The first test pins exact error texts and image sizes, and how long the capture source stays
 * bound. The second sends extreme and malformed arguments and accepts either an error with text or
 * an image within bounds.
 */
#include "ScreenshotCalls.h"

#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

using namespace VRO;

using namespace VRO::test;

TEST(McpWindowCapture, SheetsRenderOffScreenByNameAndFramingRules)
{
    registerDocumentTypes();
    // Declared before the window, so the folder is removed only after the window is gone.
    QTemporaryDir dir;
    MainWindow window;
    window.show();
    // show() only asks for the window; this waits until the window system has really exposed it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("capture.VRO"), &error)) << error.toStdString();
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Sheets"));
    PaperProperties *first = Ops::addSheet(document, QStringLiteral("Sheet 2"));
    PaperProperties *second = Ops::addSheet(document, QStringLiteral("Sheet 2"));
    document->commitTransaction();
    ASSERT_TRUE(first && second);
    // Noted after the commit, so the two sheets and their undo step are part of the baseline.
    const size_t objects = document->objects().size();
    const QStringList undo = document->undoStackNames();

    // The sheet is asked for in lower case although it was added as "Sheet 2", so the lookup has
    // to ignore case.
    const QJsonObject result = screenshot(
        window, QJsonObject{{"view", "sheet"}, {"sheet", "sheet 2"}, {"frame", "view"}, {"camera", QJsonObject{{"width", 200}, {"height", 120}}}});
    ASSERT_FALSE(result.value("isError").toBool()) << text(result).toStdString();
    const QJsonObject item = result.value("content").toArray().at(0).toObject();
    EXPECT_EQ(item.value("mimeType").toString(), QStringLiteral("image/png"));
    // QBuffer works on this array without copying it, so the array needs a name and must outlive
    // the reader.
    QByteArray png = QByteArray::fromBase64(item.value("data").toString().toLatin1());
    QBuffer buffer(&png);
    EXPECT_EQ(QImageReader(&buffer, "PNG").read().size(), QSize(200, 120));

    struct Case
    {
        const char *name;
        QJsonObject arguments;
        const char *error;
    };
    // These cases depend on the state so far: nothing is selected, and the drawing holds no shapes
    // for the 3d view. The case "3d with rect" names no frame, so a rectangle alone must already
    // count as frame=rect. The last case leaves out the view and must be handled as 2d.
    const Case cases[] = {
        {"unknown sheet", {{"view", "sheet"}, {"sheet", "Nope"}}, "No sheet named 'Nope'."},
        {"selection off screen", {{"view", "sheet"}, {"sheet", "Sheet 2"}, {"frame", "selection"}},
         "Nothing is selected to frame."},
        {"3d with rect", {{"view", "3d"}, {"rect", QJsonArray{0, 0, 1, 1}}}, "frame=rect is for the 2d and sheet views."},
        {"3d with nothing baked", {{"view", "3d"}}, "3D framebuffer grab returned an empty image (nothing baked in 3D?)."},
        {"2d selection", {{"frame", "selection"}}, "Nothing is selected to frame."},
    };
    for (const Case &c : cases) {
        const QJsonObject failed = screenshot(window, c.arguments);
        EXPECT_TRUE(failed.value("isError").toBool()) << c.name;
        EXPECT_EQ(text(failed).toStdString(), c.error) << c.name;
    }
    // The design view renders off screen through an explicit rectangle.
    const QJsonObject design =
        screenshot(window, QJsonObject{{"view", "2d"},
                                       {"rect", QJsonArray{-5000, -5000, 5000, 5000}},
                                       {"camera", QJsonObject{{"width", 160}, {"height", 100}}}});
    ASSERT_FALSE(design.value("isError").toBool()) << text(design).toStdString();
    QByteArray designPng =
        QByteArray::fromBase64(design.value("content").toArray().at(0).toObject().value("data").toString().toLatin1());
    QBuffer designBuffer(&designPng);
    // The rectangle is square, 10000 by 10000, yet the image must be 160 by 100: the camera size
    // sets the shape of the picture.
    EXPECT_EQ(QImageReader(&designBuffer, "PNG").read().size(), QSize(160, 100));
    // Capturing changed nothing in the drawing.
    EXPECT_EQ(document->objects().size(), objects);
    EXPECT_EQ(document->undoStackNames(), undo);
    // The capture source stays bound for the next capture a moment later;
    // without sheet viewports it then follows nothing again.
    EXPECT_EQ(window.viewportSourceCanvas()->document, document);
    // The clock starts here, some time after the capture that bound the source, so it measures
    // less than the full hold.
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(test::waitUntil([&] { return window.viewportSourceCanvas()->document == nullptr; },
                                CaptureSources::kHoldMs + 5000));
    // Half the hold leaves room for that late start, while a source released at once would still
    // fail.
    EXPECT_GE(held.elapsed(), CaptureSources::kHoldMs / 2);
}

// Requests no well-behaved client sends, for every view: each is answered
// with a clear error or with an image within the size bound, the drawing is
// left as it was, and an ordinary capture works afterwards.
TEST(McpWindowCapture, HostileRequestsGetAClearErrorOrABoundedImage)
{
    registerDocumentTypes();
    QTemporaryDir dir;
    MainWindow window;
    window.resize(1000, 700);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("hostile.VRO"), &error)) << error.toStdString();
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Hostile"));
    RectangleObject *plain = Ops::drawRectangle(document, QPointF(0, 0), QPointF(1000, 1000));
    // The sides are 2e300 long, which a double can hold, but their product overflows to infinity.
    RectangleObject *vast = Ops::drawRectangle(document, QPointF(-1e300, -1e300), QPointF(1e300, 1e300));
    // The opposite extreme: the sides are not zero, but their product underflows to zero.
    RectangleObject *speck = Ops::drawRectangle(document, QPointF(0, 0), QPointF(1e-300, 1e-300));
    PaperProperties *huge = Ops::addSheet(document, QStringLiteral("Huge"));
    document->commitTransaction();
    ASSERT_TRUE(plain && vast && speck && huge);
    huge->setPaperSize(PaperProperties::Custom);
    huge->setCustomSize(1e300, 1e300);
    // Lets work queued by the edits run now, so that it cannot change the counts after they are
    // noted.
    QCoreApplication::processEvents();
    const size_t objects = document->objects().size();
    const QStringList undo = document->undoStackNames();

    // Well-formed ids that differ in their first group, from {00000000-...} to {00001999-...}.
    QJsonArray bogusIds;
    for (int i = 0; i < 2000; ++i)
        bogusIds.append(QStringLiteral("{%1-0000-0000-0000-000000000000}").arg(i, 8, 10, QLatin1Char('0')));
    // Each entry holds only the argument under test; the loop adds the view. All 23 entries
    // therefore run against all three views, 69 requests in total, including pairs that do not
    // belong together, such as a sheet name with the 3d view. The rectangle from 1e308 to -1e308
    // is both reversed and too wide: its width of 2e308 overflows a double.
    const QJsonObject options[] = {
        {{"camera", QJsonObject{{"width", 1e12}, {"height", 1e12}}}},
        {{"camera", QJsonObject{{"width", -1e12}, {"height", 0}}}},
        {{"camera", QJsonObject{{"width", 4096.5}, {"height", "4096"}}}},
        {{"camera", QJsonObject{{"width", 1e308}, {"height", 1e308}, {"view", 7}}}},
        {{"camera", QJsonObject{{"width", 4096}, {"height", 4096}}}},
        {{"rect", QJsonArray{-1e300, -1e300, 1e300, 1e300}}},
        {{"rect", QJsonArray{0, 0, 1e-300, 1e-300}}},
        {{"rect", QJsonArray{1e308, 1e308, -1e308, -1e308}}},
        {{"rect", QJsonArray{"a", "b", "c", "d"}}},
        {{"rect", QJsonArray{0, 0, 0, 0}}},
        {{"rect", QJsonArray{QJsonArray{1}, QJsonObject{}, QJsonValue(), true}}},
        {{"rect", QJsonArray{1, 2, 3}}},
        {{"rect", "0,0,1,1"}},
        {{"objects", QJsonArray{vast->id().toString()}}},
        {{"objects", QJsonArray{speck->id().toString()}}},
        {{"objects", QJsonArray{vast->id().toString(), plain->id().toString()}}},
        {{"objects", bogusIds}},
        {{"objects", QJsonArray{1, QJsonValue(), QJsonObject{}}}},
        {{"objects", "not a list"}},
        {{"frame", "rect"}},
        {{"frame", QJsonArray{}}},
        {{"sheet", "Huge"}},
        {{"sheet", QJsonArray{"Huge"}}},
    };
    int images = 0;
    // All requests share one window, so whatever one of them leaves behind meets the next.
    for (const char *view : {"2d", "sheet", "3d"}) {
        for (const QJsonObject &base : options) {
            QJsonObject arguments = base;
            arguments.insert("view", view);
            // Cut to 160 bytes because the entry with 2000 ids alone would put some 82,000 bytes
            // into every failure message.
            const std::string name = QJsonDocument(arguments).toJson(QJsonDocument::Compact).left(160).toStdString();
            SCOPED_TRACE(name);
            const QJsonObject result = screenshot(window, arguments);
            // Which requests fail is left open; an error only has to say something.
            if (result.value("isError").toBool()) {
                EXPECT_FALSE(text(result).trimmed().isEmpty());
                continue;
            }
            const QImage image = imageOf(result);
            // Data that does not decode gives a null image, and this ends the whole test, not just
            // the one request.
            ASSERT_FALSE(image.isNull());
            // The bounds hold whatever size was asked for: -1e12 by 0 must not give less than 16
            // on a side, nor 1e12 by 1e12 more than 4096.
            EXPECT_GE(std::min(image.width(), image.height()), 16);
            EXPECT_LE(std::max(image.width(), image.height()), 4096);
            ++images;
        }
    }
    // Without this the loop would also pass if every request were refused.
    EXPECT_GT(images, 0);
    EXPECT_EQ(document->objects().size(), objects);
    EXPECT_EQ(document->undoStackNames(), undo);
    // The same window must still serve an ordinary request, at exactly the size asked for.
    const QJsonObject after = screenshot(window, QJsonObject{{"view", "2d"},
                                                             {"objects", QJsonArray{plain->id().toString()}},
                                                             {"camera", QJsonObject{{"width", 64}, {"height", 48}}}});
    ASSERT_FALSE(after.value("isError").toBool()) << text(after).toStdString();
    EXPECT_EQ(imageOf(after).size(), QSize(64, 48));
}

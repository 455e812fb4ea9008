#include "ScreenshotCalls.h"

#include "app/MainWindow.h"
#include "app/CaptureSources.h"
#include "canvas/Canvas2DView.h"
#include "ops/SheetOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/DocumentTypeRegistration.h"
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
    QTemporaryDir dir;
    MainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("capture.VRO"), &error)) << error.toStdString();
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Sheets"));
    PaperProperties *first = Ops::addSheet(document, QStringLiteral("Sheet 2"));
    PaperProperties *second = Ops::addSheet(document, QStringLiteral("Sheet 2"));
    document->commitTransaction();
    ASSERT_TRUE(first && second);
    const size_t objects = document->objects().size();
    const QStringList undo = document->undoStackNames();

    const QJsonObject result = screenshot(
        window, QJsonObject{{"view", "sheet"}, {"sheet", "sheet 2"}, {"frame", "view"}, {"camera", QJsonObject{{"width", 200}, {"height", 120}}}});
    ASSERT_FALSE(result.value("isError").toBool()) << text(result).toStdString();
    const QJsonObject item = result.value("content").toArray().at(0).toObject();
    EXPECT_EQ(item.value("mimeType").toString(), QStringLiteral("image/png"));
    QByteArray png = QByteArray::fromBase64(item.value("data").toString().toLatin1());
    QBuffer buffer(&png);
    EXPECT_EQ(QImageReader(&buffer, "PNG").read().size(), QSize(200, 120));

    struct Case
    {
        const char *name;
        QJsonObject arguments;
        const char *error;
    };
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
    EXPECT_EQ(QImageReader(&designBuffer, "PNG").read().size(), QSize(160, 100));
    // Capturing changed nothing in the drawing.
    EXPECT_EQ(document->objects().size(), objects);
    EXPECT_EQ(document->undoStackNames(), undo);
    // The capture source stays bound for the next capture a moment later;
    // without sheet viewports it then follows nothing again.
    EXPECT_EQ(window.viewportSourceCanvas()->document, document);
    QElapsedTimer held;
    held.start();
    EXPECT_TRUE(test::waitUntil([&] { return window.viewportSourceCanvas()->document == nullptr; },
                                CaptureSources::kHoldMs + 5000));
    EXPECT_GE(held.elapsed(), CaptureSources::kHoldMs / 2);
}

// Imports that reach the design canvas: selection of what was created and
// drops that carry the canvas point.
#include "ImportTestSupport.h"

#include "canvas/Canvas2DView.h"
#include "scene/data/paperwork/PaperProperties.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace VRO;
using namespace VRO::importtest;

TEST(MainWindowImportCanvas, CreatedObjectsAreSelected)
{
    ShownWindow shown;
    MainWindow &window = shown.window;
    StandInState state;
    state.guiScan = true;
    ModalAnswer review(acceptDialog);
    window.runImportWithPath(std::make_unique<StandInImporter>(&state), QStringLiteral("/data/rig.sti"));
    ASSERT_EQ(state.applies, 1);
    ASSERT_TRUE(window.activeCanvas());
    const QList<DocumentObject *> selected = window.activeCanvas()->selectedObjects();
    ASSERT_FALSE(selected.isEmpty());
    bool hasActor = false;
    for (DocumentObject *object : selected)
        hasActor = hasActor || dynamic_cast<Actor *>(object);
    EXPECT_TRUE(hasActor);
}

TEST(MainWindowImportCanvas, ModelDroppedOnTheDesignCanvasLandsAtTheDropPoint)
{
    QTemporaryDir dir;
    // Centred on the origin in plan: its middle lands on the drop point.
    const QString model = writeFile(dir, "box.obj", "v -1 0 -1\nv 1 0 -1\nv 0 2 1\nf 1 2 3\n");
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("stage.VRO"), &error)) << error.toStdString();
    Canvas2DView *canvas = window.designCanvasView();
    ASSERT_TRUE(canvas && canvas->isVisible());
    const QPoint local(canvas->width() / 3, canvas->height() / 3);
    // The drop is resolved by what lies under the point on screen: wait until
    // the window has settled where the canvas shows there.
    QWidget *under = nullptr;
    ASSERT_TRUE(waitFor(
        [&] {
            under = QApplication::widgetAt(canvas->mapToGlobal(local));
            return under && (under == canvas || canvas->isAncestorOf(under));
        },
        15000))
        << "under the point: " << (under ? under->metaObject()->className() : "nothing") << " "
        << (under ? under->objectName().toStdString() : std::string());
    const QPoint inWindow = canvas->mapTo(&window, local);
    const QPointF expected = canvas->camera.screenToWorld(QPointF(local));
    ModalAnswer review(acceptDialog);
    sendDrop(window, {model}, inWindow);
    ASSERT_TRUE(waitFor([&] { return review.seen; }));
    // The apply follows the accepted review on a later turn of the loop.
    SceneObject3D *placed = nullptr;
    ASSERT_TRUE(waitFor([&] {
        for (const auto &object : window.document()->objects())
            if (auto *o = dynamic_cast<SceneObject3D *>(object.get()))
                placed = o;
        return placed != nullptr;
    }));
    EXPECT_NEAR(placed->location().x, expected.x(), 1e-6);
    EXPECT_NEAR(placed->location().y, expected.y(), 1e-6);
}


TEST(MainWindowImportCanvas, CapturingASheetWithoutItsSpaceCreatesNothing)
{
    QTemporaryDir dir;
    ShownWindow shown;
    MainWindow &window = shown.window;
    QString error;
    ASSERT_TRUE(window.saveDocumentAs(dir.filePath("sheets.VRO"), &error)) << error.toStdString();
    Document *document = window.document();
    document->openTransaction(QStringLiteral("Sheet"));
    auto *sheet = document->addObject<PaperProperties>();
    document->commitTransaction();
    const size_t objectsBefore = document->objects().size();
    const QStringList undoBefore = document->undoStackNames();
    EXPECT_TRUE(window.captureSheetImage(sheet, QRectF(), QSize(64, 64), Qt::white).isNull());
    EXPECT_TRUE(window.captureSheetImage(nullptr, QRectF(), QSize(64, 64), Qt::white).isNull());
    EXPECT_EQ(document->objects().size(), objectsBefore);
    EXPECT_EQ(document->undoStackNames(), undoBefore);
}

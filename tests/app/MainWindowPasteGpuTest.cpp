// Paste under the pointer, on a shown window with a real canvas.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/Document.h"
#include "scene/data/SceneClipboard.h"
#include "scene/data/SceneObject.h"

#include "RegisteredTypes.h"
#include "ShownMainWindow.h"
#include "WindowTestSupport.h"

#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QTest>

TEST(MainWindowPaste, LandsUnderThePointerOverTheCanvas)
{
    ShownMainWindow shown;
    VRO::MainWindow &window = shown.window;
    VRO::Canvas2DView *canvas = window.designCanvasView();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->isVisible() && canvas->width() > 100; }, 5000));
    VRO::DocumentObject *original = addRect(shown.doc, 0, 0);
    VRO::SceneClipboard::copy({original});
    window.updateClipboardActions();
    const QPoint local(canvas->width() / 3, canvas->height() / 2);
    QCursor::setPos(canvas->mapToGlobal(local));
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->mapFromGlobal(QCursor::pos()) == local; }, 3000));
    const QPointF target = canvas->camera.screenToWorld(QPointF(local));
    const size_t before = shown.doc->objects().size();
    window.onPaste();
    ASSERT_GT(shown.doc->objects().size(), before);
    auto *pasted = dynamic_cast<VRO::SceneObject *>(shown.doc->objects().back().get());
    ASSERT_TRUE(pasted);
    const QPointF centre = pasted->worldBounds().center();
    EXPECT_NEAR(centre.x(), target.x(), 1e-6);
    EXPECT_NEAR(centre.y(), target.y(), 1e-6);
}

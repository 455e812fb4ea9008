// Paste under the pointer, on a shown window with a real canvas.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneClipboard.h"
#include "scene/data/document/SceneObject.h"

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
    VRO::Canvas2DView *canvas = window.viewFrames().designCanvas();
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->isVisible() && canvas->width() > 100; }, 5000));
    VRO::DocumentObject *original = addRect(shown.doc, 0, 0);
    VRO::SceneClipboard::copy({original});
    window.updateClipboardActions();
    const QPoint local(canvas->width() / 3, canvas->height() / 2);
    // Other tests share the X server and may move the pointer meanwhile: a
    // paste made while the pointer was elsewhere is undone and tried again.
    QPointF target;
    bool pointerStayed = false;
    for (int attempt = 0; attempt < 10 && !pointerStayed; ++attempt) {
        QCursor::setPos(canvas->mapToGlobal(local));
        if (!VRO::test::waitUntil([&] { return canvas->mapFromGlobal(QCursor::pos()) == local; }, 3000))
            continue;
        target = canvas->camera.screenToWorld(QPointF(local));
        const size_t before = shown.doc->objects().size();
        window.onPaste();
        ASSERT_GT(shown.doc->objects().size(), before);
        pointerStayed = canvas->mapFromGlobal(QCursor::pos()) == local;
        if (!pointerStayed)
            shown.doc->undo();
    }
    ASSERT_TRUE(pointerStayed);
    auto *pasted = dynamic_cast<VRO::SceneObject *>(shown.doc->objects().back().get());
    ASSERT_TRUE(pasted);
    const QPointF centre = pasted->worldBounds().center();
    EXPECT_NEAR(centre.x(), target.x(), 1e-6);
    EXPECT_NEAR(centre.y(), target.y(), 1e-6);
}

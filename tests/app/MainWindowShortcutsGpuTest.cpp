// Commands reached by keyboard from a floating panel, and Paste under the
// pointer, on a shown window with a real canvas.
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

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QTest>

#include "platform/docking/DockWidget.h"

namespace {

// Records a shortcut's activation and keeps the command from running, so
// the test sees the key reach the command without opening its dialog.
struct ShortcutCatcher : QObject
{
    int hits = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other events pass through, so the action keeps working normally apart from its
        // activation.
        if (event->type() != QEvent::Shortcut)
            return false;
        ++hits;
        // Returning true from the filter stops the event before the action sees it, so its command
        // does not run.
        return true;
    }
};

QAction *toolsEntry(VRO::MainWindow &window, const QString &text)
{
    // Looks at the menu's direct entries and compares full texts, so the ampersand must be part of
    // the text passed in.
    for (QAction *action : window.toolsMenu()->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

TEST(MainWindowShortcuts, ToolsCommandsAnswerFromAFloatingPanel)
{
    ShownMainWindow shown;
    VRO::MainWindow &window = shown.window;
    ads::CDockWidget *undo = window.dock(QStringLiteral("dock-undo-redo"));
    ASSERT_TRUE(undo);
    window.showPanelFloating(undo);
    QWidget *floating = undo->window();
    // The panel needs a top-level window of its own; otherwise the keys would go to the main
    // window and prove nothing about floating panels.
    ASSERT_NE(floating, &window);
    struct Case
    {
        const char *entry;
        Qt::Key key;
    };
    const Case cases[] = {
        {"&Find Tool\u2026", Qt::Key_F},
        {"Find in &Library", Qt::Key_B},
        {"&Open Asset\u2026", Qt::Key_P},
        {"Library &Browser", Qt::Key_Space},
    };
    for (const Case &c : cases) {
        QAction *action = toolsEntry(window, QString::fromUtf8(c.entry));
        ASSERT_TRUE(action) << c.entry;
        // A new catcher for each entry starts its count at zero.
        ShortcutCatcher catcher;
        action->installEventFilter(&catcher);
        floating->activateWindow();
        // activateWindow only asks the window system, which may answer late or not at all. Qt
        // matches shortcuts against its active window, so that is set here and waited for.
        QApplication::setActiveWindow(floating);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return QApplication::activeWindow() == floating; }, 3000));
        QTest::keyClick(floating, c.key, Qt::ControlModifier);
        // Zero would mean the key did not reach the command, two that it arrived twice.
        EXPECT_EQ(catcher.hits, 1) << c.entry;
        action->removeEventFilter(&catcher);
    }
}

TEST(MainWindowShortcuts, PasteLandsUnderThePointerOverTheCanvas)
{
    ShownMainWindow shown;
    VRO::MainWindow &window = shown.window;
    VRO::Canvas2DView *canvas = window.designCanvasView();
    ASSERT_TRUE(canvas);
    // The paste point is worked out from the canvas size, so the layout has to have given it a
    // real one first.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->isVisible() && canvas->width() > 100; }, 5000));
    VRO::DocumentObject *original = addRect(shown.doc, 0, 0);
    VRO::SceneClipboard::copy({original});
    window.updateClipboardActions();
    // Off centre on purpose: on a 900 x 600 canvas this is (300, 300) while the middle is (450,
    // 300), so a paste into the middle of the view would fail.
    const QPoint local(canvas->width() / 3, canvas->height() / 2);
    QCursor::setPos(canvas->mapToGlobal(local));
    // The window system may move the pointer with a delay, and the paste goes by where the pointer
    // is.
    ASSERT_TRUE(VRO::test::waitUntil([&] { return canvas->mapFromGlobal(QCursor::pos()) == local; }, 3000));
    // Worked out before the paste, with the camera the user would be looking through.
    const QPointF target = canvas->camera.screenToWorld(QPointF(local));
    const size_t before = shown.doc->objects().size();
    window.onPaste();
    ASSERT_GT(shown.doc->objects().size(), before);
    // The pasted object is expected last in the document's list, behind the original.
    auto *pasted = dynamic_cast<VRO::SceneObject *>(shown.doc->objects().back().get());
    ASSERT_TRUE(pasted);
    // The middle of the object's bounds has to meet the pointer, not a corner.
    const QPointF centre = pasted->worldBounds().center();
    EXPECT_NEAR(centre.x(), target.x(), 1e-6);
    EXPECT_NEAR(centre.y(), target.y(), 1e-6);
}

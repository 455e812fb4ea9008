// Desktop file drops over a 2D canvas: the target names the widget under
// the point and the world point the canvas shows there.
#include "app/drop/FileDropRouter.h"
#include "canvas/Canvas2DView.h"
#include "DropTestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QTest>
#include <QWindow>

using namespace VRO;

TEST(FileDropCanvas, ADropOnTheCanvasCarriesTheWorldPointUnderIt)
{
    QTemporaryDir dir;
    const QString drawing = touch(dir, "plan.dwg");
    QWidget host;
    host.resize(400, 300);
    auto *panel = new QWidget(&host);
    panel->setGeometry(0, 0, 100, 300);
    auto *canvas = new Canvas2DView(&host);
    canvas->setGeometry(100, 0, 300, 300);
    // A widget the canvas carries, such as its snapping pill.
    auto *pill = new QWidget(canvas);
    pill->setGeometry(10, 10, 40, 20);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    canvas->camera.viewportSize = QSizeF(300, 300);
    canvas->camera.center = QPointF(1000, -500);
    canvas->camera.zoom = 2;
    canvas->camera.rotation = 0;
    // The target is what lies under the point on screen: wait until the
    // window has settled where the canvas shows there.
    ASSERT_TRUE(VRO::test::waitUntil(
        [&] { return QApplication::widgetAt(canvas->mapToGlobal(QPoint(150, 101))) == canvas; }));

    FileDropRouter router(&host);
    QList<FileDropTarget> targets;
    router.addRoute({"drawings", {"dwg"}, [&](const QList<QString> &, const FileDropTarget &target) {
                         targets.append(target);
                     }});
    struct Row
    {
        const char *name;
        QPointF at; // in the window
        QWidget *widget;
        bool hasWorld;
        QPointF world;
    };
    const Row rows[] = {
        {"over a panel", {50, 150}, panel, false, {}},
        // Canvas pixel (150, 101): the centre column, 49 pixels up.
        {"over the canvas, rounded to whole pixels", {250.4, 100.6}, canvas, true, {1000, -524.5}},
        {"halves round away from zero", {249.5, 150.5}, canvas, true, {1000, -499.5}},
        {"over a widget inside the canvas", {120, 20}, pill, true, {935, -565}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const FileDropTarget direct = router.resolveTarget(host.windowHandle(), row.at);
        EXPECT_EQ(direct.widget.data(), row.widget);
        EXPECT_EQ(direct.hasWorldPos, row.hasWorld);
        EXPECT_EQ(direct.worldPos, row.world);

        targets.clear();
        std::unique_ptr<QMimeData> mime(mimeFor({drawing}));
        QDropEvent drop(row.at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(host.windowHandle(), &drop);
        ASSERT_TRUE(VRO::test::waitUntil([&] { return !targets.isEmpty(); }, 5000));
        EXPECT_EQ(targets[0].widget.data(), row.widget);
        EXPECT_EQ(targets[0].hasWorldPos, row.hasWorld);
        EXPECT_EQ(targets[0].worldPos, row.world);
    }
    // Outside every widget of the program there is no target widget.
    const FileDropTarget outside = router.resolveTarget(host.windowHandle(), QPointF(5000, 5000));
    EXPECT_EQ(outside.widget.data(), nullptr);
    EXPECT_FALSE(outside.hasWorldPos);
}

// The floating stroke-and-fill bar: which objects it keeps, how it lets go
// of removed ones, and where it places itself until the user drags it.
#include "ui/ContextStrokeFillBar.h"

#include "ops/DrawingOps.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>

#include <memory>

using namespace VRO;

namespace {

// Placement is measured against the area left free by task bars and docks, not the full screen.
// QRect's right() and bottom() are the last pixels inside it, which the expected positions below
// rely on.
QRect screenArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

TEST(ContextStrokeFillBar, KeepsTheTwoDimensionalObjectsOfTheSelection)
{
    Document doc;
    LineObject *first = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    LineObject *second = Ops::drawLine(&doc, QPointF(0, 10), QPointF(100, 10));
    auto *group = doc.addObject<SceneGroup>();
    ASSERT_NE(group, nullptr);
    const struct
    {
        const char *name;
        QList<DocumentObject *> selection;
        QList<DocumentObject *> kept;
    } cases[] = {
        {"two lines in order", {second, first}, {second, first}},
        {"a group is not edited by itself", {group}, {}},
        {"null entries are skipped", {nullptr, first}, {first}},
        {"nothing", {}, {}},
    };
    ContextStrokeFillBar bar;
    bar.setDocument(&doc);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Shown again for each case, because an empty selection hides the bar. Without this, a
        // case that ends empty could pass on a bar that was hidden already.
        bar.show();
        bar.setObjects(c.selection);
        EXPECT_EQ(bar.targets(), c.kept);
        EXPECT_EQ(bar.hasTargets(), !c.kept.isEmpty());
        // An empty selection hides the bar; the owner shows a filled one.
        if (c.kept.isEmpty()) {
            EXPECT_FALSE(bar.isVisible());
        }
    }
}

TEST(ContextStrokeFillBar, LetsGoOfObjectsTheDocumentRemoves)
{
    Document doc;
    LineObject *first = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    LineObject *second = Ops::drawLine(&doc, QPointF(0, 10), QPointF(100, 10));
    ContextStrokeFillBar bar;
    bar.setDocument(&doc);
    bar.setObjects({first, second});
    bar.show();
    ASSERT_TRUE(bar.isVisible());

    // The ids are read while both objects are still in the document, so neither pointer is
    // followed after its object has been removed.
    const UniqueId firstId = first->id();
    const UniqueId secondId = second->id();
    doc.removeObject(firstId);
    // The bar stays up while one target is left, and losing the last one hides it. The kept
    // pointer is compared but not followed.
    EXPECT_EQ(bar.targets(), QList<DocumentObject *>{second});
    EXPECT_TRUE(bar.isVisible());
    doc.removeObject(secondId);
    EXPECT_FALSE(bar.hasTargets());
    EXPECT_TRUE(bar.targets().isEmpty());
    EXPECT_FALSE(bar.isVisible());
}

TEST(ContextStrokeFillBar, LetsGoOfEverythingWhenTheDocumentGoes)
{
    auto doc = std::make_unique<Document>();
    LineObject *line = Ops::drawLine(doc.get(), QPointF(0, 0), QPointF(100, 0));
    ContextStrokeFillBar bar;
    bar.setDocument(doc.get());
    bar.setObjects({line});
    bar.show();
    // The bar outlives its document here, so line dangles from this point on and the checks ask
    // the bar alone.
    doc.reset();
    EXPECT_FALSE(bar.hasTargets());
    EXPECT_TRUE(bar.targets().isEmpty());
    EXPECT_FALSE(bar.isVisible());
}

TEST(ContextStrokeFillBar, SitsBesideTheRectangleInsideTheScreen)
{
    ContextStrokeFillBar bar;
    bar.show();
    const QRect area = screenArea();
    ASSERT_FALSE(area.isNull());
    const int w = bar.width();
    const int h = bar.height();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const QPoint mid = area.center();
    // In the first case the rectangle starts at mid.x() - 100 and is 101 wide, so its last column
    // is mid.x() and a gap of 10 puts the bar at mid.x() + 10. The odd height of 81 gives it an
    // exact middle row at mid.y(). In the second, the right edge lies 10 pixels short of the
    // area's, so the bar goes 10 pixels left of the rectangle instead.
    const struct
    {
        const char *name;
        QRect rect;
        QPoint expected;
    } cases[] = {
        {"to the right, centred", QRect(mid.x() - 100, mid.y() - 40, 101, 81), QPoint(mid.x() + 10, mid.y() - h / 2)},
        {"no room on the right: to the left", QRect(area.right() - 50, mid.y() - 40, 41, 81),
         QPoint(area.right() - 50 - w - 10, mid.y() - h / 2)},
        {"above the screen: held at its top", QRect(mid.x() - 100, area.top() - 400, 101, 81),
         QPoint(mid.x() + 10, area.top())},
        {"below the screen: held at its bottom", QRect(mid.x() - 100, area.bottom() + 300, 101, 81),
         QPoint(mid.x() + 10, area.bottom() - h)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bar.anchorToScreenRect(c.rect);
        EXPECT_EQ(bar.pos(), c.expected);
        EXPECT_TRUE(area.contains(QRect(bar.pos(), bar.size())));
    }
}

TEST(ContextStrokeFillBar, AnchoredToAWidgetSitsOutsideItsRightEdge)
{
    QWidget host;
    host.setGeometry(40, 60, 300, 200);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    ContextStrokeFillBar bar;
    bar.show();
    bar.anchorToWidget(&host);
    // This is the last pixel column inside the host, at local (299, 99) for a 300 by 200 widget,
    // so a bar outside must have a strictly greater x.
    const QPoint rightMiddle = host.mapToGlobal(QPoint(host.width() - 1, (host.height() - 1) / 2));
    EXPECT_GT(bar.x(), rightMiddle.x());
    EXPECT_LE(bar.x(), rightMiddle.x() + 10);
    // One pixel of slack covers the integer halving of both heights.
    EXPECT_NEAR(bar.y() + bar.height() / 2, rightMiddle.y(), 1);

    const QPoint before = bar.pos();
    // A null widget gives nothing to sit beside, so the bar keeps its position.
    bar.anchorToWidget(nullptr);
    EXPECT_EQ(bar.pos(), before);
}

TEST(ContextStrokeFillBar, DraggedBarStaysUntilTheSelectionChanges)
{
    Document doc;
    LineObject *first = Ops::drawLine(&doc, QPointF(0, 0), QPointF(100, 0));
    LineObject *second = Ops::drawLine(&doc, QPointF(0, 10), QPointF(100, 10));
    ContextStrokeFillBar bar;
    bar.setDocument(&doc);
    bar.setObjects({first});
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QRect area = screenArea();
    const QRect anchor(area.center().x() - 100, area.center().y() - 40, 101, 81);
    bar.anchorToScreenRect(anchor);
    const QPoint placed = bar.pos();

    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(4, 4));
    // A move during a drag names no button as changed but lists the left one as held. From the
    // press at (4, 4) to (34, 24) the bar has to travel (30, 20).
    QMouseEvent move(QEvent::MouseMove, QPointF(34, 24), bar.mapToGlobal(QPointF(34, 24)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&bar, &move);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(34, 24));
    EXPECT_TRUE(bar.userMoved());
    const QPoint dragged = bar.pos();
    EXPECT_EQ(dragged, placed + QPoint(30, 20));

    // Placement leaves a dragged bar alone, also for the same selection again.
    bar.anchorToScreenRect(anchor.translated(-200, 0));
    EXPECT_EQ(bar.pos(), dragged);
    bar.setObjects({first});
    bar.anchorToScreenRect(anchor.translated(-200, 0));
    EXPECT_EQ(bar.pos(), dragged);

    // Another selection places it again.
    bar.setObjects({second});
    // A different selection ends the hold of the drag as soon as it is set, and the same anchor
    // then leads back to the first position.
    EXPECT_FALSE(bar.userMoved());
    bar.anchorToScreenRect(anchor);
    EXPECT_EQ(bar.pos(), placed);
}

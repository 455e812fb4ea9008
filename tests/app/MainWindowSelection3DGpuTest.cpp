// Selecting in the window's 3D view as a user does: clicks, Shift-clicks and
// box drags on the hosted scene change the document's one selection, and
// the plan highlights what the 3D view selected; the 3D view draws a mask
// of it; a double-click enters a group.
#include "app/MainWindow.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/RectangleObject.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include "tests/app/Window3DTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

#include <cstdlib>

using namespace VRO;

namespace {

// The window's 3D view looking down over the plan point (1000, 0).
struct SelectScene : test::TopDownWindow3D
{
    // The panels beside the view follow the selection: the view's size is
    // read once they have settled.
    void click(double x, double y, Qt::KeyboardModifiers modifiers = {})
    {
        settle();
        const QPoint at = pixelOf(x, y);
        QTest::mouseMove(view->quickWindow(), at);
        QTest::mouseClick(view->quickWindow(), Qt::LeftButton, modifiers, at);
    }
    void drag(QPointF from, QPointF to)
    {
        settle();
        const QPoint a = pixelOf(from.x(), from.y()), b = pixelOf(to.x(), to.y());
        QQuickView *quick = view->quickWindow();
        QTest::mouseMove(quick, a);
        QTest::mousePress(quick, Qt::LeftButton, {}, a);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(quick, a + (b - a) * step / 4);
        QTest::mouseRelease(quick, Qt::LeftButton, {}, b);
    }
    QSet<UniqueId> highlighted() const { return canvas->renderer.highlightIds; }
};

} // namespace

TEST(MainWindowSelection3D, ClicksAndBoxesInTheSceneSelectOnThePlanToo)
{
    SelectScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *a = Ops::drawRectangle(s.doc, QPointF(0, -300), QPointF(600, 300));
    RectangleObject *b = Ops::drawRectangle(s.doc, QPointF(1400, -300), QPointF(2000, 300));
    ASSERT_TRUE(a && b);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    using List = QList<DocumentObject *>;

    s.click(300, 0);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == List{a}; }));
    EXPECT_TRUE(s.highlighted().contains(a->id())) << "the plan shows the 3D view's selection";
    EXPECT_TRUE(s.view->hasSelection());
    ASSERT_NE(s.view->parts().selection->maskFill(), nullptr);
    EXPECT_TRUE(s.view->parts().selection->maskFill()->hasData()) << "the selected fill is in the mask";

    s.click(1700, 0, Qt::ShiftModifier);
    // The canvas keeps its selection in an order of its own.
    ASSERT_TRUE(test::waitUntil([&] {
        const List now = s.canvas->selectedObjects();
        return now.size() == 2 && now.contains(a) && now.contains(b);
    }));
    s.click(300, 0, Qt::ShiftModifier);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == List{b}; }));

    s.click(1000, 0);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects().isEmpty(); }));
    EXPECT_FALSE(s.view->hasSelection());
    EXPECT_FALSE(s.view->parts().selection->maskFill()->hasData());

    // Left to right over all of a and half of b: a alone.
    s.drag(QPointF(-100, -400), QPointF(1700, 400));
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == List{a}; }));
    EXPECT_TRUE(s.highlighted().contains(a->id()) && !s.highlighted().contains(b->id()));
    // Right to left over nearly the same box (not from where the last one
    // ended, which would make its press a double-click): crossing takes both.
    s.drag(QPointF(1750, 450), QPointF(-150, -450));
    ASSERT_TRUE(test::waitUntil([&] {
        const List now = s.canvas->selectedObjects();
        return now.size() == 2 && now.contains(a) && now.contains(b);
    }));
}

TEST(MainWindowSelection3D, DoubleClickEntersAGroup)
{
    SelectScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *a = Ops::drawRectangle(s.doc, QPointF(0, -300), QPointF(600, 300));
    RectangleObject *b = Ops::drawRectangle(s.doc, QPointF(1400, -300), QPointF(2000, 300));
    s.canvas->setSelectedObjects({a, b});
    s.canvas->groupSelection();
    auto *group = qobject_cast<SceneGroup *>(s.canvas->selectedObjects().value(0));
    ASSERT_NE(group, nullptr);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    s.click(300, 0);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == QList<DocumentObject *>{group}; }))
        << "a click selects the group";
    const QPoint at = s.pixelOf(300, 0);
    QTest::mouseDClick(s.view->quickWindow(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(test::waitUntil([&] { return !s.canvas->editStack.isEmpty(); }));
    EXPECT_TRUE(s.view->containerEditActive());
    s.click(300, 0);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == QList<DocumentObject *>{a}; }))
        << "inside the group a click selects the member";
}

namespace {

bool accentLike(QRgb c)
{
    return qBlue(c) >= 150 && qBlue(c) - qRed(c) >= 90 && qGreen(c) >= 80;
}
bool sameColour(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 6 && std::abs(qGreen(a) - qGreen(b)) <= 6
        && std::abs(qBlue(a) - qBlue(b)) <= 6;
}

} // namespace

// The selection shows as a ring round the object's outline: the object
// keeps its own colours inside, the ring stays close to the edge, and it
// goes with the selection. The panels beside the view follow the selection,
// so every grab places its probes by the view's size at that time; probes
// keep off the plan's axes and the reshape grips at the edges' middles.
TEST(MainWindowSelection3D, TheSelectionIsARingRoundTheOutlineAndNotAWash)
{
    SelectScene s;
    ASSERT_NO_FATAL_FAILURE(s.open());
    RectangleObject *a = Ops::drawRectangle(s.doc, QPointF(0, -300), QPointF(600, 300));
    ASSERT_NE(a, nullptr);
    ASSERT_NO_FATAL_FAILURE(s.show3D());
    struct Probe
    {
        const char *what;
        QPointF plan;
        QPoint offset;
        bool ring;
    };
    const Probe probes[] = {
        {"inside, centre", {300, -150}, {0, 0}, false},
        {"inside, near the left edge", {0, -150}, {6, 0}, false},
        {"just left of the left edge", {0, -150}, {-1, 0}, true},
        {"just right of the right edge", {600, -150}, {1, 0}, true},
        {"just above the top edge", {150, -300}, {0, -1}, true},
        {"well outside", {0, -150}, {-20, 0}, false},
    };
    const auto grab = [&] {
        s.settle();
        const QImage image = s.view->quickWindow()->grabWindow().convertToFormat(QImage::Format_ARGB32);
        QList<QRgb> seen;
        // A ring probe takes the bluest of the three pixels beyond the
        // edge, which lands on a pixel boundary only to within one pixel.
        for (const Probe &p : probes) {
            const QPoint at = s.pixelOf(p.plan.x(), p.plan.y());
            QRgb best = image.pixel(at + p.offset);
            for (int k = 2; p.ring && k <= 3; ++k) {
                const QRgb c = image.pixel(at + p.offset * k);
                if (qBlue(c) - qRed(c) > qBlue(best) - qRed(best))
                    best = c;
            }
            seen.append(best);
        }
        return seen;
    };
    const QList<QRgb> before = grab();
    for (int i = 0; i < before.size(); ++i)
        ASSERT_FALSE(accentLike(before[i])) << probes[i].what << " before any selection";

    s.click(300, 0);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects() == QList<DocumentObject *>{a}; }));
    ASSERT_TRUE(s.view->parts().selection->maskFill()->hasData());
    const QList<QRgb> selected = grab();
    for (int i = 0; i < selected.size(); ++i) {
        SCOPED_TRACE(probes[i].what);
        if (probes[i].ring) {
            EXPECT_TRUE(accentLike(selected[i])) << std::hex << selected[i];
        } else {
            EXPECT_TRUE(sameColour(selected[i], before[i])) << std::hex << selected[i] << " was " << before[i];
        }
    }

    s.click(1500, 0);
    ASSERT_TRUE(test::waitUntil([&] { return s.canvas->selectedObjects().isEmpty(); }));
    // The ring goes with the frames that follow the deselection: wait for
    // them rather than for a set number of frames.
    QList<QRgb> cleared;
    const auto ringGone = [&] {
        cleared = grab();
        for (int i = 0; i < cleared.size(); ++i)
            if (!sameColour(cleared[i], before[i]))
                return false;
        return true;
    };
    test::waitUntil(ringGone, 10000);
    for (int i = 0; i < cleared.size(); ++i)
        EXPECT_TRUE(sameColour(cleared[i], before[i])) << probes[i].what << " after deselecting";
}

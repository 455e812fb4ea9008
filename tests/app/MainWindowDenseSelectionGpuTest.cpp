// Selecting in a dense plan as a designer does, on the example project's row
// of six washes: a box dragged from over a locked venue, a click on a wash under a locked venue line, the floating bar
// beside a selected fixture, and Select All of
// the washes' object type, each through the real window's pointer and menus.
#include "app/MainWindow.h"
#include "app/ContextBarFollower.h"
#include "canvas/Canvas2DView.h"
#include "ops/DrawingOps.h"
#include "render2d/Renderable2D.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/SceneGroup.h"
#include "scene/data/drawing/LineObject.h"
#include "scene/data/drawing/RectangleObject.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/LightingDevice.h"
#include "support/ModalAnswer.h"
#include "support/WaitUntil.h"
#include "ui/ContextStrokeFillBar.h"
#include "ui/organisation/ObjectOrganizationPanel.h"

#include "RegisteredTypes.h"
#include "ExampleCopy.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <algorithm>

using namespace VRO;

Q_GUI_EXPORT void qt_handleMouseEvent(QWindow *window, const QPointF &local, const QPointF &global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);

namespace {

// The example opened in a shown window, with its washes left to right.
struct ExampleWindow
{
    ExampleWindow()
    {
        const QString path = test::copyOfTheExample(dir);
        EXPECT_FALSE(path.isEmpty());
        window.appConfig.autosaveOnClose = false;
        window.resize(1600, 1000);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.openFile(path, false));
        doc = window.document();
        view = window.viewFrames().designCanvas();
        for (const auto &object : doc->objects())
            if (auto *device = qobject_cast<LightingDevice *>(object.get()))
                washes << device;
        std::sort(washes.begin(), washes.end(),
                  [](LightingDevice *a, LightingDevice *b) {
                      return a->worldTransform().location.x < b->worldTransform().location.x;
                  });
        EXPECT_EQ(washes.size(), 6);
        EXPECT_TRUE(test::waitUntil([&] {
            return std::all_of(washes.cbegin(), washes.cend(),
                               [&](const LightingDevice *d) { return !screenRectOf(d).isEmpty(); });
        })) << "the plan draws no washes";
        settle();
    }

    // The docks settle and the view reframes after the open: clicks aim
    // once the washes stay put on screen for a while.
    void settle()
    {
        QRectF last;
        int steady = 0;
        EXPECT_TRUE(test::waitUntil([&] {
            const QRectF now = screenRectOf(washes.value(0));
            steady = now == last && !now.isEmpty() ? steady + 1 : 0;
            last = now;
            return steady >= 30;
        })) << "the plan never settled";
    }

    // What the plan draws of an object: its record's bounds, or those of
    // its parts (a fixture draws through its symbol).
    QRectF screenRectOf(const DocumentObject *object) const
    {
        if (!object)
            return {};
        QList<const DocumentObject *> drawn{object};
        if (const auto *group = qobject_cast<const SceneGroup *>(object))
            for (const SceneObject *part : group->descendantSceneObjects())
                drawn << part;
        QRectF world;
        for (const DocumentObject *each : std::as_const(drawn))
            if (const Renderable2D *r = view->renderer.renderable(each->id(), false); r && r->isShown())
                world = world.isNull() ? r->worldBounds.normalized() : world.united(r->worldBounds.normalized());
        if (world.isNull())
            return {};
        const QPointF a = view->camera.worldToScreen(world.topLeft());
        const QPointF b = view->camera.worldToScreen(world.bottomRight());
        return QRectF(a, b).normalized();
    }
    // Where a designer clicks a fixture: on its symbol, at its plan location.
    QPoint centreOf(const SceneObject *object) const
    {
        const glm::dvec3 at = object->worldTransform().location;
        return view->camera.worldToScreen(QPointF(at.x, at.y)).toPoint();
    }

    // Pointer events as the window system sends them, on one clock: clicks
    // closer than the double-click time come as the user made them.
    void send(QEvent::Type type, const QPoint &at, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = {})
    {
        QWindow *handle = window.windowHandle();
        const QPoint inWindow = handle->mapFromGlobal(view->mapToGlobal(at));
        clock += 40;
        qt_handleMouseEvent(handle, inWindow, handle->mapToGlobal(inWindow), buttons,
                            type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type, mods, clock);
        QCoreApplication::processEvents();
    }
    void click(const QPoint &at, Qt::KeyboardModifiers mods = {})
    {
        send(QEvent::MouseMove, at, Qt::NoButton, mods);
        send(QEvent::MouseButtonPress, at, Qt::LeftButton, mods);
        send(QEvent::MouseButtonRelease, at, Qt::NoButton, mods);
    }
    void drag(const QPoint &from, const QPoint &to)
    {
        send(QEvent::MouseMove, from, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int step = 1; step <= 8; ++step)
            send(QEvent::MouseMove, from + (to - from) * step / 8, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::NoButton);
        clock += 1000; // the next click is no double click of this one
    }
    QList<UniqueId> selectedIds() const
    {
        QList<UniqueId> ids;
        for (DocumentObject *object : view->selectedObjects())
            ids << object->id();
        return ids;
    }

    QTemporaryDir dir;
    MainWindow window;
    Document *doc = nullptr;
    Canvas2DView *view = nullptr;
    QList<LightingDevice *> washes;
    int clock = 100000;
};

} // namespace

// A venue drawing under the rig, locked by its layer or by itself: a box
// dragged from over it selects the fixtures it frames and never the venue,
// and the venue stays where it is; a plain click still selects it.
TEST(DenseSelection, ABoxDraggedFromOverALockedVenueSkipsTheVenue)
{
    struct Case
    {
        const char *name;
        bool layerLocked;
    };
    const Case cases[] = {{"venue on a locked layer", true}, {"venue locked itself", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleWindow w;
        ASSERT_EQ(w.washes.size(), 6);
        // A 40 m x 30 m room outline filled, drawn first so it lies under all.
        RectangleObject *venue = Ops::drawRectangle(w.doc, {-200000, -150000}, {200000, 150000});
        ASSERT_NE(venue, nullptr);
        w.doc->openTransaction(QStringLiteral("Lock Venue"));
        if (c.layerLocked) {
            // The venue alone on a locked layer.
            auto *own = w.doc->addObject<DesignLayer>();
            own->setLocked(true);
            venue->designLayerLink().setLink(own);
        } else {
            venue->setLocked(true);
        }
        w.doc->commitTransaction();
        w.view->setSelectedObjects({venue});
        w.view->stackSendToBack();
        w.view->setSelectedObjects({});
        QCoreApplication::processEvents();
        const glm::dvec3 venueAt = venue->location();

        // From below-left of washes 2 and 3, over the venue, to above-right.
        const QRectF second = w.screenRectOf(w.washes[1]);
        const QRectF third = w.screenRectOf(w.washes[2]);
        const QPoint from = (second.bottomLeft() + QPointF(-8, 8)).toPoint();
        const QPoint to = (third.topRight() + QPointF(8, -8)).toPoint();
        w.drag(from, to);
        EXPECT_TRUE(test::waitUntil([&] { return w.selectedIds().size() == 2; }))
            << "the box selected " << w.selectedIds().size() << " objects";
        EXPECT_FALSE(w.selectedIds().contains(venue->id())) << "the box selected the locked venue";
        EXPECT_TRUE(w.selectedIds().contains(w.washes[1]->id()));
        EXPECT_TRUE(w.selectedIds().contains(w.washes[2]->id()));
        EXPECT_EQ(venue->location(), venueAt) << "the drag moved the locked venue";

        // A crossing box over the venue's edge and a fixture leaves it out too.
        w.drag(to + QPoint(0, 4), from);
        EXPECT_TRUE(test::waitUntil([&] { return !w.selectedIds().isEmpty(); }));
        EXPECT_FALSE(w.selectedIds().contains(venue->id()));

        // A click on it alone still selects it, to unlock or read it.
        QTest::keyClick(w.view, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return w.selectedIds().isEmpty(); }));
        // Between two washes, clear of them and of the truss, on the canvas.
        QPoint onVenue;
        for (int dy : {25, -25, 15, -15}) {
            const QPoint at = (w.centreOf(w.washes[1]) + w.centreOf(w.washes[2])) / 2 + QPoint(0, dy);
            if (w.view->rect().contains(at) && w.view->hitTest(w.view->camera.screenToWorld(at)) == venue->id())
                onVenue = at;
        }
        ASSERT_FALSE(onVenue.isNull()) << "no bare venue between the washes";
        w.click(onVenue);
        EXPECT_TRUE(test::waitUntil([&] { return w.selectedIds() == QList<UniqueId>{venue->id()}; }));
    }
}

// A line of a locked venue drawing crosses a wash and is drawn over it: a
// click on the wash where the line runs selects the wash, not the line, and a
// click on the line clear of the rig still selects the line.
TEST(DenseSelection, AClickOnAFixtureUnderALockedLineSelectsTheFixture)
{
    struct Case
    {
        const char *name;
        bool layerLocked;
    };
    const Case cases[] = {{"line on a locked layer", true}, {"line locked itself", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExampleWindow w;
        ASSERT_EQ(w.washes.size(), 6);
        LightingDevice *wash = w.washes[2];
        const glm::dvec3 at = wash->worldTransform().location;
        const double spacing = w.washes[3]->worldTransform().location.x - at.x;
        ASSERT_GT(spacing, 0.0);
        LineObject *line = Ops::drawLine(w.doc, {at.x - 0.3 * spacing, at.y}, {at.x + 0.5 * spacing, at.y});
        ASSERT_NE(line, nullptr);
        w.view->setSelectedObjects({line});
        w.view->stackBringToFront();
        w.view->setSelectedObjects({});
        // The venue's own layer, which the plan draws over the rig's.
        w.doc->openTransaction(QStringLiteral("Lock Venue"));
        auto *own = w.doc->addObject<DesignLayer>();
        line->designLayerLink().setLink(own);
        own->setLocked(c.layerLocked);
        line->setLocked(!c.layerLocked);
        w.doc->commitTransaction();
        // The line is drawn over every part of the wash.
        ASSERT_TRUE(test::waitUntil([&] {
            const Renderable2D *r = w.view->renderer.renderable(line->id(), false);
            return r && r->isShown();
        }));
        const double lineZ = w.view->renderer.renderable(line->id(), false)->z;
        QList<const SceneObject *> parts{wash};
        for (const SceneObject *part : wash->descendantSceneObjects())
            parts << part;
        for (const SceneObject *part : std::as_const(parts))
            if (const Renderable2D *r = w.view->renderer.renderable(part->id(), false); r && r->isShown())
                ASSERT_LT(r->z, lineZ) << "the line is not drawn over the wash";
        w.settle();

        w.click(w.centreOf(wash));
        EXPECT_TRUE(test::waitUntil([&] { return w.selectedIds() == QList<UniqueId>{wash->id()}; }))
            << "the click on the wash selected " << w.selectedIds().size() << " objects, the line among them: "
            << w.selectedIds().contains(line->id());
        QTest::keyClick(w.view, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return w.selectedIds().isEmpty(); }));

        // Along the line past the wash, where nothing else is drawn.
        QPoint bare;
        for (double f : {0.45, 0.4, 0.35, 0.3, 0.25}) {
            const QPoint p = w.view->camera.worldToScreen(QPointF(at.x + f * spacing, at.y)).toPoint();
            if (bare.isNull() && w.view->hitTest(w.view->camera.screenToWorld(p)) == line->id())
                bare = p;
        }
        ASSERT_FALSE(bare.isNull()) << "no bare stretch of the line";
        w.click(bare);
        EXPECT_TRUE(test::waitUntil([&] { return w.selectedIds() == QList<UniqueId>{line->id()}; }))
            << "a click on the bare line selected " << w.selectedIds().size() << " objects";
    }
}

// The floating bar beside a selected fixture leaves the next one of the row
// free: a click there selects that fixture, whichever of the row is picked.
TEST(DenseSelection, TheFloatingBarNeverCoversTheNextFixtureOfTheRow)
{
    ExampleWindow w;
    ASSERT_EQ(w.washes.size(), 6);
    ContextStrokeFillBar *bar = w.window.contextBar()->bar();
    ASSERT_NE(bar, nullptr);
    // Zoomed out until the next wash stands where the bar stood beside the
    // selected one, as in a dense plan.
    w.click(w.centreOf(w.washes[0]));
    ASSERT_TRUE(test::waitUntil([&] { return bar->isVisible(); })) << "no bar beside a selected wash";
    const double spacing = w.washes[1]->worldTransform().location.x - w.washes[0]->worldTransform().location.x;
    ASSERT_GT(spacing, 0.0);
    w.view->applyViewState(w.view->camera.center, (10.0 + bar->width() / 2.0 + 4.0) / spacing, 0.0);
    w.settle();
    bool barSeen = false;
    for (int i = 0; i + 1 < 6; ++i) {
        SCOPED_TRACE(i);
        w.click(w.centreOf(w.washes[i]));
        ASSERT_TRUE(test::waitUntil([&] { return w.selectedIds() == QList<UniqueId>{w.washes[i]->id()}; }));
        QCoreApplication::processEvents();
        if (bar->isVisible()) {
            barSeen = true;
            const QRect onBar(bar->mapToGlobal(QPoint(0, 0)), bar->size());
            for (int j = 0; j < 6; ++j) {
                if (j == i)
                    continue;
                const QRectF r = w.screenRectOf(w.washes[j]);
                const QRect global(w.view->mapToGlobal(r.topLeft().toPoint()), r.size().toSize());
                EXPECT_FALSE(onBar.intersects(global)) << "the bar covers wash " << j + 1;
            }
        }
        const QPoint next = w.centreOf(w.washes[i + 1]);
        EXPECT_EQ(QApplication::widgetAt(w.view->mapToGlobal(next)), w.view) << "something covers the next wash";
        w.click(next);
        EXPECT_TRUE(test::waitUntil([&] { return w.selectedIds() == QList<UniqueId>{w.washes[i + 1]->id()}; }))
            << "the click on the next wash did not select it";
        w.send(QEvent::MouseMove, QPoint(5, 5), Qt::NoButton);
        QTest::keyClick(w.view, Qt::Key_Escape);
        ASSERT_TRUE(test::waitUntil([&] { return w.selectedIds().isEmpty(); }));
    }
    EXPECT_TRUE(barSeen) << "the bar never showed beside a fixture";
}

// Select All on the washes' object type, from the row's menu in the Object
// Organization panel: the six fixtures are selected and counted, not their
// parts as well.
TEST(DenseSelection, SelectAllOfTheWashesTypeCountsSixFixtures)
{
    ExampleWindow w;
    ASSERT_EQ(w.washes.size(), 6);
    auto *type = qobject_cast<ObjectType *>(w.washes[0]->objectTypeLink().linkedObject());
    ASSERT_NE(type, nullptr);
    ObjectOrganizationPanel *panel = w.window.sidePanels().objectOrganization();
    ASSERT_NE(panel, nullptr);
    QTreeView *tree = panel->objectTypeView();
    ASSERT_NE(tree, nullptr);
    QModelIndex row;
    const std::function<void(const QModelIndex &)> find = [&](const QModelIndex &parent) {
        for (int r = 0; r < tree->model()->rowCount(parent) && !row.isValid(); ++r) {
            const QModelIndex index = tree->model()->index(r, 0, parent);
            if (index.data().toString() == type->name())
                row = index;
            find(index);
        }
    };
    find({});
    ASSERT_TRUE(row.isValid()) << "no row for " << type->name().toStdString();
    tree->scrollTo(row);
    const QPoint at = tree->visualRect(row).center();
    const bool shown = test::answerPopup<QMenu>(
        [](QMenu *menu) {
            for (QAction *action : menu->actions())
                if (action->text() == QLatin1String("Select All")) {
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                    return;
                }
            menu->close();
        },
        [&] {
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
            QApplication::sendEvent(tree->viewport(), &event);
        });
    ASSERT_TRUE(shown) << "no menu on the type's row";
    EXPECT_TRUE(test::waitUntil([&] { return !w.selectedIds().isEmpty(); }));
    EXPECT_EQ(w.selectedIds().size(), 6) << "Select All counted " << w.selectedIds().size() << " objects";
    for (LightingDevice *wash : std::as_const(w.washes))
        EXPECT_TRUE(w.selectedIds().contains(wash->id()));
}

// Shift+clicks in quick succession along the row, each aimed where the wash
// stood before the first click, as a designer's hand does: every click adds
// its wash, and the canvas keeps its size while the attribute panel fills.
TEST(DenseSelection, QuickShiftClicksAlongTheRowSelectEveryWash)
{
    ExampleWindow w;
    ASSERT_EQ(w.washes.size(), 6);
    QList<QPoint> aims;
    for (const LightingDevice *wash : std::as_const(w.washes))
        aims << w.centreOf(wash);
    const QSize canvas = w.view->size();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(w.view->rect().contains(aims[i]));
        w.click(aims[i], i == 0 ? Qt::NoModifier : Qt::ShiftModifier);
        EXPECT_TRUE(test::waitUntil([&] { return w.selectedIds().size() == i + 1; }, 2000))
            << "the click on wash " << i + 1 << " left " << w.selectedIds().size() << " selected";
        EXPECT_TRUE(w.selectedIds().contains(w.washes[i]->id())) << "wash " << i + 1 << " is not selected";
        // The panel rebuilds for the selection on later turns: let them run
        // before the next click, as they do between a user's clicks.
        for (int turn = 0; turn < 10; ++turn)
            QCoreApplication::processEvents();
        EXPECT_EQ(w.view->size(), canvas) << "the canvas changed size as the selection grew";
    }
}

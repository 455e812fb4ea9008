#include "DockLayoutFixture.h"

#include "platform/docking/DockAreaTitleBar.h"
#include "platform/docking/DockOverlay.h"
#include "platform/docking/DockState.h"
#include "platform/docking/DockWidgetTab.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace ads;

namespace {

// The arrangement most tests start from: a left column of two areas, a
// centre area with two tabs and a right area.
void buildDefault(DockLayout &l)
{
    CDockManager *m = l.manager;
    CDockAreaWidget *centre = m->addDockWidget(CenterDockWidgetArea, l.dock("view"));
    m->addDockWidgetTabToArea(l.dock("paper"), centre);
    CDockAreaWidget *left = m->addDockWidget(LeftDockWidgetArea, l.dock("tools"));
    m->addDockWidget(BottomDockWidgetArea, l.dock("undo"), left);
    m->addDockWidget(RightDockWidgetArea, l.dock("attributes"));
    centre->setCurrentDockWidget(l.dock("view"));
}

// Reports each parent change of the objects it watches.
class ParentWatch : public QObject
{
public:
    explicit ParentWatch(std::function<void(QObject *)> onChange)
        : m_onChange(std::move(onChange))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange)
            m_onChange(watched);
        return false;
    }

private:
    std::function<void(QObject *)> m_onChange;
};

// Reports each event of one type the objects it watches receive.
class EventCount : public QObject
{
public:
    EventCount(QEvent::Type type, std::function<void(QObject *)> onEvent)
        : m_type(type)
        , m_onEvent(std::move(onEvent))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == m_type)
            m_onEvent(watched);
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void(QObject *)> m_onEvent;
};

QMouseEvent mouse(QEvent::Type type, QWidget *w, QPoint global, Qt::MouseButtons buttons)
{
    const QPoint local = w->mapFromGlobal(global);
    return QMouseEvent(type, QPointF(local), QPointF(global),
                       type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
}

} // namespace

TEST(DockManager, SaveRestoreSaveGivesIdenticalBytes)
{
    struct Case {
        const char *name;
        bool shown;
        bool floating;
        bool closed;
    };
    const Case cases[] = {
        {"hidden window", false, false, false},
        {"shown window", true, false, false},
        {"with closed dock", true, false, true},
        {"with floating dock", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout l;
        buildDefault(l);
        if (c.closed)
            l.dock("undo")->toggleView(false);
        if (c.floating)
            l.manager->addDockWidgetFloating(l.dock("attributes"));
        l.window->resize(1000, 700);
        if (c.shown) {
            l.window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
        }
        DockLayout::flush();
        const QByteArray first = l.manager->saveState();
        const QString before = l.describe(true);
        ASSERT_TRUE(l.manager->restoreState(first)) << l.manager->lastRestoreError().toStdString();
        DockLayout::flush();
        EXPECT_EQ(l.describe(true), before);
        const QByteArray second = l.manager->saveState();
        EXPECT_EQ(second, first) << qUncompress(first).toStdString() << "\n" << qUncompress(second).toStdString();
    }
}

TEST(DockManager, StateInXmlFormRebuildsTreeTabsSizesClosedAndFloating)
{
    DockLayout l;
    for (const char *name : {"dock-basic-tools", "dock-toolbox", "dock-undo-redo", "dock-unified-view",
                             "dock-canvas-paper", "dock-library"})
        l.dock(QString::fromLatin1(name));
    // Register every dock first, as the main window does before restoring.
    for (const char *name : {"dock-basic-tools", "dock-toolbox", "dock-undo-redo", "dock-unified-view",
                             "dock-canvas-paper", "dock-library"})
        l.manager->addDockWidget(RightDockWidgetArea, l.dock(QString::fromLatin1(name)));

    QWidget probe;
    probe.setGeometry(120, 80, 368, 300);
    const QByteArray geometry = probe.saveGeometry().toBase64();
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<QtAdvancedDockingSystem Version=\"1\" UserVersion=\"0\" Containers=\"2\">"
        " <Container Floating=\"0\">"
        "  <Splitter Orientation=\"|\" Count=\"3\">"
        "   <Splitter Orientation=\"-\" Count=\"2\">"
        "    <Area Tabs=\"1\" Current=\"dock-basic-tools\"><Widget Name=\"dock-basic-tools\" Closed=\"0\"/></Area>"
        "    <Area Tabs=\"1\" Current=\"\"><Widget Name=\"dock-toolbox\" Closed=\"1\"/></Area>"
        "    <Sizes>167 0 </Sizes>"
        "   </Splitter>"
        "   <Area Tabs=\"2\" Current=\"dock-unified-view\" AllowedAreas=\"f\">"
        "    <Widget Name=\"dock-unified-view\" Closed=\"0\"/><Widget Name=\"dock-canvas-paper\" Closed=\"1\"/>"
        "   </Area>"
        "   <Area Tabs=\"1\" Current=\"dock-library\"><Widget Name=\"dock-library\" Closed=\"0\"/></Area>"
        "   <Sizes>242 1265 403</Sizes>"
        "  </Splitter>"
        " </Container>"
        " <Container Floating=\"1\"><Geometry>"
        + geometry
        + "</Geometry>"
          "  <Splitter Orientation=\"-\" Count=\"1\">"
          "   <Area Tabs=\"1\" Current=\"dock-undo-redo\"><Widget Name=\"dock-undo-redo\" Closed=\"0\"/></Area>"
          "   <Sizes>368</Sizes>"
          "  </Splitter>"
          " </Container>"
          "</QtAdvancedDockingSystem>\n";

    l.window->show();
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "plain XML");
        ASSERT_TRUE(l.manager->restoreState(compressed ? qCompress(xml) : xml))
            << l.manager->lastRestoreError().toStdString();
        DockLayout::flush();
        EXPECT_EQ(l.describe(true),
                  QStringLiteral("|(-([dock-basic-tools*] [dock-toolbox(closed)*]){167 0} "
                                 "[dock-unified-view*,dock-canvas-paper(closed)] [dock-library*]){242 1265 403} "
                                 "float-([dock-undo-redo*]){368}"));
        CDockWidget *view = l.manager->findDockWidget(QStringLiteral("dock-unified-view"));
        EXPECT_EQ(view->dockAreaWidget()->allowedAreas(), DockWidgetAreas(OuterDockAreas));
        CDockWidget *toolbox = l.manager->findDockWidget(QStringLiteral("dock-toolbox"));
        EXPECT_TRUE(toolbox->isClosed());
        // An area of closed docks shows no empty title bar in the window,
        // shown while the state came back.
        EXPECT_FALSE(toolbox->dockAreaWidget()->isVisibleTo(l.window.get()));
        EXPECT_TRUE(view->dockAreaWidget()->isVisibleTo(l.window.get()));
        EXPECT_TRUE(l.manager->findDockWidget(QStringLiteral("dock-undo-redo"))->isFloating());
        ASSERT_EQ(l.manager->floatingWidgets().size(), 1);
        EXPECT_EQ(l.manager->floatingWidgets().first()->geometry(), QRect(120, 80, 368, 300));
    }
}

TEST(DockManager, DocksMissingFromStateAreClosedAndComeBackWhenShown)
{
    DockLayout l;
    buildDefault(l);
    const QByteArray state = l.manager->saveState();
    CDockWidget *extra = l.dock("extra");
    l.manager->addDockWidget(TopDockWidgetArea, extra);
    ASSERT_TRUE(l.manager->restoreState(state));
    DockLayout::flush();
    EXPECT_TRUE(extra->isClosed());
    EXPECT_EQ(extra->dockAreaWidget(), nullptr);
    extra->toggleView(true);
    EXPECT_FALSE(extra->isClosed());
    EXPECT_NE(extra->dockAreaWidget(), nullptr);
}

// A restore moves each dock from its old place to its new one without
// taking it out of the window on the way, and deletes nothing but the old
// tree: docks the state leaves out keep living, closed, as before.
TEST(DockManager, RestoreMovesDocksInsideTheWindowAndKeepsEveryDock)
{
    struct Case {
        const char *name;
        std::function<void(DockLayout &)> saved;   // the arrangement the state holds
        std::function<void(DockLayout &)> current; // what the window shows before the restore
        QStringList leftOut;                       // docks the state does not mention
        bool twice = false;                        // restored again before the event loop runs
    };
    const auto floatAttributes = [](DockLayout &l) {
        buildDefault(l);
        l.manager->addDockWidgetFloating(l.dock("attributes"));
    };
    const auto withExtra = [](DockLayout &l) {
        buildDefault(l);
        l.manager->addDockWidget(TopDockWidgetArea, l.dock("extra"));
    };
    const auto withFloatingExtra = [](DockLayout &l) {
        buildDefault(l);
        l.manager->addDockWidgetFloating(l.dock("extra"));
    };
    const auto viewOnly = [](DockLayout &l) { l.manager->addDockWidget(CenterDockWidgetArea, l.dock("view")); };
    const Case cases[] = {
        {"same arrangement", buildDefault, buildDefault, {}},
        {"same arrangement twice", buildDefault, buildDefault, {}, true},
        {"one dock of five kept", viewOnly, buildDefault,
         {QStringLiteral("paper"), QStringLiteral("tools"), QStringLiteral("undo"), QStringLiteral("attributes")}},
        {"docked dock floats", floatAttributes, buildDefault, {}},
        {"floating dock docks", buildDefault, floatAttributes, {}},
        {"docked dock left out", buildDefault, withExtra, {QStringLiteral("extra")}},
        {"floating dock left out", buildDefault, withFloatingExtra, {QStringLiteral("extra")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout source;
        c.saved(source);
        DockLayout::flush();
        const QByteArray state = source.manager->saveState();

        DockLayout l;
        c.current(l);
        l.window->resize(1000, 700);
        l.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
        DockLayout::flush();

        QList<QPointer<CDockWidget>> docks;
        QList<QPointer<QWidget>> contents;
        QStringList orphaned;
        ParentWatch watch([&](QObject *o) {
            auto *dock = qobject_cast<CDockWidget *>(o);
            if (dock && !dock->parentWidget())
                orphaned << dock->objectName();
        });
        for (CDockWidget *dock : l.manager->dockWidgetsMap()) {
            docks << dock;
            contents << dock->widget();
            dock->installEventFilter(&watch);
        }

        ASSERT_TRUE(l.manager->restoreState(state)) << l.manager->lastRestoreError().toStdString();
        if (c.twice) {
            ASSERT_TRUE(l.manager->restoreState(state)) << l.manager->lastRestoreError().toStdString();
        }
        EXPECT_EQ(orphaned, c.leftOut);
        DockLayout::flush();

        for (qsizetype i = 0; i < docks.size(); ++i) {
            ASSERT_TRUE(docks[i]) << "dock " << i << " was deleted";
            ASSERT_TRUE(contents[i]) << docks[i]->objectName().toStdString() << " lost its content";
            EXPECT_TRUE(docks[i]->isAncestorOf(contents[i]));
            const bool leftOut = c.leftOut.contains(docks[i]->objectName());
            EXPECT_EQ(docks[i]->isClosed(), leftOut) << docks[i]->objectName().toStdString();
            if (!leftOut && !docks[i]->isFloating()) {
                EXPECT_EQ(docks[i]->window(), l.window.get());
            }
        }
        EXPECT_EQ(l.describe(), source.describe());
        for (const QString &name : c.leftOut) {
            CDockWidget *dock = l.manager->findDockWidget(name);
            ASSERT_NE(dock, nullptr);
            dock->toggleView(true);
            EXPECT_FALSE(dock->isClosed());
            EXPECT_NE(dock->dockAreaWidget(), nullptr);
        }
    }
}

TEST(DockManager, DamagedStateReturnsFalseAndLeavesLayout)
{
    DockLayout l;
    buildDefault(l);
    l.window->resize(900, 600);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    DockLayout::flush();
    const QByteArray good = l.manager->saveState();
    const QByteArray goodXml = qUncompress(good);
    const QString before = l.describe();

    QByteArray wrongLength = good;
    wrongLength[3] = char(quint8(wrongLength[3]) + 1);
    QByteArray hugeLength = good;
    hugeLength[0] = char(0x7f);
    QByteArray badStream = good;
    badStream[good.size() / 2] = char(~quint8(badStream[good.size() / 2]));

    struct Case {
        const char *name;
        QByteArray bytes;
        int version;
    };
    const Case cases[] = {
        {"empty", QByteArray(), 0},
        {"truncated compressed", good.left(good.size() / 2), 0},
        {"length header only", good.left(4), 0},
        {"wrong length header", wrongLength, 0},
        {"impossible length header", hugeLength, 0},
        {"damaged deflate stream", badStream, 0},
        {"truncated XML", goodXml.left(goodXml.size() - 40), 0},
        {"other version", good, 1},
        {"not a dock state", "<?xml version=\"1.0\"?><html/>", 0},
        {"random bytes", QByteArray("\x00\x00\x00\x10garbage-garbage!", 20), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(l.manager->restoreState(c.bytes, c.version));
        EXPECT_FALSE(l.manager->lastRestoreError().isEmpty());
        DockLayout::flush();
        EXPECT_EQ(l.describe(), before);
        EXPECT_EQ(l.manager->saveState(), good);
    }
}

TEST(DockManager, RestrictedAreaRefusesCentreDrop)
{
    DockLayout l;
    buildDefault(l);
    CDockAreaWidget *left = l.dock("tools")->dockAreaWidget();
    left->setAllowedAreas(OuterDockAreas);
    const QString before = l.describe();

    EXPECT_FALSE(l.manager->dropDockWidget(l.dock("attributes"), left, CenterDockWidgetArea));
    EXPECT_EQ(l.describe(), before);
    EXPECT_TRUE(l.manager->dropDockWidget(l.dock("attributes"), left, BottomDockWidgetArea));
    EXPECT_NE(l.dock("attributes")->dockAreaWidget(), left);
    EXPECT_EQ(l.dock("attributes")->dockAreaWidget()->parentSplitter(), left->parentSplitter());

    // The overlay's zone picking honours the allowed zones.
    const QRect r(0, 0, 300, 300);
    struct Zone {
        QPoint at;
        DockWidgetAreas allowed;
        DockWidgetArea expected;
    };
    const Zone zones[] = {
        {{150, 150}, AllDockAreas, CenterDockWidgetArea},
        {{150, 150}, OuterDockAreas, NoDockWidgetArea},
        {{10, 150}, OuterDockAreas, LeftDockWidgetArea},
        {{290, 150}, OuterDockAreas, RightDockWidgetArea},
        {{150, 10}, OuterDockAreas, TopDockWidgetArea},
        {{150, 295}, OuterDockAreas, BottomDockWidgetArea},
        {{150, 295}, LeftDockWidgetArea | RightDockWidgetArea | TopDockWidgetArea | CenterDockWidgetArea, NoDockWidgetArea},
        {{400, 150}, AllDockAreas, NoDockWidgetArea},
    };
    for (const Zone &z : zones)
        EXPECT_EQ(CDockOverlay::zoneAt(r, z.at, z.allowed), z.expected) << z.at.x() << "," << z.at.y();
}

TEST(DockManager, DraggedTabFloatsAndDocksOnlyWhereAllowed)
{
    DockLayout l;
    buildDefault(l);
    l.window->resize(1000, 700);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    DockLayout::flush();
    CDockAreaWidget *left = l.dock("tools")->dockAreaWidget();
    left->setAllowedAreas(OuterDockAreas);
    CDockWidget *moving = l.dock("attributes");

    // The target is taken once the dock has left, since the layout reflows.
    auto dragTo = [&](std::function<QPoint()> targetOf) {
        CDockWidgetTab *tab = moving->tabWidget();
        const QPoint start = tab->mapToGlobal(tab->rect().center());
        auto press = mouse(QEvent::MouseButtonPress, tab, start, Qt::LeftButton);
        QApplication::sendEvent(tab, &press);
        auto move = mouse(QEvent::MouseMove, tab, start + QPoint(40, 40), Qt::LeftButton);
        QApplication::sendEvent(tab, &move);
        CFloatingDockContainer *floating = moving->floatingDockContainer();
        if (!floating)
            return;
        ASSERT_TRUE(floating->isDragging());
        DockLayout::flush();
        const QPoint target = targetOf();
        auto over = mouse(QEvent::MouseMove, floating, target, Qt::LeftButton);
        QApplication::sendEvent(floating, &over);
        auto release = mouse(QEvent::MouseButtonRelease, floating, target, Qt::NoButton);
        QApplication::sendEvent(floating, &release);
        DockLayout::flush();
    };

    dragTo([left] { return left->mapToGlobal(left->rect().center()); });
    EXPECT_TRUE(moving->isFloating()) << "a centre drop on a restricted area must not tab the dock";
    EXPECT_FALSE(left->dockWidgets().contains(moving));

    // From floating, dragging its tab onto the area's top edge docks it above.
    ASSERT_NE(moving->floatingDockContainer(), nullptr);
    dragTo([left] { return left->mapToGlobal(QPoint(left->width() / 2, 3)); });
    EXPECT_FALSE(moving->isInFloatingContainer());
    ASSERT_NE(moving->dockAreaWidget(), nullptr);
    EXPECT_NE(moving->dockAreaWidget(), left);
    EXPECT_TRUE(l.manager->floatingWidgets().isEmpty());
}

TEST(DockManager, CustomCloseHandlingEmitsCloseRequestedInsteadOfClosing)
{
    DockLayout l;
    buildDefault(l);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    CDockWidget *view = l.dock("view");
    view->setFeature(CDockWidget::DockWidgetClosable, false);
    view->setFeature(CDockWidget::CustomCloseHandling, true);
    QSignalSpy requested(view, &CDockWidget::closeRequested);

    // Docked and not closable: the area offers no close button.
    EXPECT_FALSE(view->dockAreaWidget()->titleBarButton(TitleBarButtonClose)->isVisibleTo(view->dockAreaWidget()));
    view->dockAreaWidget()->closeArea();
    EXPECT_EQ(requested.count(), 1);
    EXPECT_FALSE(view->isClosed());
    EXPECT_TRUE(l.dock("paper")->isClosed()) << "its closable neighbour tab does close";

    // Closing its floating window asks the dock instead of closing it.
    CFloatingDockContainer *floating = l.manager->addDockWidgetFloating(view);
    ASSERT_NE(floating, nullptr);
    EXPECT_FALSE(floating->close());
    EXPECT_EQ(requested.count(), 2);
    EXPECT_FALSE(view->isClosed());
    EXPECT_TRUE(floating->isVisible());

    // A plain closable dock in a floating window does close.
    CDockWidget *undo = l.dock("undo");
    CFloatingDockContainer *other = l.manager->addDockWidgetFloating(undo);
    ASSERT_TRUE(other->isVisible());
    QSignalSpy closed(undo, &CDockWidget::closed);
    other->close();
    EXPECT_TRUE(undo->isClosed());
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(other->isVisible());
}

TEST(DockManager, ClosingAndReopeningFollowsTabsAndAreas)
{
    DockLayout l;
    buildDefault(l);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    CDockWidget *view = l.dock("view");
    CDockWidget *paper = l.dock("paper");
    CDockAreaWidget *centre = view->dockAreaWidget();
    QSignalSpy toggled(view, &CDockWidget::viewToggled);

    view->toggleView(false);
    EXPECT_EQ(centre->currentDockWidget(), paper);
    EXPECT_FALSE(view->tabWidget()->isVisibleTo(centre));
    EXPECT_FALSE(view->toggleViewAction()->isChecked());
    paper->toggleView(false);
    EXPECT_FALSE(centre->isVisibleTo(l.window.get()));
    view->toggleView(true);
    EXPECT_TRUE(centre->isVisibleTo(l.window.get()));
    EXPECT_EQ(centre->currentDockWidget(), view);
    EXPECT_EQ(toggled.count(), 2);

    // A delete-on-close dock goes away with its area.
    CDockWidget *temp = l.dock("temp");
    temp->setFeature(CDockWidget::DockWidgetDeleteOnClose, true);
    l.manager->addDockWidget(BottomDockWidgetArea, temp);
    QPointer<CDockWidget> guard(temp);
    const int areas = l.manager->dockAreaCount();
    temp->closeDockWidget();
    DockLayout::flush();
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(l.manager->dockAreaCount(), areas - 1);
    EXPECT_EQ(l.manager->findDockWidget(QStringLiteral("temp")), nullptr);
}

TEST(DockManager, DeletedDockLeavesNoEmptyAreaBehind)
{
    DockLayout l;
    buildDefault(l);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    QPointer<CDockAreaWidget> right = l.dock("attributes")->dockAreaWidget();
    CDockAreaWidget *centre = l.dock("view")->dockAreaWidget();
    delete l.dock("attributes");
    delete l.dock("view");
    DockLayout::flush();
    EXPECT_TRUE(right.isNull());
    EXPECT_EQ(centre->dockWidgets(), QList<CDockWidget *>{l.dock("paper")});
    EXPECT_EQ(centre->currentDockWidget(), l.dock("paper"));
    EXPECT_EQ(l.manager->findDockWidget(QStringLiteral("attributes")), nullptr);
    EXPECT_EQ(l.describe(), QStringLiteral("|(-([tools*] [undo*]) [paper*])"));
    // The layout still saves and restores.
    const QByteArray state = l.manager->saveState();
    EXPECT_TRUE(l.manager->restoreState(state));
}

// Adds one move for each dock that the moved area or splitter `o` holds.
void countHeldDocks(QObject *o, QHash<QString, int> &moves)
{
    if (auto *area = qobject_cast<CDockAreaWidget *>(o))
        for (CDockWidget *dock : area->dockWidgets())
            ++moves[dock->objectName()];
    if (auto *splitter = qobject_cast<CDockSplitter *>(o))
        for (CDockAreaWidget *area : splitter->findChildren<CDockAreaWidget *>())
            for (CDockWidget *dock : area->dockWidgets())
                ++moves[dock->objectName()];
}

// Under a style sheet every move of a widget polishes its whole subtree
// again: a new area takes its place in the tree empty, so adding a dock does
// not move the area it went into.
TEST(DockManager, ANewAreaIsPlacedBeforeItsDockGoesIn)
{
    DockLayout l;
    QHash<QString, int> moves;
    ParentWatch watch([&](QObject *o) { countHeldDocks(o, moves); });
    qApp->installEventFilter(&watch);
    // The centre, a column to its left (the root turns from one area into a
    // row), a second dock below the first in that column (an inner splitter),
    // and one on the right; then an edge across the row wraps the root.
    buildDefault(l);
    l.manager->addDockWidget(TopDockWidgetArea, l.dock("extra"));
    qApp->removeEventFilter(&watch);

    // The left column's first area moves once more, when the second dock
    // goes below it; the wrap of the whole tree under "extra" takes the old
    // root out and into the new one (which keeps the order in which focus
    // passes between the docks).
    const QHash<QString, int> expected{{QStringLiteral("tools"), 3}, {QStringLiteral("undo"), 2},
                                       {QStringLiteral("view"), 2},  {QStringLiteral("paper"), 2},
                                       {QStringLiteral("attributes"), 2}};
    EXPECT_EQ(moves, expected);
    DockLayout::flush();
    EXPECT_EQ(l.describe(), QStringLiteral("-([extra*] |(-([tools*] [undo*]) [view*,paper] [attributes*]))"));
}

// Counts the moves of each dock: of the dock itself, or of an area or a
// splitter that holds it.
struct DockMoves
{
    QHash<QString, int> moves;
    ParentWatch watch{[this](QObject *o) {
        if (auto *dock = qobject_cast<CDockWidget *>(o))
            ++moves[dock->objectName()];
        countHeldDocks(o, moves);
    }};
    DockMoves() { qApp->installEventFilter(&watch); }
    ~DockMoves() { qApp->removeEventFilter(&watch); }
};

// An empty area takes the place a dock added with the same edge and target
// would get, and a dock made inside it goes in without moving.
TEST(DockManager, ADockMadeInAnEmptyAreaGoesInWithoutMovingWhereAnAddedOneWouldStand)
{
    struct Step
    {
        const char *name;
        DockWidgetArea area;
        int target; // index of an earlier step's area, or -1 for the window's edge
    };
    struct Case
    {
        const char *name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"an edge of an empty window", {{"a", LeftDockWidgetArea, -1}}},
        {"a row, then an edge across it", {{"a", LeftDockWidgetArea, -1}, {"b", RightDockWidgetArea, -1},
                                          {"c", TopDockWidgetArea, -1}, {"d", BottomDockWidgetArea, -1}}},
        {"a column beside its first area", {{"a", LeftDockWidgetArea, -1}, {"b", BottomDockWidgetArea, 0},
                                            {"c", BottomDockWidgetArea, 1}, {"d", TopDockWidgetArea, 0}}},
        {"a row inside a column", {{"a", RightDockWidgetArea, -1}, {"b", BottomDockWidgetArea, 0},
                                   {"c", RightDockWidgetArea, 1}, {"d", LeftDockWidgetArea, 1},
                                   {"e", LeftDockWidgetArea, -1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout added;
        added.manager->addDockWidget(CenterDockWidgetArea, added.dock("view"));
        std::vector<CDockAreaWidget *> addedAreas;
        for (const Step &step : c.steps)
            addedAreas.push_back(added.manager->addDockWidget(
                step.area, added.dock(QString::fromLatin1(step.name)),
                step.target < 0 ? nullptr : addedAreas[size_t(step.target)]));

        DockLayout made;
        made.manager->addDockWidget(CenterDockWidgetArea, made.dock("view"));
        std::vector<CDockAreaWidget *> madeAreas;
        for (const Step &step : c.steps) {
            CDockAreaWidget *area = made.manager->addDockArea(
                step.area, step.target < 0 ? nullptr : madeAreas[size_t(step.target)]);
            ASSERT_NE(area, nullptr) << step.name;
            madeAreas.push_back(area);
        }
        DockMoves watch;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            auto *dock = new CDockWidget(QString::fromLatin1(c.steps[i].name), madeAreas[i]->dockHost());
            dock->setWidget(new QLabel(dock->objectName()));
            madeAreas[i]->addDockWidget(dock);
            EXPECT_EQ(made.manager->findDockWidget(dock->objectName()), dock);
            EXPECT_EQ(dock->dockAreaWidget(), madeAreas[i]);
        }
        EXPECT_TRUE(watch.moves.isEmpty()) << QStringList(watch.moves.keys()).join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(made.describe(), added.describe());
    }

    // Never the centre, and never beside an area of a floating window.
    DockLayout l;
    buildDefault(l);
    EXPECT_EQ(l.manager->addDockArea(CenterDockWidgetArea), nullptr);
    EXPECT_EQ(l.manager->addDockArea(NoDockWidgetArea), nullptr);
    CFloatingDockContainer *floating = l.manager->addDockWidgetFloating(l.dock("attributes"));
    ASSERT_NE(floating, nullptr);
    const QString before = l.describe();
    EXPECT_EQ(l.manager->addDockArea(LeftDockWidgetArea, l.dock("attributes")->dockAreaWidget()), nullptr);
    EXPECT_EQ(l.describe(), before);
}

// A floating panel moves by the bar its tabs sit in, as windows move by
// their title bars, and by its tab as before; a press without a drag moves
// nothing.
TEST(DockManager, AFloatingPanelMovesByItsTitleBar)
{
    struct Case
    {
        const char *name;
        bool byTab;
        QPoint drag;
    };
    const Case cases[] = {
        {"title bar", false, QPoint(60, 40)},
        {"tab", true, QPoint(60, 40)},
        {"title bar, a press only", false, QPoint(1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout l;
        buildDefault(l);
        l.window->resize(300, 200);
        l.window->move(0, 0);
        l.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
        CDockWidget *moving = l.dock("attributes");
        moving->setFloating();
        CFloatingDockContainer *floating = moving->floatingDockContainer();
        ASSERT_NE(floating, nullptr);
        // Away from the main window, so the release docks nothing.
        floating->resize(200, 150);
        floating->move(360, 240);
        floating->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(floating));
        ASSERT_TRUE(VRO::test::waitUntil([&] { return floating->pos() == QPoint(360, 240); }))
            << floating->pos().x() << "," << floating->pos().y();
        const QPoint before = floating->pos();

        CDockAreaTitleBar *bar = moving->dockAreaWidget()->titleBar();
        ASSERT_NE(bar, nullptr);
        // The empty stretch of the bar, right of the only tab.
        QWidget *pressed = c.byTab ? static_cast<QWidget *>(moving->tabWidget()) : bar->tabBar();
        const QPoint start = c.byTab ? pressed->mapToGlobal(pressed->rect().center())
                                     : pressed->mapToGlobal(QPoint(pressed->width() - 4, pressed->height() / 2));
        ASSERT_FALSE(moving->tabWidget()->rect().contains(moving->tabWidget()->mapFromGlobal(start)) && !c.byTab);
        auto press = mouse(QEvent::MouseButtonPress, pressed, start, Qt::LeftButton);
        QApplication::sendEvent(pressed, &press);
        auto move = mouse(QEvent::MouseMove, pressed, start + c.drag, Qt::LeftButton);
        QApplication::sendEvent(pressed, &move);
        const bool drags = c.drag.manhattanLength() >= QApplication::startDragDistance();
        EXPECT_EQ(floating->isDragging(), drags);
        QWidget *releasedOn = floating->isDragging() ? static_cast<QWidget *>(floating) : pressed;
        auto further = mouse(QEvent::MouseMove, releasedOn, start + 2 * c.drag, Qt::LeftButton);
        QApplication::sendEvent(releasedOn, &further);
        auto release = mouse(QEvent::MouseButtonRelease, releasedOn, start + 2 * c.drag, Qt::NoButton);
        QApplication::sendEvent(releasedOn, &release);
        DockLayout::flush();
        EXPECT_FALSE(floating->isDragging());
        EXPECT_TRUE(moving->isFloating()) << l.describe().toStdString();
        EXPECT_EQ(moving->floatingDockContainer(), floating);
        const QPoint expected = drags ? before + 2 * c.drag : before;
        EXPECT_TRUE(VRO::test::waitUntil([&] { return floating->pos() == expected; }))
            << floating->pos().x() << "," << floating->pos().y();
    }
}

// A dock that names its content in its tab (a count, an object's name) gets
// a longer text as the content changes: the area beside the centre keeps its
// width, so the centre's content does not move, and the tab's text is cut
// short rather than pushing the area wider.
TEST(DockManager, ALongerTabTextNeverWidensItsArea)
{
    DockLayout l;
    buildDefault(l);
    l.window->resize(1000, 700);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    CDockWidget *attributes = l.dock(QStringLiteral("attributes"));
    CDockAreaWidget *area = attributes->dockAreaWidget();
    ASSERT_NE(area, nullptr);
    // What the splitter holds the area to: it widens the area to that at its
    // next layout, and the neighbour gives up the difference.
    const int least = area->minimumSizeHint().width();
    for (const char *text : {"attributes - 3 \u00d7 a wash with a long fixture type name",
                             "attributes - 250 objects selected on several layers of the drawing"}) {
        SCOPED_TRACE(text);
        attributes->tabWidget()->setText(QString::fromUtf8(text));
        // A layout request climbs one widget per round of posted events.
        for (int round = 0; round < 6; ++round)
            DockLayout::flush();
        EXPECT_LE(area->minimumSizeHint().width(), least) << "the text raised the area's least width";
        EXPECT_EQ(attributes->tabWidget()->text(), QString::fromUtf8(text)) << "the tab lost its full text";
    }
    // Room enough shows the whole text again.
    attributes->tabWidget()->setText(QStringLiteral("attributes - 2"));
    DockLayout::flush();
    EXPECT_GE(attributes->tabWidget()->sizeHint().width(),
              attributes->tabWidget()->fontMetrics().horizontalAdvance(QStringLiteral("attributes - 2")));
}

TEST(DockManager, ARestoreInAShownStyledWindowRestylesEachPanelOnce)
{
    // Each move of a panel within the window restyles its whole content under
    // a style sheet, and a large panel costs a frame to restyle.
    DockLayout l;
    buildDefault(l);
    l.window->setStyleSheet(QStringLiteral("QLabel { padding: 3px; }"));
    l.window->resize(1000, 700);
    l.window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(l.window.get()));
    DockLayout::flush();
    const QByteArray state = l.manager->saveState();
    const QString before = l.describe(true);

    QHash<QObject *, int> restyled;
    EventCount count(QEvent::StyleChange, [&](QObject *o) { ++restyled[o]; });
    for (CDockWidget *dock : l.manager->dockWidgetsMap())
        dock->widget()->installEventFilter(&count);
    ASSERT_TRUE(l.manager->restoreState(state)) << l.manager->lastRestoreError().toStdString();
    DockLayout::flush();

    for (CDockWidget *dock : l.manager->dockWidgetsMap())
        EXPECT_LE(restyled.value(dock->widget()), 1) << dock->objectName().toStdString();
    EXPECT_EQ(l.describe(true), before);
}

// A deferred dock is made the first time something needs it, once, and then
// stands as a dock a restored state leaves out: closed, in no area, in the
// window, opening floating with its content. A restore that does not name it
// leaves it unmade.
TEST(DockManager, ADeferredDockIsMadeOnceWhenFirstNeededClosedAndOutOfTheTree)
{
    DockLayout placed;
    buildDefault(placed);
    placed.manager->addDockWidget(BottomDockWidgetArea, placed.dock("extra"));
    const QByteArray naming = placed.manager->saveState();
    DockLayout plain;
    buildDefault(plain);
    const QByteArray silent = plain.manager->saveState();

    struct Case {
        const char *name;
        std::function<CDockWidget *(DockLayout &)> need; // what first needs the dock; returns it
        bool placedAfter;                                // it stands in an area afterwards
    };
    const Case cases[] = {
        {"found by name", [](DockLayout &l) { return l.manager->findDockWidget(QStringLiteral("extra")); }, false},
        {"listed by name", [](DockLayout &l) { return l.manager->dockWidgetsMap().value(QStringLiteral("extra")); },
         false},
        {"listed with the others",
         [](DockLayout &l) {
             for (CDockWidget *dock : l.manager->allDockWidgets())
                 if (dock->objectName() == QLatin1String("extra"))
                     return dock;
             return static_cast<CDockWidget *>(nullptr);
         },
         false},
        {"made with the rest",
         [](DockLayout &l) {
             l.manager->makeDeferredDocks();
             return l.manager->findDockWidget(QStringLiteral("extra"));
         },
         false},
        {"placed by a restored state",
         [&naming](DockLayout &l) {
             EXPECT_TRUE(l.manager->restoreState(naming));
             return l.manager->findDockWidget(QStringLiteral("extra"));
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DockLayout l;
        buildDefault(l);
        int made = 0;
        QPointer<CDockWidget> madeDock;
        l.manager->addDeferredDockWidget(QStringLiteral("extra"), [&] {
            ++made;
            // What its making asks for by name is not made again.
            EXPECT_EQ(l.manager->findDockWidget(QStringLiteral("extra")), nullptr);
            auto *dock = new CDockWidget(QStringLiteral("Extra"), l.manager);
            dock->setWidget(new QLabel(QStringLiteral("extra")));
            madeDock = dock;
            return dock;
        });
        // A name already taken is not deferred.
        l.manager->addDeferredDockWidget(QStringLiteral("view"), [] { return static_cast<CDockWidget *>(nullptr); });
        EXPECT_FALSE(l.manager->isDeferred(QStringLiteral("view")));
        const QString before = l.describe();
        ASSERT_TRUE(l.manager->restoreState(silent));
        EXPECT_EQ(made, 0);
        EXPECT_TRUE(l.manager->isDeferred(QStringLiteral("extra")));
        EXPECT_EQ(l.describe(), before);

        CDockWidget *dock = c.need(l);
        ASSERT_NE(dock, nullptr);
        EXPECT_EQ(dock, madeDock.data());
        EXPECT_EQ(made, 1);
        EXPECT_FALSE(l.manager->isDeferred(QStringLiteral("extra")));
        EXPECT_EQ(dock->objectName(), QStringLiteral("extra"));
        EXPECT_EQ(l.manager->findDockWidget(QStringLiteral("extra")), dock);
        EXPECT_EQ(made, 1);
        EXPECT_EQ(dock->window(), l.window.get());
        if (c.placedAfter) {
            EXPECT_FALSE(dock->isClosed());
            EXPECT_EQ(l.describe(), placed.describe());
            continue;
        }
        EXPECT_TRUE(dock->isClosed());
        EXPECT_FALSE(dock->toggleViewAction()->isChecked());
        EXPECT_EQ(dock->dockAreaWidget(), nullptr);
        EXPECT_TRUE(dock->isHidden());
        EXPECT_EQ(l.describe(), before);
        // Opened, it floats whole.
        l.window->show();
        dock->toggleView(true);
        EXPECT_FALSE(dock->isClosed());
        ASSERT_NE(dock->dockAreaWidget(), nullptr);
        EXPECT_TRUE(dock->isFloating());
        EXPECT_TRUE(VRO::test::waitUntil([&] { return dock->widget() && dock->widget()->isVisible(); }));
    }
}

// The side panels on their own: a bare window with a dock manager and a
// centre dock, as the window has, and no wiring.
#include "app/DockPanels.h"

#include "app/ObjectStackFollower.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "render2d/providers/TextViewProvider.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/TextObject.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>

using namespace VRO;

namespace {

struct Fixture
{
    Fixture()
    {
        auto *central = new QWidget(&window);
        window.setCentralWidget(central);
        docks = new ads::CDockManager(central);
        centre = new ads::CDockWidget(QStringLiteral("Design View"));
        centre->setObjectName(QStringLiteral("dock-unified-view"));
        centre->setWidget(new QLabel(QStringLiteral("design")));
        docks->addDockWidget(ads::CenterDockWidgetArea, centre);
        panels.build(&window, docks, [] { return nullptr; });
    }

    QMainWindow window;
    ads::CDockManager *docks = nullptr;
    ads::CDockWidget *centre = nullptr;
    DockPanels panels;
};

QSplitter *splitterOf(ads::CDockWidget *panel)
{
    ads::CDockAreaWidget *area = panel ? panel->dockAreaWidget() : nullptr;
    return area ? qobject_cast<QSplitter *>(area->parentWidget()) : nullptr;
}

// The panels' areas in `splitter`, top to bottom or left to right; -1 for
// one that is not directly in it.
std::vector<int> placesIn(QSplitter *splitter, std::initializer_list<ads::CDockWidget *> panels)
{
    std::vector<int> places;
    for (ads::CDockWidget *panel : panels)
        places.push_back(splitter && panel->dockAreaWidget() ? splitter->indexOf(panel->dockAreaWidget()) : -1);
    return places;
}

bool ascending(const std::vector<int> &places)
{
    for (size_t i = 0; i < places.size(); ++i)
        if (places[i] < 0 || (i > 0 && places[i] <= places[i - 1]))
            return false;
    return true;
}

} // namespace

TEST(DockPanels, EachPanelIsMadeOnceUnderItsNameOpenOrClosedAsAFreshLayoutWantsIt)
{
    DockPanels unbuilt;
    EXPECT_EQ(unbuilt.library(), nullptr);
    EXPECT_EQ(unbuilt.faq(), nullptr);

    Fixture f;
    // The DMX patch and the FAQ wait until something needs them.
    for (const char *closed : {"dock-dmx-patch", "dock-faq"})
        EXPECT_TRUE(f.docks->isDeferred(QString::fromLatin1(closed))) << closed;
    EXPECT_FALSE(f.docks->isDeferred(QStringLiteral("dock-schedule")));
    EXPECT_EQ(f.panels.dmxPatchIfMade(), nullptr);
    struct Row
    {
        const char *name;
        ads::CDockWidget *panel;
        bool open;
    };
    const DockPanels &p = f.panels;
    const Row rows[] = {
        {"dock-library", p.library(), true},
        {"dock-document-controls", p.documentControls(), true},
        {"dock-basic-tools", p.basicTools(), true},
        {"dock-drawing-tools", p.drawingTools(), true},
        {"dock-toolbox", p.toolbox(), true},
        {"dock-attributes", p.attributes(), true},
        {"dock-undo-redo", p.undoRedo(), true},
        {"dock-object-attributes", p.objectAttributes(), true},
        {"dock-object-organization", p.objectOrganization(), true},
        {"dock-object-stack", p.objectStack(), true},
        {"dock-sheets", p.sheets(), true},
        {"dock-dmx-patch", p.dmxPatch(), false},
        {"dock-schedule", p.schedule(), false},
        {"dock-faq", p.faq(), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(row.panel);
        EXPECT_EQ(f.docks->findDockWidget(QString::fromLatin1(row.name)), row.panel);
        EXPECT_EQ(row.panel->window(), &f.window);
        EXPECT_EQ(row.panel->isClosed(), !row.open);
        if (row.panel == p.dmxPatch() || row.panel == p.faq()) {
            // Made closed, out of the tree, as the default layout leaves them.
            EXPECT_EQ(row.panel->dockAreaWidget(), nullptr);
            EXPECT_FALSE(f.docks->isDeferred(QString::fromLatin1(row.name)));
            continue;
        }
        ASSERT_TRUE(row.panel->dockAreaWidget());
        // Side panels never go into the documents' centre.
        EXPECT_EQ(row.panel->dockAreaWidget()->allowedAreas(), ads::DockWidgetAreas(ads::OuterDockAreas));
        EXPECT_NE(row.panel->dockAreaWidget(), f.centre->dockAreaWidget());
    }
    EXPECT_EQ(f.docks->dockWidgetsMap().size(), int(std::size(rows)) + 1);
    // The library panel stays a dock: it is never pinned away to an edge.
    EXPECT_FALSE(p.library()->features().testFlag(ads::CDockWidget::DockWidgetPinnable));
    ASSERT_TRUE(p.stackFollower());
    EXPECT_EQ(p.stackFollower()->parent(), &f.window);
    // The Sheets panel drives the document controls' sheet choice.
    EXPECT_EQ(p.sheets()->sheetControls(), p.documentControls()->sheetControls());
}

TEST(DockPanels, TheColumnsStandInTheirDefaultOrder)
{
    Fixture f;
    const DockPanels &p = f.panels;

    // Left: the tools and attributes, then undo and organisation, each in an area of its own.
    QSplitter *left = splitterOf(p.basicTools());
    ASSERT_TRUE(left);
    EXPECT_EQ(left->orientation(), Qt::Vertical);
    EXPECT_TRUE(ascending(placesIn(left, {p.basicTools(), p.drawingTools(), p.toolbox(), p.attributes(),
                                          p.undoRedo(), p.objectOrganization()})));

    // Right: object attributes, sheets with the stack beside them, then the closed panels.
    QSplitter *right = splitterOf(p.objectAttributes());
    ASSERT_TRUE(right);
    EXPECT_EQ(right->orientation(), Qt::Vertical);
    EXPECT_NE(right, left);
    QSplitter *sheetsRow = splitterOf(p.sheets());
    ASSERT_TRUE(sheetsRow);
    EXPECT_EQ(sheetsRow->orientation(), Qt::Horizontal);
    EXPECT_TRUE(ascending(placesIn(sheetsRow, {p.sheets(), p.objectStack()})));
    const int sheetsPlace = right->indexOf(sheetsRow);
    EXPECT_EQ(sheetsPlace, right->indexOf(p.objectAttributes()->dockAreaWidget()) + 1);
    // The closed schedule below them; the DMX patch and the FAQ, made when
    // needed, take no place in the columns.
    EXPECT_EQ(right->indexOf(p.schedule()->dockAreaWidget()), sheetsPlace + 1);
    EXPECT_EQ(placesIn(right, {p.dmxPatch(), p.faq()}), (std::vector<int>{-1, -1}));
    EXPECT_EQ(right->count(), sheetsPlace + 2);

    // Centre column: the document controls above the design, the library below it.
    QSplitter *middle = splitterOf(f.centre);
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->orientation(), Qt::Vertical);
    EXPECT_TRUE(ascending(placesIn(middle, {p.documentControls(), f.centre, p.library()})));
}

// Each panel is made in its place in the tree: moved there after it was
// made, every widget of it would be polished once more under the style
// sheet, which at the start cost most of the window's making.
TEST(DockPanels, NoPanelMovesWhileThePanelsAreBuilt)
{
    QMainWindow window;
    auto *central = new QWidget(&window);
    window.setCentralWidget(central);
    auto *docks = new ads::CDockManager(central);
    auto *centre = new ads::CDockWidget(QStringLiteral("Design View"));
    centre->setObjectName(QStringLiteral("dock-unified-view"));
    centre->setWidget(new QLabel(QStringLiteral("design")));
    docks->addDockWidget(ads::CenterDockWidgetArea, centre);

    struct MoveWatch : QObject
    {
        QHash<QString, int> moves;
        void count(ads::CDockWidget *dock)
        {
            if (dock->objectName() != QLatin1String("dock-unified-view"))
                ++moves[dock->objectName()];
        }
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() != QEvent::ParentChange || !o->isWidgetType())
                return false;
            if (auto *dock = qobject_cast<ads::CDockWidget *>(o))
                count(dock);
            else
                for (ads::CDockWidget *dock : o->findChildren<ads::CDockWidget *>())
                    count(dock);
            return false;
        }
    } watch;
    qApp->installEventFilter(&watch);
    DockPanels panels;
    panels.build(&window, docks, [] { return nullptr; });
    qApp->removeEventFilter(&watch);

    EXPECT_TRUE(watch.moves.isEmpty()) << QStringList(watch.moves.keys()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(docks->dockWidgetsMap().size(), 15);
    for (ads::CDockWidget *dock : docks->allDockWidgets()) {
        if (dock == panels.dmxPatch() || dock == panels.faq()) {
            // Made later, in the manager, closed and out of the tree.
            EXPECT_EQ(dock->parentWidget(), docks) << dock->objectName().toStdString();
            EXPECT_FALSE(dock->dockAreaWidget()) << dock->objectName().toStdString();
            continue;
        }
        ASSERT_TRUE(dock->dockAreaWidget()) << dock->objectName().toStdString();
        EXPECT_EQ(dock->parentWidget(), dock->dockAreaWidget()->dockHost()) << dock->objectName().toStdString();
    }
}

// Tab and the window's first focus go from the left column to the centre and
// then through the other panels, in the order they stand in the default.
TEST(DockPanels, TheFocusPassesFromTheLeftColumnToTheCentreAndOn)
{
    Fixture f;
    // The DMX patch and the FAQ, made when first needed, come last.
    f.panels.dmxPatch();
    f.panels.faq();
    QStringList order;
    QWidget *w = &f.window;
    do {
        w = w->nextInFocusChain();
        for (QWidget *up = w; up; up = up->parentWidget())
            if (auto *dock = qobject_cast<ads::CDockWidget *>(up)) {
                if (!order.contains(dock->objectName()))
                    order << dock->objectName();
                break;
            }
    } while (w != &f.window);
    const QStringList expected{QStringLiteral("dock-basic-tools"),         QStringLiteral("dock-drawing-tools"),
                               QStringLiteral("dock-toolbox"),             QStringLiteral("dock-attributes"),
                               QStringLiteral("dock-unified-view"),        QStringLiteral("dock-library"),
                               QStringLiteral("dock-document-controls"),   QStringLiteral("dock-undo-redo"),
                               QStringLiteral("dock-object-attributes"),   QStringLiteral("dock-object-organization"),
                               QStringLiteral("dock-object-stack"),        QStringLiteral("dock-sheets"),
                               QStringLiteral("dock-schedule"),            QStringLiteral("dock-dmx-patch"),
                               QStringLiteral("dock-faq")};
    EXPECT_EQ(order, expected);
}

TEST(DockPanels, ATextEditedInAViewIsFormattedFromTheObjectAttributesPanel)
{
    Fixture f;
    Document document;
    auto *text = document.addObject<TextObject>();
    Canvas2DView view;
    TextViewProvider provider(text, &view.renderer);
    f.panels.connectTextEditing(nullptr);
    EXPECT_EQ(f.panels.objectAttributes()->textEditingProvider(), nullptr);
    f.panels.connectTextEditing(&view);
    emit view.textEditingStarted(&provider);
    EXPECT_EQ(f.panels.objectAttributes()->textEditingProvider(), &provider);
}

/*
 * Builds the side panels into a dock manager's tree in four steps: the empty areas, the left
 * column's panels, the library, then the rest. Later steps use what earlier ones left, so the
 * order of the statements matters: the centre is recognised as the area not in the list of made
 * ones, and the sheets panel takes its controls from the document controls panel. The DMX patch
 * and help panels are only registered with the manager as factories under a name. Their getters
 * look that name up, which runs the factory, and the factory stores the new panel in the member
 * the getter returns.
 */
#include "app/DockPanels.h"

#include "app/ObjectStackFollower.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "render2d/providers/TextViewProvider.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockSplitter.h"
#include "platform/docking/DockWidget.h"
#include "ui/palette/ToolSelectionPanel.h"
#include "ui/palette/ToolboxPanel.h"

#include <QCoreApplication>

#include <initializer_list>

namespace VRO {

namespace {

// Side panels dock at the outer edges only: the centre is the documents'.
void restrict(ads::CDockAreaWidget *area)
{
    if (area)
        area->setAllowedAreas(ads::DockWidgetAreas(ads::OuterDockAreas));
}

// Looks the text up in the main window's translation context, so a title used here needs its
// translation under VRO::MainWindow and not under a context of this class.
QString tr(const char *text) { return QCoreApplication::translate("VRO::MainWindow", text); }

} // namespace

void DockPanels::build(QWidget *window, ads::CDockManager *docks, std::function<Canvas2DView *()> activeCanvas,
                       const std::function<void()> &betweenRuns)
{
    // The areas take their places first, empty, and each panel is made in
    // its own: under the style sheet a panel moved into the tree is polished
    // again, widget by widget, and one made there only once.
    ads::CDockAreaWidget *libraryArea = docks->addDockArea(ads::BottomDockWidgetArea);
    ads::CDockAreaWidget *controlsArea = docks->addDockArea(ads::TopDockWidgetArea);
    ads::CDockAreaWidget *basicArea = docks->addDockArea(ads::LeftDockWidgetArea);
    // Given a second area, the new one is placed relative to it, not to the whole window. The left
    // column is chained this way from the top down: basic, drawing, toolbox, attributes, and
    // further on undo and organization.
    ads::CDockAreaWidget *drawingArea = docks->addDockArea(ads::BottomDockWidgetArea, basicArea);
    ads::CDockAreaWidget *toolboxArea = docks->addDockArea(ads::BottomDockWidgetArea, drawingArea);
    ads::CDockAreaWidget *attributesArea = docks->addDockArea(ads::BottomDockWidgetArea, toolboxArea);
    ads::CDockAreaWidget *objectAttributesArea = docks->addDockArea(ads::RightDockWidgetArea);
    ads::CDockAreaWidget *scheduleArea = docks->addDockArea(ads::BottomDockWidgetArea, objectAttributesArea);
    ads::CDockAreaWidget *undoArea = docks->addDockArea(ads::BottomDockWidgetArea, attributesArea);
    ads::CDockAreaWidget *organizationArea = docks->addDockArea(ads::BottomDockWidgetArea, undoArea);
    // Split off the object attributes after the schedule was, so the sheets come directly beneath
    // the object attributes and above the schedule. Swapping the two calls would swap the two
    // places.
    ads::CDockAreaWidget *sheetsArea = docks->addDockArea(ads::BottomDockWidgetArea, objectAttributesArea);
    ads::CDockAreaWidget *stackArea = docks->addDockArea(ads::RightDockWidgetArea, sheetsArea);
    // Used twice: to restrict the areas, and below to find the centre as whatever is not listed.
    // An area added above but left out here would be taken for the centre and moved in the focus
    // chain.
    const QList<ads::CDockAreaWidget *> made{libraryArea,  controlsArea,   basicArea,  drawingArea,
                                             toolboxArea,  attributesArea, objectAttributesArea,
                                             scheduleArea, undoArea,       organizationArea,
                                             sheetsArea,   stackArea};
    for (ads::CDockAreaWidget *area : made)
        restrict(area);

    basic = new ToolSelectionPanel(tr("Basic Tools"), basicArea->dockHost());
    basic->setObjectName(QStringLiteral("dock-basic-tools"));
    drawing = new ToolSelectionPanel(tr("Drawing Tools"), drawingArea->dockHost());
    drawing->setObjectName(QStringLiteral("dock-drawing-tools"));
    toolboxPanel = new ToolboxPanel(toolboxArea->dockHost());
    toolboxPanel->setObjectName(QStringLiteral("dock-toolbox"));
    attributesPanel = new AttributesPanel(attributesArea->dockHost());
    attributesPanel->setObjectName(QStringLiteral("dock-attributes"));
    basicArea->addDockWidget(basic);
    drawingArea->addDockWidget(drawing);
    toolboxArea->addDockWidget(toolboxPanel);
    attributesArea->addDockWidget(attributesPanel);

    // The keyboard focus passes from the left column to the documents' centre
    // and then to the other panels: the centre goes to the end of the focus
    // chain before they are made.
    for (ads::CDockAreaWidget *centre : docks->dockAreas())
        if (!made.contains(centre))
            if (QSplitter *splitter = centre->parentSplitter()) {
                // The index is read before the area is taken out, as it has none afterwards. An
                // area at 1 of three leaves two behind, and inserting at 1 puts it between them
                // again, so only its place in the focus chain changes.
                const int at = splitter->indexOf(centre);
                centre->setParent(nullptr);
                splitter->insertWidget(at, centre);
            }

    libraryPanel = new LibraryPanel(libraryArea->dockHost());
    libraryPanel->setFeature(ads::CDockWidget::DockWidgetPinnable, false);
    libraryArea->addDockWidget(libraryPanel);
    // Here the left column and the library exist, while the getters for the controls and all later
    // panels still answer null. So do dmxPatch() and faq(), since the manager is not kept yet.
    if (betweenRuns)
        betweenRuns();

    controls = new DocumentControlsPanel(controlsArea->dockHost());
    controls->setObjectName(QStringLiteral("dock-document-controls"));
    controls->setSplitControlsVisible(true);
    controls->setRenderModeVisible(true);
    controls->setSnapControlsVisible(true);
    controlsArea->addDockWidget(controls);

    undoRedoPanel = new UndoRedoPanel(undoArea->dockHost());
    undoRedoPanel->setObjectName(QStringLiteral("dock-undo-redo"));
    objectAttributesPanel = new ObjectAttributesPanel(objectAttributesArea->dockHost());
    objectAttributesPanel->setObjectName(QStringLiteral("dock-object-attributes"));
    organization = new ObjectOrganizationPanel(organizationArea->dockHost());
    organization->setObjectName(QStringLiteral("dock-object-organization"));
    stack = new ObjectStackPanel(stackArea->dockHost());
    // The callback is moved into the follower, so activeCanvas is empty from here on and must not
    // be used further down.
    follower = new ObjectStackFollower(stack, std::move(activeCanvas), window);
    sheetsPanel = new SheetsPanel(sheetsArea->dockHost());
    // Needs the document controls panel, which is why that one is made earlier in this run.
    sheetsPanel->setSheetControls(controls->sheetControls());

    objectAttributesArea->addDockWidget(objectAttributesPanel);
    // The schedule follows every view's selection from the start, so it is
    // made now; the other closed panels are made in the manager, out of
    // sight, once needed, and polished only once they are opened.
    schedulePanel = new SchedulePanel(scheduleArea->dockHost());
    scheduleArea->addDockWidget(schedulePanel);
    // Closed only after it was docked, so it already has its area when it is opened.
    schedulePanel->toggleView(false);
    // Kept for the two getters below, which answer null without a lookup until this is set.
    manager = docks;
    // The factory assigns the member itself, so the panel is known here whoever caused it to be
    // made. It captures this object, which must therefore stay alive and in place as long as the
    // manager may still run it.
    docks->addDeferredDockWidget(QStringLiteral("dock-dmx-patch"),
                                 [this, docks] { return dmx = new DmxPatchPanel(docks); });
    docks->addDeferredDockWidget(QStringLiteral("dock-faq"),
                                 [this, docks] { return faqPanel = new HelpFaqPanel(docks); });

    undoArea->addDockWidget(undoRedoPanel);
    organizationArea->addDockWidget(organization);
    sheetsArea->addDockWidget(sheetsPanel);
    stackArea->addDockWidget(stack);
}

// The lookup's result is ignored: what counts is that it runs the factory from build(), which
// fills the member through its own captured pointer. That is how a const method can return a panel
// made during the call. Later calls skip the lookup.
DmxPatchPanel *DockPanels::dmxPatch() const
{
    if (!dmx && manager)
        manager->findDockWidget(QStringLiteral("dock-dmx-patch"));
    return dmx;
}

HelpFaqPanel *DockPanels::faq() const
{
    if (!faqPanel && manager)
        manager->findDockWidget(QStringLiteral("dock-faq"));
    return faqPanel;
}

// Unique connections need a member function as the slot; Qt cannot recognise a repeated lambda.
// Before build() has made the panel this does nothing, so a view passed too early has to be passed
// again.
void DockPanels::connectTextEditing(Canvas2DView *view) const
{
    if (view && objectAttributesPanel)
        QObject::connect(view, &Canvas2DView::textEditingStarted, objectAttributesPanel,
                         &ObjectAttributesPanel::setTextEditingProvider, Qt::UniqueConnection);
}

} // namespace VRO

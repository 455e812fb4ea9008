#include "app/DockPanels.h"

#include "app/ObjectStackFollower.h"
#include "app/panels/WindowPanels.h"
#include "canvas/Canvas2DView.h"
#include "render2d/providers/TextViewProvider.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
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

QString tr(const char *text) { return QCoreApplication::translate("VRO::MainWindow", text); }

} // namespace

void DockPanels::build(QWidget *window, ads::CDockManager *docks, std::function<Canvas2DView *()> activeCanvas)
{
    libraryPanel = new LibraryPanel(window);
    libraryPanel->setFeature(ads::CDockWidget::DockWidgetPinnable, false);
    restrict(docks->addDockWidget(ads::BottomDockWidgetArea, libraryPanel));

    controls = new DocumentControlsPanel(window);
    controls->setObjectName(QStringLiteral("dock-document-controls"));
    controls->setSplitControlsVisible(true);
    controls->setRenderModeVisible(true);
    controls->setSnapControlsVisible(true);
    restrict(docks->addDockWidget(ads::TopDockWidgetArea, controls));

    basic = new ToolSelectionPanel(tr("Basic Tools"), window);
    basic->setObjectName(QStringLiteral("dock-basic-tools"));
    drawing = new ToolSelectionPanel(tr("Drawing Tools"), window);
    drawing->setObjectName(QStringLiteral("dock-drawing-tools"));
    toolboxPanel = new ToolboxPanel(window);
    toolboxPanel->setObjectName(QStringLiteral("dock-toolbox"));
    attributesPanel = new AttributesPanel(window);
    attributesPanel->setObjectName(QStringLiteral("dock-attributes"));
    ads::CDockAreaWidget *left = docks->addDockWidget(ads::LeftDockWidgetArea, basic);
    restrict(left);
    for (ads::CDockWidget *panel : std::initializer_list<ads::CDockWidget *>{drawing, toolboxPanel, attributesPanel}) {
        left = docks->addDockWidget(ads::BottomDockWidgetArea, panel, left);
        restrict(left);
    }

    undoRedoPanel = new UndoRedoPanel(window);
    undoRedoPanel->setObjectName(QStringLiteral("dock-undo-redo"));
    objectAttributesPanel = new ObjectAttributesPanel(window);
    objectAttributesPanel->setObjectName(QStringLiteral("dock-object-attributes"));
    organization = new ObjectOrganizationPanel(window);
    organization->setObjectName(QStringLiteral("dock-object-organization"));
    stack = new ObjectStackPanel(window);
    follower = new ObjectStackFollower(stack, std::move(activeCanvas), window);
    sheetsPanel = new SheetsPanel(window);
    sheetsPanel->setSheetControls(controls->sheetControls());
    dmx = new DmxPatchPanel(window);

    ads::CDockAreaWidget *right = docks->addDockWidget(ads::RightDockWidgetArea, objectAttributesPanel);
    restrict(right);
    ads::CDockAreaWidget *hidden = docks->addDockWidget(ads::BottomDockWidgetArea, dmx, right);
    restrict(hidden);
    dmx->toggleView(false);
    schedulePanel = new SchedulePanel(window);
    hidden = docks->addDockWidget(ads::BottomDockWidgetArea, schedulePanel, hidden);
    restrict(hidden);
    schedulePanel->toggleView(false);
    faqPanel = new HelpFaqPanel(window);
    hidden = docks->addDockWidget(ads::BottomDockWidgetArea, faqPanel, hidden);
    restrict(hidden);
    faqPanel->toggleView(false);

    for (ads::CDockWidget *panel : std::initializer_list<ads::CDockWidget *>{undoRedoPanel, organization}) {
        left = docks->addDockWidget(ads::BottomDockWidgetArea, panel, left);
        restrict(left);
    }
    ads::CDockAreaWidget *sheetsArea = docks->addDockWidget(ads::BottomDockWidgetArea, sheetsPanel, right);
    restrict(sheetsArea);
    restrict(docks->addDockWidget(ads::RightDockWidgetArea, stack, sheetsArea));
}

void DockPanels::connectTextEditing(Canvas2DView *view) const
{
    if (view && objectAttributesPanel)
        QObject::connect(view, &Canvas2DView::textEditingStarted, objectAttributesPanel,
                         &ObjectAttributesPanel::setTextEditingProvider, Qt::UniqueConnection);
}

} // namespace VRO

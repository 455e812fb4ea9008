#include "library/AssetEditorWindow.h"

#include "canvas/Canvas2DView.h"
#include "library/AssetStatsCard.h"
#include "library/EditorDockRoom.h"
#include "library/TagStyleStandIn.h"
#include "platform/docking/DockAreaWidget.h"
#include "platform/docking/DockManager.h"
#include "platform/docking/DockWidget.h"
#include "widgets/panels/PanelBase.h"
#include "widgets/panels/PanelHelpButton.h"
#include "widgets/theme/ThemeManager.h"
#include "library/OriginQuickSetWidget.h"
#include "scene/data/document/DependencyGraph.h"
#include "scene/data/document/Document.h"
#include "ops/OperationTransaction.h"
#include "render2d/providers/ViewProvider.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/drawing/LeaderAttributes.h"
#include "scene/data/drawing/TextObject.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/organisation/EquipmentSchemaCatalog.h"
#include "scene/data/paperwork/DataTagAttributeCopy.h"
#include "scene/data/paperwork/DataTagPreviewState.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "ops/defaults/ToolDefaults.h"
#include "scene/data/rig/Actor.h"
#include "settings/AppConfig.h"
#include "tools/DesignerTools.h"
#include "tools/DraftingTools.h"
#include "tools/MirrorTool.h"
#include "tools/MoveNudgeTool.h"
#include "tools/PlaceholderTools.h"
#include "tools/RotateTool.h"
#include "tools/ScaleTool.h"
#include "tools/SelectTool.h"
#include "tools/ToolSet.h"
#include "tools/VertexEditTool.h"
#include "tools/snapping/SnapControls.h"
#include "scene/data/drawing/UnlinkedTextDocument.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QScreen>
#include <QStyle>
#include <QCloseEvent>
#include <QComboBox>
#include <QDropEvent>
#include <QFormLayout>
#include <QMimeData>
#include <QSplitter>
#include <QLabel>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace VRO {

namespace {

// Draw categories of the asset's own content; grid, chrome, highlight and
// projection passes are not its cost.
constexpr Scene2DRenderer::DrawCategory kContentCategories[] = {
    Scene2DRenderer::OpaqueTileFills, Scene2DRenderer::OpaqueTileStrokes, Scene2DRenderer::TranslucentTileFills,
    Scene2DRenderer::TranslucentTileStrokes, Scene2DRenderer::TextureTextGradient};

constexpr int kStatsCardInset = 12;
// Room on the canvas for its edit banner and the stroke and fill bar.
constexpr QSize kLeastCanvas(320, 240);
// The width the main window's attributes column keeps, in average characters.
constexpr int kAttributesChars = 44;

// The format the event filter and handleFieldDrop look for; a drag source must offer exactly this
// string, with the field's payload as UTF-8 bytes.
const QString kFieldMime = QStringLiteral("application/x-vro-data-tag-field");


// For tools the window needs no pointer to: the set takes ownership and the pointer addTool
// returns is dropped.
template <typename T>
void offer(ToolSet *set)
{
    set->addTool(std::make_unique<T>());
}

} // namespace

// Qt::Window keeps this a window of its own although it has a parent. The tool sets must exist
// before buildUi, which hands them to the panels or fills toolbars from them. The factories stay
// in a member because the theme handler and buildStyleDock call them long after construction.
AssetEditorWindow::AssetEditorWindow(QWidget *parent, AssetEditorPanels panels)
    : QMainWindow(parent, Qt::Window)
    , m_panels(std::move(panels))
{
    setWindowTitle(tr("Asset Editor"));
    resize(1100, 760);
    buildToolSets();
    buildUi();
}

// Lets go of the tools in two steps, canvas first and then the sets, and only then deletes the
// sets. They are deleted here rather than left to the window's base class, which would destroy
// them in its own order with the canvas among the other children.
AssetEditorWindow::~AssetEditorWindow()
{
    // The canvas may still point at a tool of a set deleted below.
    if (m_canvas)
        m_canvas->setActiveTool(nullptr);
    for (ToolSet *set : std::as_const(m_sets))
        set->setActiveTool(nullptr, nullptr);
    qDeleteAll(m_sets);
}

void AssetEditorWindow::buildToolSets()
{
    // The basic set must stay first in m_sets: buildUi takes everything after the first as the
    // toolbox's sets.
    m_basicSet = new ToolSet(tr("General"), this);
    // Kept because openForAsset makes this the active tool each time an asset is opened.
    m_selectTool = static_cast<SelectTool *>(m_basicSet->addTool(std::make_unique<SelectTool>()));
    offer<MoveNudgeTool>(m_basicSet);
    offer<RotateTool>(m_basicSet);
    offer<ScaleTool>(m_basicSet);
    offer<VertexEditTool>(m_basicSet);

    auto *drawing = new ToolSet(tr("Drawing"), this);
    offer<LineTool>(drawing);
    offer<PolylineTool>(drawing);
    offer<CircleTool>(drawing);
    offer<RectangleTool>(drawing);
    offer<ArcTool>(drawing);
    offer<TextTool>(drawing);
    offer<SplineTool>(drawing);
    offer<FreehandTool>(drawing);
    offer<PointTool>(drawing);

    // The set drops the tools still in development (group, smart guides,
    // snapping).
    auto *designer = new ToolSet(tr("Designer Controls"), this);
    offer<MirrorTool>(designer);
    offer<DuplicateTool>(designer);
    offer<GroupTool>(designer);
    // Kept because the tool has to be told which asset is being edited, which openForAsset does.
    m_setOriginTool = static_cast<SetOrigin2DTool *>(designer->addTool(std::make_unique<SetOrigin2DTool>()));
    offer<SmartGuidesTool>(designer);
    offer<SnappingTool>(designer);
    m_sets = {m_basicSet, drawing, designer};
}

void AssetEditorWindow::buildUi()
{
    // Made before any dock. The style sheet is asked for again at every theme change, so the
    // factory has to answer for the theme current at the time of the call.
    m_dockManager = new ads::CDockManager(this);
    if (m_panels.dockStyleSheet) {
        m_dockManager->setStyleSheet(m_panels.dockStyleSheet());
        connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this,
                [this] { m_dockManager->setStyleSheet(m_panels.dockStyleSheet()); });
    }
    QWidget *canvasHost = nullptr;
    if (m_panels.canvasPanel) {
        const AssetEditorCanvasPanel hosted = m_panels.canvasPanel(*this);
        if (hosted.panel && hosted.canvas) {
            canvasHost = hosted.panel;
            m_canvas = hosted.canvas;
        } else {
            // A panel without a canvas is of no use here and is deleted; deleting null does
            // nothing. The bare canvas is then made below, so from there on m_canvas is set and
            // the rest of the window uses it unchecked.
            delete hosted.panel;
        }
    }
    if (!m_canvas)
        canvasHost = m_canvas = new Canvas2DView(this);
    m_canvas->setObjectName(QStringLiteral("asset-editor-canvas-view"));
    m_canvasDock = new ads::CDockWidget(tr("Asset"), this);
    m_canvasDock->setObjectName(QStringLiteral("asset-editor-canvas"));
    // Without a scroll area the canvas takes the dock's own size, so its width and height are what
    // the framing and the stats card reckon with.
    m_canvasDock->setWidget(canvasHost, ads::CDockWidget::ForceNoScrollArea);
    m_canvasDock->setFeature(ads::CDockWidget::DockWidgetClosable, false);
    m_dockManager->addDockWidget(ads::CenterDockWidgetArea, m_canvasDock);

    // The toolbox gets the drawing and designer sets; the basic set has its own panel.
    const QList<ToolSet *> toolboxSets = m_sets.mid(1);
    if (m_panels.basicTools)
        m_basicPanel = m_panels.basicTools(*this, m_basicSet);
    if (m_panels.toolbox)
        m_toolboxPanel = m_panels.toolbox(*this, toolboxSets);
    // Remembers the area of the basic tools so that the toolbox can go below them in the same
    // column; without it the toolbox opens a left column itself.
    ads::CDockAreaWidget *toolColumn = nullptr;
    if (m_basicPanel.panel) {
        m_basicPanel.panel->setObjectName(QStringLiteral("asset-editor-basic-tools"));
        toolColumn = m_dockManager->addDockWidget(ads::LeftDockWidgetArea, m_basicPanel.panel);
    } else {
        // Tools serve as actions here, so a toolbar can stand in for the panel. The break after it
        // gives the toolbox's toolbar a line of its own.
        auto *basic = new QToolBar(tr("Basic Tools"), this);
        basic->setObjectName(QStringLiteral("asset-editor-basic-tools"));
        for (Tool *tool : m_basicSet->tools())
            basic->addAction(tool);
        addToolBar(Qt::LeftToolBarArea, basic);
        addToolBarBreak(Qt::LeftToolBarArea);
    }
    if (m_toolboxPanel.panel) {
        m_toolboxPanel.panel->setObjectName(QStringLiteral("asset-editor-toolbox"));
        if (toolColumn)
            m_dockManager->addDockWidget(ads::BottomDockWidgetArea, m_toolboxPanel.panel, toolColumn);
        else
            m_dockManager->addDockWidget(ads::LeftDockWidgetArea, m_toolboxPanel.panel);
    } else {
        // All toolbox sets share this one toolbar, with a separator between sets. Nothing chooses
        // a set in it; onToolActivationRequested does that when a tool is used.
        auto *toolbox = new QToolBar(tr("Toolbox"), this);
        toolbox->setObjectName(QStringLiteral("asset-editor-toolbox"));
        for (qsizetype i = 0; i < toolboxSets.size(); ++i) {
            if (i > 0)
                toolbox->addSeparator();
            for (Tool *tool : toolboxSets.at(i)->tools())
                toolbox->addAction(tool);
        }
        addToolBar(Qt::LeftToolBarArea, toolbox);
    }

    ads::CDockAreaWidget *topArea = nullptr;
    if (m_panels.documentControls && (m_documentControls = m_panels.documentControls(*this))) {
        m_documentControls->setObjectName(QStringLiteral("asset-editor-document-controls"));
        topArea = m_dockManager->addDockWidget(ads::TopDockWidgetArea, m_documentControls);
    }

    auto *snapDock = new SnappingPanel(this);
    snapDock->setObjectName(QStringLiteral("asset-editor-snapping"));
    // Read once, when the window is built. The settings are copied into the canvas's own engine,
    // and the panel gets a pointer to that same engine, so what it changes is what the canvas
    // snaps with.
    const AppConfig config = AppConfig::load();
    SnapEngine &snap = m_canvas->snapEngine;
    snap.enabled = config.snappingEnabled;
    snap.endpoints = config.snapEndpoints;
    snap.intersections = config.snapIntersections;
    snap.midpoints = config.snapMidpoints;
    snap.onLine = config.snapOnLine;
    snap.endpointStrength = config.endpointStrength;
    snap.intersectionStrength = config.intersectionStrength;
    snap.midpointStrength = config.midpointStrength;
    snap.onLineStrength = config.onLineStrength;
    snapDock->setSnapEngine(&snap);
    connect(snapDock, &SnappingPanel::snapSettingsChanged, m_canvas, &Canvas2DView::refreshSnapPreviewAfterSettingChange);
    if (topArea)
        m_dockManager->addDockWidget(ads::RightDockWidgetArea, snapDock, topArea);
    else
        m_dockManager->addDockWidget(ads::TopDockWidgetArea, snapDock);

    if (m_panels.attributes)
        m_attributes = m_panels.attributes(*this);
    if (m_attributes.panel) {
        m_attributes.panel->setObjectName(QStringLiteral("asset-editor-attributes"));
        m_dockManager->addDockWidget(ads::RightDockWidgetArea, m_attributes.panel);
        // With nothing selected the panel shows the edited asset itself instead of going blank.
        // The callbacks are checked one by one, as a factory may leave any of them unset.
        connect(m_canvas, &Canvas2DView::selectionChanged, this, [this](const QList<DocumentObject *> &objects) {
            if (!objects.isEmpty() && m_attributes.setObjects)
                m_attributes.setObjects(objects);
            else if (objects.isEmpty() && m_attributes.setObject)
                m_attributes.setObject(currentAsset());
        });
    }

    // Connected for every set, as any tool may ask to be used. The signal is only a request: the
    // handler first makes sure the tool's set is the one being listened to.
    for (ToolSet *set : std::as_const(m_sets))
        connect(set, &ToolSet::toolActivationRequested, this,
                [this, set](Tool *tool) { onToolActivationRequested(set, tool); });
    // The basic set is listened to for the window's whole life. The toolbox's sets take turns, and
    // onToolSetSelected moves that connection from one to the next.
    connect(m_basicSet, &ToolSet::activeToolChanged, this, [this](Tool *tool) { onToolActivated(m_basicSet, tool); });

    if (m_panels.strokeFill)
        m_strokeFill = m_panels.strokeFill(*this);
    if (m_strokeFill.bar) {
        // Hidden until updateStrokeFillBar finds something in the selection that the bar can edit.
        m_strokeFill.bar->hide();
        connect(m_canvas, &Canvas2DView::selectionChanged, this, &AssetEditorWindow::updateStrokeFillBar);
        // Also while hidden: a selection scrolled out of sight took the bar
        // along and brings it back.
        const auto reposition = [this] {
            if (m_strokeFill.repositionOver)
                m_strokeFill.repositionOver(m_canvas);
        };
        connect(m_canvas, &Canvas2DView::viewTransformChanged, this, reposition);
        connect(m_canvas, &Canvas2DView::selectionPreviewChanged, this, reposition);
    }

    // Every dock keeps the room its controls need, the canvas the room for
    // its banner and bar; the window's least size follows from theirs.
    m_room = new EditorDockRoom(this);
    m_canvasDock->setMinimumSize(kLeastCanvas);
    // Takes null, so panels whose factory was left out can be passed as they are. The flag is true
    // for the docks at the canvas's sides and false for those above it.
    const auto keep = [this](PanelBase *panel, bool beside) {
        if (panel)
            m_room->keep(panel, panel->bodyWidget(), beside);
    };
    keep(m_basicPanel.panel, true);
    keep(m_toolboxPanel.panel, true);
    keep(m_documentControls, false);
    keep(snapDock, false);
    if (m_attributes.panel) {
        // Before anything is selected the panel asks for next to nothing.
        m_attributes.panel->setMinimumWidth(kAttributesChars * fontMetrics().averageCharWidth());
        keep(m_attributes.panel, true);
    }

    m_stats = new AssetStatsCard(m_canvas);
    // Lets eventFilter see the canvas's resizes, for the card and the first framing, and in style
    // mode the drags over it.
    m_canvas->installEventFilter(this);
    connect(m_canvas, &Canvas2DView::framePainted, this, &AssetEditorWindow::updateDrawCalls);
    m_stats->show();
    positionStatsCard();

    m_origin = new OriginQuickSetWidget(this);
    m_origin->setEnabled(false);
    statusBar()->addPermanentWidget(new QLabel(tr("Origin:"), this));
    statusBar()->addPermanentWidget(m_origin);
}

// Goes straight to frameOnAsset and leaves m_initialFramePending alone, so a first framing still
// due takes place as well.
void AssetEditorWindow::viewEverything()
{
    frameOnAsset();
}

void AssetEditorWindow::viewSelection()
{
    if (!m_canvas->frameSelection())
        statusBar()->showMessage(tr("No objects are selected"), 3000);
}

// Runs on every selection change and after every tool change. It first drops the connections to
// the objects shown before, so an object that has left the selection no longer moves the bar.
void AssetEditorWindow::updateStrokeFillBar(const QList<DocumentObject *> &objects)
{
    if (!m_strokeFill.bar)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_barConnections))
        disconnect(c);
    m_barConnections.clear();
    // While a drawing tool is active the bar would stand over the gesture.
    const QList<DocumentObject *> shown = m_activeNonSelect ? QList<DocumentObject *>() : objects;
    // The callback runs even for an empty list, so the bar lets go of its former objects when a
    // drawing tool takes over. Without a callback the bar counts as holding nothing and is hidden.
    const bool holds = m_strokeFill.setObjects && m_strokeFill.setObjects(shown);
    if (!holds) {
        m_strokeFill.bar->hide();
        return;
    }
    // An edit can change an object's extent without a new selection, so the bar follows each shown
    // object. The position is also set once below, after the bar is visible.
    for (DocumentObject *object : shown)
        if (object)
            m_barConnections << connect(object, &DocumentObject::objectChanged, this, [this] {
                if (m_strokeFill.bar->isVisible() && m_strokeFill.repositionOver)
                    m_strokeFill.repositionOver(m_canvas);
            });
    m_strokeFill.bar->show();
    if (m_strokeFill.repositionOver)
        m_strokeFill.repositionOver(m_canvas);
}

// May be called while the window already shows another asset; the steps below then move everything
// over. Without an asset or a document nothing changes and the window is not shown.
void AssetEditorWindow::openForAsset(Asset *asset, Document *document, DocumentAssetStore *store)
{
    if (!asset || !document)
        return;
    // Done once per document: opening another asset of the same document keeps the connections,
    // which would otherwise pile up and run each slot several times. The store is taken along with
    // a new document only.
    if (document != m_document) {
        for (const QMetaObject::Connection &c : std::as_const(m_documentConnections))
            disconnect(c);
        m_documentConnections.clear();
        m_canvas->setDocument(document);
        m_canvas->setAssetStore(store);
        m_document = document;
        m_store = store;
        if (m_strokeFill.setDocument)
            m_strokeFill.setDocument(document, store);
        if (m_attributes.setDocument)
            m_attributes.setDocument(document);
        m_documentConnections << connect(document, &Document::transactionCommitted, this,
                                         &AssetEditorWindow::refreshStats)
                              << connect(document, &Document::undone, this, &AssetEditorWindow::refreshStats)
                              << connect(document, &Document::redone, this, &AssetEditorWindow::refreshStats)
                              << connect(document, &Document::aboutToRemoveObject, this,
                                         [this](DocumentObject *object) {
                                             // Hidden, not closed: there is nothing left to finish.
                                             if (object && object == m_asset.data()) {
                                                 // Emptied before hiding, so currentAsset() already
                                                 // gives null and slots that check it do nothing.
                                                 m_asset.clear();
                                                 // hide() does not go through closeEvent, so no tag
                                                 // update is started in the middle of the removal and
                                                 // closed() is not emitted.
                                                 hide();
                                             }
                                         });
    }
    // Set before the calls below, since entering style mode and the attributes' fallback read the
    // asset through currentAsset().
    m_asset = asset;
    if (m_attributes.setObject)
        m_attributes.setObject(asset);
    if (m_setOriginTool)
        m_setOriginTool->setEditedAsset(asset);
    m_origin->setTarget(document, asset);
    // Leaves the edit of a previous asset before entering the new one, as the window may have been
    // open on it.
    m_canvas->exitContainerEdit();
    m_canvas->enterAssetEditMode(asset, nullptr);
    // A change is reported to onToolActivated, which also ends a drawing tool left active in the
    // toolbox's set and hands the select tool to the canvas.
    m_basicSet->setActiveTool(m_selectTool, document);
    setWindowTitle(tr("Asset Editor \u2014 %1").arg(asset->name().isEmpty() ? tr("Untitled asset") : asset->name()));
    if (DataTagStyle::isGraphic(asset))
        enterStyleMode();
    else
        exitStyleMode();
    // The canvas lives as long as the window, so this is connected once; a second connection would
    // call close() twice for one click.
    if (!m_doneWired) {
        connect(m_canvas, &Canvas2DView::editDone, this, &QWidget::close);
        m_doneWired = true;
    }
    // A window already on screen keeps the place and size the user gave it.
    if (!isVisible())
        fitOnScreen();
    show();
    raise();
    activateWindow();
    // Layout happens after show(), so framing waits for the event loop. If the canvas still has no
    // size then, the flag stays set and eventFilter tries again at the next resize or show.
    m_initialFramePending = true;
    QTimer::singleShot(0, this, [this] {
        tryInitialFrame();
        refreshStats();
        positionStatsCard();
    });
}

// Works on the screen the parent's window is on, or on this window's own screen when there is no
// such parent. An empty screen area leaves size and place alone.
void AssetEditorWindow::fitOnScreen()
{
    QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr;
    QScreen *shownOn = owner && owner->screen() ? owner->screen() : screen();
    const QRect area = shownOn ? shownOn->availableGeometry() : QRect();
    if (area.isEmpty())
        return;
    // Grown to what its docks need, never past the screen; a window without
    // one to stand over takes the middle of the screen.
    if (QLayout *frame = layout())
        frame->activate();
    // The screen's limit is applied last and so wins over the docks' needs: 1100 x 760 with a
    // least size of 1300 x 700 grows to 1300 x 760, and on a 1280 x 720 area becomes 1280 x 720.
    resize(size().expandedTo(minimumSizeHint()).boundedTo(area.size()));
    QRect placed(QPoint(), size());
    placed.moveCenter(owner && owner->isVisible() ? owner->geometry().center() : area.center());
    // QRect's right() is the last column inside, hence the + 1: for an area from 0 to 1919 and a
    // width of 1100 the largest left is 1919 - 1100 + 1 = 820. The max keeps the upper limit from
    // falling below the lower one, which std::clamp does not allow.
    placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height() + 1)));
    move(placed.topLeft());
}

// Null when no asset is open or when the object held is not an Asset. Callers check it every time,
// because the asset can be removed while the window is up.
Asset *AssetEditorWindow::currentAsset() const
{
    return qobject_cast<Asset *>(m_asset.data());
}

void AssetEditorWindow::closeEvent(QCloseEvent *event)
{
    propagateStyleToTags();
    clearPreviewFixture();
    if (m_strokeFill.bar) {
        // The objects shown stay in the document and may go on changing, so their signals must no
        // longer reach the closed window's bar.
        for (const QMetaObject::Connection &c : std::as_const(m_barConnections))
            disconnect(c);
        m_barConnections.clear();
        if (m_strokeFill.setObjects)
            m_strokeFill.setObjects({});
        m_strokeFill.bar->hide();
    }
    for (ToolSet *set : std::as_const(m_sets))
        set->setActiveTool(nullptr, nullptr);
    m_canvas->setActiveTool(nullptr);
    m_canvas->exitContainerEdit();
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

bool AssetEditorWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && m_styleMode) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Qt derives its drag enter and drag move events from QDropEvent, so one cast serves
            // both. Returning true keeps the event from the canvas.
            auto *drag = static_cast<QDropEvent *>(event);
            if (drag->mimeData() && drag->mimeData()->hasFormat(kFieldMime)) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop && handleFieldDrop(static_cast<QDropEvent *>(event))) {
            return true;
        }
    }
    if (watched == m_canvas && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        positionStatsCard();
        // Posted rather than called, so the canvas finishes handling this resize before it is
        // framed. Several posted calls do no harm: the first that frames clears the flag and the
        // others return.
        if (m_initialFramePending)
            QTimer::singleShot(0, this, &AssetEditorWindow::tryInitialFrame);
    }
    return QMainWindow::eventFilter(watched, event);
}

void AssetEditorWindow::frameOnAsset()
{
    // A style is framed with the fixture its tags stand beside.
    const QRectF standIn = m_styleMode ? m_standIn.fixtureRect() : QRectF();
    if (!standIn.isEmpty()) {
        const QRectF content = m_canvas->visibleContentWorldRect();
        const bool drawn = content.width() > 0.0 || content.height() > 0.0;
        const QRectF tag = drawn ? content : QRectF(QPointF(-250.0, -250.0), QPointF(250.0, 250.0));
        m_canvas->frameWorldRect(standIn.united(tag), 0.05);
        return;
    }
    if (m_canvas->frameVisibleContent())
        return;
    // An empty tag style is shown as a tag is printed: a 50 mm square about
    // its origin, where a field of a few points reads and lands beside the
    // tagged object, as the library's styles do. Other assets get 20 m.
    const double half = m_styleMode ? 250.0 : 100000.0;
    // 250 to either side makes 500 units, the 50 mm of a tag; 100000 to either side makes 200000
    // units, the 20 m of other assets.
    m_canvas->frameWorldRect(QRectF(QPointF(-half, -half), QPointF(half, half)), 0.05);
}

// Takes two rounds the first time: one sizes the docks and posts the next, which frames the asset.
// Later openings go straight to framing, unless the canvas has no size yet.
void AssetEditorWindow::tryInitialFrame()
{
    // Before the first layout the canvas has no size to frame into.
    if (!m_initialFramePending || m_canvas->width() < 2 || m_canvas->height() < 2)
        return;
    if (!m_docksSized) {
        // Framed once the canvas has its final size.
        m_docksSized = true;
        // Measured before sizeDocks, which reads the least sizes of the widgets beside the canvas.
        m_room->measure();
        sizeDocks();
        QTimer::singleShot(0, this, &AssetEditorWindow::tryInitialFrame);
        return;
    }
    m_initialFramePending = false;
    frameOnAsset();
}

void AssetEditorWindow::sizeDocks()
{
    // Each splitter on the way up from the canvas gives the panels beside
    // it what they need, at most a quarter, and the canvas the rest.
    QWidget *child = m_canvasDock->dockAreaWidget();
    for (QWidget *parent = child ? child->parentWidget() : nullptr; parent && parent != this;
         child = parent, parent = parent->parentWidget()) {
        auto *splitter = qobject_cast<QSplitter *>(parent);
        const int index = splitter ? splitter->indexOf(child) : -1;
        // Not every parent is a splitter. The loop still moves one level up, so child is always
        // the direct child of the parent looked at, which indexOf needs.
        if (index < 0)
            continue;
        const bool across = splitter->orientation() == Qt::Horizontal;
        QList<int> sizes = splitter->sizes();
        int total = 0;
        for (int size : std::as_const(sizes))
            total += size;
        int rest = total;
        for (int i = 0; i < sizes.size(); ++i) {
            if (i == index)
                continue;
            const QSize hint = splitter->widget(i)->minimumSizeHint();
            // With a total of 1200, neighbours asking for 200 and 400 get 200 and 300, and the
            // canvas keeps 700.
            sizes[i] = std::clamp(across ? hint.width() : hint.height(), 0, std::max(total / 4, 0));
            rest -= sizes[i];
        }
        // Five neighbours at a quarter each would take more than the whole, so the canvas's share
        // is held at 0 instead of going negative.
        sizes[index] = std::max(rest, 0);
        splitter->setSizes(sizes);
    }
}

// A tool may be asked for from a set the toolbox is not showing. Its set must be chosen before the
// tool is activated, since the choice connects activeToolChanged; activated earlier, the tool
// would not reach the canvas.
void AssetEditorWindow::onToolActivationRequested(ToolSet *set, Tool *tool)
{
    if (set != m_basicSet && set != m_toolboxSet) {
        if (m_toolboxPanel.selectToolSet)
            m_toolboxPanel.selectToolSet(set);
        // Asked again because the panel may have reported its new choice through
        // toolboxSetSelected during the call above, which has then done this already. A panel that
        // reports nothing, or no panel, leaves it to this line.
        if (set != m_toolboxSet)
            onToolSetSelected(set);
    }
    set->setActiveTool(tool, m_document);
}

// The toolbox panel's way in when the user picks another set; null means that none is chosen.
void AssetEditorWindow::toolboxSetSelected(ToolSet *set)
{
    onToolSetSelected(set);
}

// Called for the basic set and for the toolbox's current set. A null tool means the set has let go
// of its tool, and the other set is then left as it is.
void AssetEditorWindow::onToolActivated(ToolSet *set, Tool *tool)
{
    if (tool) {
        // One tool at a time across the basic set and the toolbox's set.
        if (set != m_basicSet && m_basicSet->activeTool())
            m_basicSet->setActiveTool(nullptr, nullptr);
        if (set != m_toolboxSet && m_toolboxSet && m_toolboxSet->activeTool())
            m_toolboxSet->setActiveTool(nullptr, nullptr);
    }
    // Must come after the deactivation above: the other set's signal runs this method again with a
    // null tool and empties the canvas, and this line then puts the new tool in. That inner run
    // skips the block above, so it goes no deeper.
    m_canvas->setActiveTool(tool);
    // Stays null for the select tool, so that updateStrokeFillBar hides the bar during drawing but
    // not during selection.
    m_activeNonSelect = tool && !qobject_cast<SelectTool *>(tool) ? tool : nullptr;
    updateStrokeFillBar(m_canvas->selectedObjects());
}

void AssetEditorWindow::onToolSetSelected(ToolSet *set)
{
    // The set left behind must not reach the canvas any more, or its later changes would replace
    // the tool of the set now shown.
    disconnect(m_toolboxConnection);
    m_toolboxSet = set;
    if (!set) {
        m_canvas->setActiveTool(nullptr);
        m_activeNonSelect = nullptr;
        return;
    }
    m_toolboxConnection =
        connect(set, &ToolSet::activeToolChanged, this, [this, set](Tool *tool) { onToolActivated(set, tool); });
    // The set may have had a tool active before its signal was connected, so its present state is
    // passed on by hand.
    onToolActivated(set, set->activeTool());
}

// Runs after each transaction, undo and redo of the document, and after opening. Without an asset
// the card keeps its last counts.
void AssetEditorWindow::refreshStats()
{
    const Asset *asset = currentAsset();
    if (!asset || !m_document)
        return;
    int copies = 0;
    // Dependents can be other things than placed copies: with two Actors and one object of another
    // type depending on the asset, the count is 2. An id that finds no object adds nothing.
    for (const UniqueId &id : m_document->dependencyGraph().dependents(asset->id()))
        copies += qobject_cast<Actor *>(m_document->objectById(id)) != nullptr;
    m_stats->setCounts(copies, int(asset->childObjects().linkedIds().size()));
    positionStatsCard();
}

// Runs after every painted frame, so an unchanged sum returns before the card is touched.
void AssetEditorWindow::updateDrawCalls()
{
    int calls = 0;
    for (Scene2DRenderer::DrawCategory category : kContentCategories)
        calls += m_canvas->renderer.frameStats.categories[category].drawCalls;
    if (calls == m_lastDrawCalls)
        return;
    m_lastDrawCalls = calls;
    m_stats->setDrawCalls(calls);
    positionStatsCard();
}

void AssetEditorWindow::positionStatsCard()
{
    // Sized to its present text first, as the corner is reckoned from the card's size: a 150 x 60
    // card on an 800 x 600 canvas goes to 638, 528. Callers that change the text therefore call
    // this afterwards.
    m_stats->adjustSize();
    m_stats->move(m_canvas->width() - m_stats->width() - kStatsCardInset,
                  m_canvas->height() - m_stats->height() - kStatsCardInset);
    m_stats->raise();
}

// 0 is what the style applies to, 1 the placement, 2 the leader's shape and 3 its object end; any
// other index gives null.
QComboBox *AssetEditorWindow::styleCombo(int index) const
{
    return index >= 0 && index < 4 ? m_styleCombos[index] : nullptr;
}

// Built when the first tag style is opened and kept from then on; exitStyleMode only hides the
// dock.
void AssetEditorWindow::buildStyleDock()
{
    if (m_styleDock)
        return;
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("asset-editor-tag-style"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    auto *form = new QFormLayout;
    form->setSpacing(6);
    layout->addLayout(form);
    const QString labels[] = {tr("Applies to"), tr("Placement"), tr("Leader"), tr("Leader end")};
    for (int i = 0; i < 4; ++i) {
        m_styleCombos[i] = new QComboBox(content);
        form->addRow(labels[i], m_styleCombos[i]);
    }
    // Holds an empty string as its data, which is what a style for any object stores as its type.
    m_styleCombos[0]->addItem(tr("Any object"), QString());
    for (const QString &name : equipmentSeedTypeNames())
        m_styleCombos[0]->addItem(name, name);
    const QStringList items[] = {{tr("With leader"), tr("Offset")},
                                 {tr("Straight"), tr("Elbow"), tr("Curved")},
                                 {tr("No marker"), tr("Filled arrow"), tr("Open arrow"), tr("Dot"), tr("Tick")}};
    // Each item's data is its position in the list, and that number goes into the document: Elbow
    // is stored as 1, Dot as 3. Reordering the lists or inserting in the middle would change what
    // stored styles mean; new items belong at the end.
    for (int i = 1; i < 4; ++i)
        for (int k = 0; k < items[i - 1].size(); ++k)
            m_styleCombos[i]->addItem(items[i - 1].at(k), k);
    m_showTokens = new QCheckBox(tr("Show tokens"), content);
    layout->addWidget(m_showTokens);
    if (m_panels.tagFields)
        m_tagFields = m_panels.tagFields(*this);
    if (m_tagFields.panel) {
        m_tagFields.panel->setParent(content);
        layout->addWidget(m_tagFields.panel, 1);
    } else {
        layout->addStretch(1);
    }
    m_styleDock = new ads::CDockWidget(tr("Tag Style"), this);
    m_styleDock->setObjectName(QStringLiteral("asset-editor-tag-style-dock"));
    m_styleDock->setWidget(content);
    // The scroll area around the panel asks for no room of its own: the dock
    // asks for the panel's, so nothing beside it ever cuts the panel off.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, content);
    // When the dock has put the content in a scroll area, the content's parent is the viewport and
    // the area is one further up. Without one, the frame counts as 0.
    QWidget *view = content->parentWidget();
    const auto *area = view ? qobject_cast<QAbstractScrollArea *>(view->parentWidget()) : nullptr;
    const int frame = area ? 2 * area->frameWidth() : 0;
    // Content asking for 260 x 300, with a scroll bar of 16 and a frame of 1 on each side, makes
    // 260 + 16 + 2 = 278 by 302.
    m_styleDock->setMinimumSize(content->sizeHint().width() + scrollBar + frame, content->sizeHint().height() + frame);
    // Below the attributes, in one column beside the canvas: side by side
    // the two leave the canvas too little or squeeze each other.
    if (ads::CDockAreaWidget *attributes = m_attributes.panel ? m_attributes.panel->dockAreaWidget() : nullptr)
        m_dockManager->addDockWidget(ads::BottomDockWidgetArea, m_styleDock, attributes);
    else
        m_dockManager->addDockWidget(ads::RightDockWidgetArea, m_styleDock);
    m_room->keep(m_styleDock, content, true);
    // Qt sends drag events only to widgets that accept drops, so without this eventFilter would
    // see no fields coming.
    m_canvas->setAcceptDrops(true);

    // Each change of a control is one step of the document.
    const auto edit = [this](const QString &label, auto change) {
        Asset *asset = currentAsset();
        // refreshStyleControls sets the combos from the document, which fires the same signals as
        // the user's choice. The flag stops them here; otherwise merely opening a style would
        // write steps into the document.
        if (m_updatingControls || !asset || !m_document)
            return;
        // Lives to the end of the lambda, so the change below falls inside the step.
        Ops::OperationTransaction step(m_document, label);
        change(asset);
    };
    // The field list is refreshed after edit has returned, when the new type is already stored and
    // the step has ended.
    connect(m_styleCombos[0], &QComboBox::currentIndexChanged, this, [this, edit] {
        edit(tr("Tag Style: Applies To"),
             [this](Asset *a) { a->setTagAppliesTo(m_styleCombos[0]->currentData().toString()); });
        // The fields of the new type.
        if (!m_updatingControls && m_tagFields.setContext && currentAsset())
            m_tagFields.setContext(m_document, currentAsset());
    });
    connect(m_styleCombos[1], &QComboBox::currentIndexChanged, this, [this, edit] {
        edit(tr("Tag Style: Placement"), [this](Asset *a) {
            // The attribute has no typed setter; this one records the change.
            setAttributeRecorded(a->attributeByName(QStringLiteral("TagPlacement")), m_styleCombos[1]->currentData());
        });
    });
    connect(m_styleCombos[2], &QComboBox::currentIndexChanged, this, [this, edit] {
        edit(tr("Tag Style: Leader Shape"), [this](Asset *a) {
            // The spec is read, changed in one member and written back whole, so the other leader
            // settings keep their values. The leader end below works the same way.
            LeaderSpec spec = a->tagLeader().spec();
            spec.shape = m_styleCombos[2]->currentData().toInt();
            a->tagLeader().setSpec(spec);
        });
    });
    connect(m_styleCombos[3], &QComboBox::currentIndexChanged, this, [this, edit] {
        edit(tr("Tag Style: Leader End"), [this](Asset *a) {
            LeaderSpec spec = a->tagLeader().spec();
            spec.objectEnd = m_styleCombos[3]->currentData().toInt();
            a->tagLeader().setSpec(spec);
        });
    });
    // A preview setting of this process, not an edit of the document.
    connect(m_showTokens, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_updatingControls && currentAsset())
            DataTagPreviewState::instance()->setShowTokens(currentAsset()->id(), on);
    });
}

// Also runs when one style is opened right after another, so connections of the previous entry are
// dropped before new ones are made. The mode flag is set early because refreshPreviewFixture shows
// no object without it.
void AssetEditorWindow::enterStyleMode()
{
    buildStyleDock();
    m_styleMode = true;
    m_styleDock->toggleView(true);
    m_styleDock->raise();
    if (m_tagFields.setContext)
        m_tagFields.setContext(m_document, currentAsset());
    refreshStyleControls();
    pickSamplePreviewObject();
    updateStylePreview();
    disconnect(m_previewConnection);
    m_previewConnection = connect(DataTagPreviewState::instance(), &DataTagPreviewState::changed, this,
                                  [this](const UniqueId &id) {
                                      // The preview state is shared by the whole process and
                                      // reports every style, so changes to others are ignored.
                                      if (!currentAsset() || id != currentAsset()->id())
                                          return;
                                      updateStylePreview();
                                      refreshStyleChildRepresentations();
                                      refreshPreviewFixture();
                                  });
    // The stand-in follows the style's offset, placement and children.
    for (const QMetaObject::Connection &c : std::as_const(m_styleConnections))
        disconnect(c);
    // These connections outlast exitStyleMode, and the flag keeps them idle while another kind of
    // asset is edited.
    const auto follow = [this] {
        if (m_styleMode)
            refreshPreviewFixture();
    };
    m_styleConnections = {connect(m_document, &Document::transactionCommitted, this, follow),
                          connect(m_document, &Document::undone, this, follow),
                          connect(m_document, &Document::redone, this, follow)};
    refreshPreviewFixture();
}

// Also called for every ordinary asset opened, so it must work when no style was shown before and
// the dock does not exist.
void AssetEditorWindow::exitStyleMode()
{
    m_styleMode = false;
    clearPreviewFixture();
    disconnect(m_previewConnection);
    if (m_styleDock)
        m_styleDock->toggleView(false);
}

void AssetEditorWindow::refreshStyleControls()
{
    Asset *asset = currentAsset();
    if (!asset || !m_styleDock)
        return;
    // Keeps the setters below from being taken for the user's edits; cleared again once all
    // controls are set.
    m_updatingControls = true;
    const Attribute *placement = asset->attributeByName(QStringLiteral("TagPlacement"));
    const LeaderSpec spec = asset->tagLeader().spec();
    // In the order of the combos. A style without the placement attribute counts as 0, With
    // leader.
    const QVariant stored[] = {asset->tagAppliesTo(), placement ? placement->toVariant().toInt() : 0, spec.shape,
                               spec.objectEnd};
    for (int i = 0; i < 4; ++i) {
        // A stored value that no item carries shows the first item. The flag is set, so this does
        // not write that item into the document.
        int found = 0;
        for (int k = 0; k < m_styleCombos[i]->count(); ++k)
            if (m_styleCombos[i]->itemData(k) == stored[i]) {
                found = k;
                break;
            }
        m_styleCombos[i]->setCurrentIndex(found);
    }
    m_showTokens->setChecked(DataTagPreviewState::instance()->showTokens(asset->id()));
    m_updatingControls = false;
}

// Hands the tag fields the object whose values they preview. A null id clears it, and an object no
// longer in the document is passed as whatever objectById gives for it.
void AssetEditorWindow::updateStylePreview()
{
    Asset *asset = currentAsset();
    if (!m_tagFields.setPreviewObject || !asset || !m_document)
        return;
    const UniqueId id = DataTagPreviewState::instance()->previewObject(asset->id());
    m_tagFields.setPreviewObject(id.isNull() ? nullptr : m_document->objectById(id));
}

void AssetEditorWindow::pickSamplePreviewObject()
{
    Asset *asset = currentAsset();
    if (!asset || !m_document)
        return;
    DataTagPreviewState *state = DataTagPreviewState::instance();
    const UniqueId stored = state->previewObject(asset->id());
    // A choice made earlier is kept as long as its object is still in the document; only then is
    // no new sample looked for.
    if (!stored.isNull() && m_document->objectById(stored))
        return;
    if (const SceneObject *sample = TagStyleStandIn::sampleFor(m_document, asset))
        state->setPreviewObject(asset->id(), sample->id());
}

void AssetEditorWindow::refreshPreviewFixture()
{
    Asset *asset = currentAsset();
    const UniqueId previewId = asset ? DataTagPreviewState::instance()->previewObject(asset->id()) : UniqueId();
    const auto *object =
        m_document && !previewId.isNull() ? qobject_cast<const SceneObject *>(m_document->objectById(previewId)) : nullptr;
    m_standIn.show(&m_canvas->renderer, asset, m_styleMode ? object : nullptr);
    m_canvas->update();
}

QRectF AssetEditorWindow::previewFixtureRect() const
{
    return m_standIn.fixtureRect();
}

bool AssetEditorWindow::previewLeaderShown() const
{
    return m_standIn.leaderShown();
}

void AssetEditorWindow::clearPreviewFixture()
{
    m_standIn.clear();
}

// Showing tokens is a preview setting and no change of the document, so the text of the style's
// children has to be rebuilt by hand. Children without a view provider are skipped.
void AssetEditorWindow::refreshStyleChildRepresentations()
{
    Asset *asset = currentAsset();
    if (!m_styleMode || !asset)
        return;
    for (DocumentObject *child : asset->childObjects().linkedObjects())
        if (ViewProvider *provider = child ? m_canvas->viewProviderFor(child) : nullptr)
            provider->update2DRepresentation();
    m_canvas->update();
}

// Done on closing, so that a whole session of style edits updates the tags in one step. When no
// tag uses the style it returns early and no transaction is opened.
void AssetEditorWindow::propagateStyleToTags()
{
    Asset *asset = currentAsset();
    if (!m_styleMode || !asset || !m_document || DataTagStyle::tagsUsing(m_document, asset).isEmpty())
        return;
    Ops::OperationTransaction step(m_document, tr("Update Data Tags"));
    DataTagStyle::syncTags(m_document, asset);
}

// False leaves the drop to the canvas's normal handling, both for other formats and for a field
// that dropField turns down.
bool AssetEditorWindow::handleFieldDrop(QDropEvent *event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(kFieldMime))
        return false;
    if (!dropField(QString::fromUtf8(event->mimeData()->data(kFieldMime)), event->position()))
        return false;
    event->acceptProposedAction();
    return true;
}

// Adds the field to the text under the drop point, or makes a new text there when it hits nothing
// or something else. False means the document was not changed.
bool AssetEditorWindow::dropField(const QString &payload, const QPointF &canvasPos)
{
    if (!m_styleMode || !currentAsset() || !m_document || payload.isEmpty())
        return false;
    // The payload only names a field: braces inside it would end the token
    // early or open another.
    if (payload.contains(QLatin1Char('{')) || payload.contains(QLatin1Char('}')))
        return false;
    // The payload Name becomes {Name}.
    const QString token = QLatin1Char('{') + payload + QLatin1Char('}');
    // The drop point is in the canvas's pixels, while hit testing and the new text's location work
    // in world coordinates.
    const QPointF world = m_canvas->camera.screenToWorld(canvasPos);
    auto *text = qobject_cast<TextObject *>(m_document->objectById(m_canvas->hitTest(world)));
    if (text) {
        // At the end of the last paragraph, in the formatting found there.
        UnlinkedTextDocument rich;
        rich.setHtml(text->richText());
        QTextCursor end(&rich);
        end.movePosition(QTextCursor::End);
        end.insertText(token);
        // Opened only once the new text is ready, so the step covers nothing but the change to the
        // object.
        Ops::OperationTransaction step(m_document, tr("Insert Field"));
        text->setRichText(rich.toHtml());
        return true;
    }
    TextObject *made = nullptr;
    {
        // Ends at the closing brace, before the new text is adopted and selected below.
        Ops::OperationTransaction step(m_document, tr("Insert Field"));
        made = m_document->addObject<TextObject>(m_document->activeDesignLayer(), m_document->activeObjectType());
        made->setLocation({world.x(), world.y(), 0.0});
        // Escaped because the payload goes into HTML here: an ampersand or angle bracket in it
        // must stay text. The branch above inserts plain text and needs no escaping.
        made->setRichText(QStringLiteral("<p>") + token.toHtmlEscaped() + QStringLiteral("</p>"));
        made->setTextColor(ToolDefaults::instance()->strokeColor());
    }
    // Into the edited asset, as drawn objects go, within the same step.
    m_canvas->adoptIntoEditContainer({made}, true);
    // Selected last, once the text belongs to the asset, so the attributes panel and the bar turn
    // to it.
    m_canvas->setSelectedObjects({made});
    return true;
}

} // namespace VRO

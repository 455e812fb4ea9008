#pragma once

#include "canvas/CanvasInputActions.h"
#include "canvas/EditContextStack.h"
#include "platform/rhi/RhiWidget.h"
#include "render2d/CanvasCamera.h"
#include "render2d/OverlayItem.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/DocumentObject.h"
#include "scene/data/document/UniqueId.h"
#include "tools/InputMap.h"
#include "tools/SnapEngine.h"

#include <QColor>
#include <QElapsedTimer>
#include <QPainterPath>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLabel;
class QTimer;
class QWheelEvent;

namespace VRO {

class Actor;
class Asset;
class Document;
class DesignLayer;
class DocumentAssetStore;
class DocumentObject;
class GeneralSceneDescription;
class GradientSpec;
class Viewport3D;
class ViewportCapture3D;
class DataTagInstance;
class TagFieldEditPopup;
class TagFieldRouter;
class TextViewProvider;
class TextObject;
class PaperProperties;
class OverlayWidgetSet;
class PaperSpace;
class ProviderTable;
class SceneGroup;
class SceneObject;
class SceneObject2D;
class SelectionModel;
class SelectionSet;
class Tool;
class ViewProvider;
class Viewport;
class AttachmentRepair;
class BandSelection;
class CanvasDragGhost;
class CanvasCursor;
class CanvasGrid;
class CanvasGuides;
class CanvasPan;
class EditBanner;
class GradientHandles;
struct CanvasParts;
class PointAcquisition;
class InteractionTrace;
class QuickDuplicate;
class SnapMarker;
class TagHighlightCache;
class TileFlashes;
class ViewportRenderQueue;
class ViewportViewEdit;
struct ParkedCanvasView;
class ViewportCapture3D;
class ViewportSourceCanvas;
class ViewportViewProvider;
class CanvasTextEditor;
class ChromeHoverForwarder;
class SnapSettingsOverlay;
class TextViewProvider;
struct ViewportRenderRecord;
struct ChordSnap;
class InlineTextEditing;
class CanvasSnapping;

// The drafting canvas: shows one space of a document through the scene
// renderer, keeps one view provider per shown object, routes input to its
// own modes and the active tool, snaps, picks and selects.
class Canvas2DView : public QRhiWidget
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/rig/Actor.h")
    Q_MOC_INCLUDE("scene/data/paperwork/DataTagInstance.h")
    Q_MOC_INCLUDE("scene/data/drawing/TextObject.h")
    Q_MOC_INCLUDE("scene/data/paperwork/Viewport.h")
    Q_MOC_INCLUDE("render2d/providers/TextViewProvider.h")

    // First, so that the fields referring into it are bound after it.
    std::unique_ptr<CanvasParts> parts;
    friend class CanvasRouterPort;

public:
    struct InteractionProbe
    {
        qint64 snapNs = 0;
        qint64 overlayNs = 0;
        SnapEngine::SnapStats stats;
    };

    // Input action ids of the canvas's input map.
    using Action = CanvasInputActions::Action;
    using enum CanvasInputActions::Action;

    explicit Canvas2DView(QWidget *parent = nullptr);
    // The samples the canvas draws its picture with (on OpenGL in a kept
    // image of its own; the widget's target then has one).
    static int antialiasSamples();
    ~Canvas2DView() override;

    // Binding.
    virtual void setDocument(Document *document);
    void setContentContainer(GeneralSceneDescription *container);
    void setPaperProperties(PaperProperties *paper);
    void setPaperworkMode(bool on);
    void updatePaperBoundary();
    QRectF paperSceneRect() const;
    // The scene within `rect` as it prints: the sheet on pure white paper,
    // without the off-white fill and edge that set it apart on screen.
    QImage rasterizeForPrint(const QRectF &rect, const QSize &size, const QColor &background);
    void setAssetStore(DocumentAssetStore *store);
    // Tab parking (see TabParking): parkDocument lets go of the document as
    // setDocument(nullptr) does; resumeDocument arms the next setDocument.
    std::shared_ptr<ParkedCanvasView> parkDocument();
    void resumeDocument(std::shared_ptr<ParkedCanvasView> parked);
    static QList<UniqueId> parkedSelection(const ParkedCanvasView &parked);

    // Providers.
    virtual bool shouldSkipObject(const DocumentObject *object) const;
    ViewProvider *makeViewProviderForObject(DocumentObject *object);
    static bool compositeOwns2DRep(const SceneObject *object);
    void rebuildViewProviders();
    ViewProvider *viewProviderFor(DocumentObject *object) const;
    void adoptGroupChildren(const QList<SceneGroup *> &groups);
    void refreshCategoryVisibility();
    void scheduleContentChanged();
    void repaintViewport();

    // Tools and input.
    void setActiveTool(Tool *tool);
    void cancelActiveToolGesture();
    bool inSelectMode() const;
    InteractionTrace &interactionTrace();
    // The warning last told through toolWarningChanged.
    const QString &toolWarning() const;
    BandSelection &band();
    CanvasPan &pan();

    // Wheel, framing, hints.
    bool dispatchToolWheel(QWheelEvent *event);
    void frameWorldRect(const QRectF &world, double margin);
    // Frames content of any size, points included: it is grown to a least
    // extent first.
    void frameContentRect(const QRectF &content, double margin);
    void applyViewState(QPointF centre, double zoom, double rotation);
    QRectF visibleContentWorldRect() const;
    bool frameVisibleContent();
    // As frameVisibleContent, but a drawing too large to measure in one
    // turn is measured a slice a turn and framed once measured, unless the
    // view was moved or framed meanwhile. `done` hears whether it framed.
    void frameVisibleContentOverTurns(std::function<void(bool framed)> done = {});
    bool contentFramingWaiting() const;
    // For tests: each slice measures one object.
    void setDebugFramingSlices(bool on);
    bool frameSheet();
    bool frameSelection();
    bool cursorWorldPos(QPointF *world) const;
    void updateToolCursor();
    void appendCanvasHints(QList<InputHint> &hints, Qt::KeyboardModifiers modifiers) const;
    void refreshToolWarning();
    QList<QPointF> benchDenseProbePoints(int count) const;
    InteractionProbe benchProbeInteraction(const QPointF &world);
    // The canvas panel forwards its bench buttons here; they add nothing.
    void insertBenchmarkObjects(int count, const QString &kind);
    void clearBenchmarkObjects();

    // Picking.
    UniqueId hitTest(const QPointF &world, UniqueId *blocked = nullptr);
    bool isBandUnselectable(const UniqueId &id) const;
    DocumentObject *selectionTargetFor(DocumentObject *object) const;
    bool isSelectableHere(const DocumentObject *object) const;
    Viewport *selectedViewportAt(const QPointF &paper) const;
    Viewport *viewportAtPaperPoint(const QPointF &paper) const;
    DocumentObject *pickTaggableObjectAt(const QPointF &paper);
    SceneObject2D *fillTargetAt(const QPointF &world);
    Actor *pickRepresentativeActor(Asset *asset) const;
    static bool isUntaggableType(const QString &typeName);

    // Snapping.
    // `viewportAtWorld` is the sheet viewport under `world` when the caller
    // has looked it up already; otherwise resolveSnap looks it up.
    QPointF resolveSnap(const QPointF &world, bool commit, SnapEngine::SnapStats *stats = nullptr,
                        const QSet<UniqueId> *excluded = nullptr,
                        std::optional<Viewport *> viewportAtWorld = std::nullopt);
    QPointF resolveAxisSnap(const QPointF &world, bool commit);
    QPointF applyAxisLock2D(const QPointF &world, bool commit);
    void armAcquireDwell(const QPoint &widgetPos, const SnapEngine::SnapResult &result);
    void cancelAcquireDwell();
    void clearAcquiredPoints();
    void syncAcquireSourceConnections();
    void refreshSnapPreviewAfterSettingChange();
    void appendChordSnapChrome(QList<OverlayItem> &items, const ChordSnap &snap, double pixelSize,
                               const QColor &colour) const;

    // Selection.
    void setSelectedObjects(const QList<DocumentObject *> &objects);
    QList<DocumentObject *> selectedObjects() const;
    QRectF selectionWorldRect() const;
    QRectF selectionWorldBounds() const;
    // What frameSelection frames: the selection's model bounds, points and
    // flat lines included, and what its actors draw; construction lines only
    // when nothing else is selected; none without one.
    std::optional<QRectF> selectionFrameRect() const;
    // What framing counts of one object: its model bounds, or for an actor
    // what its record draws.
    QRectF framedBounds(const SceneObject *scene) const;
    void setSelectionModel(SelectionModel *model);
    void forceSelectFiltered(const UniqueId &id);
    void selectDetachedDataTags();
    void warnIfFilteredByObjectType(DocumentObject *object);
    void reportViewModeBlockedClick(const UniqueId &id);
    QTransform activePreviewTransform() const;
    void pushSelectionPreviewTransform();
    void rebuildVertexIndicators();

    // Overlays.
    void updateMoveReadout();
    void refreshOverlayWidgetPositions();
    void setOverlayWidgetHost(QWidget *host);
    void positionSnapOverlay();
    void setSnapOverlayHoverRedirect(std::function<bool(const QPoint &)> redirect);
    QList<OverlayItem> buildGridBatch();
    QList<OverlayItem> buildOverlay();
    void setTileDebugOverlay(bool on);

    // Set by the main window while a file opens.
    static std::function<void(int done, int total)> s_vpBuildProgress;

    Scene2DRenderer renderer;
    CanvasCamera camera;
    QColor backgroundColor;
    Document *document = nullptr;
    DocumentAssetStore *assetStore = nullptr;
    // Held by the provider table.
    QHash<UniqueId, ViewProvider *> &viewProviders;
    bool contentChangePending = false;
    bool viewInitialized = false;
    bool offscreenRenderHost = false;

    // Space and paper, held by the paper space.
    bool &paperworkMode;
    PaperProperties *&paperProperties;
    GeneralSceneDescription *&contentContainer;
    PaperSpace &paperSpace();

    // Overlay widgets, held by the overlay widget set.
    CanvasTextEditor *&textEditor;
    QWidget *&overlayHost;
    OverlayWidgetSet &overlayWidgets();

    // In-place text editing.
    InlineTextEditing &textEditing();

    // Providers, held by the provider table.
    bool &rebuildingProviders;
    ProviderTable &providerTable();

    // Pointer and key routing; the active tool is held by its link.
    Tool *&activeTool;
    // Held by the snapping.
    int &axisLock;
    CanvasCursor &cursorTrack();

    // Attachment repair through a sheet viewport under `paper`.
    bool repairAttachmentAt(const QPointF &paper);
    AttachmentRepair &attachmentRepair();

    // Snapping.
    SnapEngine &snapEngine;
    CanvasSnapping &snapping();

    // Selection, held by the selection set.
    QSet<UniqueId> &selection;
    SelectionSet &selectionSet();

    // Quick duplicate: a copy that follows the cursor until a click drops it.
    void startQuickDuplicate(SceneObject *source);
    void updateQuickDuplicate(const QPointF &world);
    void cancelQuickDuplicate();
    SceneObject *quickDuplicateSourceUnderCursor(QPointF *world);
    QuickDuplicate &quickDuplicate();

    // Container edit contexts (see ContainerEditor).
    using EditContext = VRO::EditContext;
    void pushEditContext(const EditContext &context);
    void popEditContext();
    void exitContainerEdit();
    void finishEditSession();
    void enterAssetEditMode(VRO::Asset *asset, Actor *actor);
    void enterAssetEdit(VRO::Asset *asset);
    void enterGroupEditMode(SceneGroup *group);
    void enterContainerFromDoubleClick(DocumentObject *container);
    void descendIntoContainer(DocumentObject *container);
    bool handleContainerDoubleClick(DocumentObject *hit);
    bool isEnterableContainer(const DocumentObject *object) const;
    DocumentObject *enterableContainerForHit(DocumentObject *hit);
    DocumentObject *enterableContainerAt(const QPointF &world);
    void unwindEditStackForRemoval(const UniqueId &id);
    void adoptIntoEditContainer(const QList<DocumentObject *> &objects, bool joinLastTransaction);
    VRO::Asset *assetBeingEdited() const;
    QString containerEditBreadcrumb() const;
    void updateEditBanner();
    void positionEditBanner();
    EditBanner &editBanner();
    bool outsideEditScope(const UniqueId &id) const;
    // Held by the edit context stack.
    QList<EditContext> &editStack;
    std::unique_ptr<QSet<UniqueId>> &editScopeIds;

    // Overlay assembly.
    void beginGuideCreate(Qt::Orientation orientation);
    void updateGuideCreate(const QPoint &globalPos);
    void finishGuideCreate(const QPoint &globalPos);
    void setGuidesVisible(bool visible);
    CanvasGuides &guides();
    CanvasGrid &grid();

    // Sheet viewport renders: this canvas renders the viewports of the sheet
    // canvases that use it as their source.
    void setViewportSourceCanvas(Canvas2DView *source);
    void setViewportSource3D(ViewportCapture3D *source);
    ViewportSourceCanvas *viewportSourceInterface();
    void registerViewportConsumer(ViewportViewProvider *provider);
    void unregisterViewportConsumer(ViewportViewProvider *provider);
    void storeViewportRender(const UniqueId &viewportId, const ViewportRenderRecord &record);
    void forgetViewportRender(const UniqueId &viewportId);
    void notifyViewportRenderOpportunity();
    void flushViewportRenders();
    int renderViewportsNow();
    void invalidateViewportRenders(bool clearStored);
    void notifyViewportSourceChanged(const UniqueId &id);
    void activateLoadedViewportRenders();
    QImage renderViewportImage(const QRectF &sourceRect, const QSize &size, const QColor &background);
    QImage renderPagePreview(int longestSide) const;
    QImage renderObjectThumbnail(DocumentObject *object, int side) const;
    // Held by the viewport sources.
    QPointer<Canvas2DView> &viewportSourceCanvas;
    ViewportCapture3D *&viewportSource3D;
    ViewportRenderQueue &viewportRenders();

    // Drag and drop: the ghost of what a drag would place.
    CanvasDragGhost &dragGhost();

    // Overlay sources: tile debug, key vertices, crop outline, previews and
    // gradient handles.
    bool gradientHandleGeometry(SceneObject2D **object, GradientSpec *spec, QPointF *start, QPointF *end) const;
    int gradientHandleHitTest(const QPointF &world) const;
    void gradientHandleDrag(int handle, const QPointF &world);
    void appendGradientHandleOverlay(QList<OverlayItem> &items);
    GradientHandles &gradientHandles();
    void setNumberingPreview(const QList<DocumentObject *> &objects);
    void appendNumberingPreviewOverlay(QList<OverlayItem> &items);
    void appendAlignDistributePreviewOverlay(QList<OverlayItem> &items);
    void appendDuplicateArrayPreviewOverlay(QList<OverlayItem> &items);
    TileFlashes &tileFlashes();
    const QList<UniqueId> &numberingPreviewIds() const;

    // Data-tag highlights of the data tag tool.
    void appendDataTagHighlights(QList<OverlayItem> &items);
    TagHighlightCache &tagHighlights();

    // Sheet viewport crop and camera editing.
    bool beginViewportCameraEdit(Viewport *viewport);
    void finishViewportCameraEdit(bool commit);
    bool beginViewportCropEdit(Viewport *viewport);
    void finishViewportCropEdit(bool commit);
    void cancelViewportViewEdit();
    void ensureViewportEditSelection();
    void updateViewportEditHint();
    ViewportViewEdit &viewportViewEdit();
    void positionViewportCameraEditor();
    void syncCameraViewport();

    // Data tag field editing and scripted text editing.
    bool maybeRouteTagFieldEdit(TextViewProvider *provider);
    DataTagInstance *ancestorDataTagInstance(DocumentObject *object) const;
    QRectF dataTagTargetBox(DocumentObject *target, Viewport *viewport) const;
    void beginScriptedTextEdit(DocumentObject *object);
    TagFieldRouter &tagFields();

    // Selection context menu.
    bool showSelectionContextMenu(const QPoint &globalPos, const UniqueId &filteredHitId);

public Q_SLOTS:
    void stackBringToFront();
    void stackBringForward();
    void stackSendBackward();
    void stackSendToBack();
    void groupSelection();
    void ungroupSelection();
    void releaseClipOnSelection();
    bool deleteSelection();
    void flattenSelectionToImage();

public Q_SLOTS:
    virtual void onObjectAdded(VRO::DocumentObject *object);
    void onBulkObjectsAdded(const QList<VRO::DocumentObject *> &objects);
    void onPreviewChanged();
    void onAcquireDwellTimeout();
    void onObjectAboutToBeRemoved(VRO::DocumentObject *object);
    void onObjectRemoved(const VRO::UniqueId &id);
    void onSelectionChanged();
    void onSharedSelectionChanged();
    void syncSharedSelectionNow();
    void onToolObjectInserted(VRO::DocumentObject *object);
    void onToolSelectionReplaced(const QList<VRO::DocumentObject *> &objects);
    void onBulkRenderSuppress(bool on);
    void onBulkRenderTransform(const QTransform &transform, const QList<VRO::UniqueId> &ids);
    void onPreviewLiftBegan(const QList<VRO::UniqueId> &ids);
    void onPreviewLiftEnded();
    void pushSelectionHighlight();
    void clipSelectionToTopShape();
    void openTagFieldEditPopup(VRO::DataTagInstance *tag, VRO::TextObject *text);
    void applyToolCursor();
    void publishInputHints();

Q_SIGNALS:
    void viewTransformChanged();
    void selectionPreviewChanged();
    void overlayChanged();
    void contentChanged();
    // The space shown changed: another container, or none.
    void contentContainerChanged();
    void viewportRenderLanded(VRO::DocumentObject *viewport);
    void framePainted(qint64 nanoseconds);
    void objectSelected(VRO::DocumentObject *object);
    void selectionChanged(QList<VRO::DocumentObject *> objects);
    void editDone();
    void selectToolRequested();
    void textEditingStarted(VRO::TextViewProvider *provider);
    void toolWarningChanged(const QString &warning);
    void newObjectFilteredByObjectType(const QString &warning);
    void selectionBlockedByViewMode(const QString &message);
    void toolErrorRaised(const QString &message);
    void dropFailed(const QString &message);
    void containerEditModeChanged();
    void editAssetRequested(VRO::Asset *asset);
    void libraryItemPlaceRequested(QString sourceId, QString itemId, QPointF world);
    void titleBlockLayoutDropRequested(QString sourceId, QString itemId);
    void numberingPreviewChanged();
    void tagFieldEditRequested(VRO::DataTagInstance *tag, VRO::TextObject *text);
    void titleBlockPartCreated(VRO::Asset *part, VRO::Actor *placedActor);
    void viewportSetupRequested(VRO::Viewport *viewport);
    void findInLibraryRequested(const QString &key);
    void replaceSymbolRequested(const QList<VRO::Actor *> &actors);
    void createViewportRequested(const QPainterPath &outline, const QList<VRO::DocumentObject *> &objects);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void initialize(QRhiCommandBuffer *cb) override;
    void render(QRhiCommandBuffer *cb) override;
    void releaseResources() override;

private:
    // The share of the view left around framed content.
    static constexpr double kFrameMargin = 0.02;
    // The selection a command acts on (see SelectionCommands).
    QList<DocumentObject *> commandSelection() const;
    void createOverlayWidgets();
    void attachSnapOverlayTool();
    void prepareNewProvider(ViewProvider *provider);
    void onObjectChangedReaction(const UniqueId &id);
    void installGroupWatcher(DocumentObject *object);
    static void installAssetWatcher(ViewProvider *provider);
    void runAssetWatch(const UniqueId &id);
    void onDocumentObjectChanged(DocumentObject *object);
    // Passes a change of an object of `shown` on to this canvas (all of a
    // document's objects reach it, through one connection); false for any
    // other object.
    bool dispatchObjectChange(DocumentObject *object, const Document *shown);
    void deleteProviders(QList<ViewProvider *> providers);
    void clearSharedModel();

    friend class CanvasParkPort;
    friend class CanvasEditPort;
};

} // namespace VRO

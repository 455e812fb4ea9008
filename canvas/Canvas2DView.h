#pragma once

#include "canvas/CanvasForward.h"
#include "canvas/EditContextStack.h"
#include "platform/rhi/RhiWidget.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/DocumentObject.h"
#include "tools/SnapEngine.h"
#include <QPointer>
#include <functional>
#include <optional>

namespace VRO {

// The drafting canvas: one space of a document drawn through view providers, its input routed to its modes and tools.
class Canvas2DView : public QRhiWidget
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/rig/Actor.h")
    Q_MOC_INCLUDE("scene/data/paperwork/DataTagInstance.h")
    Q_MOC_INCLUDE("scene/data/drawing/TextObject.h")
    Q_MOC_INCLUDE("scene/data/paperwork/Viewport.h")
    Q_MOC_INCLUDE("render2d/providers/TextViewProvider.h")
    std::unique_ptr<CanvasParts> parts; // First: the fields below refer into it.
    friend class CanvasRouterPort; // Passes events on to the widget's own handlers.

public:
    using InteractionProbe = VRO::InteractionProbe;
    using EditContext = VRO::EditContext;
    explicit Canvas2DView(QWidget *parent = nullptr);
    ~Canvas2DView() override;
    CanvasParts &owners(); // Its concerns, each an owner named in a heading below; callers reach one for the rest.
    // Binding and providers: PaperSpace, TabParking, ProviderTable.
    virtual void setDocument(Document *document);
    void setContentContainer(GeneralSceneDescription *container);
    void setPaperProperties(PaperProperties *paper);
    void setPaperworkMode(bool on);
    void updatePaperBoundary();
    QRectF paperSceneRect() const;
    void setAssetStore(DocumentAssetStore *store);
    virtual bool shouldSkipObject(const DocumentObject *object) const;
    ViewProvider *makeViewProviderForObject(DocumentObject *object);
    static bool compositeOwns2DRep(const SceneObject *object);
    void rebuildViewProviders();
    ViewProvider *viewProviderFor(DocumentObject *object) const;
    void adoptGroupChildren(const QList<SceneGroup *> &groups);
    void refreshCategoryVisibility();
    void scheduleContentChanged();
    void repaintViewport();
    // Tools and input: ActiveToolLink, CanvasPointerRouter, BandSelection, QuickDuplicate.
    void setActiveTool(Tool *tool);
    void cancelActiveToolGesture();
    bool inSelectMode() const;
    BandSelection &band();
    bool dispatchToolWheel(QWheelEvent *event);
    bool cursorWorldPos(QPointF *world) const;
    void updateToolCursor();
    void appendCanvasHints(QList<InputHint> &hints, Qt::KeyboardModifiers modifiers) const;
    void refreshToolWarning();
    void startQuickDuplicate(SceneObject *source);
    void updateQuickDuplicate(const QPointF &world);
    void cancelQuickDuplicate();
    SceneObject *quickDuplicateSourceUnderCursor(QPointF *world);
    // Framing (CanvasNavigator, ContentFraming) and bench hooks; the canvas panel's bench buttons add nothing.
    void frameWorldRect(const QRectF &world, double margin);
    void applyViewState(QPointF centre, double zoom, double rotation);
    // `lone`, when given, hears whether one object alone (with what it places) shows.
    QRectF visibleContentWorldRect(bool *lone = nullptr) const;
    bool frameVisibleContent();
    // `content` (what a drawing shows) with `margin`; where it is `lone` (a single symbol, say), in a model
    // grown to a size where it can be seen among its surroundings; false if not finite.
    bool frameShownContent(const QRectF &content, double margin, bool lone);
    bool frameSheet();
    bool frameSelection();
    QList<QPointF> benchDenseProbePoints(int count) const;
    InteractionProbe benchProbeInteraction(const QPointF &world);
    void insertBenchmarkObjects(int count, const QString &kind);
    void clearBenchmarkObjects();
    // Picking and snapping: CanvasPicker, CanvasSnapping, PointAcquisition.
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
    QPointF resolveSnap(const QPointF &world, bool commit, SnapEngine::SnapStats *stats = {},
                        const QSet<UniqueId> *excluded = {}, std::optional<Viewport *> viewport = {});
    QPointF resolveAxisSnap(const QPointF &world, bool commit);
    QPointF applyAxisLock2D(const QPointF &world, bool commit);
    void armAcquireDwell(const QPoint &widgetPos, const SnapEngine::SnapResult &result);
    void cancelAcquireDwell();
    void clearAcquiredPoints();
    void syncAcquireSourceConnections();
    void refreshSnapPreviewAfterSettingChange();
    void appendChordSnapChrome(QList<OverlayItem> &items, const ChordSnap &snap, double pixelSize,
                               const QColor &colour) const;
    // Selection and its context menu: SelectionSet, SharedSelectionLink, SelectionMenu.
    bool showSelectionContextMenu(const QPoint &globalPos, const UniqueId &filteredHitId);
    void setSelectedObjects(const QList<DocumentObject *> &objects);
    QList<DocumentObject *> selectedObjects() const;
    QRectF selectionWorldRect() const;
    QRectF selectionWorldBounds() const;
    void setSelectionModel(SelectionModel *model);
    void forceSelectFiltered(const UniqueId &id);
    void selectDetachedDataTags();
    void warnIfFilteredByObjectType(DocumentObject *object);
    void reportViewModeBlockedClick(const UniqueId &id);
    QTransform activePreviewTransform() const;
    void pushSelectionPreviewTransform();
    void rebuildVertexIndicators();
    // Overlays, guides, grid and the widgets over the canvas: OverlayWidgetSet, InlineTextEditing, TileFlashes,
    // CanvasGuides, CanvasGrid.
    void beginGuideCreate(Qt::Orientation orientation);
    void updateGuideCreate(const QPoint &globalPos);
    void finishGuideCreate(const QPoint &globalPos);
    void setGuidesVisible(bool visible);
    CanvasGuides &guides();
    CanvasGrid &grid();
    void updateMoveReadout();
    void refreshOverlayWidgetPositions();
    void setOverlayWidgetHost(QWidget *host);
    void positionSnapOverlay();
    void setSnapOverlayHoverRedirect(std::function<bool(const QPoint &)> redirect);
    QList<OverlayItem> buildGridBatch();
    QList<OverlayItem> buildOverlay();
    void setTileDebugOverlay(bool on);
    InlineTextEditing &textEditing();
    // The picture, the document shown, and the main window's hook for the progress of a file's opening.
    static std::function<void(int done, int total)> s_vpBuildProgress;
    Scene2DRenderer renderer;
    CanvasCamera camera;
    QColor backgroundColor;
    Document *document = nullptr;
    DocumentAssetStore *assetStore = nullptr;
    bool contentChangePending = false;
    bool viewInitialized = false;
    bool offscreenRenderHost = false;
    // A long redraw may be drawn a share a frame; a tool that measures what
    // each frame does turns it off.
    bool spreadsLongRedraws = true;
    // Held by their owners: ProviderTable, PaperSpace, OverlayWidgetSet, ActiveToolLink, CanvasSnapping, SelectionSet,
    // EditContextStack, ViewportSources.
    QHash<UniqueId, ViewProvider *> &viewProviders;
    bool &paperworkMode;
    PaperProperties *&paperProperties;
    GeneralSceneDescription *&contentContainer;
    CanvasTextEditor *&textEditor;
    QWidget *&overlayHost;
    bool &rebuildingProviders;
    Tool *&activeTool;
    int &axisLock;
    SnapEngine &snapEngine;
    QSet<UniqueId> &selection;
    QList<EditContext> &editStack;
    std::unique_ptr<QSet<UniqueId>> &editScopeIds;
    QPointer<Canvas2DView> &viewportSourceCanvas;
    ViewportCapture3D *&viewportSource3D;
    // Container edit contexts: ContainerEditor, EditBanner.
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
    // Sheet viewports: renders for the canvases that draw from this one, crop and camera edits: ViewportRenderQueue,
    // ViewportEditFlow.
    bool beginViewportCameraEdit(Viewport *viewport);
    void finishViewportCameraEdit(bool commit);
    bool beginViewportCropEdit(Viewport *viewport);
    void finishViewportCropEdit(bool commit);
    void cancelViewportViewEdit();
    void ensureViewportEditSelection();
    void updateViewportEditHint();
    void positionViewportCameraEditor();
    void syncCameraViewport();
    void setViewportSourceCanvas(Canvas2DView *source);
    void setViewportSource3D(ViewportCapture3D *source);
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
    // The source area drawn as an image of `size` pixels on `background`; null
    // when this canvas renders nothing offscreen, and (with a warning) for a
    // side past ViewportPrintPass::kMaxSide. An image wider or taller than
    // kCaptureTileSide is drawn a piece at a time, so that the canvas and its
    // frame buffers stay a piece's size (a 2048 piece's buffers, resolves and
    // kept image held some 400 MB while a sheet printed).
    QImage renderViewportImage(const QRectF &sourceRect, const QSize &size, const QColor &background);
    static constexpr int kCaptureTileSide = 1024;
    QImage renderPagePreview(int longestSide) const;
    QImage renderObjectThumbnail(DocumentObject *object, int side) const;
    ViewportRenderQueue &viewportRenders();
    // Previews and data tags: GradientHandles, NumberingPreview, the align and array previews, TagHighlightCache,
    // TagFieldRouter.
    bool gradientHandleGeometry(SceneObject2D **object, GradientSpec *spec, QPointF *start, QPointF *end) const;
    int gradientHandleHitTest(const QPointF &world) const;
    void gradientHandleDrag(int handle, const QPointF &world);
    void appendGradientHandleOverlay(QList<OverlayItem> &items);
    void setNumberingPreview(const QList<DocumentObject *> &objects);
    void appendNumberingPreviewOverlay(QList<OverlayItem> &items);
    void appendAlignDistributePreviewOverlay(QList<OverlayItem> &items);
    void appendDuplicateArrayPreviewOverlay(QList<OverlayItem> &items);
    const QList<UniqueId> &numberingPreviewIds() const;
    void appendDataTagHighlights(QList<OverlayItem> &items);
    bool maybeRouteTagFieldEdit(TextViewProvider *provider);
    DataTagInstance *ancestorDataTagInstance(DocumentObject *object) const;
    QRectF dataTagTargetBox(DocumentObject *target, Viewport *viewport) const;
    void beginScriptedTextEdit(DocumentObject *object);

    // Selection commands (SelectionCommands), then what the document, the tools and the selection tell the canvas.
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
    void contentContainerChanged(); // Another space is shown, or none.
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
};

} // namespace VRO

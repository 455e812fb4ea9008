/*
 * Builds and holds the objects the canvas delegates to, together with small ports through which
 * they call back. Each port defined here implements an interface that its user declares and keeps
 * a reference to the canvas. The canvas calls an owner, and the owner asks its port for whatever
 * it needs, so it depends on that interface and not on the canvas class. CanvasParts wires ports
 * to owners in its constructor and declares its members in the order they depend on one another.
 */
#pragma once

// The owners Canvas2DView is made of, one a concern. The canvas forwards
// what its callers are promised; for the rest they reach an owner here,
// through Canvas2DView::owners().

#include "canvas/ActiveToolLink.h"
#include "canvas/AttachmentRepair.h"
#include "canvas/BandSelection.h"
#include "canvas/CanvasCursor.h"
#include "canvas/CanvasDragGhost.h"
#include "canvas/CanvasDropTarget.h"
#include "canvas/CanvasGrid.h"
#include "canvas/CanvasGuides.h"
#include "canvas/CanvasInputActions.h"
#include "canvas/CanvasNavigator.h"
#include "canvas/CanvasPan.h"
#include "canvas/CanvasPicker.h"
#include "canvas/ContainerEditor.h"
#include "canvas/ContentFraming.h"
#include "canvas/EditBanner.h"
#include "canvas/EditContextStack.h"
#include "canvas/GradientHandles.h"
#include "canvas/InlineTextEditing.h"
#include "canvas/NumberingPreview.h"
#include "canvas/OverlayWidgetSet.h"
#include "canvas/PaperSpace.h"
#include "canvas/SelectionMenu.h"
#include "canvas/SelectionSet.h"
#include "canvas/InteractionTrace.h"
#include "canvas/PointAcquisition.h"
#include "canvas/ProviderTable.h"
#include "canvas/CanvasRoutingPorts.h"
#include "canvas/QuickDuplicate.h"
#include "canvas/SharedSelectionLink.h"
#include "canvas/SheetViewportIndex.h"
#include "canvas/SnapMarker.h"
#include "canvas/TabParking.h"
#include "canvas/TagFieldRouter.h"
#include "canvas/TagHighlightCache.h"
#include "canvas/TileFlashes.h"
#include "canvas/ViewportDetailSchedule.h"
#include "canvas/ViewportEditFlow.h"
#include "canvas/ViewportRenderQueue.h"
#include "canvas/ViewportSources.h"
#include "canvas/ViewportViewEdit.h"

namespace VRO {

class Canvas2DView;
// Named ahead of its definition because CanvasPickPort keeps a reference to it.
struct CanvasParts;

// The canvas as the context its deferred work runs in.
QObject *viewObject(Canvas2DView &view);
// Frames content of any size, points included: it is grown to `least` on a
// side first.
void frameContent(Canvas2DView &view, const QRectF &content, double margin,
                  double least = CanvasNavigator::kMinFrameExtent);
// The snap settings pill with its hover forwarder and the in-place text
// editor, made once with the canvas.
void createOverlayWidgets(Canvas2DView &view);
// The canvas as the source the viewports of other canvases draw from.
ViewportSourceCanvas *sourceFace(Canvas2DView &canvas);

// The picker's view of the canvas.
class CanvasPickPort final : public CanvasPicker::Port
{
public:
    // CanvasParts passes itself in here while it is still being built, so this constructor stores
    // both references and reads through neither.
    CanvasPickPort(const Canvas2DView &view, CanvasParts &parts) : view(view), parts(parts) {}
    Document *document() const override;
    // In pixels per scene unit. The picker divides its pixel tolerances by this and raises values
    // near zero to 1e-9 itself, so the raw zoom may be returned.
    double zoom() const override;
    UniqueId paperRecord() const override;
    // While this is not null, hitTest answers with this viewport or with nothing.
    UniqueId cropEditedViewport() const override;
    bool outsideEditScope(const UniqueId &id) const override;
    SceneGroup *editedGroup() const override;
    // Having a provider is enough for isSelectableHere to accept an object; the shown container is
    // asked only after this says no.
    bool hasProvider(const UniqueId &id) const override;
    // May be null: isSelectableHere then accepts just the objects that have a provider.
    GeneralSceneDescription *shownContainer() const override;
    bool paperwork() const override;
    // Handed out by reference and walked during a pick, so the set must not change until the pick
    // returns.
    const QSet<UniqueId> &selectedIds() const override;
    const QList<UniqueId> &sheetViewports() const override;

private:
    // Const, since answering a pick's questions must not change the canvas.
    const Canvas2DView &view;
    CanvasParts &parts;
};

// Tab parking's view of the canvas.
class CanvasParkPort final : public TabParking::Port
{
public:
    explicit CanvasParkPort(Canvas2DView &view) : view(view) {}
    TabParking::Shown shown() override;
    void endGestures() override;
    void unbind() override;
    void forwardChange(DocumentObject *object, const Document *shown) override;
    void taken() override;

private:
    // Not const, unlike the pick port's reference: parking ends gestures and unbinds the canvas
    // through this one.
    Canvas2DView &view;
};

// What the selection's context menu asks of the canvas.
class CanvasMenuHost final : public SelectionMenu::Host
{
public:
    explicit CanvasMenuHost(Canvas2DView &view) : view(view) {}
    Document *document() const override;
    void editViewportView(Viewport *viewport) override;
    void setUpViewport(Viewport *viewport) override;
    void repairAttachment(const UniqueId &id, int kind) override;
    void forceSelect(const UniqueId &id) override;
    void restack(SelectionMenu::Stacking stacking) override;
    void group() override;
    void ungroup() override;
    void select(const QList<DocumentObject *> &objects) override;
    void selectDetachedTags() override;
    void editAsset(Asset *asset) override;
    void titleBlockPartMade(Asset *part, Actor *placed) override;
    void findInLibrary(const QString &key) override;
    void replaceSymbols(const QList<Actor *> &actors) override;
    void createViewport(const QPainterPath &outline, const QList<DocumentObject *> &objects) override;
    void clipToTopShape() override;
    void releaseClip() override;

private:
    // Not owned: the canvas has to outlive this host.
    Canvas2DView &view;
};

// The container editor's view of the canvas.
class CanvasEditPort final : public ContainerEditor::Port
{
public:
    explicit CanvasEditPort(Canvas2DView &view) : view(view) {}
    Document *document() const override;
    DocumentAssetStore *assetStore() const override;
    bool paperwork() const override;
    // Returns the map by reference, so what the editor adds or removes changes the map itself and
    // not a copy.
    QHash<UniqueId, ViewProvider *> &providers() override;
    Scene2DRenderer &renderer() override;
    ViewProvider *makeProvider(DocumentObject *object) override;
    void deleteProviders(const QList<ViewProvider *> &providers) override;
    DocumentObject *selectionTargetFor(DocumentObject *object) const override;
    void clearSelection() override;
    void levelsChanged() override;
    void envelopeChanged() override;
    void repaint() override;
    void editAssetRequested(Asset *asset) override;
    QObject *receiver() override;

private:
    Canvas2DView &view;
};

// What a drop onto the canvas asks of it.
class CanvasDropHost final : public CanvasDropTarget::Host
{
public:
    explicit CanvasDropHost(Canvas2DView &view) : view(view) {}
    Document *document() const override;
    DocumentAssetStore *assetStore() const override;
    bool paperwork() const override;
    // The ghost calls take widget positions while fillTargetAt and placeLibraryItem take world
    // points; this leads from the one to the other.
    QPointF toWorld(const QPointF &widgetPos) const override;
    SceneObject2D *fillTargetAt(const QPointF &world) override;
    void showSymbolGhost(const QString &symbolId, const QPointF &widgetPos) override;
    void showSerializedGhost(const QByteArray &bytes, const QPointF &widgetPos) override;
    void clearGhost() override;
    void dropFailed(const QString &message) override;
    void placeLibraryItem(const QString &sourceId, const QString &itemId, const QPointF &world) override;
    void dropTitleBlockLayout(const QString &sourceId, const QString &itemId) override;
    void placed(SceneObject *object) override;

private:
    Canvas2DView &view;
};

// What in-place text editing asks of the canvas.
class CanvasTextEditPort final : public InlineTextEditing::Host
{
public:
    explicit CanvasTextEditPort(Canvas2DView &view) : view(view) {}
    InPlaceTextEditor *editor() const override;
    Document *document() const override;
    UniqueId hitTest(const QPointF &world) override;
    ViewProvider *provider(const UniqueId &id) const override;
    bool shown() const override;
    bool routedToTagFields(TextViewProvider *provider) override;
    void select(DocumentObject *object) override;
    void started(TextViewProvider *provider) override;

private:
    Canvas2DView &view;
};

// What the sheet viewport edits' flow asks of the canvas.
class CanvasViewportEditPort final : public ViewportEditFlow::Host
{
public:
    explicit CanvasViewportEditPort(Canvas2DView &view) : view(view) {}
    Document *document() const override;
    bool cameraEditing() const override;
    void beginCrop(Viewport *viewport) override;
    void beginCamera(Viewport *viewport) override;
    void finishCrop(bool commit) override;
    void finishCamera(bool commit) override;
    void refused(const QString &reason) override;
    void select(DocumentObject *object) override;
    void repaint() override;

private:
    Canvas2DView &view;
};

// Members are constructed in the order they are declared below, whatever the order of the
// initialiser list, and destroyed in reverse. A member whose constructor takes another member
// therefore has to stand after it; moving a line here can hand an owner a port that does not exist
// yet.
struct CanvasParts
{
    // First: the others may refer to it.
    ProviderTable providers;

    // Each port is built before the owner that receives it. The snap, pick and router ports also
    // get *this while later members do not exist yet, so their constructors may keep the reference
    // but must not read through it. The two callbacks are taken by value and moved into the
    // framing, and must not be used in this list after that.
    CanvasParts(Canvas2DView &view, Scene2DRenderer &renderer, CanvasCamera &camera,
                ContentFraming::ActorBounds actorBounds, ContentFraming::Frame frame)
        : snapPort(view, *this), snapping(snapPort), acquisition(snapping.acquisition()),
          snapMarker(snapping.marker()), framing(providers.providers(), camera, std::move(actorBounds), std::move(frame)),
          pickPort(view, *this), picker(renderer, pickPort), paper(renderer), menuHost(view), dropHost(view), drop(dropHost, viewObject(view)),
          parkPort(view), parking(parkPort), viewportSources(providers.providers()), navigator(camera), editPort(view),
          editor(editStack, editPort), guideSurface(view), routerPort(view, *this), router(routerPort),
          textEditPort(view), textEditing(textEditPort), viewportEditPort(view),
          viewportEditFlow(viewportViewEdit, viewportEditPort)
    {
    }

    QuickDuplicate quickDuplicate;
    SharedSelectionLink sharedSelection;
    AttachmentRepair attachmentRepair;
    BandSelection band;
    CanvasDragGhost dragGhost;
    CanvasGrid grid;
    CanvasGuides guides;
    CanvasPan pan;
    EditBanner editBanner;
    GradientHandles gradientHandles;
    TileFlashes tileFlashes;
    TagHighlightCache tagHighlights;
    TagFieldRouter tagFields;
    // Has to precede snapping, whose constructor takes it.
    CanvasSnapPort snapPort;
    // Holds the objects that the two references below are bound to, so it must be declared before
    // them and outlive their use.
    CanvasSnapping snapping;
    // Held by the snapping.
    PointAcquisition &acquisition;
    SnapMarker &snapMarker;
    InteractionTrace trace;
    SheetViewportIndex sheetViewports;
    ViewportRenderQueue viewportRenders;
    ViewportDetailSchedule viewportDetails;
    // Has to precede viewportEditFlow, whose constructor takes it along with the port.
    ViewportViewEdit viewportViewEdit;
    // Constructed from the map inside providers, which is why it relies on providers being the
    // first member. It gets the same camera as the navigator.
    ContentFraming framing;
    CanvasPickPort pickPort;
    // Keeps the renderer and pickPort by reference, so both have to stay alive as long as picks
    // are made.
    CanvasPicker picker;
    PaperSpace paper;
    SelectionSet selection;
    OverlayWidgetSet overlayWidgets;
    // Taken by the constructor of the editor below and so declared above it.
    EditContextStack editStack;
    CanvasCursor cursor;
    CanvasMenuHost menuHost;
    CanvasDropHost dropHost;
    CanvasDropTarget drop;
    CanvasParkPort parkPort;
    TabParking parking;
    // Constructed from the same provider map as the framing, and so bound to the same order.
    ViewportSources<Canvas2DView> viewportSources;
    CanvasNavigator navigator;
    CanvasEditPort editPort;
    ContainerEditor editor;
    CanvasInputActions inputs;
    ActiveToolLink toolLink;
    CanvasGuideSurface guideSurface;
    CanvasRouterPort routerPort;
    // Holds no band, pan, guides or gradient handles itself: it asks routerPort, which was given
    // these parts, for the owner it needs.
    CanvasPointerRouter router;
    CanvasTextEditPort textEditPort;
    InlineTextEditing textEditing;
    NumberingPreview numbering;
    CanvasViewportEditPort viewportEditPort;
    // Stands last because its constructor takes both viewportViewEdit and viewportEditPort.
    ViewportEditFlow viewportEditFlow;
};

} // namespace VRO

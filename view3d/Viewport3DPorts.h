/*
 * Declares one adapter through which the 3D view serves the host interfaces of its collaborators,
 * from picking and selection to reshaping and Booleans. Where several of these interfaces declare
 * the same function, a single override answers for them all, so changing it changes the answer for
 * each of them. The object holds nothing but a reference to the view; state lives in the view and
 * in the source behind it.
 */
#pragma once

#include "view3d/Boolean3D.h"
#include "view3d/CameraRig.h"
#include "view3d/DrawInPlane3D.h"
#include "view3d/DropPlacement.h"
#include "view3d/FaceTools3D.h"
#include "view3d/GizmoGesture3D.h"
#include "view3d/OriginTool.h"
#include "view3d/OverlayPreviews3D.h"
#include "view3d/PickService.h"
#include "view3d/Reshape3D.h"
#include "view3d/SelectionPresenter.h"
#include "view3d/Snap3DService.h"
#include "view3d/TextEdit3D.h"
#include "view3d/ToolHover3D.h"
#include "view3d/Viewport3DPortSet.h"

namespace VRO {

class Viewport3D;

// The 3D view as its collaborators see it: its source canvas, hooks,
// models and tool.
class Viewport3DPortSet::Hosts final : public PickSource,
                              public OriginHost,
                              public DropHost,
                              public SelectionHost,
                              public CameraHost,
                              public TextEditHost,
                              public OverlayHost,
                              public SnapSource,
                              public ReshapeHost,
                              public ToolHoverHost,
                              public DrawHost,
                              public GizmoHost,
                              public FaceToolsHost,
                              public BooleanHost
{
public:
    // Only binds the reference and calls nothing on the view, so the adapter can be made while the
    // view is still being constructed.
    explicit Hosts(Viewport3D &view) : m_view(view) {}

    Scene2DRenderer *renderer() const override;
    Document *document() const override;
    // Check the result before reading the id, which is written only when the source can hit test.
    bool planHit(const QPointF &world, UniqueId &id) const override;
    glm::dvec3 docFromBaked(const QVector3D &baked) const override;
    // Handed out by reference, so it should not be kept across calls that may refill the list.
    const std::vector<MeshPickBox> &meshPickBoxes() const override;
    bool isModelRow(const UniqueId &id) const override;
    const GlbMeshData *loadedModel(const QString &assetId) const override;
    bool editContextOpen() const override;
    // Null without a source port, so test the pointer before looking up an id.
    const QSet<UniqueId> *editScope() const override;
    bool bandUnselectable(const UniqueId &id) const override;
    DocumentObject *selectionTarget(DocumentObject *leaf) const override;

    Tool *activeTool() const override;
    // Asks for the select offer alone; sourceSelects() and selectsTargets() each ask for one offer
    // more.
    bool canSelect() const override;
    QList<DocumentObject *> selection() const override;
    void select(const QList<DocumentObject *> &objects) override;
    // For edits that can wait for the scheduled rebuild. Use reshaped() where the new shape and
    // its selection must be there on return.
    void documentEdited() override;

    DocumentAssetStore *assetStore() const override;
    double centrePixelSize() const override;
    QPointF bakeOrigin() const override;
    // The result may be null, as long as the scene has no root object or holds no geometry of that
    // name.
    SceneGeometry3D *sceneGeometry(const QString &name) const override;

    bool sourceSelects() const override;
    bool sourceShowsSelection() const override;
    void reportBlocked(const UniqueId &id) override;
    bool inSelectMode() const override;
    bool enterContainer(DocumentObject *leaf) override;
    void popEditContext() override;
    QString breadcrumb() const override;
    void editText(TextObject *text) override;
    bool selectAdds(int modifiers) const override;
    bool selectRemoves(int modifiers) const override;
    void selectionActed() override;
    bool shown() const override;

    QQuickItem *sceneRoot() const override;
    bool bakedSpaceKnown() const override;
    QVector3D bakedFromDoc(const glm::dvec3 &doc) const override;
    void restoreAwaitsBake() override;
    // Pairs with flyStopped(). Both leave the application's event filter alone while a drag holds
    // the events, so neither can take it from the drag.
    void flyStarted() override;
    void flyStopped() override;
    void showCentredReadout(const QString &text) override;

    QWidget *overView() override;
    // To be called after a text has changed, since the texture and the baked entry made from the
    // old wording are not compared with the new one here.
    void textRewritten(const UniqueId &id) override;

    const SnapEngine *snapEngine() const override;

    const QList<QPointer<DocumentObject>> &selectedObjects() const override;
    bool gizmoLive() const override;
    // Pairs with releaseEvents(): a gesture that takes the events has to give them back, also when
    // it is cancelled.
    void holdEvents() override;
    void releaseEvents() override;
    void touched(const UniqueId &id) override;
    void rebuildNow() override;
    void reshaped() override;
    // Pass false for a gesture that changed nothing, which spares the rebuild but still clears the
    // readout.
    void reshapeEnded(bool edited) override;

    double shownYawRad() const override;
    float sceneRadius() const override;
    void hideReadout() override;
    SceneGeometry3D *previewGeometry() const override;
    void setPreviewSegments(int segments) override;

    const QSet<UniqueId> &selectedIds() const override;
    qint64 lastRebuildMs() const override;
    void publishHints() override;
    void showSnapGuide(bool snapped) override;
    void showMoveAxisGuide() override;

    bool selectsTargets() const override;
    double cameraDistance() const override;

    // Gives the same answer as sourceShowsSelection(), the edits offer of the source; a change to
    // one should be weighed for the other.
    bool handsOutSelection() const override;
    std::vector<glm::dvec3> modelSoup(const QString &assetId, const QString &format, const QString &partKey,
                                      const glm::dvec3 &pivot, const glm::dmat4 &world) override;
    QPointF statusPos() const override;
    void structureEdited() override;

private:
    // Not owned, and never null by its type; the view must outlive the adapter.
    Viewport3D &m_view;
};

} // namespace VRO

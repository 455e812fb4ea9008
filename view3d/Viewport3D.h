/*
 * Presents the 3D document view as one QWidget and passes nearly all work to helper objects held
 * as members or reached through m_parts. The Qt Quick scene calls in through invokable methods and
 * slots carrying a pick result, a ray and plain integers for buttons and modifiers; it reads state
 * back through properties and re-reads them when their notify signals fire. Document, source
 * canvas and tool enter through m_link, gesture state is shared in m_gestures, and bakeOrigin ties
 * document coordinates to baked ones. Attach a document and source before expecting a bake, and
 * keep bakeOrigin in step with the geometry it was baked with.
 */
#pragma once
#include "view3d/Boolean3D.h"
#include "view3d/CameraRig.h"
#include "view3d/FaceTools3D.h"
#include "view3d/Gestures3D.h"
#include "view3d/HiddenLineArt.h"
#include "view3d/SceneHost.h"
#include "view3d/Snap3DService.h"
#include "view3d/SourceLink.h"
#include "view3d/SourceSelection3D.h"
#include "view3d/View3DForward.h"
#include "view3d/ViewLook.h"
#include "view3d/ViewStyle3D.h"
#include <QWidget>

namespace VRO {
// The 3D view of a document, baked into a Qt Quick 3D scene, and the editor of a sheet viewport's camera; each group
// forwards to its owner.
class Viewport3D : public QWidget
{
    Q_OBJECT
    Q_MOC_INCLUDE("scene/data/document/DocumentObject.h")
    Q_PROPERTY(int geomChunkCount READ geomChunkCount CONSTANT)
    Q_PROPERTY(int geomEdgeClassCount READ geomEdgeClassCount CONSTANT)
    Q_PROPERTY(QVector3D sceneCenter READ sceneCenter NOTIFY sceneMetricsChanged)
    Q_PROPERTY(float sceneRadius READ sceneRadius NOTIFY sceneMetricsChanged)
    Q_PROPERTY(bool hiddenLineMode READ hiddenLineMode NOTIFY renderModeChanged)
    Q_PROPERTY(bool captureMode READ captureMode WRITE setCaptureMode NOTIFY captureModeChanged)
    Q_PROPERTY(double edgeBias READ edgeBias NOTIFY edgeBiasChanged)
    Q_PROPERTY(double silhouetteEdgeThreshold READ silhouetteEdgeThreshold NOTIFY silhouetteChanged)
    Q_PROPERTY(double edgeWidthPx READ edgeWidthPx NOTIFY silhouetteChanged)
    Q_PROPERTY(bool cameraEditMode READ cameraEditMode WRITE setCameraEditMode NOTIFY cameraEditModeChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY backgroundColorChanged)
    Q_PROPERTY(bool effectsEnabled READ effectsEnabled NOTIFY effectsEnabledChanged)
    Q_PROPERTY(bool categoryFadeActive READ categoryFadeActive NOTIFY categoryFadeActiveChanged)
    Q_PROPERTY(QObject *rigBraceInstanceTable READ rigBraceInstanceTableObject CONSTANT)
    Q_PROPERTY(bool flyActive READ flyActive NOTIFY flyActiveChanged)
    Q_PROPERTY(QString readoutText READ readoutText NOTIFY readoutChanged)
    Q_PROPERTY(QPointF readoutPos READ readoutPos NOTIFY readoutChanged)
    Q_PROPERTY(bool readoutAnchored READ readoutAnchored NOTIFY readoutChanged)
    Q_PROPERTY(bool readoutEmphasis READ readoutEmphasis NOTIFY readoutChanged)
    Q_PROPERTY(QVariantList reshapeHandles READ reshapeHandles NOTIFY reshapeChanged)
    Q_PROPERTY(bool reshapeActive READ reshapeActive NOTIFY reshapeChanged)
    Q_PROPERTY(QString reshapeActiveHandle READ reshapeActiveHandle NOTIFY reshapeChanged)
    Q_PROPERTY(bool gizmoVisible READ gizmoVisible NOTIFY gizmoChanged)
    Q_PROPERTY(int gizmoMode READ gizmoModeInt NOTIFY gizmoChanged)
    Q_PROPERTY(QVector3D gizmoCenter READ gizmoCenter NOTIFY gizmoChanged)
    Q_PROPERTY(QQuaternion gizmoFrame READ gizmoFrame NOTIFY gizmoChanged)
    Q_PROPERTY(QString gizmoActiveHandle READ gizmoActiveHandle NOTIFY gizmoChanged)
    Q_PROPERTY(bool gizmoDuplicate READ gizmoDuplicate NOTIFY gizmoChanged)
    Q_PROPERTY(QVariantList textQuads READ textQuads NOTIFY textQuadsChanged)
    Q_PROPERTY(QAbstractItemModel *meshModels READ meshModels CONSTANT)
    Q_PROPERTY(QAbstractItemModel *selectedMeshModels READ selectedMeshModels CONSTANT)
    Q_PROPERTY(bool meshModelNodesWanted READ meshModelNodesWanted NOTIFY meshModelNodesWantedChanged)
    Q_PROPERTY(QVariantList assetInstanceGroups READ assetInstanceGroups NOTIFY assetInstanceGroupsChanged)
    Q_PROPERTY(QVariantList meshInstanceGroups READ meshInstanceGroups NOTIFY meshInstanceGroupsChanged)
    Q_PROPERTY(QObject *hlModelInstances READ hlModelInstancesObject CONSTANT)
    Q_PROPERTY(bool rigBracesTranslucent READ rigBracesTranslucent NOTIFY rigBracesTranslucentChanged)
    Q_PROPERTY(bool lightingEnabled READ lightingEnabled NOTIFY environmentChanged)
    Q_PROPERTY(bool sunEnabled READ sunEnabled NOTIFY environmentChanged)
    Q_PROPERTY(bool ambientEnabled READ ambientEnabled NOTIFY environmentChanged)
    Q_PROPERTY(bool aoEnabled READ aoEnabled NOTIFY environmentChanged)
    Q_PROPERTY(double aoStrength READ aoStrength NOTIFY environmentChanged)
    Q_PROPERTY(double sunAzimuth READ sunAzimuth NOTIFY environmentChanged)
    Q_PROPERTY(double sunAltitude READ sunAltitude NOTIFY environmentChanged)
    Q_PROPERTY(double sunIntensity READ sunIntensity NOTIFY environmentChanged)
    Q_PROPERTY(double ambientBrightness READ ambientBrightness NOTIFY environmentChanged)
    Q_PROPERTY(bool workingPlaneVisible READ workingPlaneVisible NOTIFY environmentChanged)
    Q_PROPERTY(double workingPlaneY READ workingPlaneY NOTIFY environmentChanged)
    Q_PROPERTY(int workingPlaneAxis READ workingPlaneAxisInt NOTIFY environmentChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionMaskChanged)
    Q_PROPERTY(bool containerEditActive READ containerEditActive NOTIFY containerEditChanged)
    Q_PROPERTY(QString containerEditBreadcrumb READ containerEditBreadcrumb NOTIFY containerEditChanged)
    Q_PROPERTY(bool faceToolActive READ faceToolActive NOTIFY gizmoChanged)
    Q_PROPERTY(bool contentHeld READ contentHeld NOTIFY contentHeldChanged)
    Q_PROPERTY(bool wholeSceneHeld READ wholeSceneHeld NOTIFY contentHeldChanged)
    Q_PROPERTY(bool exitTo2DOffered READ exitTo2DOffered NOTIFY exitTo2DOfferedChanged)

public:
    explicit Viewport3D(QWidget *parent = nullptr);
    // Must be defined where Viewport3DPortSet and View3DParts are complete types, because
    // destroying the unique_ptr members deletes through them. Defaulting it here would break any
    // file that includes this header with only forward declarations.
    ~Viewport3D() override;

    // The way back to 2D: SceneHost.
    bool exitTo2DOffered() const { return m_host.exitTo2DOffered(); }
    void setExitTo2DOffered(bool offered) { m_host.setExitTo2DOffered(offered); }
    // Only emits the signal; the exitTo2DOffered flag is not consulted, so a call made while the
    // offer is false still reaches the listeners. Code that wants the flag respected has to test
    // it before calling.
    Q_INVOKABLE void requestExitTo2D() { Q_EMIT exitTo2DRequested(); }
    Q_SIGNAL void exitTo2DOfferedChanged();

    // The document, the source canvas (SceneSourceAttachment) and the tool: SourceLink.
    void setDocument(Document *document);
    void setAssetStore(DocumentAssetStore *store);
    // Works for any view type that has a sceneSourceAttachment overload. The unqualified call
    // depends on the template argument, so the overload may be declared in the view's own
    // namespace and is found when the template is instantiated. The result then selects the
    // non-template overload below, so this does not recurse.
    template<typename View> void setSceneSource(View *source) { setSceneSource(sceneSourceAttachment(source)); }
    // A literal nullptr has no pointee type, so the template above cannot deduce View from it;
    // this overload lets callers detach with a plain nullptr, which becomes a default-constructed
    // attachment. A typed null pointer, such as a null variable of a view type, still picks the
    // template and is handed to sceneSourceAttachment.
    void setSceneSource(std::nullptr_t none) { setSceneSource(SceneSourceAttachment()); }
    void setSceneSource(SceneSourceAttachment source);
    const SourceLink &link() const { return m_link; }
    void setActiveTool(Tool *tool);
    Tool *activeTool() const { return m_link.tool(); }
    bool drawToolActive() const;
    // Worked out from the current tool on each call, with nothing cached. The matching property
    // notifies through gizmoChanged, so a tool change has to emit that signal or the scene keeps
    // routing input by the old answer.
    bool faceToolActive() const { return InputRouter3D::isFaceTool(m_link.tool()); }

    // Set Origin: OriginTool.
    Q_PROPERTY(bool originToolActive READ originToolActive NOTIFY originStateChanged)
    Q_PROPERTY(int originMode READ originModeInt NOTIFY originStateChanged)
    bool originToolActive() const;
    // An int, as the originMode property needs, so the scene compares plain numbers and hands the
    // same kind of number back to setOriginMode. Renumbering the modes therefore changes what the
    // scene sees, without any compile error.
    int originModeInt() const;
    Q_INVOKABLE void setOriginMode(int mode);
    Q_INVOKABLE void applyOriginPreset(int preset);
    SceneObject *currentOriginTarget() const;
    bool worldMeshBounds(SceneObject *object, glm::dvec3 &min, glm::dvec3 &max) const;
    Q_SIGNAL void originStateChanged();
    // The ray arrives as two QVector3D, which hold floats, while pickSelect and the gizmo calls
    // take the ray as separate doubles. Code shared between the two styles has to widen to
    // glm::dvec3 at this boundary.
    Q_INVOKABLE void originPick(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir,
                                double wpp, const QString &meshId);

    // Ghost previews, quick duplicate and the numbering route: OverlayPreviews3D.
    Q_SLOT void updateGhostPreviews();
    void startQuickDuplicate3D();
    Q_SLOT void rebuildNumberingPreview();

    // Picking: PickService. Selection from the scene: SelectionPresenter.
    Q_INVOKABLE void exitContainerEdit();
    // Reports through two channels: the object as the return value and, if the caller passes a
    // pointer, a distance through the last argument. The method is const and so can serve hover
    // queries as well as clicks. The ray is in glm::dvec3, whereas pos and meshId come as the
    // scene supplies them.
    DocumentObject *resolvePickedLeaf(bool hit, const QVector3D &pos, const glm::dvec3 &origin, const glm::dvec3 &dir,
                                      double wpp, const QString &meshId = QString(), double *distance = nullptr) const;
    DocumentObject *resolvePickedObject(bool hit, const QVector3D &pos, const glm::dvec3 &origin,
                                        const glm::dvec3 &dir, double wpp, const QString &meshId = QString()) const;
    bool groupOwnsRenderable3D(const SceneGroup *group, int depth) const;
    UniqueId blockedPickId() const;
    // Const applies to the pointer and not to what it points at, so even a const Viewport3D hands
    // out parts that can be changed. The pointer is dereferenced without a test, so m_parts must
    // be set before anything calls this, including helpers that are still being constructed. The
    // reference is good only as long as m_parts keeps the same object.
    View3DParts &parts() const { return *m_parts; }
    // The ray comes as six doubles because QVector3D stores floats. Near 100000 neighbouring
    // floats are 0.0078125 apart, so an origin sent as a QVector3D would snap to that step, while
    // a double keeps far finer detail. Modifiers come as an int because that is how QML passes
    // Qt's flags.
    Q_INVOKABLE void pickSelect(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx, double dy,
                                double dz, double wpp, int modifiers, const QString &meshId = QString());
    // QML arrays arrive as a QVariantList, so the compiler checks neither the number of rays nor
    // their element type. A change to how the scene packs the corners has to be matched in the
    // code that unpacks them.
    Q_INVOKABLE void marqueeSelect(const QVariantList &cornerRays, bool crossing, int modifiers);
    Q_INVOKABLE bool objectDoubleClick(bool hit, const QVector3D &pos, double ox, double oy, double oz, double dx,
                                       double dy, double dz, double wpp, const QString &meshId = QString());
    Q_INVOKABLE void popContainerLevel();
    bool hasSelection() const;
    bool containerEditActive() const;
    QString containerEditBreadcrumb() const;

    // Face picking, the face tools and their chrome: FaceTools3D.
    using FaceHit = FaceTools3D::FaceHit;
    // Here hit follows the ray, unlike the scene-facing pick calls such as facePick, where it
    // comes first. The bool reports the outcome and out carries the details, so callers should
    // look at the return value before they read out.
    bool resolveFaceHit(const QVector3D &pos, const QVector3D &normal, const glm::dvec3 &origin, const glm::dvec3 &dir,
                        bool hit, double wpp, FaceHit &out) const;
    Q_INVOKABLE void faceHover(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                               const QVector3D &dir, double wpp);
    void updateFaceHover(const FaceHit *hit);
    Q_INVOKABLE void facePress(const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                               const QVector3D &dir, double wpp, int modifiers, double screenX, double screenY);
    Q_INVOKABLE void faceDrag(const QVector3D &origin, const QVector3D &dir, double wpp, double screenX,
                              double screenY);
    Q_INVOKABLE void faceRelease();
    Q_INVOKABLE void faceCancel();
    Q_INVOKABLE void faceDoubleClick();
    // Const, so the scene can ask about a face without starting or moving a face gesture. The
    // QVariantMap turns into a JavaScript object in QML, which makes its key names part of the
    // contract with the scene: renaming one leaves the C++ compiling and the scene reading
    // undefined.
    Q_INVOKABLE QVariantMap facePick(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                                     const QVector3D &dir, double wpp) const;
    void bakeFaceGhost(SceneObject2D *object);
    void clearFaceChrome();

    // The scene's input: InputRouter3D, ViewInputMap3D.
    Q_INVOKABLE void publishInputHints();
    // The three arguments are ints because QML hands over enum and flag values as numbers. The
    // order is action, button, modifiers, and since all share one type a swapped pair compiles
    // silently. The navMatches calls below drop the action and start with the button.
    Q_INVOKABLE bool mouseMatches(int action, int button, int modifiers) const;
    Q_INVOKABLE bool navMatchesOrbit(int button, int modifiers) const;
    Q_INVOKABLE bool navMatchesPan(int button, int modifiers) const;
    Q_INVOKABLE bool navMatchesFly(int button, int modifiers) const;
    Q_INVOKABLE bool selectHasModifier(int modifiers) const;
    bool matchesCancel(const QKeyEvent *event) const;
    bool matchesCancel(const QMouseEvent *event) const;
    bool flyNavMatches(const QKeyEvent *event) const;
    Q_INVOKABLE void showContextMenu();

    // Render mode: HiddenLineArt.
    void setRenderMode3D(int mode) { m_hl.setRenderMode(mode); }
    // Reads from the same HiddenLineArt that setRenderMode3D writes to, so the viewport holds no
    // second copy of the mode that could drift. Scene bindings on it refresh on renderModeChanged.
    bool hiddenLineMode() const { return m_hl.hiddenLine(); }

    // Camera, fly mode: CameraRig. Captures: CaptureRenderer.
    bool cameraState(double &yaw, double &pitch, double &distance, glm::dvec3 &target, bool &orthographic) const;
    QRect selectionScreenRect() const;
    void setSelectedIds(const QSet<UniqueId> &ids) { m_selected.setIds(ids); }
    void cancelLiveGesture();
    void frameSceneNow();
    using HeadlessPose = CameraRig::HeadlessPose;
    QImage grabHeadless(const QSize &size, const HeadlessPose *pose);
    // Takes yaw before pitch, like cameraState and applyDocCamera, whereas
    // updateGridPlaneForCamera and setWorkPlaneForView take pitch first. For yaw 30 and pitch -20
    // the call here starts with 30, -20 and the grid calls get -20, 30. All are doubles, so a
    // mix-up compiles and merely shows a wrong view.
    void setOrbitCamera(double yaw, double pitch, double dist, const QVector3D &target);
    bool flyActive() const;

    // The Boolean tools: Boolean3D.
    using Boolean3DPlan = Boolean3D::Plan;
    // Returns the plan by value, and neither applyBoolean3D nor bakeBoolean3DPreview accepts one.
    // Editing the returned copy is therefore no way to steer what gets applied or previewed.
    Boolean3DPlan computeBoolean3DPlan();
    void applyBoolean3D();
    void bakeBoolean3DPreview();

    // Snapping over the source canvas's records: Snap3DService; acquired points: AcquiredPoints3D.
    using Seg3D = Snap3DService::Seg3D;
    void collectSnapGeometry3D(const UniqueId &id, const Renderable2D &record, std::vector<Seg3D> &segs,
                               std::vector<glm::dvec3> &centres) const;
    // The cursor, hover and anchor are pointers so a caller can leave out the ones it lacks, and
    // both positional glm::dvec3 references come before pixelSize. Being const, the query can run
    // on each mouse move without disturbing the gesture in progress.
    Snap3DResult snap3DQuery(const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDir, double pixelSize,
                             const glm::dvec3 *cursor, const QPointF *hover, const glm::dvec3 *anchor) const;
    void buildDragSnapCandidates(const glm::dvec3 &origin, const glm::dvec3 &dir,
                                 const std::unordered_set<UniqueId> *moving, const UniqueId &dragged);
    double snapDragDelta(double value, double pixelSize, bool *snapped);
    // Passes bakeOrigin afresh on each call, so the guides are placed against the origin in force
    // now. Caching the origin inside the guides would leave them shifted after a rebake that moves
    // it.
    void renderGestureSnapChrome(bool show) { m_gestures.guides.showSnap(show, bakeOrigin); }
    glm::dvec3 snapMoveDeltaToAxis(const glm::dvec3 &delta, const glm::dvec3 &rayOrigin, const glm::dvec3 &rayDir,
                                   double pixelSize);
    void renderMoveAxisSnapChrome();
    // A reference to the live list and not a copy. Rebuilding the candidates can reallocate the
    // vector, so do not keep iterators, element references or pointers across a call to
    // buildDragSnapCandidates.
    const std::vector<DragSnapCandidate> &dragSnapCandidates() const;
    void armAcquire3D(const QPoint &screenPos, const glm::dvec3 &point, double weight, const UniqueId &source);
    // Kept apart from clearAcquired3D: the two reach different operations on the same acquire
    // object, one for the point being armed and one for the points already acquired. Use the one
    // that matches what should be dropped.
    void disarmAcquire3D() { m_gestures.acquire.disarm(); }
    void clearAcquired3D() { m_gestures.acquire.clear(); }
    // The far end of the dwell: armAcquire3D starts waiting on a point, and this reports that the
    // wait has run out. A disarm in between is the way to call off a pending point.
    void onAcquire3DTimeout() { m_gestures.acquire.dwellElapsed(); }
    void updateDrawPreview();
    void buildFacePlaneSnapCache();
    // Gives its answer in several parts: the point as the return value, snapped and axisKind
    // through references that the caller must supply, and score through a pointer. The point is
    // two-dimensional, in the face plane's own coordinates, so it must not be mixed with document
    // x and y.
    QPointF snapOnFacePlane(const QPointF &p, double scale, bool &snapped, int &axisKind, double *score,
                            const QPointF *anchor) const;

    // Drawing tools in 3D: DrawInPlane3D.
    Q_PROPERTY(bool drawToolActive READ drawToolActive NOTIFY gizmoChanged)
    Q_INVOKABLE void drawPress(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                               const QVector3D &dir, int modifiers, double wpp, double sx, double sy);
    Q_INVOKABLE void drawMove(bool hit, const QVector3D &pos, const QVector3D &normal, const QVector3D &origin,
                              const QVector3D &dir, int buttons, int modifiers, double wpp, double sx, double sy);
    Q_INVOKABLE void drawRelease(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir,
                                 int modifiers, double wpp, double sx, double sy);
    Q_INVOKABLE void drawDoubleClick(const QVector3D &rayOrigin, const QVector3D &rayDir, int modifiers, double wpp,
                                     double screenX, double screenY);
    Q_INVOKABLE void drawHoverEnd();
    Q_INVOKABLE bool toolWheel(double angleDeltaY, double angleDeltaX, int modifiers);
    Q_INVOKABLE void refreshDrawChromeForCamera(const QVector3D &viewDirBaked, double viewScale);
    Q_SLOT void refreshSnapPreviewAfterSettingChange();
    void onToolObjectInserted3D(VRO::DocumentObject *object);
    // Returns a plane by value and is const, so asking which plane a hover would use does not move
    // the one being drawn on. That active plane is the drawPlane member at the end of the class.
    DrawPlane3D resolveDrawPlaneFor(bool hit, const QVector3D &scenePos, const QVector3D &sceneNormal) const;
    // The order differs from the invokable draw calls: hit, pos and normal come last here and
    // first in drawPress and drawMove. The event type is a parameter, so one path can carry
    // presses, moves and releases.
    void feedDrawEvent(QEvent::Type type, const QVector3D &origin, const QVector3D &dir, int buttons, int modifiers,
                       double wpp, double sx, double sy, bool hit, const QVector3D &pos, const QVector3D &normal);
    double cameraYawRad() const;
    // Hands out the member itself, so changes made through it take effect on the running gesture
    // at once. The reference must not be kept beyond the viewport's lifetime.
    Gestures3D &gestures() { return m_gestures; }

    // Reshape grips: Reshape3D.
    QVariantList reshapeHandles() const;
    bool reshapeActive() const;
    QString reshapeActiveHandle() const;
    SceneObject2D *reshapeTargetObject() const;
    SoftGoodsObject *reshapeSoftGoodsTarget() const;
    void updateReshapeHandles();
    void rebuildSelection();
    Q_INVOKABLE void reshapeHover(const QString &id);
    Q_INVOKABLE void reshapePress(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz,
                                  double sx, double sy);
    Q_INVOKABLE void reshapeDrag(double ox, double oy, double oz, double dx, double dy, double dz,
                                 double worldPerPixel, double sx, double sy);
    Q_INVOKABLE void reshapeRelease();
    Q_INVOKABLE void reshapeCancel();
    Q_INVOKABLE void reshapeInsert(const QString &id, double ox, double oy, double oz, double dx, double dy, double dz);
    // Not invokable, so the scene cannot call it by name; it is there for C++ callers such as key
    // handling. The bool lets such a caller tell whether a grip was removed and, if not, let the
    // key go on to its other meaning.
    bool reshapeRemoveHovered();
    bool driveRigPointDrag(const glm::dvec3 &origin, const glm::dvec3 &direction, bool commit);

    // In-place text editing: TextEdit3D.
    void beginTextEdit3D(TextObject *text);
    void endTextEdit3D(bool commit);
    Q_INVOKABLE void textDoubleClick(bool hit, const QVector3D &scenePosition);
    QTextEdit *textEditor() const;

    // The on-view readout: Readout3D.
    QString readoutText() const { return m_gestures.readout.text(); }
    QPointF readoutPos() const { return m_gestures.readout.pos(); }
    bool readoutAnchored() const { return m_gestures.readout.anchored(); }
    bool readoutEmphasis() const { return m_gestures.readout.emphasis(); }
    // The position is in widget coordinates, unlike the scene points and rays used around it.
    // Emphasis is not an argument and is set separately through setReadoutEmphasis. Text,
    // position, anchoring and emphasis share one notify signal, so the scene re-reads all four
    // whenever it fires.
    void showReadout(const QString &text, const QPointF &widgetPos) { m_gestures.readout.show(text, widgetPos); }
    void hideReadout() { m_gestures.readout.hide(); }
    void setReadoutEmphasis(bool on) { m_gestures.readout.setEmphasis(on); }

    // Gizmo and move drag: GizmoGesture3D, its drags holding all events via the router.
    bool gizmoVisible() const;
    int gizmoModeInt() const;
    QVector3D gizmoCenter() const;
    QQuaternion gizmoFrame() const;
    QString gizmoActiveHandle() const;
    bool gizmoDuplicate() const;
    int axisLock() const;
    void updateGizmo();
    void gizmoCommitNow();
    bool handleGizmoTypedKey(QKeyEvent *event);
    // Static, so it judges the key event alone and knows nothing of a running drag.
    // handleGizmoTypedKey is the member that can look at the gesture, and its bool says whether
    // the key was taken.
    static bool isGizmoTypedKey(const QKeyEvent *event);
    // Pairs with removeGizmoDragFilter. A path that ends a drag, by release or by cancel, has to
    // reach the removal, or events would go on being diverted to a drag that is over.
    void installGizmoDragFilter();
    void removeGizmoDragFilter();
    // Takes the typed Qt::KeyboardModifiers and glm vectors and reports success, where gizmoPress
    // takes loose doubles and an int and returns nothing. That lets a test start a drag without a
    // scene and check that it began.
    bool beginGizmoDragForTest(const QString &handleId, const glm::dvec3 &origin, const glm::dvec3 &direction,
                               Qt::KeyboardModifiers modifiers);
    Q_INVOKABLE void gizmoHover(const QString &handleId);
    Q_INVOKABLE void gizmoPress(const QString &handleId, double ox, double oy, double oz, double dx, double dy,
                                double dz, int modifiers, double sx, double sy);
    Q_INVOKABLE void gizmoDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double sx,
                               double sy);
    Q_INVOKABLE void gizmoRelease();
    Q_INVOKABLE void gizmoCancel();

    // Tool hover: ToolHover3D.
    Q_PROPERTY(bool toolHoverHighlightActive READ toolHoverHighlightActive NOTIFY gizmoChanged)
    Q_PROPERTY(bool transformToolActive READ transformToolActive NOTIFY gizmoChanged)
    bool toolHoverHighlightActive() const;
    Q_INVOKABLE void toolHoverProbe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                    const QVector3D &rayDir, double wpp);
    void bakeToolHoverHighlight();
    void clearToolHoverHighlight();
    bool transformToolActive() const;
    // Returns whether the press was taken as a move, so the scene can fall back to another meaning
    // for the same click. Of the press calls here this one also needs viewDir, the direction the
    // camera looks in, besides the pick ray.
    Q_INVOKABLE bool movePress(bool hit, const QVector3D &pos, const QVector3D &origin, const QVector3D &dir,
                               double wpp, const QVector3D &viewDir, int modifiers, const QString &meshId, double sx,
                               double sy);
    Q_INVOKABLE void moveDrag(double ox, double oy, double oz, double dx, double dy, double dz, double wpp, double sx,
                              double sy);

    // The orbit pivot: OrbitPivot.
    Q_INVOKABLE QVariant orbitPivotFallback(const QVector3D &origin, const QVector3D &dir) const;
    Q_INVOKABLE QVariant orbitPivotUnderCursor(bool hit, const QVector3D &pos, const QVector3D &origin,
                                               const QVector3D &dir, double wpp) const;
    // The version for the scene, with a float vector in baked space in and out. The glm::dvec3
    // overload under a different name below serves C++ callers, so convert with docFromBakedPoint
    // and bakedFromDoc when crossing between the two.
    Q_INVOKABLE QVector3D clampOrbitPivot(const QVector3D &bakedPivot) const;
    glm::dvec3 clampOrbitPivotToNearestObject(const glm::dvec3 &pivot) const;

    // Drops: DropPlacement.
    Q_INVOKABLE void dragPlacePreview(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                      const QVector3D &rayDir, const QString &symbolId);
    Q_INVOKABLE void dragPlaceCommit(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                     const QVector3D &rayDir, const QString &symbolId);
    Q_INVOKABLE void dragPlaceLibraryItem(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                          const QVector3D &rayDir, const QString &payload);
    Q_INVOKABLE void dragPlaceEnd();
    glm::dvec3 resolveDropDoc(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                              const QVector3D &rayDir) const;
    void updateDragGhost();
    void buildFixtureGhostMesh(const QString &symbolId);

    // The camera edit: CameraRig. Baked space is y up, about bakeOrigin (the document x and y of the baked scene's
    // origin).
    void setCameraEditMode(bool on);
    bool cameraEditMode() const;
    void applyDocCamera(double yaw, double pitch, double distance, const glm::dvec3 &target, bool orthographic);
    // The scene describes its camera target in baked space, while applyDocCamera takes a document
    // one. Passing a baked target on without this step would be off by bakeOrigin and by the
    // change of axes.
    glm::dvec3 bakedCameraTargetToDoc(const QVector3D &baked) const;
    // Measuring from bakeOrigin keeps the numbers small enough for the floats of a QVector3D. With
    // bakeOrigin.x at 100000, a document x of 100003.25 lies 3.25 from the origin, which a float
    // holds exactly, while near 100000 itself a float can only move in steps of 0.0078125.
    QVector3D bakedFromDoc(double x, double y, double z) const;
    QVector3D bakedFromDoc(const glm::dvec3 &p) const;
    // Gives the scene a single, unambiguous name for the conversion, since the bakedFromDoc
    // overloads are not invokable.
    Q_INVOKABLE QVector3D bakedScenePoint(double x, double y, double z) const { return bakedFromDoc(x, y, z); }
    glm::dvec3 docFromBakedPoint(const QVector3D &b) const;
    glm::dvec3 docFromBakedPoint(double x, double y, double z) const;
    // A direction is the difference of two points, so bakeOrigin cancels out and only the change
    // of axes remains; that is why this can be static while docFromBakedPoint cannot. Using the
    // point version on a direction would add the origin to it and bend the ray.
    static glm::dvec3 docFromBakedDir(const QVector3D &d);
    static glm::dvec3 docFromBakedDir(double dx, double dy, double dz);
    Document *document() const { return m_link.document(); }
    double yaw() const;
    double pitch() const;
    double distance() const;
    bool orthographic() const;
    // Public and without a notify signal, so nobody learns of a change to it. Geometry already
    // baked stays relative to the old value, so setting this without a rebake makes every
    // conversion between document and baked points disagree with what is on screen by the distance
    // moved. It starts at 0, 0.
    QPointF bakeOrigin;

    // Capture: CaptureRenderer.
    void setCaptureMode(bool on);
    bool captureMode() const;
    bool isHiddenForCapture(const SceneObject *object) const;

    // What the scene reads and calls besides the bake: ViewStyle3D, ViewLook, SceneHost.
    void setEffectsEnabled(bool on) { m_style.setEffectsEnabled(on); }
    bool effectsEnabled() const { return m_style.effectsEnabled(); }
    QColor backgroundColor() const { return m_style.background(); }
    bool categoryFadeActive() const { return m_style.categoryFadeActive(); }
    QObject *rigBraceInstanceTableObject() const;
    // The scene changes the lighting through these setters because the matching properties have no
    // WRITE function. There is no setter here for sunIntensity or lightingEnabled, which the scene
    // can only read.
    Q_INVOKABLE void setSunEnabled(bool on) { m_look.setSunEnabled(on); }
    Q_INVOKABLE void setAmbientEnabled(bool on) { m_look.setAmbientEnabled(on); }
    Q_INVOKABLE void setAoEnabled(bool on) { m_look.setAoEnabled(on); }
    Q_INVOKABLE void setSunAngles(double azimuthDeg, double altitudeDeg)
    {
        // Both angles go over in one call, in degrees and with azimuth first, so dragging the sun
        // along both axes never leaves a new azimuth paired with the old altitude.
        m_look.setSunAngles(azimuthDeg, altitudeDeg);
    }
    Q_INVOKABLE void setAmbientBrightness(double brightness) { m_look.setAmbientBrightness(brightness); }
    Q_INVOKABLE void setAoStrength(double strength) { m_look.setAoStrength(strength); }
    Q_INVOKABLE int dragThresholdPx() const;
    // Packs two global pixel coordinates into a QPoint and returns what the host reports as a
    // QPointF. A drag that measures movement from the last cursor position should continue from
    // that returned point, or the jump itself would count as movement.
    Q_INVOKABLE QPointF warpCursorTo(int globalX, int globalY) { return m_host.warpCursorTo(QPoint(globalX, globalY)); }
    Q_INVOKABLE void setCursorHidden(bool hidden) { m_host.setCursorHidden(hidden); }
    Q_INVOKABLE bool middleButtonPhysicallyDown() const;
    void bindSceneGeometry();

    // Rebuild and baking: RebuildScheduler, BakePipeline, TextQuadDrain.
    int geomChunkCount() const { return SceneBindings::kChunks; }
    int geomEdgeClassCount() const { return SceneBindings::kEdgeQuadClasses; }
    // Shares sceneMetricsChanged with sceneRadius. Set both before emitting, or a handler could
    // pair the new centre with the old radius and frame the scene wrongly.
    QVector3D sceneCenter() const;
    float sceneRadius() const;
    QVariantList textQuads() const;
    bool rebuildPending() const;
    bool debugRecordHasBakedGeometry(const UniqueId &id) const;
    bool contentHeld() const;
    // A new window's first frame draws nothing of the scene (FirstFrameHold).
    bool wholeSceneHeld() const;
    void setDebugFirstFrameHoldBudget(qint64 bytes);
    // The budget is in milliseconds, while setDebugFirstFrameHoldBudget counts bytes; both are
    // qint64, so the compiler will not catch a mix-up. The work can be spread over several calls,
    // with the bool telling the caller how the pass went.
    bool buildPendingTextRecords(qint64 budgetMs);
    bool modelHeavyForWarmBake() const;
    // Static, so the switch is not tied to one viewport: turning it on affects the others in the
    // process as well. A test that sets it should put it back.
    static void setSynchronousModelConversion(bool on);
    QQuickView *quickWindow() const { return m_host.view(); }
    // Runs then once no frame is being drawn: hiding the view then does not
    // wait for the render thread.
    void whenFrameIdle(std::function<void()> then) { m_host.whenFrameIdle(std::move(then)); }
    // Compiles the scene on Qt's loader thread before the view is first
    // shown; `ready` runs on this thread once it is (SceneHost).
    void compileSceneAhead(std::function<void()> ready) { m_host.compileShownAhead(std::move(ready)); }
    void beginOrbitHandoff(const QPointF &viewPos);
    void forwardHoverFromGlobal(const QPoint &globalPos);
    SceneObject *sceneObjectForRecord(const UniqueId &id, const Renderable2D &record) const;
    // The result goes into entry and not into the scene, so baking a record and showing it are
    // separate steps. The record is const and is left as the source canvas made it.
    void bakeRecord3D(const UniqueId &id, const Renderable2D &record, Viewport3DBakeEntry &entry);
    void bakeSceneMesh3D(const SceneObject3D *mesh, const QColor &fill, const QColor &edge, double px, double opacity,
                         Viewport3DBakeEntry &entry, double creaseDeg);
    void bakeHiddenLineMesh(const std::vector<glm::dvec3> &soup, double creaseDeg, const QColor &fill,
                            const QColor &edge, double px, double opacity, Viewport3DBakeEntry &entry, bool outward,
                            double secondDeg, const Viewport3DHlEdgeSource *reuse, bool noSmooth) const;
    // Shared ownership lets several placements of one asset hold the same art, which lives until
    // the last of them lets go. Treat it as common property: an edit made through one holder shows
    // up in all the others.
    std::shared_ptr<Viewport3DHlAssetArt> buildHlAssetArt(const std::vector<glm::dvec3> &soup,
                                                          const MeshLineArt::Options &options) const;
    // Writes into an accumulator owned by the caller, so the edges of several sources can be
    // gathered before anything is uploaded. The origin is optional and defaults to null.
    void emitHiddenLineEdgeQuads(const Viewport3DHlEdgeSource &source, v3d_detail::EdgeQuadAccum &out,
                                 const QPointF *origin = nullptr) const;

    // The render mode's hidden-line art: HiddenLineArt.
    const HiddenLineArt &hiddenLineArt() const { return m_hl; }
    double contourThresholdDeg() const { return m_hl.contourThresholdDeg(); }
    // Shares silhouetteChanged with edgeWidthPx, while edgeBias has a signal of its own. The
    // contour threshold, crease fade and endpoint fade are not properties, so scene bindings
    // cannot follow them directly.
    double silhouetteEdgeThreshold() const { return m_hl.silhouetteEdgeThreshold(); }
    double edgeWidthPx() const { return m_hl.edgeWidthPx(); }
    void setSilhouetteEdgeThreshold(double threshold) { m_hl.setSilhouetteEdgeThreshold(threshold); }
    void setEdgeWidthPx(double width) { m_hl.setEdgeWidthPx(width); }
    void setContourThresholdDeg(double deg) { m_hl.setContourThresholdDeg(deg); }
    void setCreaseFadeStartDeg(double deg) { m_hl.setCreaseFadeStartDeg(deg); }
    void setEndpointFade(double fade) { m_hl.setEndpointFade(fade); }
    void setEdgeBiasOverride(double sceneUnits) { m_hl.setEdgeBiasOverride(sceneUnits); }
    double edgeBias() const { return m_hl.edgeBias(); }
    void invalidateHiddenLineBake();

    // Instancing and converted models: ModelScene, ModelAssets.
    bool instancingEnabled() const;
    int minPlacements() const;
    int maxGroups() const;
    const QSet<UniqueId> &suppressedActorIds() const;
    void rebuildAssetInstanceGroups();
    QVariantList assetInstanceGroups() const;
    void rebuildRigBraceInstances();
    // Fetches the typed pointer from the host's bindings on each call. Its QObject counterpart
    // feeds a CONSTANT property, so the table object must stay the same for the viewport's life;
    // refill it and do not replace it.
    AssetInstanceTable *rigBraceInstanceTable() const { return m_host.bindings().rigBraces; }
    bool rigBracesTranslucent() const;
    using MeshPickBox = ::VRO::MeshPickBox;
    using ProcPickAabb = ::VRO::ProcPickAabb;
    // The property is CONSTANT because the model object stays put while its rows change. Views
    // follow the rows through the model's own signals, so handing out a new model later would go
    // unnoticed by QML.
    QAbstractItemModel *meshModels() const;
    QAbstractItemModel *selectedMeshModels() const;
    QObject *hlModelInstancesObject() const;
    void rebuildMeshModels();
    bool boundsRebuildPending() const;
    Q_INVOKABLE bool measuresModelBounds(const QString &objectId) const;
    bool meshModelNodesWanted() const;
    // Returned by const reference, like the other pick caches here, to avoid a copy per pick. Do
    // not hold on to an element while the models are rebuilt.
    const std::vector<MeshPickBox> &meshPickBoxes() const;
    const std::vector<std::array<float, 6>> &modelBakedBoxes() const;
    const QSet<UniqueId> &meshModelObjectIds() const;
    const QHash<UniqueId, ProcPickAabb> &procPickCache() const;
    QVariantList meshInstanceGroups() const;
    QString ensureBalsamModel(const QString &assetId, const QString &format);
    QString balsamOutDir(const QString &assetId) const;
    ModelAabb modelBoundsFor(const QString &assetId, const QString &format);
    // The mesh is shared and const: a caller may keep it after the cache lets go of it, but cannot
    // change it for the others that hold it.
    std::shared_ptr<const GlbMeshData> glbMeshFor(const QString &assetId);
    // The scene's answer for a model whose size it measures once loaded; measuresModelBounds is
    // how it asks whether a report is wanted. The corners are in the model's local space, so the
    // placement still has to be applied before they are compared with document or baked boxes.
    Q_INVOKABLE void reportModelBounds(const QString &objectId, const QVector3D &localMin, const QVector3D &localMax);
    static QQuaternion bakedRotationQuat(const glm::dvec3 &rotation);

    // The grid, the working plane and the lighting rig: ViewLook.
    void setGridEnabled(bool on) { m_look.setGridEnabled(on); }
    void rebuildGrid() { m_look.rebuildGrid(); }
    Q_INVOKABLE void updateGridForCamera(double sceneTargetX, double sceneTargetY, double sceneTargetZ, double dist,
                                         double wpp);
    Q_INVOKABLE void updateGridPlaneForCamera(double pitchDeg, double yawDeg)
    {
        // Pitch goes first here, matching the parameter order above. The scene calls this as the
        // camera turns, while setWorkPlaneForView is a separate request that acts on the working
        // plane.
        m_look.updatePlaneForCamera(pitchDeg, yawDeg);
    }
    Q_INVOKABLE void setWorkPlaneForView(double pitchDeg, double yawDeg)
    {
        m_look.setWorkPlaneForView(pitchDeg, yawDeg);
    }
    int workingPlaneAxisInt() const { return m_look.workingPlaneAxis(); }
    bool lightingEnabled() const { return m_look.lightingEnabled(); }
    bool sunEnabled() const { return m_look.sunEnabled(); }
    bool ambientEnabled() const { return m_look.ambientEnabled(); }
    bool aoEnabled() const { return m_look.aoEnabled(); }
    double aoStrength() const { return m_look.aoStrength(); }
    double sunAzimuth() const { return m_look.sunAzimuth(); }
    double sunAltitude() const { return m_look.sunAltitude(); }
    double sunIntensity() const { return m_look.sunIntensity(); }
    double ambientBrightness() const { return m_look.ambientBrightness(); }
    bool workingPlaneVisible() const { return m_look.workingPlaneVisible(); }
    double workingPlaneY() const { return m_look.workingPlaneY(); }
    const ViewLook &look() const { return m_look; }

public Q_SLOTS:
    // Rebuilds: RebuildScheduler.
    void scheduleRebuild();
    void scheduleStructuralRebuild();
    void rebuildNow();
    void forceRebuildNow();

    // The camera the scene reports, fly mode: CameraRig.
    Q_INVOKABLE void reportCameraEditState(double yaw, double pitch, double dist, QVector3D target, bool ortho);
    Q_INVOKABLE void reportCamera(double yaw, double pitch, double dist, QVector3D target);
    Q_INVOKABLE void cancelPendingCameraRestore();
    Q_INVOKABLE void requestCameraEditDone();
    Q_INVOKABLE void requestCameraEditEscape();
    Q_INVOKABLE void setFlyActive(bool on, double dist);
    Q_INVOKABLE void adjustFlySpeed(double steps);
    void flyTick();

    // What the source canvas tells: SourceLink.
    void onSourceSelectionChanged(const QList<VRO::DocumentObject *> &objects);

Q_SIGNALS:
    void exitTo2DRequested();
    void cameraEdited(double yaw, double pitch, double distance, QVector3D target, bool orthographic);
    void cameraEditDoneRequested();
    void cameraEditEscapeRequested();
    void cameraEditModeChanged();
    void libraryItemPlaceRequested(QString source, QString item, QPointF point);
    void dropFailed(const QString &message);
    void sceneMetricsChanged();
    void textQuadsChanged();
    void renderModeChanged();
    void captureModeChanged();
    void edgeBiasChanged();
    void silhouetteChanged();
    void rebuilt();
    void contentHeldChanged();
    void wholeFrameDrawn();
    // One signal serves the lights, ambient occlusion and the working plane, so changing any one
    // of them makes the scene re-evaluate all of these bindings. Emit it once after a group of
    // changes instead of once for each value.
    void environmentChanged();
    void flyActiveChanged();
    void readoutChanged();
    void assetInstanceGroupsChanged();
    void reshapeChanged();
    void rigBracesTranslucentChanged();
    void meshInstanceGroupsChanged();
    void meshModelNodesWantedChanged();
    // Besides the gizmo's own state this notifies faceToolActive, drawToolActive,
    // toolHoverHighlightActive and transformToolActive. It must therefore also be emitted when the
    // tool changes, even if no gizmo is showing.
    void gizmoChanged();
    void selectionMaskChanged();
    void containerEditChanged();
    void backgroundColorChanged();
    void effectsEnabledChanged();
    void categoryFadeActiveChanged();

protected:
    // Returning true stops the event from reaching the watched object, so an event that is not
    // wanted here has to end in false or in the base class.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Takes ownership of the port, while the canvas is a plain pointer that is not owned here.
    void attachSource(std::unique_ptr<SceneSourcePort> port, Canvas2DView *canvas);
    void connectSourceLink();
    // Callers should go by the returned bool before they touch scene objects, since a scene may
    // not be there to use.
    bool ensureScene();
    void applyPendingCameraRestore();
    void reloadScene();

    SourceLink m_link;
    // Gives the port set access to the private members, so renaming or reordering those below can
    // affect it too.
    friend struct Viewport3DPortSet;
    // Declared before m_parts, so in ordinary member destruction the parts go first and the ports
    // are still alive while they do. Keep this order if the parts use the ports.
    std::unique_ptr<Viewport3DPortSet> m_ports;
    std::unique_ptr<View3DParts> m_parts;
    Gestures3D m_gestures;
    SourceSelection3D m_selected;
    HiddenLineArt m_hl;
    // Receives this while the viewport is still being constructed. The QWidget base and the
    // members above exist by then, but m_style, m_look and drawPlane do not, so the SceneHost
    // constructor must not reach for them.
    SceneHost m_host{this};
    // Shared with the scene window's render thread, which may outlast this.
    std::shared_ptr<FirstFrameHold> m_firstFrameHold;
    // The lambda asks for the palette each time it is called, so it returns the window colour of
    // that moment and not the one at construction. It captures this, so no copy of it may outlive
    // the viewport.
    ViewStyle3D m_style{[this] { return palette().color(QPalette::Window); }};
    ViewLook m_look;

public:
    // An alias and not a second plane: writing to drawPlane.x-style fields here or through
    // gestures().drawPlane changes the same object. It has to stay declared after m_gestures,
    // because members are initialised in declaration order and the reference binds to a part of
    // that member.
    DrawPlane3D &drawPlane = m_gestures.drawPlane;
};
} // namespace VRO

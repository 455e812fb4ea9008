/*
 * Shows a 2D scene as a Qt Quick item and passes input on to a target object. Setters and input
 * handlers change the camera or raise a dirty flag and request a frame; updatePaintNode then
 * rebuilds, extends or patches the record geometry, reconciles texture and text nodes, and sets
 * the camera matrix on the root. Record geometry shares eight nodes, four base and four append,
 * while textures and live text have nodes of their own, keyed by record id. Their depths come from
 * the ranks of the last rebuild, so reconciling has to follow the geometry step. Textures are
 * tracked and deleted apart from the nodes that sample them.
 */
#include "canvas/quick/QuickCanvasItem.h"

#include "canvas/Canvas2DView.h"
#include "canvas/quick/QuickCanvasGeometry.h"
#include "canvas/quick/QuickMaterials.h"
#include "render2d/PathTessellator.h"
#include "render2d/Scene2DRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QPainter>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGClipNode>
#include <QSGGeometryNode>
#include <QSGTexture>
#include <QSGTransformNode>
#include <QTextDocument>
#include <QTimer>
#include <QtQml/qqml.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace VRO {

namespace {

// Each pan or wheel step restarts this delay, so content is refreshed once the view has been still
// for 120 ms, not during the movement.
constexpr int kSettleDelayMs = 120;
constexpr double kFrameMargin = 0.08;
constexpr double kWheelZoomBase = 1.2;
// Live text is rasterised at screen resolution, within this texture size.
constexpr int kMaxTextTexturePx = 4096;

// Quad corners in strip order: top-left, top-right, bottom-left, bottom-right.
QSGGeometry *texturedQuad(const QPointF corners[4])
{
    auto *g = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 4);
    g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::TexturedPoint2D *v = g->vertexDataAsTexturedPoint2D();
    const float tex[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i)
        v[i].set(float(corners[i].x()), float(corners[i].y()), tex[i][0], tex[i][1]);
    return g;
}

// A path that is just its own bounding rectangle needs no clip.
bool needsClip(const QPainterPath &path, const QRectF &b)
{
    if (path.isEmpty() || !(b.width() > 0.0) || !(b.height() > 0.0) || path.elementCount() <= 3)
        return false;
    // A closed rectangle has about five elements, one move and four lines; more than six are taken
    // as another shape without a closer look.
    if (path.elementCount() > 6)
        return true;
    // The tolerance grows with the size: 0.02 for a 200 by 100 box, and never below 0.001.
    const double tol = std::max(std::max(b.width(), b.height()) * 1e-4, 0.001);
    const double x0 = b.x(), x1 = b.x() + b.width(), y0 = b.y(), y1 = b.y() + b.height();
    QPointF previous;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.type == QPainterPath::CurveToElement || e.type == QPainterPath::CurveToDataElement)
            return true;
        // A corner must lie on the left or right edge, and by the next test also on the top or
        // bottom one.
        if (std::abs(e.x - x0) > tol && std::abs(e.x - x1) > tol)
            return true;
        if (std::abs(e.y - y0) > tol && std::abs(e.y - y1) > tol)
            return true;
        // Corner points alone do not make a rectangle: a diagonal between
        // two of them (a triangle on three corners) still needs the clip.
        if (e.type == QPainterPath::LineToElement && std::abs(e.x - previous.x()) > tol
            && std::abs(e.y - previous.y()) > tol)
            return true;
        previous = QPointF(e.x, e.y);
    }
    return false;
}

// Builds the clip from the same world coordinates as the textured quad, so both follow the root
// matrix. Returns null when the path yields no triangles, and the caller then adds the quad
// unclipped.
QSGClipNode *clipNodeFor(const Renderable2D &r)
{
    const SolidFillMesh mesh = PathTessellator::tessellateFillSolid(r.worldPath);
    if (mesh.indices.isEmpty())
        return nullptr;
    auto *g = new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), int(mesh.vertices.size() / 2),
                              int(mesh.indices.size()), QSGGeometry::UnsignedIntType);
    g->setDrawingMode(QSGGeometry::DrawTriangles);
    QSGGeometry::Point2D *v = g->vertexDataAsPoint2D();
    for (qsizetype i = 0; i + 1 < mesh.vertices.size(); i += 2)
        v[i / 2].set(mesh.vertices[i], mesh.vertices[i + 1]);
    std::copy(mesh.indices.cbegin(), mesh.indices.cend(), g->indexDataAsUInt());
    auto *clip = new QSGClipNode;
    clip->setGeometry(g);
    clip->setFlag(QSGNode::OwnsGeometry);
    // Makes the scene graph clip to the triangles; a rectangular clip would cut only along the
    // bounds.
    clip->setIsRectangular(false);
    clip->setClipRect(r.worldBounds);
    return clip;
}

// The live text of a record in text editing, painted at the on-screen scale
// so that it can be drawn with a depth-writing material like every record.
QImage rasterizeText(const Renderable2D &r, double pixelsPerDocUnit, QPointF corners[4])
{
    QTextDocument *doc = r.textDocument;
    const QSizeF docSize = doc->size();
    // The negated comparisons also reject NaN. The null image tells reconcileTextNodes to skip the
    // record.
    if (!(docSize.width() > 0.0) || !(docSize.height() > 0.0) || !(pixelsPerDocUnit > 0.0)
        || !std::isfinite(pixelsPerDocUnit))
        return {};
    double s = pixelsPerDocUnit;
    const double longest = std::max(docSize.width(), docSize.height()) * s;
    // Lowers the scale so that the longer side fits: a 1000 by 200 document at 8 px per unit would
    // need 8000 px, so s drops to 4.096 and the image to about 4096 by 820.
    if (longest > kMaxTextTexturePx)
        s *= kMaxTextTexturePx / longest;
    const QSize px(std::max(1, int(std::ceil(docSize.width() * s))), std::max(1, int(std::ceil(docSize.height() * s))));
    QImage image(px, QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.scale(s, s);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text, r.textColor);
        doc->documentLayout()->draw(&painter, ctx);
    }
    // The image size was rounded up to whole pixels, so the quad is sized from the pixels rather
    // than from docSize. Using docSize would squeeze the text slightly.
    const double w = px.width() / s;
    const double h = px.height() / s;
    corners[0] = r.textTransform.map(QPointF(0, 0));
    corners[1] = r.textTransform.map(QPointF(w, 0));
    corners[2] = r.textTransform.map(QPointF(0, h));
    corners[3] = r.textTransform.map(QPointF(w, h));
    return image;
}

// The node must carry a QuickTextureMaterial, as the cast is unchecked. An unchanged depth leaves
// the node clean.
void setNodeDepth(QSGGeometryNode *node, float depth)
{
    auto *m = static_cast<QuickTextureMaterial *>(node->material());
    if (m && m->depth != depth) {
        m->depth = depth;
        node->markDirty(QSGNode::DirtyMaterial);
    }
}

} // namespace

QuickCanvasItem::QuickCanvasItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick never calls updatePaintNode.
    setFlag(ItemHasContents, true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    settleTimer = new QTimer(this);
    settleTimer->setSingleShot(true);
    // After the view settles, a content pass rebuilds the CPU geometry for the current zoom and
    // lets reconcileTextNodes repaint text whose scale has changed.
    connect(settleTimer, &QTimer::timeout, this, [this] {
        contentDirty = true;
        update();
    });
    connect(this, &QuickCanvasItem::viewChanged, this, &QuickCanvasItem::rebuildChrome);
    connect(this, &QuickCanvasItem::viewChanged, this, &QuickCanvasItem::rebuildGrid);
}

QuickCanvasItem::~QuickCanvasItem()
{
    releaseTextures();
}

void QuickCanvasItem::releaseResources()
{
    releaseTextures();
}

// Empties the maps before deletion is scheduled, so no later cleanup can delete the same textures
// again.
void QuickCanvasItem::releaseTextures()
{
    QList<QSGTexture *> owned = textures.values();
    owned += textTextures.values();
    textures.clear();
    textTextures.clear();
    if (owned.isEmpty())
        return;
    // Textures belong to the render thread; the nodes that sample them are
    // gone or replaced before the next frame.
    if (QQuickWindow *win = window()) {
        // The job captures the pointer list by value because it runs later on the render thread,
        // possibly after this item is gone.
        win->scheduleRenderJob(QRunnable::create([owned] { qDeleteAll(owned); }),
                               QQuickWindow::BeforeSynchronizingStage);
    } else {
        qDeleteAll(owned);
    }
}

// Can be called repeatedly and from several threads; the type is registered once.
void QuickCanvasItem::registerQmlType()
{
    static std::once_flag once;
    std::call_once(once, [] { qmlRegisterType<QuickCanvasItem>("VRO.Canvas", 1, 0, "SceneCanvas"); });
}

void QuickCanvasItem::setRenderer(Scene2DRenderer *sceneRenderer)
{
    if (sceneRenderer == renderer)
        return;
    // The pointer is borrowed: the item never deletes the renderer. A different one invalidates
    // the baked records, hence the full scene rebuild.
    renderer = sceneRenderer;
    sceneDirty = true;
    update();
}

// Raises no dirty flag, so by itself a camera change costs a new root matrix and not new geometry.
void QuickCanvasItem::setCamera(const CanvasCamera &newCamera)
{
    camera = newCamera;
    Q_EMIT viewChanged();
    update();
}

void QuickCanvasItem::markSceneDirty()
{
    sceneDirty = true;
    update();
}

void QuickCanvasItem::markContentDirty()
{
    contentDirty = true;
    update();
}

void QuickCanvasItem::requestFrame()
{
    update();
}

bool QuickCanvasItem::sgLayerEnabled() const
{
    // An unset or non-numeric variable reads as 0, which leaves the layer on.
    return qEnvironmentVariableIntValue("VRO_QUICK_NO_LAYER") == 0;
}

int QuickCanvasItem::sgLayerSamples() const
{
    const int samples = qEnvironmentVariableIntValue("VRO_QUICK_LAYER_SAMPLES");
    // Unset, non-numeric, zero and negative values fall back to 4 samples.
    return samples > 0 ? samples : 4;
}

// The calls apply to a point from last to first: move the camera center to the origin, scale,
// rotate, move to the middle of the viewport. With center (10, 0), zoom 2, no rotation and a 200
// by 100 viewport, (15, 0) becomes (10, 0) and then (110, 50).
QMatrix4x4 QuickCanvasItem::worldToItemMatrix() const
{
    QMatrix4x4 m;
    m.translate(float(camera.viewportSize.width() * 0.5), float(camera.viewportSize.height() * 0.5));
    if (camera.rotation != 0.0)
        m.rotate(float(qRadiansToDegrees(camera.rotation)), 0.0f, 0.0f, 1.0f);
    m.scale(float(camera.zoom), float(camera.zoom));
    m.translate(float(-camera.center.x()), float(-camera.center.y()));
    return m;
}

QMatrix4x4 QuickCanvasItem::selectionMatrix() const
{
    const QMatrix4x4 world = worldToItemMatrix();
    // The preview transform is on the right, so it acts in world coordinates before the camera
    // does.
    if (Canvas2DView *view = viewTarget())
        return world * QMatrix4x4(view->activePreviewTransform());
    return world;
}

Canvas2DView *QuickCanvasItem::viewTarget() const
{
    // Null when no target is set or the target is another kind of object, so callers have to
    // check.
    return qobject_cast<Canvas2DView *>(targetObject);
}

void QuickCanvasItem::frameContent()
{
    // Returning early leaves framed false, so frameContentIfNeeded and the next size change try
    // again once there is a size and something to frame.
    if (!renderer || !(width() > 0.0) || !(height() > 0.0))
        return;
    const QRectF bounds = renderer->framedContentBounds();
    if (!(bounds.width() > 0.0) || !(bounds.height() > 0.0))
        return;
    camera.viewportSize = QSizeF(width(), height());
    camera.frameWorldRect(bounds, kFrameMargin);
    framed = true;
    Q_EMIT viewChanged();
    update();
}

void QuickCanvasItem::frameContentIfNeeded()
{
    if (!framed)
        frameContent();
}

bool QuickCanvasItem::forwardToTarget(QEvent *event)
{
    if (!targetObject)
        return false;
    // Preset to accepted because sendEvent does not do it; a target that does not want the event
    // has to ignore it, and the result reports that.
    event->setAccepted(true);
    QCoreApplication::sendEvent(targetObject, event);
    return event->isAccepted();
}

void QuickCanvasItem::publishTargetInputHints()
{
    if (Canvas2DView *view = viewTarget())
        view->publishInputHints();
}

void QuickCanvasItem::forwardAndRebuildChrome(QEvent *event)
{
    // With no target the event is ignored, so Qt Quick can offer it to another item.
    if (targetObject)
        forwardToTarget(event);
    else
        event->ignore();
    rebuildChrome();
}

void QuickCanvasItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A pure move leaves the camera alone, since the viewport depends only on the size.
    if (qFuzzyCompare(newGeometry.width(), oldGeometry.width())
        && qFuzzyCompare(newGeometry.height(), oldGeometry.height()))
        return;
    camera.viewportSize = newGeometry.size();
    Q_EMIT viewChanged();
    // Only a view that has not been framed yet is fitted here; later resizes keep the current
    // center and zoom.
    if (!framed)
        frameContent();
    update();
}

void QuickCanvasItem::keyPressEvent(QKeyEvent *event)
{
    forwardAndRebuildChrome(event);
}

void QuickCanvasItem::keyReleaseEvent(QKeyEvent *event)
{
    forwardAndRebuildChrome(event);
}

void QuickCanvasItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    forwardAndRebuildChrome(event);
}

void QuickCanvasItem::mousePressEvent(QMouseEvent *event)
{
    // The middle button is kept for panning and is not passed to the target.
    if (event->button() == Qt::MiddleButton) {
        panning = true;
        lastPanPos = event->position();
        publishTargetInputHints();
        event->accept();
        return;
    }
    // Takes keyboard focus so that the key handlers above receive the keys that follow.
    forceActiveFocus();
    forwardAndRebuildChrome(event);
}

void QuickCanvasItem::mouseMoveEvent(QMouseEvent *event)
{
    // While panning, moves stay in this item, so a tool in the target sees no drag.
    if (panning) {
        const QPointF delta = event->position() - lastPanPos;
        lastPanPos = event->position();
        camera.panByPixels(delta);
        // start() restarts a running timer, which puts the content refresh off until the moves
        // stop.
        settleTimer->start(kSettleDelayMs);
        Q_EMIT viewChanged();
        update();
        event->accept();
        return;
    }
    forwardAndRebuildChrome(event);
}

void QuickCanvasItem::mouseReleaseEvent(QMouseEvent *event)
{
    // The target got no press for a middle-button pan, so the release that ends it is not
    // forwarded either.
    if (panning) {
        panning = false;
        publishTargetInputHints();
        event->accept();
        return;
    }
    if (targetObject)
        forwardToTarget(event);
    else
        event->ignore();
    // The target gets its events through sendEvent rather than from the window system, so the
    // context menu event is made here, after the release has been handled.
    if (event->button() == Qt::RightButton && targetObject) {
        const QPointF pos = event->position();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, pos.toPoint(), mapToGlobal(pos).toPoint(),
                               event->modifiers());
        QCoreApplication::sendEvent(targetObject, &menu);
    }
    rebuildChrome();
}

void QuickCanvasItem::wheelEvent(QWheelEvent *event)
{
    // The active tool is asked first, and a wheel step it uses does not zoom.
    if (Canvas2DView *view = viewTarget(); view && view->dispatchToolWheel(event)) {
        rebuildChrome();
        publishTargetInputHints();
        event->accept();
        return;
    }
    // One notch of a common wheel is 120 units. A delta of 240 gives 2 steps and a factor of 1.2 *
    // 1.2 = 1.44, a delta of -120 gives 1 / 1.2. A purely horizontal scroll has no steps and is
    // left to others.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0.0) {
        event->ignore();
        return;
    }
    camera.viewportSize = QSizeF(width(), height());
    camera.zoomAt(event->position(), std::pow(kWheelZoomBase, steps));
    settleTimer->start(kSettleDelayMs);
    Q_EMIT viewChanged();
    update();
    publishTargetInputHints();
    event->accept();
}

// Qt Quick reports button-free movement as hover events, so it is turned into a mouse move without
// buttons, in item coordinates, for the target.
void QuickCanvasItem::hoverMoveEvent(QHoverEvent *event)
{
    if (!targetObject) {
        event->ignore();
        return;
    }
    const QPointF pos = event->position();
    QMouseEvent move(QEvent::MouseMove, pos, mapToGlobal(pos), Qt::NoButton, Qt::NoButton, event->modifiers(),
                     QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(targetObject, &move);
    event->accept();
    rebuildChrome();
}

// Runs in the scene graph's synchronizing phase, while the GUI thread is blocked, which is why it
// can read the camera, flags and records without a lock. The geometry choice runs from the
// costliest to the cheapest: scene rebuild, append, in-place patch, matrix only.
QSGNode *QuickCanvasItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    auto *root = static_cast<QSGTransformNode *>(oldNode);
    if (!root) {
        // No old node while pointers are still held means the scene graph was destroyed, so the
        // cached pointers are dropped without deleting the nodes.
        if (geometryNodes[0])
            dropSceneGraphCaches();
        if (!renderer) {
            clearAllNodes();
            forgetNodes();
            return nullptr;
        }
        root = new QSGTransformNode;
        // Index order is opaque fill, opaque stroke, translucent fill, translucent stroke, first
        // for the base set (0 to 3), then for the append set (4 to 7). The uploads and patches
        // rely on it.
        for (int i = 0; i < 8; ++i) {
            const bool opaque = (i % 4) < 2;
            const bool stroke = (i % 2) == 1;
            QSGMaterial *material = stroke ? static_cast<QSGMaterial *>(new QuickStrokeMaterial(opaque))
                                           : static_cast<QSGMaterial *>(new QuickFillMaterial(opaque));
            auto *node = new QSGGeometryNode;
            node->setGeometry(quick::emptyGeometry(stroke));
            node->setMaterial(material);
            // The node deletes its geometry and material, so the pointers in materials stay valid
            // only as long as the nodes do.
            node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
            geometryNodes[i] = node;
            materials[i] = material;
            root->appendChildNode(node);
        }
        // The new nodes are empty, so anything short of a full rebuild would leave the baked
        // records invisible.
        sceneDirty = true;
    } else if (!renderer) {
        // Children go before the root: deleting the root first would free them too and leave the
        // maps pointing at freed nodes.
        clearAllNodes();
        delete root;
        forgetNodes();
        return nullptr;
    }

    const bool sized = width() > 0.0 && height() > 0.0;
    const QRectF visible = sized ? camera.visibleWorldRect() : QRectF();
    const bool needsFull = renderer->quickNeedsFullRebuild;
    bool didGeometry = false;
    if (sceneDirty) {
        renderer->buildCpuGeometry(camera.zoom, visible);
        rebuildGeometry();
        // Removes texture and text nodes so that the reconcile step below creates them anew from
        // the current records.
        clearAllNodes();
        didGeometry = true;
    } else if (needsFull) {
        renderer->buildCpuGeometry(camera.zoom, visible);
        if (renderer->quickNeedsClear) {
            rebuildGeometry();
            clearAllNodes();
        } else {
            // Touched records get fresh text and texture nodes below.
            removeDirtyNodes(renderer->quickDirtyIds);
            if (!appendNewGeometry())
                rebuildGeometry();
        }
        didGeometry = true;
    }
    if (didGeometry) {
        // Has to follow the geometry step, because depthForRecord reads the ranks and z list it
        // may have replaced.
        reconcileTextureNodes(root);
        reconcileTextNodes(root);
        // Nodes that were kept still hold depths from earlier ranks, which a rebuild may have
        // shifted.
        updateTextureDepths();
        renderer->quickDirtyIds.clear();
        renderer->quickNeedsFullRebuild = false;
        renderer->quickNeedsClear = false;
        sceneDirty = false;
        contentDirty = false;
        if (pendingSlotsFlag) {
            // Moves the hash building out of this phase and onto the item's own thread. The flag
            // is tested again there because an append or patch may already have done the work.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (pendingSlotsFlag)
                        ensureBakeSlots();
                },
                Qt::QueuedConnection);
        }
    } else if (contentDirty) {
        renderer->buildCpuGeometry(camera.zoom, visible);
        // The copy shares its data and stays intact until the renderer's set is cleared below.
        const QSet<UniqueId> dirty = renderer->quickDirtyIds;
        if (patchDirtyGeometry(dirty)) {
            // Only touched records lose their texture and text nodes; reconciling then recreates
            // them with the new content.
            removeDirtyNodes(dirty);
        } else {
            rebuildGeometry();
            clearAllNodes();
        }
        reconcileTextureNodes(root);
        reconcileTextNodes(root);
        updateTextureDepths();
        renderer->quickDirtyIds.clear();
        renderer->quickNeedsFullRebuild = false;
        renderer->quickNeedsClear = false;
        contentDirty = false;
    }

    root->setMatrix(worldToItemMatrix());
    const float vw = width() > 0.0 ? float(width()) : 1.0f;
    const float vh = height() > 0.0 ? float(height()) : 1.0f;
    // The odd indices are the stroke nodes, which is what makes the cast valid. The values are
    // written straight into the material, so the node must be marked for the renderer to pick them
    // up.
    for (int i : {1, 3, 5, 7}) {
        auto *m = static_cast<QuickStrokeMaterial *>(materials[i]);
        m->viewportPx[0] = vw;
        m->viewportPx[1] = vh;
        m->zoom = float(camera.zoom);
        geometryNodes[i]->markDirty(QSGNode::DirtyMaterial);
    }
    return root;
}

float QuickCanvasItem::depthForUnbakedZ(double recordZ) const
{
    return quick::appendDepth(zList, recordZ);
}

// The stored rank holds only while z is what it was at the rebuild. Otherwise, or for a record
// added since, the depth is estimated from zList.
float QuickCanvasItem::depthForRecord(const UniqueId &id, double recordZ) const
{
    const auto it = unslottedRanks.constFind(id);
    if (it != unslottedRanks.constEnd() && it->second == recordZ)
        return quick::depthOfRank(it->first, depthSlots);
    return depthForUnbakedZ(recordZ);
}

void QuickCanvasItem::updateTextureDepths()
{
    if (!renderer)
        return;
    for (auto it = textureGeometryNodes.cbegin(); it != textureGeometryNodes.cend(); ++it) {
        if (const Renderable2D *r = renderer->renderable(it.key(), false))
            setNodeDepth(it.value(), depthForRecord(it.key(), r->z));
    }
    for (auto it = textNodes.cbegin(); it != textNodes.cend(); ++it) {
        if (const Renderable2D *r = renderer->renderable(it.key(), false))
            setNodeDepth(it.value(), depthForRecord(it.key(), r->z));
    }
}

// Keeps one node for each shown record in text editing that has a document, painted for the
// current zoom. Records whose painting or texture creation fails get no node and are tried again
// on the next pass.
void QuickCanvasItem::reconcileTextNodes(QSGNode *root)
{
    QQuickWindow *win = window();
    if (!win || !renderer)
        return;
    const double dpr = win->effectiveDevicePixelRatio();
    QSet<UniqueId> seen;
    for (Renderable2D *r : std::as_const(renderer->records)) {
        if (!r->isShown() || !r->textEditing || !r->textDocument)
            continue;
        seen.insert(r->id);
        // The root of the determinant is the linear scale of the transform: doubling both axes
        // gives 4, hence 2. With zoom 1.5 and a pixel ratio of 2, the text is painted at 6 pixels
        // per document unit.
        const double docScale = std::sqrt(std::abs(r->textTransform.determinant()));
        const double scale = camera.zoom * docScale * dpr;
        if (textNodes.contains(r->id)) {
            // Painted for another zoom: paint it again now that the view has settled.
            if (textScales.value(r->id) == scale)
                continue;
            removeTextNode(r->id);
        }
        QPointF corners[4];
        const QImage image = rasterizeText(*r, scale, corners);
        if (image.isNull())
            continue;
        QSGTexture *texture = win->createTextureFromImage(image, QQuickWindow::TextureHasAlphaChannel);
        if (!texture)
            continue;
        auto *node = new QSGGeometryNode;
        node->setGeometry(texturedQuad(corners));
        node->setMaterial(
            new QuickTextureMaterial(texture, depthForRecord(r->id, r->z), float(std::clamp(r->alpha(), 0.0, 1.0))));
        // The flags do not cover the texture, so it is kept in textTextures for separate deletion.
        node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);

        // Keep text nodes in z order among themselves for blending.
        QSGNode *before = nullptr;
        double beforeZ = 0.0;
        // Looks for the lowest node above the new record: with nodes at z 1, 5 and 9, a record at
        // z 3 goes before 5. The hash has no order, so all nodes are checked.
        for (auto it = textNodes.cbegin(); it != textNodes.cend(); ++it) {
            const Renderable2D *other = renderer->renderable(it.key(), false);
            if (!other || !(other->z > r->z))
                continue;
            if (!before || other->z < beforeZ) {
                before = it.value();
                beforeZ = other->z;
            }
        }
        if (before)
            root->insertChildNodeBefore(node, before);
        else
            root->appendChildNode(node);
        textNodes.insert(r->id, node);
        textTextures.insert(r->id, texture);
        textScales.insert(r->id, scale);
    }
    // The keys are copied because removeTextNode changes the hash during the loop.
    const QList<UniqueId> known = textNodes.keys();
    for (const UniqueId &id : known) {
        if (!seen.contains(id))
            removeTextNode(id);
    }
}

// An existing node is kept without comparing its image, quad or opacity, so a changed record must
// have gone through removeDirtyNodes or clearAllNodes first.
void QuickCanvasItem::reconcileTextureNodes(QSGNode *root)
{
    QQuickWindow *win = window();
    if (!win || !renderer)
        return;
    QSet<UniqueId> seen;
    for (Renderable2D *r : std::as_const(renderer->records)) {
        // A record in text editing is left out here; once editing starts, its texture node is
        // dropped by the loop at the end.
        if (!r->isShown() || r->textEditing || r->fillKind != Renderable2D::FillTexture || r->textureImage.isNull())
            continue;
        seen.insert(r->id);
        if (textureGeometryNodes.contains(r->id))
            continue;
        QSGTexture *texture = win->createTextureFromImage(r->textureImage, QQuickWindow::TextureHasAlphaChannel);
        if (!texture)
            continue;
        textures.insert(r->id, texture);
        QPointF corners[4];
        if (r->hasTextureQuad) {
            // textureQuad must already be in strip order, as it is used unchanged.
            std::copy(std::begin(r->textureQuad), std::end(r->textureQuad), corners);
        } else {
            const QRectF &b = r->worldBounds;
            corners[0] = QPointF(b.x(), b.y());
            corners[1] = QPointF(b.x() + b.width(), b.y());
            corners[2] = QPointF(b.x(), b.y() + b.height());
            corners[3] = QPointF(b.x() + b.width(), b.y() + b.height());
        }
        auto *node = new QSGGeometryNode;
        node->setGeometry(texturedQuad(corners));
        const double opacity = std::clamp(r->alpha() * r->fillOpacity, 0.0, 1.0);
        node->setMaterial(new QuickTextureMaterial(texture, depthForRecord(r->id, r->z), float(opacity)));
        node->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);

        QSGClipNode *clip = nullptr;
        // A record with its own quad is never clipped; otherwise the quad covers the whole bounds
        // and the path decides what shows.
        if (!r->hasTextureQuad && needsClip(r->worldPath, r->worldBounds))
            clip = clipNodeFor(*r);
        // With a clip, the textured node becomes its child, and only the clip is attached to the
        // root. The entry in clipNodes tells the removal code which of the two to delete.
        if (clip) {
            clip->appendChildNode(node);
            root->appendChildNode(clip);
            clipNodes.insert(r->id, clip);
        } else {
            root->appendChildNode(node);
        }
        textureGeometryNodes.insert(r->id, node);
        // Remembers the z in use, so patchDirtyGeometry can notice a record that has moved in the
        // order.
        textureZ.insert(r->id, r->z);
    }
    const QList<UniqueId> known = textureGeometryNodes.keys();
    for (const UniqueId &id : known) {
        if (!seen.contains(id))
            removeTextureNode(id);
    }
}

void QuickCanvasItem::removeDirtyNodes(const QSet<UniqueId> &ids)
{
    for (const UniqueId &id : ids) {
        removeTextNode(id);
        removeTextureNode(id);
    }
}

// Harmless for an id without a node, since take() then returns null. The node goes first because
// its material still refers to the texture.
void QuickCanvasItem::removeTextNode(const UniqueId &id)
{
    delete textNodes.take(id);
    delete textTextures.take(id);
    textScales.remove(id);
}

void QuickCanvasItem::removeTextureNode(const UniqueId &id)
{
    if (QSGClipNode *clip = clipNodes.take(id)) {
        delete clip; // the textured child goes with it
        // Only the entry is removed here, because deleting the node again would be a double free.
        textureGeometryNodes.remove(id);
    } else {
        delete textureGeometryNodes.take(id);
    }
    delete textures.take(id);
    textureZ.remove(id);
}

// Deletes the texture and text nodes but leaves the eight shared geometry nodes alone.
void QuickCanvasItem::clearAllNodes()
{
    for (auto it = textureGeometryNodes.cbegin(); it != textureGeometryNodes.cend(); ++it) {
        // Nodes under a clip are skipped, since they are deleted with their clip in the next step.
        if (!clipNodes.contains(it.key()))
            delete it.value();
    }
    qDeleteAll(clipNodes);
    textureZ.clear();
    qDeleteAll(textNodes);
    qDeleteAll(textures);
    qDeleteAll(textTextures);
    textureGeometryNodes.clear();
    clipNodes.clear();
    textNodes.clear();
    textures.clear();
    textTextures.clear();
    textScales.clear();
}

void QuickCanvasItem::dropSceneGraphCaches()
{
    // The nodes died with the old scene graph; only the textures are ours.
    textureGeometryNodes.clear();
    clipNodes.clear();
    textNodes.clear();
    textureZ.clear();
    qDeleteAll(textures);
    textures.clear();
    qDeleteAll(textTextures);
    textTextures.clear();
    textScales.clear();
    // The slots describe buffers that went with the old nodes, so patching or appending on them
    // would be wrong. The scene flag makes the next pass rebuild.
    bakeSlots.clear();
    unslottedRanks.clear();
    pendingSlots.clear();
    pendingSlotsFlag = false;
    zList.clear();
    sceneDirty = true;
    forgetNodes();
}

// Deletes nothing. A null first entry is what updatePaintNode and the geometry methods test for to
// see that no nodes exist.
void QuickCanvasItem::forgetNodes()
{
    std::fill(std::begin(geometryNodes), std::end(geometryNodes), nullptr);
    std::fill(std::begin(materials), std::end(materials), nullptr);
}

} // namespace VRO

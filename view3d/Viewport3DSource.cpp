/*
 * Turns the camera stored in a sheet viewport into a picture and into a set of paper outlines. The
 * picture comes from one hidden 3D view shared by all captures, so each capture sets its own
 * hidden objects, text scale and camera, then puts capture mode and the hidden set back. The
 * outlines do not use that picture: they are projected from the source canvas's 2D records and the
 * document's 3D objects, gathered under the top-level object each belongs to, and kept if they
 * reach the crop. The snapshot needs a document and a scene source set beforehand.
 */
#include "view3d/Viewport3DSource.h"

#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/ViewportVisibility.h"
#include "scene/data/document/AttributeKinds.h"
#include "scene/data/document/Document.h"
#include "scene/data/document/GeneralSceneDescription.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/paperwork/ScopeOutline.h"
#include "scene/data/paperwork/ViewportTagBridge.h"
#include "scene/data/rig/EquipmentObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "view3d/CaptureRenderer.h"
#include "view3d/TagElevation.h"
#include "view3d/View3DParts.h"
#include "view3d/Viewport3D.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Bounds the climb through parent groups, so a chain of links that loops back on itself ends
// instead of hanging.
constexpr int kGroupClimbLimit = 64;

bool isPerspective(const Viewport *viewport)
{
    return Viewport::isPerspectiveProjection(viewportAttribute(viewport, "Projection").toString());
}

// Through the camera the picture is drawn with, into the viewport's local
// paper frame; points that map nowhere on paper are left out.
void projectToPaper(const ViewportTagBridge::CameraProjection &projection, const QList<glm::dvec3> &points,
                    QList<QPointF> &out)
{
    for (const glm::dvec3 &p : points) {
        const std::optional<QPointF> paper = projection.toLocal(p);
        // A NaN coordinate fails these comparisons too and is dropped with the huge ones. The
        // output can therefore be shorter than the input, and its points cannot be matched to the
        // input by index.
        if (paper && std::abs(paper->x()) < 1e20 && std::abs(paper->y()) < 1e20)
            out.append(*paper);
    }
}

// Follows parent groups upwards from a non-null object: a member of group A inside group B gives
// B, and an object without a parent gives itself.
SceneObject *topLevelOf(SceneObject *object)
{
    for (int step = 0; step < kGroupClimbLimit; ++step) {
        auto *parent = qobject_cast<SceneObject *>(object->parentGroupLink().linkedObject());
        if (!parent)
            break;
        object = parent;
    }
    return object;
}

// Device pixels a document unit at the camera's target covers in a capture
// of `size`, as the scene's cameras frame it (0.828 is twice the tangent of
// half the field of view). Nearer parts of a perspective show larger.
double captureTextScale(const Viewport3DSource::StoredCamera &camera, const QSize &size)
{
    // Written as a negation so that a NaN distance is refused as well as zero and negative ones.
    if (!(camera.distance > 0.0) || !std::isfinite(camera.distance))
        return 0.0;
    // For a height of 828 pixels and a distance of 1000, this is 828 / 828 = 1 pixel per unit in
    // an orthographic view, and 2 in a perspective one.
    const double atTarget = size.height() / (0.828 * camera.distance);
    return camera.orthographic ? atTarget : 2.0 * atTarget;
}

// What one 2D record or one 3D object adds to the snapshot entry of its top-level object; an entry
// may join several.
struct Contribution
{
    // The record or object itself, which inside a group differs from the top-level id the
    // contribution is filed under.
    UniqueId source;
    QList<QPointF> points;
    QJsonObject geometry;
};

} // namespace

// The view gets no QObject parent because the unique_ptr already owns it; a parent would be a
// second owner and delete it again.
Viewport3DSource::Viewport3DSource(QObject *parent)
    : QObject(parent)
    , m_view(std::make_unique<Viewport3D>())
{
    m_view->setObjectName(QStringLiteral("viewport-capture-3d-view"));
    // Viewport3D::setDocument tests this attribute too, and schedules no bake ahead of time for a
    // view that has it.
    m_view->setAttribute(Qt::WA_DontShowOnScreen, true);
    m_view->hide();
}

Viewport3DSource::~Viewport3DSource() = default;

// The three source fields are cleared together, since the renderer pointer and the container
// function both reach into the source object.
void Viewport3DSource::setSceneSource(std::nullptr_t)
{
    m_sourceObject = nullptr;
    m_sourceRenderer = nullptr;
    m_sourceContainer = nullptr;
    m_view->setSceneSource(nullptr);
}

// Clearing the document also drops the asset store, so the store has to be set again along with
// the next document.
void Viewport3DSource::setDocument(Document *document)
{
    m_view->setDocument(document);
    if (!document)
        m_view->setAssetStore(nullptr);
}

void Viewport3DSource::setAssetStore(DocumentAssetStore *store)
{
    m_view->setAssetStore(store);
}

// Without a viewport the defaults come back: orthographic, with distance 0, for which
// captureTextScale answers 0.
Viewport3DSource::StoredCamera Viewport3DSource::storedCamera(const Viewport *viewport)
{
    StoredCamera camera;
    if (!viewport)
        return camera;
    camera.yaw = viewportAttribute(viewport, "CameraYaw").toDouble();
    camera.pitch = viewportAttribute(viewport, "CameraPitch").toDouble();
    camera.distance = viewportAttribute(viewport, "CameraDistance").toDouble();
    // An attribute that is absent or not a vector leaves the target at the origin.
    if (const auto *target = dynamic_cast<const AttributeVector *>(viewport->attributeByName(QStringLiteral("CameraTarget"))))
        camera.target = target->value();
    // Mapped to paper the same way (ViewportTagBridge::CameraProjection).
    camera.orthographic = !isPerspective(viewport);
    return camera;
}

QSet<UniqueId> Viewport3DSource::hiddenByVisibilityMaps(const Document *document, const Viewport *viewport)
{
    QSet<UniqueId> hidden;
    if (!document || !viewport)
        return hidden;
    const QHash<QString, double> layers = parseViewportVisibilityMap(viewport->designLayerVisibility());
    const QHash<QString, double> types = parseViewportVisibilityMap(viewport->objectTypeVisibility());
    const QHash<QString, double> departments = parseViewportVisibilityMap(viewport->departmentVisibility());
    // Without an entry on any axis nothing can be hidden, so the walk over the document is spared.
    if (layers.isEmpty() && types.isEmpty() && departments.isEmpty())
        return hidden;
    for (const std::unique_ptr<DocumentObject> &owned : document->objects()) {
        const auto *object = qobject_cast<const SceneObject *>(owned.get());
        if (!object || !isViewportTopLevel(object))
            continue;
        // Members of a hidden group go with it: the view hides descendants.
        const double factor = viewportAxisFactor(object->designLayerLink(), layers)
            * viewportAxisFactor(object->objectTypeLink(), types)
            * viewportAxisFactor(object->departmentLink(), departments);
        // The three factors multiply, so one axis at 0 hides the object whatever the others say.
        // Factors of 0.5, 0.5 and 1 give 0.25, which keeps it shown: dimming is not reported here.
        if (factor <= 0.0)
            hidden.insert(object->id());
    }
    return hidden;
}

QImage Viewport3DSource::capture(const Viewport *viewport, const QSize &size)
{
    if (!viewport || size.width() <= 0 || size.height() <= 0)
        return QImage();
    m_view->setCaptureMode(true);
    // Replaces the whole set, because the visibility maps belong to this viewport and the view
    // serves others as well.
    m_view->parts().capture->setHidden(hiddenByVisibilityMaps(m_view->document(), viewport));
    const StoredCamera camera = storedCamera(viewport);
    m_view->parts().capture->setTextScale(captureTextScale(camera, size));
    // Comes after capture mode, hidden objects and text scale, so the rebuild works with this
    // viewport's settings and not with those of the capture before.
    m_view->forceRebuildNow();
    m_view->applyDocCamera(camera.yaw, camera.pitch, camera.distance, camera.target, camera.orthographic);
    QImage image = m_view->grabHeadless(size, nullptr);
    // Restored ahead of the null test, so a grab that failed leaves the view in the same state as
    // one that succeeded.
    m_view->setCaptureMode(false);
    m_view->parts().capture->setHidden({});
    if (image.isNull())
        return image;
    // The paper composites straight alpha; a grab may come premultiplied.
    // Converted in place: a print-sized grab is tens of megabytes a copy.
    image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    // Divides the alpha back out of the colours: a half-transparent red held as (128, 0, 0, 128)
    // becomes (255, 0, 0, 128).
    image.convertTo(QImage::Format_RGBA8888);
    return image;
}

// Builds the snapshot in three passes: 2D records, then 3D objects, then one entry for each
// top-level object that received points.
Viewport::ScopeSnapshot Viewport3DSource::scopeSnapshot(const Viewport *viewport)
{
    Viewport::ScopeSnapshot snapshot;
    snapshot.version = 1;
    Document *document = m_view->document();
    // The QPointer is tested before the function is called, because the function holds a plain
    // pointer to the source and would read a destroyed canvas.
    GeneralSceneDescription *container = m_sourceObject && m_sourceContainer ? m_sourceContainer() : nullptr;
    if (!viewport || !document || !container || !m_sourceRenderer)
        return snapshot;

    const ViewportTagBridge::CameraProjection projection(viewport);
    QHash<UniqueId, SceneObject *> candidates;
    for (const std::unique_ptr<DocumentObject> &owned : document->objects()) {
        auto *object = qobject_cast<SceneObject *>(owned.get());
        // Candidates are members of the container that sit in neither an asset nor a group; what
        // lies deeper is counted towards its topmost group by candidateTop.
        if (object && !object->parentAssetLink().linkedObject() && !object->parentGroupLink().linkedObject()
            && container->containsMember(object))
            candidates.insert(object->id(), object);
    }
    QHash<UniqueId, QList<Contribution>> contributions;
    const double pixel = ScopeOutline::printPixel(viewport);
    const auto contribute = [&](SceneObject *top, const UniqueId &source, QList<QPointF> paper, QJsonObject geometry) {
        if (paper.isEmpty())
            return;
        paper = ScopeOutline::printOutline(paper, pixel);
        // The 2D pass passes an empty array under this key to ask for the outline; mesh
        // contributions lack the key and stay without one.
        if (geometry.contains(QStringLiteral("projectedFootprint")))
            geometry.insert(QStringLiteral("projectedFootprint"), ScopeOutline::footprintJson(paper));
        geometry.insert(QStringLiteral("id"), source.toString());
        geometry.insert(QStringLiteral("pick"), QStringLiteral("camera-ray"));
        // Filed under the top-level id, so all members of a group meet in one list, while each
        // keeps its own source id.
        contributions[top->id()].append({source, std::move(paper), std::move(geometry)});
    };
    const auto candidateTop = [&](SceneObject *object) -> SceneObject * {
        SceneObject *top = topLevelOf(object);
        return candidates.contains(top->id()) ? top : nullptr;
    };

    QList<glm::dvec3> points;
    for (auto it = m_sourceRenderer->records.cbegin(); it != m_sourceRenderer->records.cend(); ++it) {
        const Renderable2D *record = it.value();
        if (!record || !record->isShown() || !record->hasHitPath())
            continue;
        // A record that names no owner (a fresh id by default) stands for its own object.
        DocumentObject *owner = record->hitOwnerId.isNull() ? nullptr : document->objectById(record->hitOwnerId);
        auto *object = qobject_cast<SceneObject *>(owner ? owner : document->objectById(record->id));
        SceneObject *top = object ? candidateTop(object) : nullptr;
        if (!top)
            continue;
        const auto *flat = qobject_cast<const SceneObject2D *>(object);
        // Objects that are not SceneObject2D are projected flat at height 0.
        const double z0 = flat ? v3d_detail::recordElevation(object) : 0.0;
        const double extrude = flat ? flat->extrudeHeight() : 0.0;
        points.clear();
        for (const QPolygonF &polygon : record->hitPath().toSubpathPolygons()) {
            for (const QPointF &vertex : polygon) {
                points.append({vertex.x(), vertex.y(), z0});
                // An extruded shape gives each vertex twice: at elevation 1000 with a height of
                // 300, once at 1000 and once at 1300, so the outline covers its sides.
                if (extrude > 0.0)
                    points.append({vertex.x(), vertex.y(), z0 + extrude});
            }
        }
        QList<QPointF> paper;
        projectToPaper(projection, points, paper);
        contribute(top, record->id, paper, QJsonObject{{QStringLiteral("projectedFootprint"), QJsonArray()}});
    }

    for (const std::unique_ptr<DocumentObject> &owned : document->objects()) {
        DocumentObject *raw = owned.get();
        if (!qobject_cast<SceneObject3D *>(raw) && !qobject_cast<EquipmentObject *>(raw))
            continue;
        // Holds because both types let through above derive from SceneObject; a type added to that
        // test must do so too.
        auto *object = static_cast<SceneObject *>(raw);
        SceneObject *top = candidateTop(object);
        if (!top)
            continue;
        const QRectF bounds = object->worldBounds();
        // The negated form skips NaN sizes along with empty bounds.
        if (!(bounds.width() > 0.0 && bounds.height() > 0.0))
            continue;
        const double z = object->worldTransform().location.z;
        // The box rises from the object's z by the height of its plan rectangle, at least 1.
        // Bounds 400 wide and 250 high at z 100 reach up to 350.
        const double z1 = z + std::max(bounds.height(), 1.0);
        points.clear();
        // All eight corners are projected, since the camera's angle decides which of them form the
        // outline.
        for (const double level : {z, z1})
            for (const double x : {bounds.x(), bounds.x() + bounds.width()}) {
                points.append({x, bounds.y(), level});
                points.append({x, bounds.y() + bounds.height(), level});
            }
        QList<QPointF> paper;
        projectToPaper(projection, points, paper);
        contribute(top, object->id(), std::move(paper), QJsonObject{{QStringLiteral("meshInstance"), true}});
    }

    // Raised from 1 only once all inputs are present, so version 3 without records means nothing
    // reached the crop, while version 1 means nothing was computed.
    snapshot.version = 3;
    snapshot.sourceKind = QStringLiteral("3d");
    snapshot.projection = viewportAttribute(viewport, "Projection").toString();
    snapshot.cameraRevision = viewportAttribute(viewport, "CameraRevision").toLongLong();
    snapshot.cropRevision = viewportAttribute(viewport, "CropRevision").toLongLong();
    const QRectF crop = viewport->cropLocalBoundingRect();
    for (auto it = contributions.cbegin(); it != contributions.cend(); ++it) {
        Viewport::ScopeRecord record;
        QJsonArray renderables;
        QJsonArray geometry;
        for (const Contribution &c : it.value()) {
            record.footprint.append(c.points);
            renderables.append(c.source.toString());
            geometry.append(c.geometry);
        }
        // Each contribution was outlined alone; the joined points need one outline around them
        // all.
        record.footprint = ScopeOutline::printOutline(record.footprint, pixel);
        // Within a unit of the crop still counts: an outline on its edge.
        const QRectF reach = QPolygonF(QVector<QPointF>(record.footprint.cbegin(), record.footprint.cend()))
                                 .boundingRect()
                                 .normalized()
                                 .adjusted(-1.0, -1.0, 1.0, 1.0);
        // The margin also lets a footprint that is a point or a straight line count, as
        // QRectF::intersects is false for a rectangle without width or height.
        if (!reach.intersects(crop))
            continue;
        // Never null, because contributions are filed only under tops that candidateTop found
        // among the candidates.
        SceneObject *top = candidates.value(it.key());
        record.objectId = it.key();
        record.sourceContainerId = container->id();
        record.ownerId = it.key();
        record.instanceId = it.key();
        // The first contribution decides, and 2D records were added first. A group with a record
        // and a mesh therefore reports its own type name, and one with meshes alone reports
        // SceneObject3D.
        record.featureId = it.value().first().geometry.value(QStringLiteral("meshInstance")).toBool()
            ? QStringLiteral("SceneObject3D")
            : top->typeName();
        const QJsonObject metadata{
            {QStringLiteral("contributors"),
             QJsonObject{{QStringLiteral("renderables"), renderables}, {QStringLiteral("geometry"), geometry}}},
            {QStringLiteral("cameraMapping"), QStringLiteral("paperToCameraRay")}};
        record.metadata = QString::fromUtf8(QJsonDocument(metadata).toJson(QJsonDocument::Compact));
        snapshot.records.append(std::move(record));
    }
    // QHash order can change from run to run; sorting by the unique object id gives equal scenes
    // equal snapshots.
    std::sort(snapshot.records.begin(), snapshot.records.end(),
              [](const Viewport::ScopeRecord &a, const Viewport::ScopeRecord &b) { return a.objectId < b.objectId; });
    return snapshot;
}

} // namespace VRO

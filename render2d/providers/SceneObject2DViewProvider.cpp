/*
 * Keeps an object's renderer records, one primary and any number of extra ones, in step with the
 * document: depth, visibility, stroke, fill and, for a tilted object, a projected drawing. A full
 * rebuild goes through update2DRepresentation(), which runs these steps in a fixed order. A change
 * of layer, object type or another visibility driver takes the shorter path of
 * applyDesignLayerObjectTypeUpdate(), which leaves the geometry alone. The classified parts of a
 * projection are cached in m_pairParts, so that a recolour can rebuild it without classifying
 * again. While m_pairReplacesInk is set, applyStroke() and applyFill() rebuild the projection and
 * leave the record's own ink off.
 */
#include "render2d/providers/SceneObject2DViewProvider.h"

#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/CategoryVisibility.h"
#include "scene/data/document/ComputedGeometryObject.h"
#include "scene/data/document/SortKey.h"
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/GradientSpec.h"
#include "scene/data/drawing/SceneObject2D.h"
#include "scene/data/geometry/WholeNumber.h"
#include "scene/data/organisation/Department.h"
#include "scene/data/organisation/DesignLayer.h"
#include "scene/data/organisation/ObjectType.h"
#include "scene/data/rig/RigMemberObject.h"
#include "scene/data/rig/SceneObject3D.h"
#include "storage/DocumentAssetStore.h"
#include "storage/ImageAsset.h"
#include "widgets/theme/ThemeManager.h"

#include <QElapsedTimer>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace VRO {

namespace {

// Height and sort key contribute up to kTermRange each, so a band must stay at least twice that
// wide; otherwise a high object would spill into the band of the next department.
constexpr double kBand = 2000000.0;
constexpr double kTermRange = 1000000.0;
constexpr double kElevationLimit = 100000.0;
constexpr double kPxPerSceneUnit = 0.37795275590551186;
// Carriers followed above a hung object: enough for a fixture on a truss on
// a hoist, and an end to a cycle from a bad file.
constexpr int kMaxCarriers = 8;

QColor argb(int value)
{
    // fromRgba() keeps the alpha byte, which QColor's constructor from a QRgb would replace with
    // opaque. The stored int may be negative: -16777216 is 0xFF000000, opaque black.
    return QColor::fromRgba(QRgb(quint32(value)));
}

const ObjectType *objectTypeOf(const SceneObject *object)
{
    // Null when nothing is linked or the link leads to another kind of object; callers then fall
    // back to the object's own colours.
    return qobject_cast<const ObjectType *>(object->objectTypeLink().linkedObject());
}

} // namespace

bool SceneObject2DViewProvider::s_tracePhases = false;
SceneObject2DViewProvider::PhaseStats SceneObject2DViewProvider::s_phaseStats;

// Gives a repeatable id for a further record of the same object, so a rebuild finds the record it
// made before. Just the first 32 bits change: 0x12345678 with the value 1 becomes 0x12345679.
// Different values give different ids, and 0 gives back the object's own id, which belongs to the
// primary record.
UniqueId derivedRecordId(const UniqueId &objectId, quint32 xorValue)
{
    QUuid uuid = objectId.toQUuid();
    uuid.data1 ^= xorValue;
    return UniqueId(uuid);
}

SceneObject2DViewProvider::SceneObject2DViewProvider(DocumentObject *object, Scene2DRenderer *renderer,
                                                     QObject *parent)
    : ViewProvider(object, parent)
{
    // Read once here, so the static has to be set before the provider is built; a later store
    // comes in through setAssetStore().
    m_assetStore = s_constructionAssetStore;
    m_renderer = renderer;
    if (renderer)
        m_primaryRecord = renderer->renderable(m_objectId, true);
}

SceneObject2DViewProvider::~SceneObject2DViewProvider()
{
    // Removal goes by the stored ids and does not need the document object. The primary record
    // belongs to the renderer, so the pointer is cleared once its record is gone.
    if (m_renderer) {
        for (const UniqueId &id : std::as_const(m_extraRecordIds))
            m_renderer->remove(id);
        if (!m_objectId.isNull())
            m_renderer->remove(m_objectId);
    }
    m_extraRecordIds.clear();
    m_primaryRecord = nullptr;
}

void SceneObject2DViewProvider::setAssetStore(DocumentAssetStore *store)
{
    m_assetStore = store;
}

// Answering true would leave the record's own stroke and fill on beside a projection made from a
// mesh.
bool SceneObject2DViewProvider::pairProjectionKeepsInk() const
{
    return false;
}

double SceneObject2DViewProvider::computeBaseZ() const
{
    return baseZForSceneObject(qobject_cast<const SceneObject *>(m_object.data()));
}

void SceneObject2DViewProvider::update2DRepresentation()
{
    if (!m_primaryRecord)
        return;
    if (!s_tracePhases) {
        // Depth and visibility follow the drawing steps so that extra records registered on the
        // way receive them too, and the renderer is told last, when the record is complete. The
        // traced branch below repeats this order; a step added to one belongs in the other.
        doUpdate2DRepresentation();
        updatePairProjection();
        applyZOrder();
        refreshDesignLayerObjectTypeConnections();
        applyVisibilityOpacity();
        if (m_renderer && m_object)
            m_renderer->touch(m_objectId);
        return;
    }
    QElapsedTimer timer;
    timer.start();
    qint64 last = 0;
    // Charges the time since the previous lap to one counter. The pair projection has no lap of
    // its own and counts towards doUpdate.
    auto lap = [&timer, &last](qint64 &into) {
        const qint64 now = timer.nsecsElapsed();
        into += now - last;
        last = now;
    };
    doUpdate2DRepresentation();
    updatePairProjection();
    lap(s_phaseStats.doUpdate);
    applyZOrder();
    lap(s_phaseStats.zOrder);
    refreshDesignLayerObjectTypeConnections();
    lap(s_phaseStats.connections);
    applyVisibilityOpacity();
    lap(s_phaseStats.visibility);
    if (m_renderer && m_object)
        m_renderer->touch(m_objectId);
    lap(s_phaseStats.indexTouch);
    ++s_phaseStats.calls;
}

void SceneObject2DViewProvider::setSelected(bool selected)
{
    // The canvas pushes the highlight of the selection to the renderer.
    m_selected = selected;
}

void SceneObject2DViewProvider::setHighlighted(bool highlighted)
{
    // Set before the recolour, because applyStroke() reads it to choose the theme's text colour.
    m_highlighted = highlighted;
    applyTheme();
}

void SceneObject2DViewProvider::setSelectionHighlightSuppressed(bool suppressed)
{
    m_selectionHighlightSuppressed = suppressed;
    if (m_primaryRecord)
        m_primaryRecord->selectionHighlightSuppressed = suppressed;
}

// Zero or more replaces the opacity composed from the categories, and zero hides the object. A
// negative value hands control back to the categories. The object's own visibility still applies
// in either case.
void SceneObject2DViewProvider::setVisibilityOverride(double opacity)
{
    m_visibilityOverride = opacity;
    if (m_primaryRecord)
        applyVisibilityOpacity();
}

void SceneObject2DViewProvider::refreshVisibilityFilter()
{
    if (m_primaryRecord)
        applyVisibilityOpacity();
}

void SceneObject2DViewProvider::setZBias(double bias)
{
    if (bias == m_zBias)
        return;
    m_zBias = bias;
    applyZOrder();
}

qint64 SceneObject2DViewProvider::stackingGroupForZ(double z)
{
    // Far beyond any band a document reaches, yet clear of the integer's end
    // for the bands added above a carrier.
    constexpr qint64 kFarthest = qint64(1) << 52;
    return wholeNumber<qint64>(z / kBand, Rounding::Down, -kFarthest, kFarthest, 0);
}

// Layer outweighs department, and both outweigh height and sort key. Example: layer 2 and
// department 3 give index 2 * 128 + 3 = 259, so 518,000,000; height 0 adds 500,000 and a sort
// fraction of 0.25 adds 250,000, which makes 518,750,000. Height and sort are summed with equal
// range, so the sort key is more than a tie-breaker: 0.1 of it weighs as much as 20,000 units of
// height.
double SceneObject2DViewProvider::zForSceneObject(const SceneObject *object)
{
    if (!object)
        return 0.0;
    // A height a file left undefined stands at the floor.
    const double z = object->location().z;
    const double e = std::isnan(z) ? 0.0 : z;
    double elevation;
    if (e < -kElevationLimit)
        elevation = 0.0;
    else if (e > kElevationLimit)
        elevation = kTermRange;
    else
        elevation = (e + kElevationLimit) / (2.0 * kElevationLimit) * kTermRange;
    const double sort = SortKey::toFraction(object->sortKey()) * kTermRange;
    int layerOrder = 0;
    if (const auto *layer = qobject_cast<const DesignLayer *>(object->designLayerLink().linkedObject()))
        layerOrder = std::clamp(layer->stackOrder(), 0, 255);
    int departmentOrder = 0;
    if (const auto *department = qobject_cast<const Department *>(object->departmentLink().linkedObject()))
        departmentOrder = std::clamp(department->stackOrder(), 0, 127);
    // Departments are clamped to 0 to 127, so they fit below the factor of 128 and cannot reach
    // into the next layer.
    const int index = layerOrder * 128 + departmentOrder;
    return index * kBand + elevation + sort;
}

// What hangs draws over what carries it, whatever its layer: a fixture put
// on a truss from a layer below the truss's still shows on top of it. It is
// lifted a whole band, into a stacking group of its own: inside one group
// the plan's projected drawings are ordered by their heights, and the truss's
// top chord would cover a fixture hanging under it.
double SceneObject2DViewProvider::baseZForSceneObject(const SceneObject *object)
{
    // Holds the object first and its outermost carrier last, at most kMaxCarriers + 1 entries.
    // Each entry is the visibility anchor, so the depth comes from that object and not from a part
    // of it.
    QVarLengthArray<const SceneObject *, kMaxCarriers + 1> chain;
    chain.append(categoryVisibilityAnchor(object));
    while (chain.back() && chain.size() <= kMaxCarriers) {
        const auto *carrier = qobject_cast<const SceneObject *>(chain.back()->attachParentLink().linkedObject());
        // A carrier already in the chain means the links form a loop; the walk stops there and
        // keeps what it has.
        if (!carrier || std::find(chain.cbegin(), chain.cend(), carrier) != chain.cend())
            break;
        chain.append(categoryVisibilityAnchor(carrier));
    }
    double z = zForSceneObject(chain.back());
    // Works inwards from the outermost carrier. With a truss at 518,500,000 and a fixture whose
    // own depth is 4,500,000, the fixture gets 520,500,000: group 260 over the truss's 259. A
    // fixture that already stands higher than that keeps its own depth. An object without a
    // carrier skips the loop, the index starting at -1.
    for (qsizetype i = chain.size() - 2; i >= 0; --i)
        z = std::max(zForSceneObject(chain[i]), z + kBand);
    return z;
}

// Thin lines are held at one pixel: a width of 10 gives about 3.78, a width of 2 gives 1 instead
// of 0.76. Zero also gives 1, so whether there is a stroke at all is recorded separately in
// hasStroke.
double SceneObject2DViewProvider::strokeWidthPx(double width)
{
    return std::max(width * kPxPerSceneUnit, 1.0);
}

void SceneObject2DViewProvider::applyZOrder()
{
    if (!m_primaryRecord)
        return;
    // The bias is added before the group is worked out, so it can move an object into another
    // group: 1,900,000 with a bias of 200,000 lands in group 1 instead of 0.
    const double z = computeBaseZ() + m_zBias;
    const qint64 group = stackingGroupForZ(z);
    m_primaryRecord->z = z;
    m_primaryRecord->stackingGroup = group;
    if (!m_renderer)
        return;
    for (const UniqueId &id : std::as_const(m_extraRecordIds)) {
        // Looked up by id each time; a record the renderer does not return is passed over.
        if (Renderable2D *r = m_renderer->renderable(id, false)) {
            r->z = z;
            r->stackingGroup = group;
        }
    }
}

void SceneObject2DViewProvider::applyVisibilityOpacity()
{
    if (!m_primaryRecord)
        return;
    const auto *scene = qobject_cast<const SceneObject *>(m_object.data());
    const double opacity = m_visibilityOverride >= 0.0 ? m_visibilityOverride : composedCategoryOpacity(scene);
    // An object that is not a SceneObject has no visibility of its own here, so the opacity
    // decides alone.
    const bool visible = opacity > 0.0 && (!scene || scene->isEffectivelyVisible());
    m_primaryRecord->visible = visible;
    m_primaryRecord->opacity = opacity;
    if (!m_renderer)
        return;
    for (const UniqueId &id : std::as_const(m_extraRecordIds)) {
        if (Renderable2D *r = m_renderer->renderable(id, false)) {
            r->visible = visible;
            r->opacity = opacity;
        }
    }
}

QColor SceneObject2DViewProvider::resolveStrokeColor(const SceneObject2D *object) const
{
    if (!object)
        return QColor();
    const Appearance2D &a = object->appearance();
    const ObjectType *type = objectTypeOf(object);
    // With the flag set but no type linked, the object's own colour is used; resolveFillColor()
    // follows the same rule.
    if (a.useClassStrokeColor.value() && type)
        return argb(type->strokeColour());
    return argb(a.strokeColor.value());
}

QColor SceneObject2DViewProvider::resolveFillColor(const SceneObject2D *object) const
{
    if (!object)
        return QColor();
    const Appearance2D &a = object->appearance();
    const ObjectType *type = objectTypeOf(object);
    if (a.useClassFillColor.value() && type)
        return argb(type->fillColour());
    return argb(a.fillColor.value());
}

QColor SceneObject2DViewProvider::applyStroke(const SceneObject2D *object)
{
    if (!object)
        return QColor();
    QColor colour = resolveStrokeColor(object);
    if (m_highlighted)
        colour = ThemeManager::instance().palette().text;
    // Writing the stroke here would bring the flat drawing back beside the projection that stands
    // in for it. The cached parts are drawn again with the appearance read afresh, and the colour
    // is still returned to the caller.
    if (m_pairReplacesInk) {
        buildPairGeometryFromCache();
        return colour;
    }
    if (m_primaryRecord) {
        const Appearance2D &a = object->appearance();
        const double width = a.strokeWidth.value();
        const int style = a.strokeStyle.value();
        m_primaryRecord->strokeColor = colour;
        m_primaryRecord->hasStroke = width > 0.0;
        m_primaryRecord->strokeWidthPx = strokeWidthPx(width);
        m_primaryRecord->strokeDash = strokeDashForStyle(style);
        m_primaryRecord->buffersDirty = true;
    }
    return colour;
}

void SceneObject2DViewProvider::applyFill(const SceneObject2D *object)
{
    if (!m_primaryRecord || !object)
        return;
    if (m_pairReplacesInk) {
        buildPairGeometryFromCache();
        return;
    }
    Renderable2D *r = m_primaryRecord;
    r->buffersDirty = true;
    // A dimension's arrowheads are filled with its ink.
    r->fillIsInk = qobject_cast<const DimensionObject *>(object->parentGroupLink().linkedObject()) != nullptr;
    const Appearance2D &a = object->appearance();
    if (!a.isClosed.value()) {
        r->fillKind = Renderable2D::FillNone;
        return;
    }
    const double opacity = a.fillOpacity.value();
    const int type = a.fillType.value();
    // A texture without a store, an id or a readable image ends at the solid fill below, as does a
    // gradient without stops.
    if (type == Appearance2D::Texture && m_assetStore && !a.fillTextureId.value().isEmpty()) {
        const QString &id = a.fillTextureId.value();
        if (id != m_cachedTextureId) {
            QImage decoded;
            if (const auto asset = m_assetStore->asset<ImageAsset>(id))
                decoded = decodeRasterImage(asset->data);
            // The id is remembered even when decoding fails, so a broken image is not decoded
            // again on each recolour. It also means that the bytes behind an id are taken as
            // fixed.
            m_cachedTextureId = id;
            m_cachedTextureImage =
                decoded.isNull() ? QImage() : decoded.convertToFormat(QImage::Format_RGBA8888);
        }
        if (!m_cachedTextureImage.isNull()) {
            r->fillKind = Renderable2D::FillTexture;
            // Copies of a QImage share their cache key, so an unchanged texture is not handed over
            // again.
            if (r->textureImage.cacheKey() != m_cachedTextureImage.cacheKey())
                r->setTextureImage(m_cachedTextureImage);
            r->fillOpacity = opacity;
            return;
        }
    } else if (type == Appearance2D::Gradient) {
        const GradientSpec spec = GradientSpec::fromJson(a.fillGradient.value());
        if (!spec.stops.isEmpty()) {
            const QImage image = bakeGradientImage(spec);
            if (!image.isNull()) {
                r->fillKind = Renderable2D::FillTexture;
                r->setTextureImage(image);
                r->fillOpacity = opacity;
                return;
            }
        }
    }
    r->fillColor = resolveFillColor(object);
    r->fillKind = Renderable2D::FillSolid;
    r->fillOpacity = opacity;
}

// Spec coordinates are fractions of the image's side: a centre of 0.5 falls on pixel 128 of 256.
QImage SceneObject2DViewProvider::bakeGradientImage(const GradientSpec &spec)
{
    constexpr int kSide = 256;
    QImage image(kSide, kSide, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    // Qt's gradient subclasses keep their data in QGradient, so assigning one to the base loses
    // nothing. Spread and stops are set afterwards, because the assignment replaces them.
    QGradient gradient;
    if (spec.type == GradientSpec::Radial)
        gradient = QRadialGradient(QPointF(spec.centreX * kSide, spec.centreY * kSide), spec.radius * kSide,
                                   QPointF(spec.focalX * kSide, spec.focalY * kSide));
    else
        gradient = QLinearGradient(QPointF(spec.startX * kSide, spec.startY * kSide),
                                   QPointF(spec.endX * kSide, spec.endY * kSide));
    gradient.setSpread(spec.spread == GradientSpec::Reflect  ? QGradient::ReflectSpread
                       : spec.spread == GradientSpec::Repeat ? QGradient::RepeatSpread
                                                             : QGradient::PadSpread);
    // Qt ignores a stop outside 0 to 1, so a position of 1.2 is moved to 1.0 to keep its colour.
    for (const GradientStop &stop : spec.stops)
        gradient.setColorAt(std::clamp(stop.position, 0.0, 1.0), stop.colour);
    QPainter painter(&image);
    // Source mode writes the gradient's own alpha instead of blending it with what is there.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), QBrush(gradient));
    return image;
}

// Registers the id, so that depth, visibility and removal reach the record as well. Asking again
// for the same id does not list it twice. Returns null without a renderer.
Renderable2D *SceneObject2DViewProvider::addExtraRecord(const UniqueId &id)
{
    if (!m_renderer)
        return nullptr;
    Renderable2D *r = m_renderer->renderable(id, true);
    if (r && !m_extraRecordIds.contains(id))
        m_extraRecordIds.append(id);
    return r;
}

void SceneObject2DViewProvider::clearExtraRenderables()
{
    if (m_renderer) {
        for (const UniqueId &id : std::as_const(m_extraRecordIds))
            m_renderer->remove(id);
    }
    m_extraRecordIds.clear();
}

void SceneObject2DViewProvider::refreshDesignLayerObjectTypeConnections()
{
    // The links may lead to other drivers than last time, so the connections are dropped and made
    // anew rather than added to.
    for (const QMetaObject::Connection &c : std::as_const(m_categoryConnections))
        disconnect(c);
    m_categoryConnections.clear();
    const auto *scene = qobject_cast<const SceneObject *>(m_object.data());
    if (!categoryVisibilityAnchor(scene))
        return;
    QSet<DocumentObject *> met;
    for (DocumentObject *driver : categoryVisibilityDrivers(scene)) {
        // One object can turn up more than once among the drivers; a second connection would run
        // the handler twice for a single change.
        if (met.contains(driver))
            continue;
        met.insert(driver);
        m_categoryConnections.append(connect(driver, &DocumentObject::objectChanged, this,
                                             &SceneObject2DViewProvider::applyDesignLayerObjectTypeUpdate));
    }
}

void SceneObject2DViewProvider::applyDesignLayerObjectTypeUpdate()
{
    // This runs inside a driver's own signal. Qt leaves connections made during an emission out of
    // that emission, so reconnecting to the same driver does not call this again.
    refreshDesignLayerObjectTypeConnections();
    applyZOrder();
    if (m_primaryRecord)
        applyVisibilityOpacity();
    // The object type may have changed its colours, which objects using the class colour have to
    // pick up.
    applyTheme();
    if (!m_renderer)
        return;
    m_renderer->touch(m_objectId);
    for (const UniqueId &id : std::as_const(m_extraRecordIds))
        m_renderer->touch(id);
}

void SceneObject2DViewProvider::updatePairProjection()
{
    // Remembered before the flags are reset below, since the clean-up depends on what the record
    // showed until now.
    const bool wasActive = m_pairActive;
    const bool hadReplacedInk = m_pairReplacesInk;
    auto *flat = qobject_cast<SceneObject2D *>(m_object.data());
    if (!flat) {
        disconnect(m_pairConnection);
        m_pairParts.clear();
        m_pairActive = false;
        m_pairReplacesInk = false;
        dropPairProjection(wasActive, hadReplacedInk);
        return;
    }
    SceneObject3D *threeD = nullptr;
    auto *pair = qobject_cast<ComputedGeometryObject *>(flat->parentGroupLink().linkedObject());
    // The 3D half counts only when the pair names this very object as its 2D half and is not a rig
    // member.
    if (pair && !qobject_cast<RigMemberObject *>(pair) && pair->twoD() == flat)
        threeD = pair->threeD();
    if (threeD) {
        // Disconnecting first leaves a single connection, and follows the pair if its 3D half was
        // exchanged.
        disconnect(m_pairConnection);
        m_pairConnection = connect(threeD, &DocumentObject::objectChanged, this,
                                   &SceneObject2DViewProvider::update2DRepresentation);
    } else {
        const glm::dvec3 &r = flat->rotation();
        const bool tilted = !(r.x == 0.0) || !(r.y == 0.0); // NaN counts as tilted
        // An untilted object with no projection and no connection left over returns at once. One
        // that had either goes on, so that the old projection is taken down.
        if (tilted || m_pairActive || m_pairConnection)
            disconnect(m_pairConnection);
        else
            return;
    }
    const Transform3D world = flat->worldTransform();
    const bool isFlat = world.rotation.x == 0.0 && world.rotation.y == 0.0;
    m_pairParts.clear();
    m_pairActive = false;
    m_pairReplacesInk = false;
    if (!isFlat) {
        const bool fromMesh = threeD && !threeD->meshVertices().empty();
        // The mesh of the 3D half is preferred; without one, the object's own tilted outline is
        // classified.
        const ClassifiedPart part = fromMesh ? classifyMeshPart(threeD, m_assetStore, false) : classifyFlatFootprint(flat);
        if (part.hasInk()) {
            m_pairParts.append(part);
            m_pairActive = true;
            // A projected outline is added beside the normal ink; a mesh projection takes its
            // place unless the provider keeps the ink. Parts and flags must be set before the
            // build, which returns early without them.
            m_pairReplacesInk = fromMesh && !pairProjectionKeepsInk();
            buildPairGeometryFromCache();
            // The colour step ran under the old flag and left the record's ink off, so it is run
            // again now that the ink is back.
            if (hadReplacedInk && !m_pairReplacesInk)
                applyTheme();
            return;
        }
    }
    dropPairProjection(wasActive, hadReplacedInk);
}

// The caller must have cleared m_pairReplacesInk already, or the recolour at the end would go to
// the projection again. A record that showed no projection is left untouched.
void SceneObject2DViewProvider::dropPairProjection(bool wasActive, bool hadReplacedInk)
{
    if (!wasActive || !m_primaryRecord)
        return;
    m_primaryRecord->projected.reset();
    m_primaryRecord->ownSharedHitPath();
    m_primaryRecord->projectedPlacement = {};
    m_primaryRecord->snapExcluded = false;
    // The colour step of this rebuild ran while the projection still stood
    // in for the ink; without it the record would keep no stroke and no fill.
    if (hadReplacedInk)
        applyTheme();
}

void SceneObject2DViewProvider::buildPairGeometryFromCache()
{
    if (!m_primaryRecord || !m_pairActive || m_pairParts.isEmpty())
        return;
    const ProjectionAppearance appearance = appearanceFromCarrier(qobject_cast<SceneObject2D *>(m_object.data()));
    // A new object is built on each call instead of changing the one in place, so a holder of the
    // earlier geometry does not see it change.
    auto geometry = std::make_shared<Renderable2D::ProjectedGeometry>();
    QPainterPath scratch;
    scratch.setFillRule(Qt::WindingFill);
    for (const ClassifiedPart &part : std::as_const(m_pairParts))
        appendClassifiedPart(*geometry, scratch, part, appearance);
    Renderable2D *r = m_primaryRecord;
    r->projected = geometry;
    r->ownSharedHitPath();
    r->projectedPlacement = {};
    // Beside normal ink, the record keeps its stroke, fill and bounds.
    if (!m_pairReplacesInk)
        return;
    r->fillKind = Renderable2D::FillNone;
    r->hasStroke = false;
    r->strokeWidthPx = 0.0;
    r->snapExcluded = true;
    // With neither faces nor segments there is nothing to measure, so the earlier bounds stay.
    if (!geometry->faceVertices.isEmpty() || !geometry->segments.isEmpty()) {
        r->worldBounds = projectedInkBounds(*geometry);
        r->geometryDirty = true;
        r->buffersDirty = true;
    }
}

} // namespace VRO

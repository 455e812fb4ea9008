/*
 * Adds leaders to annotations and data tags, and warning frames to tags and dimensions whose
 * attachment is lost. The group base class is called for the object itself, while these providers
 * listen for changes, recompute the extra geometry, write it to chrome records and then give those
 * the host's look. Leader geometry is also published to a shared cache, and forgotten when the
 * leader goes. Z bias and visibility override are stored, so chrome that appears later gets them
 * too. Data tags also follow their target and re-anchor in a later event loop turn.
 */
#include "render2d/providers/AnnotationViewProviders.h"

#include "render2d/LeaderChrome.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/paperwork/DataTagFields.h"
#include "render2d/providers/PaperworkChrome.h"
#include "render2d/providers/RiggedLoadFollow.h"
#include "scene/data/drawing/Annotation.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DrawnBounds.h"
#include "scene/data/document/Document.h"
#include "scene/data/paperwork/ProjectInfo.h"
#include "render2d/providers/SceneObject2DViewProvider.h"

#include <QTimer>
#include "scene/data/drawing/DimensionObject.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/paperwork/Viewport.h"

#include <algorithm>

namespace VRO {

namespace {

// Added on each side of the bounds, so the frame around a 100 by 40 box is 260 by 200.
constexpr double kWarningMargin = 80.0;

} // namespace

AnnotationViewProvider::AnnotationViewProvider(Annotation *annotation, Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(annotation, renderer, parent)
    , m_annotation(annotation)
{
    if (annotation) {
        connect(annotation, &DocumentObject::objectChanged, this, [this] {
            if (bulkSuppressed())
                return;
            // The children are regenerated first, so that the leader is computed from the
            // annotation's new state.
            if (m_annotation)
                m_annotation->regenerateChildren();
            updateLeader();
        });
    }
    updateLeader();
}

AnnotationViewProvider::~AnnotationViewProvider()
{
    if (m_renderer)
        for (const UniqueId &id : std::as_const(m_chromeIds))
            m_renderer->remove(id);
    if (!m_objectId.isNull())
        LeaderGeometryCache::forget(m_objectId);
}

// Leaves either a published geometry with its chrome drawn, or no cache entry and hidden chrome,
// so the cache and the canvas agree.
void AnnotationViewProvider::updateLeader()
{
    if (!m_renderer || !m_annotation)
        return;
    const LeaderSpec spec = m_annotation->leaderSpec();
    if (!m_annotation->leaderActive()) {
        // An inactive leader goes through the same apply call with a hidden geometry, which lets
        // LeaderChrome deal with the records of the last one.
        LeaderGeometry hidden;
        hidden.hidden = true;
        LeaderChrome::apply(m_renderer, m_objectId, hidden, spec, m_chromeIds);
        LeaderGeometryCache::forget(m_objectId);
        return;
    }
    LeaderInputs inputs;
    inputs.objectPoint = m_annotation->objectPointWorld();
    inputs.frame = m_annotation->frameWorld();
    inputs.anchor = inputs.frame.center();
    // Markers follow the text size but do not go below 1: a text height of 100 gives 70, while a
    // height of 1 would give 0.7 and is raised to 1.
    inputs.defaultMarkerSize = std::max(0.7 * m_annotation->textHeight(), 1.0);
    const LeaderGeometry geometry = buildLeaderGeometry(spec, inputs);
    LeaderGeometryCache::publish(m_objectId, geometry);
    LeaderChrome::apply(m_renderer, m_objectId, geometry, spec, m_chromeIds);
    // Comes after apply, because the look is written to the records listed in m_chromeIds.
    applyChromeLook();
}

void AnnotationViewProvider::applyChromeLook()
{
    PaperworkChrome::applyHostLook(m_renderer, m_chromeIds, m_annotation, m_zBias, m_visibilityOverride);
}

// The leader's records need the value as well as the group. It is stored so that updateLeader can
// use it again on chrome it rewrites.
void AnnotationViewProvider::setVisibilityOverride(double opacity)
{
    GroupViewProvider::setVisibilityOverride(opacity);
    m_visibilityOverride = opacity;
    applyChromeLook();
}

void AnnotationViewProvider::setZBias(double bias)
{
    GroupViewProvider::setZBias(bias);
    m_zBias = bias;
    applyChromeLook();
}

void AnnotationViewProvider::refreshVisibilityFilter()
{
    GroupViewProvider::refreshVisibilityFilter();
    applyChromeLook();
}

DataTagInstanceViewProvider::DataTagInstanceViewProvider(DataTagInstance *instance, Scene2DRenderer *renderer,
                                                         QObject *parent)
    : GroupViewProvider(instance, renderer, parent)
    , m_instance(instance)
    , m_warningId(derivedRecordId(m_objectId, 0x1ead5703u))
{
    if (instance) {
        // Starts from the present place, so a first change signal without a move is not taken for
        // a move.
        m_seenLocation = instance->location();
        connect(instance, &DocumentObject::objectChanged, this, [this] {
            if (bulkSuppressed())
                return;
            // The tag may have new links, so these are connected first. The fold comes before the
            // re-anchoring, so that reanchor works with the offset the move has just produced.
            refreshConnections();
            maybeFoldOffset();
            updateChrome();
            scheduleReanchor();
        });
    }
    refreshConnections();
    updateChrome();
    scheduleReanchor();
}

DataTagInstanceViewProvider::~DataTagInstanceViewProvider()
{
    if (m_renderer) {
        for (const UniqueId &id : std::as_const(m_chromeIds))
            m_renderer->remove(id);
        if (m_warningShown)
            m_renderer->remove(m_warningId);
    }
    if (!m_objectId.isNull())
        LeaderGeometryCache::forget(m_objectId);
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
}

// The leader and the warning frame exclude each other: a detached tag loses its leader and gets
// the frame.
void DataTagInstanceViewProvider::updateChrome()
{
    if (!m_renderer || !m_instance)
        return;
    const bool detached = m_instance->isDetached();
    const LeaderSpec spec = m_instance->leaderSpec();
    if (m_instance->leaderActive() && m_instance->target() && !detached) {
        LeaderInputs inputs;
        inputs.objectPoint = m_instance->objectPointWorld();
        // As drawn: a field text that sizes itself has no box in the model,
        // and a leader to that would run on into the text.
        inputs.frame = DrawnBounds::of(m_instance);
        // The anchor is the tag's location, not the centre of the frame as for an annotation.
        inputs.anchor = QPointF(m_instance->location().x, m_instance->location().y);
        const LeaderGeometry geometry = buildLeaderGeometry(spec, inputs);
        LeaderGeometryCache::publish(m_objectId, geometry);
        LeaderChrome::apply(m_renderer, m_objectId, geometry, spec, m_chromeIds);
    } else {
        LeaderGeometry hidden;
        hidden.hidden = true;
        LeaderChrome::apply(m_renderer, m_objectId, hidden, spec, m_chromeIds);
        LeaderGeometryCache::forget(m_objectId);
    }
    if (detached) {
        const QRectF bounds = m_instance->worldBounds();
        const QPointF at(m_instance->location().x, m_instance->location().y);
        // Bounds of zero size get a 240 by 240 square around the location instead: at (500, 500)
        // it spans 380 to 620 both ways.
        const QRectF frame = bounds.width() == 0.0 && bounds.height() == 0.0
                                 ? QRectF(at.x() - 120.0, at.y() - 120.0, 240.0, 240.0)
                                 : bounds.adjusted(-kWarningMargin, -kWarningMargin, kWarningMargin, kWarningMargin);
        if (!PaperworkChrome::showWarningFrame(m_renderer, m_warningId, frame))
            return;
        // Set only once the frame is shown, since the flag decides whether there is a record to
        // remove later.
        m_warningShown = true;
    } else if (m_warningShown) {
        m_renderer->remove(m_warningId);
        m_warningShown = false;
    }
    applyChromeLook();
}

void DataTagInstanceViewProvider::applyChromeLook()
{
    // Works on a copy, because m_chromeIds is the leader's list and goes back to LeaderChrome on
    // the next update.
    QList<UniqueId> ids = m_chromeIds;
    if (m_warningShown)
        ids.append(m_warningId);
    PaperworkChrome::applyHostLook(m_renderer, ids, m_instance, m_zBias, m_visibilityOverride);
}

// Drops all connections and makes them anew, because a change of the tag may have brought another
// target, viewport, style or set of children. Without the disconnect, each change would add one
// more call per signal.
void DataTagInstanceViewProvider::refreshConnections()
{
    for (const QMetaObject::Connection &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    if (!m_instance)
        return;
    // The viewport's lambda captures this by copy, as the local is gone by the time the signal
    // arrives.
    auto afterTarget = [this] {
        update2DRepresentation();
        updateChrome();
        scheduleReanchor();
    };
    if (DocumentObject *target = m_instance->target()) {
        m_connections.append(connect(target, &DocumentObject::objectChanged, this, afterTarget));
        m_connections.append(followRiggedLoad(target, this, afterTarget));
    }
    if (auto *viewport = qobject_cast<Viewport *>(m_instance->viewportLink().linkedObject()))
        m_connections.append(connect(viewport, &Viewport::visibleObjectIndexChanged, this, [this, afterTarget] {
            // The recompute comes first, so that the redraw shows its result.
            if (m_instance)
                m_instance->recompute();
            afterTarget();
        }));
    if (Asset *style = m_instance->style())
        m_connections.append(connect(style, &DocumentObject::objectChanged, this, [this] { updateChrome(); }));
    // The leader meets the frame its children make, and a child is placed
    // (or its text laid out) only after the tag has announced it.
    for (DocumentObject *child : m_instance->childrenLink().linkedObjects()) {
        if (child)
            m_connections.append(connect(child, &DocumentObject::objectChanged, this, [this] { scheduleReanchor(); }));
    }
    if (Document *document = m_instance->document()) {
        if (ProjectInfo *info = ProjectInfo::find(document)) {
            // Field texts that show project information resolve again.
            m_connections.append(connect(info, &DocumentObject::objectChanged, this, [this, document] {
                // The epoch is raised before the redraw; the other way round, the texts would be
                // drawn from the fields as resolved earlier.
                DataTagFields::bumpFieldEpoch(document);
                update2DRepresentation();
            }));
        }
    }
}

// Turns a move of the tag into a new offset, but only a move made inside an active transaction and
// not by reanchor itself.
void DataTagInstanceViewProvider::maybeFoldOffset()
{
    if (!m_instance)
        return;
    // Any other change (a written offset, a new target) keeps the offset: a
    // provider made before the tag was placed would otherwise turn it into
    // one from the tag's default place.
    const glm::dvec3 location = m_instance->location();
    if (location == m_seenLocation)
        return;
    // Recorded even when nothing is folded, so a move made by reanchor or outside a transaction is
    // not folded by a later change signal.
    m_seenLocation = location;
    const Document *document = m_instance->document();
    if (document && document->hasActiveTransaction() && !m_instance->isReanchoring())
        m_instance->foldPlacementIntoOffset();
}

// Gathers requests: ten changes in one turn set one timer and cause one reanchor. Requests made
// while reanchor runs are ignored, since its own changes would otherwise queue another round.
void DataTagInstanceViewProvider::scheduleReanchor()
{
    if (!m_instance || m_instance->isReanchoring() || m_reanchorPending)
        return;
    m_reanchorPending = true;
    // With this as the context object, Qt drops the call if the provider is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change arriving after it can queue another turn.
        m_reanchorPending = false;
        if (!m_instance)
            return;
        // Drawn again even when the tag stays: what asked for this turn may
        // have changed its frame, which an unmoved tag would otherwise keep
        // drawing its leader to.
        m_instance->reanchor(1e-6);
        updateChrome();
    });
}

void DataTagInstanceViewProvider::setVisibilityOverride(double opacity)
{
    GroupViewProvider::setVisibilityOverride(opacity);
    m_visibilityOverride = opacity;
    applyChromeLook();
}

void DataTagInstanceViewProvider::setZBias(double bias)
{
    GroupViewProvider::setZBias(bias);
    m_zBias = bias;
    applyChromeLook();
}

void DataTagInstanceViewProvider::refreshVisibilityFilter()
{
    GroupViewProvider::refreshVisibilityFilter();
    applyChromeLook();
}

DimensionViewProvider::DimensionViewProvider(DimensionObject *dimension, Scene2DRenderer *renderer, QObject *parent)
    : GroupViewProvider(dimension, renderer, parent)
    , m_warningId(UniqueId())
{
    if (dimension) {
        // Qt calls slots in the order they were connected, so the children are regenerated before
        // the warning reads the bounds.
        connect(dimension, &DocumentObject::objectChanged, this, [this] {
            if (auto *d = qobject_cast<DimensionObject *>(m_object.data()); d && !bulkSuppressed())
                d->regenerateChildren();
        });
        connect(dimension, &DocumentObject::objectChanged, this, [this] {
            if (!bulkSuppressed())
                updateAttachmentWarning();
        });
        // A change in a viewport's visible objects is signalled by the viewport and not by the
        // dimension, so the warning listens to both.
        if (auto *v1 = qobject_cast<Viewport *>(dimension->endpoint1ViewportLink().linkedObject()))
            m_endpoint1Connection = connect(v1, &Viewport::visibleObjectIndexChanged, this,
                                            &DimensionViewProvider::updateAttachmentWarning);
        if (auto *v2 = qobject_cast<Viewport *>(dimension->endpoint2ViewportLink().linkedObject()))
            m_endpoint2Connection = connect(v2, &Viewport::visibleObjectIndexChanged, this,
                                            &DimensionViewProvider::updateAttachmentWarning);
    }
    updateAttachmentWarning();
}

DimensionViewProvider::~DimensionViewProvider()
{
    if (m_warningShown && m_renderer)
        m_renderer->remove(m_warningId);
    disconnect(m_endpoint1Connection);
    disconnect(m_endpoint2Connection);
}

void DimensionViewProvider::update2DRepresentation()
{
    GroupViewProvider::update2DRepresentation();
    updateAttachmentWarning();
}

// Shows the frame when at least one endpoint is linked to a viewport and either endpoint is
// invalid. Without any viewport link there is no frame, whatever the endpoints report.
void DimensionViewProvider::updateAttachmentWarning()
{
    auto *d = qobject_cast<DimensionObject *>(m_object.data());
    if (!d || !m_renderer)
        return;
    const bool linked = d->endpoint1ViewportLink().linkedObject() || d->endpoint2ViewportLink().linkedObject();
    if (!linked || (d->endpoint1Valid() && d->endpoint2Valid())) {
        if (m_warningShown) {
            m_renderer->remove(m_warningId);
            m_warningShown = false;
        }
        return;
    }
    const QRectF frame = d->worldBounds().adjusted(-kWarningMargin, -kWarningMargin, kWarningMargin, kWarningMargin);
    // Bounds of zero size still give a 160 by 160 frame through the margins, so this stops only
    // strongly inverted or NaN sizes. The negated comparison is what catches NaN.
    if (!(frame.width() > 0.0) || !(frame.height() > 0.0))
        return;
    if (!PaperworkChrome::showWarningFrame(m_renderer, m_warningId, frame))
        return;
    m_warningShown = true;
    // Uses the stored bias and override, which may have been set while no warning was shown.
    PaperworkChrome::applyHostLook(m_renderer, {m_warningId}, d, m_zBias, m_visibilityOverride);
}

// Stored even when no frame is shown; updateAttachmentWarning applies it once one appears.
void DimensionViewProvider::setVisibilityOverride(double opacity)
{
    GroupViewProvider::setVisibilityOverride(opacity);
    m_visibilityOverride = opacity;
    if (m_warningShown)
        PaperworkChrome::applyHostLook(m_renderer, {m_warningId}, qobject_cast<SceneObject *>(m_object.data()),
                                       m_zBias, m_visibilityOverride);
}

// As with the override, the bias reaches a visible frame at once and a later one when it is drawn.
void DimensionViewProvider::setZBias(double bias)
{
    GroupViewProvider::setZBias(bias);
    m_zBias = bias;
    if (m_warningShown)
        PaperworkChrome::applyHostLook(m_renderer, {m_warningId}, qobject_cast<SceneObject *>(m_object.data()),
                                       m_zBias, m_visibilityOverride);
}

void DimensionViewProvider::refreshVisibilityFilter()
{
    GroupViewProvider::refreshVisibilityFilter();
    if (m_warningShown)
        PaperworkChrome::applyHostLook(m_renderer, {m_warningId}, qobject_cast<SceneObject *>(m_object.data()),
                                       m_zBias, m_visibilityOverride);
}

} // namespace VRO

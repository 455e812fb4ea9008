#include "library/TagStyleStandIn.h"

#include "render2d/LeaderChrome.h"
#include "render2d/Renderable2D.h"
#include "render2d/Scene2DRenderer.h"
#include "scene/data/document/Attribute.h"
#include "scene/data/document/Document.h"
#include "scene/data/drawing/LeaderGeometry.h"
#include "scene/data/organisation/Asset.h"
#include "scene/data/paperwork/DataTagInstance.h"
#include "scene/data/paperwork/DataTagStyle.h"
#include "scene/data/paperwork/DrawnBounds.h"
#include "scene/data/rig/LightingDevice.h"
#include "tools/PaperworkTools.h"

#include <QPainterPath>

namespace VRO {

namespace {

// A fixture's plan size where its own bounds give none: 40 cm.
constexpr double kStandInSize = 4000.0;
// The size a leader marker without one of its own is drawn at.
constexpr double kDefaultMarkerSize = 40.0;
constexpr quint32 kFixtureXor = 0x5a3b1e07u;
constexpr quint32 kLeaderXor = 0x5a3b1e08u;

UniqueId derived(const UniqueId &style, quint32 mask)
{
    QUuid uuid = style.toQUuid();
    uuid.data1 ^= mask;
    return UniqueId(uuid);
}

// The union of what the style's children draw, about the style's origin.
QRectF tagFrame(const Asset &style)
{
    QRectF tag;
    for (DocumentObject *child : style.childObjects().linkedObjects()) {
        const QRectF drawn = DrawnBounds::of(qobject_cast<const SceneObject *>(child));
        if (drawn.width() > 0.0 || drawn.height() > 0.0)
            tag = tag.isNull() ? drawn : tag.united(drawn);
    }
    return tag;
}

void styleAsChrome(Renderable2D &r, const QPainterPath &path)
{
    r.setWorldPath(path);
    r.fillKind = Renderable2D::FillNone;
    r.hasStroke = true;
    r.strokeColor = QColor(128, 128, 128);
    r.strokeWidthPx = 1.5;
    r.selectionHighlightSuppressed = true;
    r.snapExcluded = true;
    r.isChrome = true;
    r.buffersDirty = true;
}

} // namespace

const SceneObject *TagStyleStandIn::sampleFor(const Document *document, const Asset *style)
{
    if (!document || !style)
        return nullptr;
    // A style for any object still previews best on a fixture; one for a
    // named type on the first object of it.
    const SceneObject *sample = nullptr;
    for (const auto &object : document->objects()) {
        const auto *scene = qobject_cast<const SceneObject *>(object.get());
        if (!scene || scene->parentAssetLink().linkedObject() || scene->parentGroupLink().linkedObject()
            || qobject_cast<const DataTagInstance *>(scene) || !DataTagStyle::appliesTo(style, scene))
            continue;
        if (qobject_cast<const LightingDevice *>(scene))
            return scene;
        if (!sample && !style->tagAppliesTo().isEmpty())
            sample = scene;
    }
    return sample;
}

void TagStyleStandIn::show(Scene2DRenderer *renderer, const Asset *style, const SceneObject *object)
{
    if (renderer != m_renderer || (style && derived(style->id(), kFixtureXor) != m_fixtureId))
        clear();
    if (!renderer || !style || !object)
        return;
    m_renderer = renderer;
    m_fixtureId = derived(style->id(), kFixtureXor);
    m_leaderOwner = derived(style->id(), kLeaderXor);

    // The style's origin is where its tags stand; the anchor on the fixture
    // lies back along the offset, and the fixture shows at the tool's scale.
    const double scale = DataTagsTool::modelScale() > 0.0 ? DataTagsTool::modelScale() : 1.0;
    const glm::dvec3 offset = style->tagDefaultOffset();
    const QPointF anchor(-offset.x, -offset.y);
    const QRectF bounds = object->worldBounds();
    // A fixture hung on a truss keeps its place relative to the truss.
    const QPointF origin = object->localToWorld(QPointF(0.0, 0.0));
    QRectF outline(anchor - QPointF(kStandInSize, kStandInSize) / (2.0 * scale),
                   QSizeF(kStandInSize, kStandInSize) / scale);
    if (bounds.width() > 0.0 && bounds.height() > 0.0)
        outline = QRectF(anchor + (bounds.topLeft() - origin) / scale, bounds.size() / scale);

    QList<UniqueId> fixture;
    if (Renderable2D *r = renderer->renderable(m_fixtureId, true)) {
        QPainterPath path;
        path.addRect(outline);
        const QPointF c = outline.center(), across(outline.width() / 4.0, 0.0), up(0.0, outline.height() / 4.0);
        path.moveTo(c - across);
        path.lineTo(c + across);
        path.moveTo(c - up);
        path.lineTo(c + up);
        styleAsChrome(*r, path);
        renderer->touch(m_fixtureId);
        fixture << m_fixtureId;
    }

    QList<UniqueId> leader = m_ids;
    leader.removeAll(m_fixtureId);
    const Attribute *placement = style->attributeByName(QStringLiteral("TagPlacement"));
    const QRectF tag = tagFrame(*style);
    LeaderGeometry geometry;
    geometry.hidden = true;
    if (placement && placement->toVariant().toInt() == int(TagPlacement::WithLeader) && !tag.isNull()) {
        LeaderInputs inputs;
        inputs.objectPoint = anchor;
        inputs.frame = tag;
        // A placed tag's leader is drawn in the plan's units, its marker
        // too: here that marker is as much smaller as the fixture is.
        inputs.defaultMarkerSize = kDefaultMarkerSize / scale;
        LeaderSpec spec = style->tagLeader().spec();
        spec.markerSize = spec.markerSize > 0.0 ? spec.markerSize / scale : 0.0;
        geometry = buildLeaderGeometry(spec, inputs);
    }
    LeaderChrome::apply(renderer, m_leaderOwner, geometry, style->tagLeader().spec(), leader);
    m_ids = fixture + leader;
}

void TagStyleStandIn::clear()
{
    if (m_renderer)
        for (const UniqueId &id : std::as_const(m_ids))
            m_renderer->remove(id);
    m_ids.clear();
}

QRectF TagStyleStandIn::fixtureRect() const
{
    const Renderable2D *r =
        m_renderer && m_ids.contains(m_fixtureId) ? m_renderer->renderable(m_fixtureId, false) : nullptr;
    return r ? r->worldBounds : QRectF();
}

bool TagStyleStandIn::leaderShown() const
{
    return m_ids.contains(LeaderChrome::strokeId(m_leaderOwner));
}

} // namespace VRO

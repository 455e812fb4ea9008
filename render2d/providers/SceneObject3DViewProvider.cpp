/*
 * Draws one mesh object in plan by one of three routes, a choice shared by the whole process.
 * Route 3 works in two stages: the mesh is classified into m_part, then applyTheme turns that part
 * into projected geometry, so a change of colours needs no new classification. Routes 1 and 2
 * flatten the triangles into the primary record's path and the edges into an extra record, which
 * applyTheme then colours. A different asset store, or a finished soup for the object's mesh,
 * starts a rebuild.
 */
#include "render2d/providers/SceneObject3DViewProvider.h"

#include "mesh/soup/MeshSoupCache.h"
#include "render2d/Scene2DRenderer.h"
#include "render2d/providers/PlanOwnership.h"
#include "scene/data/rig/SceneObject3D.h"

#include <QTimer>

#include <glm/vec4.hpp>

namespace VRO {

namespace {

// Zero means not resolved yet; resolveRoute and setRoute store 1, 2 or 3.
int g_route = 0;

int resolveRoute()
{
    if (g_route != 0)
        return g_route;
    g_route = 3;
    // The variable is read on the first call that finds no route set, so an earlier setRoute wins
    // over it. Text such as "5" or "abc" leaves route 3.
    if (qEnvironmentVariableIsSet("VRO_3D_PROJECTION_ROUTE")) {
        const int value = qEnvironmentVariable("VRO_3D_PROJECTION_ROUTE").toInt(); // not a number gives 0
        if (value == 1 || value == 2)
            g_route = value;
    }
    return g_route;
}

} // namespace

SceneObject3DViewProvider::SceneObject3DViewProvider(SceneObject3D *object, Scene2DRenderer *renderer,
                                                     QObject *parent, bool createdInOpenTransaction)
    : SceneObject2DViewProvider(object, renderer, parent)
{
    connect(MeshSoupCache::instance(), &MeshSoupCache::soupReady, this, [this](const QString &assetId) {
        // The cache also reports soups of other meshes; the id test keeps those from rebuilding
        // this object.
        const auto *o = qobject_cast<SceneObject3D *>(m_object.data());
        if (o && o->meshAssetId() == assetId)
            update2DRepresentation();
    });
    if (createdInOpenTransaction) {
        // A transaction that attaches the object to a composite never pays
        // for a projection the composite will own.
        m_deferredBuild = true;
        // The timer fires once control is back in the event loop. If a composite owns the plan by
        // then, m_deferredBuild stays true and later calls of doUpdate2DRepresentation return at
        // once.
        QTimer::singleShot(0, this, [this]() {
            const auto *o = qobject_cast<SceneObject *>(m_object.data());
            if (!o || compositeOwns2DRep(o))
                return;
            m_deferredBuild = false;
            update2DRepresentation();
        });
        return;
    }
    update2DRepresentation();
}

void SceneObject3DViewProvider::setRoute(int route)
{
    // Nothing is redrawn here. Existing providers need doUpdate2DRepresentation, because
    // applyTheme alone would work from the part and records built for the former route.
    g_route = route == 1 || route == 2 ? route : 3;
}

int SceneObject3DViewProvider::route()
{
    return resolveRoute();
}

void SceneObject3DViewProvider::setAssetStore(DocumentAssetStore *store)
{
    if (store == m_assetStore)
        return;
    m_assetStore = store;
    update2DRepresentation();
}

void SceneObject3DViewProvider::doUpdate2DRepresentation()
{
    if (m_deferredBuild)
        return;
    clearExtraRenderables();
    auto *o = qobject_cast<SceneObject3D *>(m_object.data());
    if (resolveRoute() == 3) {
        buildHiddenLineArt(o);
        applyTheme();
        return;
    }
    // A projection left from route 3 would otherwise stay on the record beside the filled path.
    if (m_primaryRecord)
        m_primaryRecord->projected.reset();
    m_part = ClassifiedPart();
    if (!o)
        return;

    const glm::dmat4 m = o->worldMatrix();
    const glm::dvec3 pivot = o->pivotOffset();
    // The pivot is taken off before the matrix is applied, and z is dropped. With an identity
    // matrix and pivot (1, 0, 0), vertex (3, 2, 5) lands at (2, 2).
    auto plan = [&m, &pivot](const glm::dvec3 &v) {
        const glm::dvec4 w = m * glm::dvec4(v - pivot, 1.0);
        return QPointF(w.x, w.y);
    };
    QPainterPath triangles;
    const std::vector<glm::dvec3> &vertices = o->meshVertices();
    // Three vertices make a triangle and an incomplete tail is ignored: 7 vertices give two
    // triangles, at i = 0 and 3.
    for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
        triangles.moveTo(plan(vertices[i]));
        triangles.lineTo(plan(vertices[i + 1]));
        triangles.lineTo(plan(vertices[i + 2]));
        triangles.closeSubpath();
    }
    if (m_primaryRecord)
        m_primaryRecord->setWorldPath(triangles);

    QPainterPath edges;
    const std::vector<glm::dvec3> &edgePoints = o->meshEdges();
    if (edgePoints.size() >= 2) {
        for (std::size_t i = 0; i + 1 < edgePoints.size(); i += 2) {
            edges.moveTo(plan(edgePoints[i]));
            edges.lineTo(plan(edgePoints[i + 1]));
        }
    } else {
        edges = triangles;
    }
    if (m_renderer && m_primaryRecord && !edges.isEmpty()) {
        const UniqueId edgeId = derivedRecordId(m_objectId, kEdgeRecordXor);
        if (Renderable2D *r = addExtraRecord(edgeId)) {
            r->setWorldPath(edges);
            r->fillKind = Renderable2D::FillNone;
            r->snapExcluded = true;
            r->isChrome = true;
            r->forwardsHitToOwner = false;
            r->selectionHighlightSuppressed = true;
            r->hitOwnerId = m_objectId;
            m_renderer->touch(edgeId);
        }
    }
    // Comes last because it styles the records in m_extraRecordIds, so the edge record has to be
    // listed by now.
    applyTheme();
}

void SceneObject3DViewProvider::applyTheme()
{
    const int route = resolveRoute();
    if (route == 3) {
        buildProjectedGeometryFromCache();
        return;
    }
    const bool drafting = route == 2;
    if (Renderable2D *r = m_primaryRecord) {
        r->fillKind = Renderable2D::FillSolid;
        r->fillColor = drafting ? QColor(205, 208, 214) : QColor(150, 155, 160);
        r->fillOpacity = drafting ? 0.82 : 0.85;
        r->hasStroke = false;
        r->buffersDirty = true;
    }
    if (!m_renderer)
        return;
    for (const UniqueId &id : std::as_const(m_extraRecordIds)) {
        Renderable2D *r = m_renderer->renderable(id, false);
        if (!r)
            continue;
        r->hasStroke = true;
        r->strokeColor = drafting ? QColor(35, 35, 40) : QColor(70, 74, 80);
        r->strokeDash = Renderable2D::DashSolid;
        r->strokeWidthPx = drafting ? 3.0 : 1.0;
        r->buffersDirty = true;
    }
}

void SceneObject3DViewProvider::buildHiddenLineArt(SceneObject3D *object)
{
    m_part = classifyMeshPart(object, m_assetStore, false);
}

void SceneObject3DViewProvider::buildProjectedGeometryFromCache()
{
    Renderable2D *r = m_primaryRecord;
    if (!r)
        return;
    if (!m_part.hasInk()) {
        r->projected.reset();
        r->fillKind = Renderable2D::FillNone;
        r->hasStroke = false;
        r->setWorldPath(QPainterPath());
        return;
    }
    const SceneObject *top = topOfAssembly(qobject_cast<SceneObject *>(m_object.data()));
    // An object that is its own top has no carrier, and appearanceFromCarrier is then given null.
    const SceneObject2D *carrier = top == m_object.data() ? nullptr : findAppearanceCarrier(top, 0);
    const ProjectionAppearance appearance = appearanceFromCarrier(carrier);
    auto geometry = std::make_shared<Renderable2D::ProjectedGeometry>();
    QPainterPath unused;
    appendClassifiedPart(*geometry, unused, m_part, appearance);
    r->projected = geometry;
    r->fillKind = Renderable2D::FillNone;
    r->hasStroke = false;
    const QRectF bounds = projectedInkBounds(*geometry);
    // The ink is the projection: the record keeps no path, only its bounds.
    r->setWorldPath(QPainterPath());
    // Set after the empty path, so the extent of the projection is the last value written.
    // Geometry with neither faces nor segments has no extent to store.
    if (!geometry->faceVertices.isEmpty() || !geometry->segments.isEmpty())
        r->worldBounds = bounds;
}

} // namespace VRO

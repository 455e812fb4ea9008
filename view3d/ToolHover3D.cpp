/*
 * Tells the active tool which object lies under the cursor and turns the highlight path the tool
 * gives back into two meshes, a filled wash and an outline. probe() only passes the object on; the
 * tool's previewChanged signal, connected in follow(), is what leads to bake(). A tool that is no
 * HoverHighlightProvider gets no probing, and a bake for it empties both meshes.
 */
#include "view3d/ToolHover3D.h"

#include "scene/data/document/Document.h"
#include "tools/Tool.h"
#include "view3d/PickService.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3DInternal.h"
#include "view3d/Viewport3DPick.h"

#include <QPainterPath>

namespace VRO {

namespace {

constexpr float kAccent[3] = {0.0f, 174.0f / 255.0f, 1.0f};
constexpr float kWashAlpha = 0.28f;
constexpr float kOutlineAlpha = 0.95f;

// Gives null both for no tool and for a tool that offers no hover highlight, so callers need one
// test.
HoverHighlightProvider *hoverProvider(Tool *tool)
{
    return dynamic_cast<HoverHighlightProvider *>(tool);
}

} // namespace

ToolHover3D::ToolHover3D(ToolHoverHost &host, const PickSource &source, const PickService &pick)
    : m_host(host), m_source(source), m_pick(pick)
{
}

bool ToolHover3D::active() const
{
    return hoverProvider(m_host.activeTool()) != nullptr;
}

void ToolHover3D::follow(Tool *tool)
{
    // The old connection goes first, or the previous tool's changes would still trigger bakes
    // here. On the first call there is none, and disconnecting does nothing.
    disconnect(m_previewConnection);
    if (tool && hoverProvider(tool))
        m_previewConnection = connect(tool, &Tool::previewChanged, this, &ToolHover3D::bake);
    // Leaving a provider must leave no chrome of its hover behind.
    bake();
}

void ToolHover3D::probe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin, const QVector3D &rayDir,
                        double wpp)
{
    HoverHighlightProvider *provider = hoverProvider(m_host.activeTool());
    Document *document = m_source.document();
    if (!provider || !m_source.renderer() || !document)
        return;
    DocumentObject *object = nullptr;
    glm::dvec3 origin, dir;
    const glm::dvec3 p = m_source.docFromBaked(scenePos);
    UniqueId id;
    // A successful plan hit settles the matter even when its id is null: the object then stays
    // null and the ray pick is not tried.
    if (hit && m_source.planHit(QPointF(p.x, p.y), id)) {
        if (!id.isNull())
            object = document->objectById(id);
    } else if (v3d_detail::rayFromBaked(m_host.bakeOrigin(), rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(),
                                        rayDir.y(), rayDir.z(), origin, dir)) {
        // The baked plan geometry is not pickable by the scene: the view's
        // own ray pick finds what lies under the cursor there.
        object = m_pick.rayEntry(origin, dir, wpp, PickService::SceneHit()).leaf;
    }
    // Null is passed on as well, so the tool learns that the cursor has left its last object.
    provider->setHoverObject(object);
}

void ToolHover3D::setGeometries(SceneGeometry3D *wash, SceneGeometry3D *outline)
{
    // Only the pointers are kept, without ownership; they have to be set anew or nulled before the
    // geometries go away.
    m_wash = wash;
    m_outline = outline;
}

void ToolHover3D::clear()
{
    if (m_wash)
        m_wash->clearMeshData();
    if (m_outline)
        m_outline->clearMeshData();
}

void ToolHover3D::bake()
{
    // Found on first use: the capture scene never shows tool chrome.
    if (!m_wash)
        m_wash = m_host.sceneGeometry(QStringLiteral("geomHoverHighlight"));
    if (!m_outline)
        m_outline = m_host.sceneGeometry(QStringLiteral("geomHoverOutline"));
    const HoverHighlightProvider *provider = hoverProvider(m_host.activeTool());
    if (!provider || !m_wash || !m_outline) {
        clear();
        return;
    }
    const QPainterPath path = provider->hoverHighlightPath();
    if (path.isEmpty()) {
        clear();
        return;
    }
    const double z = provider->hoverHighlightElevation();
    const QPointF bakeOrigin = m_host.bakeOrigin();
    const glm::dvec3 up(0.0, 0.0, 1.0);
    // Every vertex lies at the tool's one height with an upward normal; the return value is its
    // index in the accumulator.
    const auto vertex = [&](v3d_detail::Accum &acc, const QPointF &p, float alpha) {
        return v3d_detail::addDocV(acc, glm::dvec3(p.x(), p.y(), z), bakeOrigin, up, kAccent[0], kAccent[1],
                                   kAccent[2], alpha);
    };
    v3d_detail::Accum wash, outline;
    for (const QPolygonF &polygon : path.toSubpathPolygons()) {
        const qsizetype n = polygon.size();
        if (n < 2)
            continue;
        if (n > 2) {
            const uint32_t first = vertex(wash, polygon.first(), kWashAlpha);
            // A triangle fan around the first point. A closed rectangle has 5 points, the last
            // repeating the first, so i runs from 0 to 2: two triangles fill it and the third has
            // no area.
            for (qsizetype i = 0; i + 2 < n; ++i) {
                wash.idx.push_back(first);
                wash.idx.push_back(vertex(wash, polygon.at(i + 1), kWashAlpha));
                wash.idx.push_back(vertex(wash, polygon.at(i + 2), kWashAlpha));
            }
        }
        // All subpaths go into one accumulator, so this polygon's indices start after the vertices
        // already there.
        const uint32_t base = outline.vertexCount();
        for (const QPointF &p : polygon)
            vertex(outline, p, kOutlineAlpha);
        // The outline's indices come in pairs, one per segment: 5 points give 4 segments.
        for (qsizetype i = 0; i + 1 < n; ++i) {
            outline.idx.push_back(base + uint32_t(i));
            outline.idx.push_back(base + uint32_t(i + 1));
        }
        // An open polygon gets the segment from its last point back to its first. A closed one
        // already ends there, and for two points it would only repeat their single segment.
        if (n > 2 && !v3d_detail::isClosedPolygon(polygon)) {
            outline.idx.push_back(base + uint32_t(n - 1));
            outline.idx.push_back(base);
        }
    }
    v3d_detail::loadAccum(m_wash, wash, false);
    v3d_detail::loadAccum(m_outline, outline, true);
}

} // namespace VRO

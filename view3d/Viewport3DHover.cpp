// What a hover-highlight tool would act on, shown in 3D: the view hands the
// tool the object under the cursor and bakes the tool's plan outline as a
// wash and an outline at the tool's height. The bake runs when the tool
// reports a change, never on a bare pointer move.
#include "scene/data/document/Document.h"
#include "tools/Tool.h"
#include "view3d/SceneGeometry3D.h"
#include "view3d/Viewport3D.h"
#include "view3d/Viewport3DInternal.h"

#include <QPainterPath>
#include <QQuickItem>
#include <QQuickView>

namespace VRO {

namespace {

constexpr float kAccent[3] = {0.0f, 174.0f / 255.0f, 1.0f};
constexpr float kWashAlpha = 0.28f;
constexpr float kOutlineAlpha = 0.95f;

HoverHighlightProvider *hoverProvider(Tool *tool)
{
    return dynamic_cast<HoverHighlightProvider *>(tool);
}

} // namespace

bool Viewport3D::toolHoverHighlightActive() const
{
    return hoverProvider(m_activeTool) != nullptr;
}

void Viewport3D::followHoverHighlightTool(Tool *tool)
{
    disconnect(m_hoverPreviewConnection);
    if (tool && hoverProvider(tool))
        m_hoverPreviewConnection = connect(tool, &Tool::previewChanged, this, &Viewport3D::bakeToolHoverHighlight);
    // Leaving a provider must leave no chrome of its hover behind.
    bakeToolHoverHighlight();
}

void Viewport3D::toolHoverProbe(bool hit, const QVector3D &scenePos, const QVector3D &rayOrigin,
                                const QVector3D &rayDir, double wpp)
{
    HoverHighlightProvider *provider = hoverProvider(m_activeTool);
    if (!provider || !m_sourceObject || !m_document)
        return;
    DocumentObject *object = nullptr;
    glm::dvec3 origin, dir;
    if (hit && m_sourceHitTest) {
        const glm::dvec3 p = docFromBakedPoint(scenePos);
        const UniqueId id = m_sourceHitTest(QPointF(p.x, p.y));
        if (!id.isNull())
            object = m_document->objectById(id);
    } else if (rayFromBaked(rayOrigin.x(), rayOrigin.y(), rayOrigin.z(), rayDir.x(), rayDir.y(), rayDir.z(), origin,
                            dir)) {
        // The baked plan geometry is not pickable by the scene: the view's
        // own ray pick finds what lies under the cursor there.
        object = rayEntry(origin, dir, wpp).leaf;
    }
    provider->setHoverObject(object);
}

void Viewport3D::bindHoverGeometries()
{
    // Found on first use: the capture scene never shows tool chrome.
    QQuickItem *root = m_quickView ? m_quickView->rootObject() : nullptr;
    if (!root)
        return;
    if (!hoverHighlight)
        hoverHighlight = root->findChild<SceneGeometry3D *>(QStringLiteral("geomHoverHighlight"));
    if (!hoverOutline)
        hoverOutline = root->findChild<SceneGeometry3D *>(QStringLiteral("geomHoverOutline"));
}

void Viewport3D::clearToolHoverHighlight()
{
    if (hoverHighlight)
        hoverHighlight->clearMeshData();
    if (hoverOutline)
        hoverOutline->clearMeshData();
}

void Viewport3D::bakeToolHoverHighlight()
{
    bindHoverGeometries();
    const HoverHighlightProvider *provider = hoverProvider(m_activeTool);
    if (!provider || !hoverHighlight || !hoverOutline) {
        clearToolHoverHighlight();
        return;
    }
    const QPainterPath path = provider->hoverHighlightPath();
    if (path.isEmpty()) {
        clearToolHoverHighlight();
        return;
    }
    const double z = provider->hoverHighlightElevation();
    const glm::dvec3 up(0.0, 0.0, 1.0);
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
            for (qsizetype i = 0; i + 2 < n; ++i) {
                wash.idx.push_back(first);
                wash.idx.push_back(vertex(wash, polygon.at(i + 1), kWashAlpha));
                wash.idx.push_back(vertex(wash, polygon.at(i + 2), kWashAlpha));
            }
        }
        const uint32_t base = outline.vertexCount();
        for (const QPointF &p : polygon)
            vertex(outline, p, kOutlineAlpha);
        for (qsizetype i = 0; i + 1 < n; ++i) {
            outline.idx.push_back(base + uint32_t(i));
            outline.idx.push_back(base + uint32_t(i + 1));
        }
        if (n > 2 && !v3d_detail::isClosedPolygon(polygon)) {
            outline.idx.push_back(base + uint32_t(n - 1));
            outline.idx.push_back(base);
        }
    }
    v3d_detail::loadAccum(hoverHighlight, wash, false);
    v3d_detail::loadAccum(hoverOutline, outline, true);
}

} // namespace VRO
